#include "client/sessionui/caselisting/case_list_dialog.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/sessionui/caselisting/case_data_page.h"
#include "client/sessionui/caselisting/case_output_page.h"
#include "client/sessionui/caselisting/case_selection_page.h"
#include "client/sessionui/caselisting/case_table_page.h"
#include "client/sessionui/common/page_access.h"
#include "client/sessionui/common/standard_selections.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/repeat_warning.h"
#include "engine/calculations/run_preparation.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_text.h"
#include "engine/session/case_listing_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_exception.h"

namespace {

constexpr const char* kCaption = "Execute";
// The report's Yes/No form with the question icon, and its Yes.
constexpr int16_t kQuestionReport = 2;
constexpr int16_t kReportYes = 1;

}  // namespace

TCaseListDialog::TCaseListDialog(TWindow* parent, const TSession* session, TObData& catalogue)
    : TVELLDialog(parent, "SessionBox", session, catalogue) {
  if (session == nullptr) {
    Session = TSession(statistic_codes::kCaseListing);
  }
  CreatePages();
  if (Session.GetParameter(session_parameters::kModified) == 0) {
    Session.SetStatistic(statistic_codes::kCaseListing);
    Session.SetParameter(case_listing_parameters::kMalignantOnly, 1);
    Session.SetParameter(session_parameters::kGeneralStandardSelections, kAllStandardSelections);
  }
}

void TCaseListDialog::CreatePages() {
  AddPage("Data", std::make_unique<TCaseDataPage>());
  AddPage("Selection", std::make_unique<TCaseSelectionPage>());
  AddPage("Table", std::make_unique<TCaseTablePage>());
  AddPage("Output", std::make_unique<TCaseOutputPage>());
}

TCaseSelectionPage* TCaseListDialog::GetSelectionPage() const {
  return PageAs<TCaseSelectionPage>(this, kSelectionTab);
}

TCaseTablePage* TCaseListDialog::GetTablePage() const {
  return PageAs<TCaseTablePage>(this, kTableTab);
}

bool TCaseListDialog::VerifySession() {
  try {
    const bool runs = CheckColumns();
    return DecidePersonShading(runs) && runs;
  } catch (const QmException& exception) {
    Session.SetParameter(case_listing_parameters::kPersonShading, 0);
    ShowExceptionDialog(this, exception);
    return false;
  }
}

bool TCaseListDialog::CheckColumns() {
  if (Session.GetVariableAt(TSessionVar::kColumn, 0) == nullptr) {
    SelectPage(kTableTab);
    MessageBox("ALERT:\n\nAt least one column variable is required.", kCaption, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  TVarCounter merged;
  std::vector<std::string> baseFields;
  bool warned = false;
  for (int16_t level = 0;; ++level) {
    const TSessionVar* variable = Session.GetVariableAt(TSessionVar::kColumn, level);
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
      MessageBox(
          "WARNING:\n\nColumn variables that are not merged variables and that share the same base field will "
          "be displayed as a single field in the matrix.",
          kCaption, MB_OK | MB_ICONEXCLAMATION);
    }
  }
  if (merged.GetNumVariables() == 0) {
    return true;
  }
  merged.Heading() = "<F> <v>:";
  merged.Trailer() =
      "<b> <a>merged <v>.  Orbalux can not determine if\nmerged variables contain overlapping groupings.\n\nFor each "
      "merged variable, Orbalux will use the\nfirst grouping that the record matches.  For example,\nif the first "
      "grouping is \"Total\", every record will\nhave \"Total\" as the value for the variable.\n\nWould you like to "
      "continue?";
  return merged.ReportRejected(this, "Merged Variables", kQuestionReport, false) == kReportYes;
}

bool TCaseListDialog::DecidePersonShading(bool runs) {
  Session.SetParameter(case_listing_parameters::kPersonShading, 0);
  if (!runs || Session.GetParameter(session_parameters::kSelectionType) != selection_type::kPerson) {
    return true;
  }
  if (CanShadePersons(Session)) {
    Session.SetParameter(case_listing_parameters::kPersonShading, 1);
    return true;
  }
  const std::string personIds = Session.GetSpecialString(special_strings::kPersonIdVars);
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
  return ShowRepeatWarning(this, "PersonShading", kCaption, notice.c_str(), nullptr, true);
}
