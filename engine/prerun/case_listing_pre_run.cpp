// The case-listing pre-run checks: a column variable at least, merged column variables (asked), columns that share a
// base field (told), and the person shading, which needs the persons' records together.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/calculations/run_preparation.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_text.h"
#include "engine/prerun/pre_run_boxes.h"
#include "engine/prerun/pre_run_kinds.h"
#include "engine/session/case_listing_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"

namespace {

using TForm = TPreRunBox::TForm;

bool CheckColumns(TSession& session, TPreRunAnswers& answers) {
  if (session.GetVariableAt(TSessionVar::kColumn, 0) == nullptr) {
    return pre_run::Refused(answers, pre_run::Box(TForm::kAlert, TRefusedSetting::kTable,
                                                  "ALERT:\n\nAt least one column variable is required."));
  }
  TVarCounter merged;
  std::vector<std::string> baseFields;
  bool warned = false;
  for (int16_t level = 0;; ++level) {
    const TSessionVar* variable = session.GetVariableAt(TSessionVar::kColumn, level);
    if (variable == nullptr) {
      break;
    }
    if (variable->GetOrigin() == TSessionVar::kMerged) {
      merged.AddVariableInfo(variable->GetName(), nullptr, nullptr, nullptr, nullptr, false);
      continue;
    }
    const std::string base = variable->GetBaseName();
    if (std::find(baseFields.begin(), baseFields.end(), base) == baseFields.end()) {
      baseFields.push_back(base);
    } else if (!warned) {
      warned = true;
      answers.Tell(pre_run::Box(TForm::kAlert, TRefusedSetting::kNone,
                                "WARNING:\n\nColumn variables that are not merged variables and that share the same "
                                "base field will be displayed as a single field in the matrix.",
                                {pre_run::VariablePlace(session, *variable, "BaseName")}));
    }
  }
  if (merged.GetNumVariables() == 0) {
    return true;
  }
  TPreRunBox box = pre_run::ReportBox(
      merged, "<F> <v>:", std::string(pre_run::kMergedFirstGroupingTrailer) + "Would you like to continue?",
      pre_run::kQuestionReport, false, TRefusedSetting::kNone,
      pre_run::ListedVariablePlaces(session, merged, "Origin"));
  box.caption = "Merged Variables";
  return answers.Ask(box);
}

// The records of a person are shaded when the listing keeps them together; otherwise the user is told (and may
// cancel the run).
bool DecidePersonShading(TSession& session, TPreRunAnswers& answers) {
  if (session.GetParameter(session_parameters::kSelectionType) != selection_type::kPerson) {
    return true;
  }
  if (CanShadePersons(session)) {
    session.SetParameter(case_listing_parameters::kPersonShading, 1);
    return true;
  }
  const std::string personIds = session.GetSpecialString(special_strings::kPersonIdVars);
  std::vector<QmString> entries;
  if (!personIds.empty()) {
    entries = SplitText(personIds.c_str(), '~');
  }
  std::string notice =
      std::string("The following variable") + (entries.size() >= 2 ? "s" : "") + " used for selecting persons:\n\n";
  for (const QmString& entry : entries) {
    notice += std::string("     ") + entry.GetCString() + "\n";
  }
  notice += std::string("\n") + (entries.size() >= 2 ? "were not " : "was not ") +
            "first among the sort variables.  Therefore,\nshading will not be presented since records are not\n"
            "grouped by person.";
  TPreRunBox box = pre_run::Box(TForm::kRepeatWarning, TRefusedSetting::kNone, notice,
                                {pre_run::SpecialStringPlace(special_strings::kPersonIdVars),
                                 pre_run::ParameterPlace(session, session_parameters::kSelectionType)});
  box.warningName = "PersonShading";
  box.cancel = true;
  return answers.Ask(box);
}

}  // namespace

bool CheckCaseListingBeforeRun(TSession& session, TObDatabase&, TPreRunAnswers& answers) {
  session.SetParameter(case_listing_parameters::kPersonShading, 0);
  return CheckColumns(session, answers) && DecidePersonShading(session, answers);
}
