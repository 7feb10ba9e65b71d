/*
 * Decides whether a table's percentages can be worked out from its variables, and puts a question
 * to the user where they can not or where it is uncertain. One pass over the session sorts the
 * variables of the dimension that supplies the denominators into merged and overlapping ones and
 * counts them all. The questions then follow from those three results, and a No to one of them
 * ends the check with false.
 */
#include "engine/prerun/percentage_checks.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/var_counter.h"
#include "engine/prerun/pre_run_boxes.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"

namespace {

TPreRunBox Report(TVarCounter& list, const std::string& trailer, std::vector<TSessionPlace> places) {
  return pre_run::ReportBox(list, "<F> <v>:", trailer, pre_run::kQuestionReport, false, TRefusedSetting::kNone,
                            std::move(places));
}

}  // namespace

bool CheckPercentages(TSession& session, int32_t parameter, const TPercentageAxes& axes, TPreRunAnswers& answers) {
  const auto percentages = static_cast<int32_t>(session.GetParameter(parameter));
  if (percentages == 0) {
    return true;
  }
  const TSessionPlace place = pre_run::ParameterPlace(session, parameter);
  // Shared by the two questions that can switch percentages off. The mend is set before asking, so
  // the box already says what a Yes will change; the parameter itself is touched only after that
  // Yes, and a No leaves the session as it was.
  const auto turnOff = [&](TPreRunBox box) {
    box.mend = TPreRunMend::kPercentagesOff;
    if (!answers.Ask(box)) {
      return false;
    }
    session.SetParameter(parameter, 0);
    return true;
  };
  const bool rowPercentages = percentages == axes.rowPercentages;
  // A row's total is the sum over its columns, so overlapping columns count a record twice. With
  // 10 cases in one grouping and 30 in another that includes those 10, the total becomes 40 and
  // the shares 25% and 75%, though only 30 cases exist.
  const int32_t needed = rowPercentages ? axes.columnDimension : axes.rowDimension;
  const std::string neededWord = rowPercentages ? "column" : "row";
  TVarCounter merged;
  TVarCounter overlapping;
  int counted = 0;
  for (const auto& variable : session.GetVariables()) {
    if (variable->GetDimension() != needed) {
      continue;
    }
    ++counted;
    // Merged is tested first, so a merged variable is asked about as uncertain and its groupings
    // are not examined here.
    if (variable->GetOrigin() == TSessionVar::kMerged) {
      merged.AddVariableInfo(variable->GetName(), nullptr, nullptr, nullptr, nullptr, false);
    } else if (variable->HasOverlappingGroups()) {
      overlapping.AddVariableInfo(variable->GetName(), nullptr, nullptr, nullptr, nullptr, false);
    }
  }
  if (overlapping.GetNumVariables() > 0) {
    std::vector<TSessionPlace> places = pre_run::ListedVariablePlaces(session, overlapping, "Dimension");
    // The percentage parameter leads the places, ahead of the variables that clash with it.
    places.insert(places.begin(), place);
    if (!turnOff(Report(overlapping,
                        "<b> <a>" + neededWord + " <v> containing overlapping groupings.\n" +
                            "Percentages can not be calculated based on <t>" + axes.overlapBreak + "<v>.\n\n" +
                            "Turn percentages off and continue?",
                        std::move(places)))) {
      return false;
    }
  }
  // The count includes the variables of both lists, so zero here means that both are empty and no
  // other question applies.
  if (counted == 0) {
    const std::string question = std::string("ALERT:\n\nYou have requested ") + (rowPercentages ? "row" : "column") +
                                 " percentages.\n" + "However, there are no " + neededWord + " variables\n" +
                                 "specified on the table tab.\n\n" + "Turn percentages off and continue?";
    return turnOff(pre_run::Box(TPreRunBox::TForm::kReportQuestion, TRefusedSetting::kNone, question, {place}));
  }
  if (merged.GetNumVariables() > 0) {
    std::vector<TSessionPlace> places = pre_run::ListedVariablePlaces(session, merged, "Dimension");
    places.insert(places.begin(), place);
    // Asked directly and not through turnOff: a Yes here keeps the percentages on, since the user
    // vouches for the groupings.
    return answers.Ask(Report(merged,
                              "<b> <a>merged <v> (" + neededWord +
                                  ").  Orbalux can not determine if\nmerged variables contain overlapping "
                                  "groupings.\n\nOverlapping groupings would produce percentages with incorrect\n"
                                  "denominators and totals.  Please verify that you do not have\noverlapping "
                                  "groupings in <t> <v> before continuing.\n\nWould you like to continue?",
                              std::move(places)));
  }
  return true;
}
