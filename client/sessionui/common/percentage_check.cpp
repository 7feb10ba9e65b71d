/*
 * Decides whether a run may go on with the requested percentages, judging by the variables on the
 * one table dimension that those percentages depend on. It sorts out merged and overlapping
 * variables in one pass, then asks the user about each problem found. True means go on, possibly
 * after turnOff has been called; false means that the user declined.
 */
#include "client/sessionui/common/percentage_check.h"

#include <string>

#include "engine/catalog/var_counter.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "platform/ui/window.h"

namespace {

constexpr const char* kCaption = "Execute";
// The report's Yes/No form with the question icon, and its Yes.
constexpr int16_t kQuestionReport = 2;
constexpr int16_t kReportYes = 1;

bool Report(TVarCounter& list, TWindow* owner, const std::string& trailer) {
  list.Heading() = "<F> <v>:";
  list.Trailer() = trailer.c_str();
  return list.ReportRejected(owner, kCaption, kQuestionReport, false) == kReportYes;
}

}  // namespace

bool CheckPercentages(TWindow* owner, const TSession& session, int32_t percentages, const TPercentageAxes& axes,
                      const std::function<void()>& turnOff) {
  if (percentages == 0) {
    return true;
  }
  // Row percentages are taken across the columns, so they need column variables, and column
  // percentages need row variables. A nonzero value other than axes.rowPercentages is treated as
  // column percentages.
  const bool rowPercentages = percentages == axes.rowPercentages;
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
    // A merged variable is listed as merged without being asked about overlaps, so no variable
    // appears in both lists.
    if (variable->GetOrigin() == TSessionVar::kMerged) {
      merged.AddVariableInfo(variable->GetName(), nullptr, nullptr, nullptr, nullptr, false);
    } else if (variable->HasOverlappingGroups()) {
      overlapping.AddVariableInfo(variable->GetName(), nullptr, nullptr, nullptr, nullptr, false);
    }
  }
  if (overlapping.GetNumVariables() > 0) {
    if (!Report(overlapping, owner,
                "<b> <a>" + neededWord + " <v> containing overlapping groupings.\n" +
                    "Percentages can not be calculated based on <t>" + axes.overlapBreak + "<v>.\n\n" +
                    "Turn percentages off and continue?")) {
      return false;
    }
    // An overlapping variable has also been counted, so the branch for no variables can't follow
    // this one and turnOff runs at most once.
    turnOff();
  }
  if (counted == 0) {
    // The question names both directions: row percentages without any column variable read
    // "requested row percentages" and "no column variables".
    const std::string question = std::string("ALERT:\n\nYou have requested ") + (rowPercentages ? "row" : "column") +
                                 " percentages.\n" + "However, there are no " + neededWord + " variables\n" +
                                 "specified on the table tab.\n\n" + "Turn percentages off and continue?";
    if (owner->MessageBox(question, kCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) {
      return false;
    }
    turnOff();
    return true;
  }
  if (merged.GetNumVariables() > 0) {
    // For merged variables an overlap is only possible, not known, so Yes goes on without calling
    // turnOff.
    return Report(merged, owner,
                  "<b> <a>merged <v> (" + neededWord +
                      ").  Orbalux can not determine if\nmerged variables contain overlapping groupings.\n\n"
                      "Overlapping groupings would produce percentages with incorrect\ndenominators and totals.  "
                      "Please verify that you do not have\noverlapping groupings in <t> <v> before continuing.\n\n"
                      "Would you like to continue?");
  }
  return true;
}
