// The survival pre-run checks (TSurvivalDialog::VerifySession).
#include <cstdint>
#include <string>
#include <utility>

#include "client/sessionui/survival/survival_dialog.h"
#include "client/sessionui/survival/survival_parameters_page.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/repeat_warning.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/var_counter.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/surv_session_rules.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string_tokenizer.h"
#include "library/files/qm_field.h"
#include "library/io/qm_ini_section.h"
#include "library/search/qm_search_statement.h"
#include "platform/ui/cursor.h"

namespace {

constexpr const char* kCaption = "Execute";
constexpr int32_t kCaseSelection = 4;
// The upload flag of the expected-rate files (TVELLDialog::ConfirmUploadLocalFiles).
constexpr uint32_t kExpectedRateFiles = 0x10;
constexpr int16_t kOkReport = 0;
constexpr int16_t kQuestionReport = 2;
constexpr int16_t kReportYes = 1;

// Variables kept for a case listing or outside the table do not count, so the checks below ignore
// them.
bool IsTableDimension(int32_t dimension) {
  return dimension == TSessionVar::kRow || dimension == TSessionVar::kColumn || dimension == TSessionVar::kPage;
}

// The checks of one run: the first refusal selects its tab and keeps its message, shown at the end unless a check
// told the user itself.
class TSurvivalChecks {
 public:
  explicit TSurvivalChecks(TSurvivalDialog& dialog) : dialog_(dialog), session_(dialog.Session) {}

  // Runs the checks in order and stops at the first that fails, so the user meets one problem at a
  // time. The order matters: CheckSpecialIntervals comes before CheckSummaryIntervals, which is
  // handed the same largestSpecial_.
  bool Run() {
    bool result = CheckCauseOfDeath() && CheckSpecialIntervals() && CheckIntervalSettings() && CheckOfferedValues() &&
                  CheckMatrixSize() && CheckStandardErrors() && CheckZTests() && CheckSummaryIntervals() &&
                  CheckMinimumCases() && CheckPositiveValues() && CheckOutput() && CheckSummaryStatistics() &&
                  CheckExpectedRateTable() && CheckPeriodVariables() && CheckMergedVariables();
    // A check that has already spoken to the user clears messageFlag_, which prevents a second box
    // here.
    if (!result && messageFlag_ && !message_.empty()) {
      dialog_.MessageBox(message_, kCaption, MB_OK | MB_ICONEXCLAMATION);
    }
    // Asked last, so nobody is asked about uploading for a run that is refused anyway. Observed
    // survival skips the question; for the others the answer can still stop the run.
    if (result && session_.GetStatistic() != statistic_codes::kObservedSurvival) {
      result = dialog_.ConfirmUploadLocalFiles("Expected Rates", kExpectedRateFiles);
    }
    return result;
  }

 private:
  int32_t Whole(int32_t index) const { return session_.IntParameter(index); }
  bool IsSet(int32_t index) const { return session_.GetParameter(index) != 0; }
  bool Period() const { return IsSet(survival_parameters::kPeriodMethod); }

  bool Refuse(int tab, std::string message) {
    // A negative index means that no tab belongs to the setting, and the current page stays in
    // front.
    if (tab >= 0) {
      dialog_.SelectPage(tab);
    }
    message_ = std::move(message);
    return false;
  }

  // A shared rule's refusal selects its tab and keeps its message.
  bool Keep(const TSessionCheck& check) {
    // An empty check means the rule is satisfied; otherwise Refuse returns false, which becomes
    // the result.
    return !check || Refuse(TSurvivalDialog::kRefusalTabs.TabOf(check->setting), check->message);
  }

  bool CheckCauseOfDeath() { return Keep(surv_rules::CauseOfDeath(session_)); }

  bool CheckSpecialIntervals() { return Keep(surv_rules::SpecialIntervals(session_, largestSpecial_, messageFlag_)); }

  bool CheckIntervalSettings() {
    if (!Keep(surv_rules::IntervalSettings(session_))) {
      return false;
    }
    if (!Period()) {
      return true;
    }
    // With 3 years per cohort and a maximum of 5 years of survival, 3 + 5 - 1 = 7 years of data
    // are required: 7 available years pass and 6 are refused.
    const auto required = static_cast<int64_t>(session_.GetParameter(survival_parameters::kPeriodIntervalYears) +
                                               session_.GetParameter(survival_parameters::kPeriodMaxYears) - 1);
    TSrvParamtersPage* parameters = dialog_.GetParametersPage();
    // Without a Parameters page no years count as available, so any requirement of 1 or more is
    // refused.
    const int32_t available = parameters != nullptr ? parameters->GetMaxPeriodYears() : 0;
    if (required > available) {
      return Refuse(TSurvivalDialog::kParametersTab,
                    "ALERT:\n\nThe combination of \"Maximum Years of Survival\" and \"Years per Survival "
                    "Cohort\" is invalid.\n\nThe number of years of data required for Period Survival is "
                    "equal to one less than the sum of these\ntwo settings (the current settings would "
                    "require " +
                        std::to_string(required) +
                        " years of data).\n\nThe maximum number of years of data for the specified period "
                        "year in the selected database is " +
                        std::to_string(available) + ".");
    }
    // The argument true asks the page to show its own messages, so the flag is cleared and Run
    // adds none.
    if (parameters != nullptr && !parameters->CheckPeriodEstimateYears(true)) {
      messageFlag_ = false;
      return false;
    }
    return true;
  }

  // What the edits take (numbers of four digits, a confidence level above 0 and below 100), as the calculation's
  // set-up would refuse it.
  bool CheckOfferedValues() { return Keep(surv_rules::OfferedValues(session_)); }

  bool CheckMatrixSize() { return Keep(surv_rules::MatrixSize(session_)); }

  bool CheckStandardErrors() { return Keep(surv_rules::StandardErrors(session_)); }

  bool CheckZTests() { return Keep(surv_rules::ZTests(session_)); }

  bool CheckSummaryIntervals() { return Keep(surv_rules::SummaryIntervals(session_, largestSpecial_, messageFlag_)); }

  // The database's minimum, read whole: a value above 32767 does not wrap negative.
  bool CheckMinimumCases() {
    // A database without this entry has a minimum of 0, which any non-negative setting meets.
    const int32_t minimum = dialog_.Database->GetSection().GetInt("SurvivalMinCases", 0);
    return Whole(survival_parameters::kMinimumCases) >= minimum ||
           Refuse(TSurvivalDialog::kOutputTab,
                  "ALERT:\n\nFor this database, you must specify a number of cases for suppressing pages of " +
                      std::to_string(minimum) + " or greater.");
  }

  bool CheckPositiveValues() { return Keep(surv_rules::PositiveValues(session_)); }

  bool CheckOutput() { return Keep(surv_rules::Output(session_)); }

  bool CheckSummaryStatistics() { return Keep(surv_rules::SummaryStatistics(session_)); }

  // Asks for consent when the chosen rate table differs from the database's default. Relative
  // survival and crude probabilities pass without a question, since the warning is about analyses
  // that do not calculate with the table.
  bool CheckExpectedRateTable() {
    const int32_t statistic = session_.GetStatistic();
    if (statistic == statistic_codes::kRelativeSurvival || statistic == statistic_codes::kCrudeProbSurvival ||
        Whole(survival_parameters::kRateTableId) == dialog_.Database->GetSection().GetInt("ExpRateTableID", 0)) {
      return true;
    }
    // Cleared before the answer is known, so it stays cleared when the user goes on. The checks
    // that follow report for themselves; one added after this that relies on Refuse would have its
    // message suppressed by Run.
    messageFlag_ = false;
    return ShowRepeatWarning(
        &dialog_, "Survival Expected Rates", kCaption,
        "The expected rate table selected for this analysis is not the default for the specified database.\n\n"
        "Even though the expected rate table is not used in the survival calculations, it does affect\n"
        "the case exclusions.  Please note that the case exclusions could vary depending on the\n"
        "expected rate table selected.",
        nullptr, true);
  }

  // Collects every use of the period's year variable, in the table and in the case selection, and
  // reports them together instead of stopping at the first.
  bool CheckPeriodVariables() {
    if (!Period()) {
      return true;
    }
    // The stored text has parts separated by "~", and only the first is compared: from "A~B" the
    // name is "A".
    const QmString year =
        QmStringTokenizer::GetToken(session_.GetSpecialString(special_strings::kBeginYearVar), 0, "~");
    TVarCounter list;
    for (const auto& variable : session_.GetVariables()) {
      // The base name is compared, so a table variable made from the year under another name is
      // found too; calculated variables are exempt.
      if (IsTableDimension(variable->GetDimension()) && variable->GetOrigin() != TSessionVar::kCalculated &&
          year == variable->GetBaseName()) {
        list.AddVariableInfo(variable->GetName(), variable->GetBaseName(), nullptr, nullptr, nullptr, false);
      }
    }
    if (const TSubset* selection = session_.GetSubset(kCaseSelection, 0)) {
      QmSearchStatement statement(selection->GetStatement());
      for (int32_t n = 0; n < statement.GetNumLines(); ++n) {
        const QmField* field = dialog_.Database->GetFieldByName(statement.GetLine(n).GetFieldName(), false, false);
        // A selection line whose field the database does not know cannot be matched and is passed
        // over.
        if (field == nullptr) {
          continue;
        }
        // A mapped field is compared by the name it maps to but listed under its own: if field A
        // maps to the year variable, A is reported.
        const QmString& name = field->GetIsMapped() ? field->GetMappedFieldName() : field->GetName();
        if (name == year) {
          list.AddVariableInfo(field->GetName().GetCString(), nullptr, "Selection tab", nullptr, nullptr, false);
        }
      }
    }
    if (list.GetNumVariables() == 0) {
      return true;
    }
    messageFlag_ = false;
    list.Heading() = "<F> <v> can not be used with the Period Method:";
    // The answer is not used, because this report only informs and the run is refused in any case.
    list.ReportRejected(&dialog_, kCaption, kOkReport, false);
    return false;
  }

  // Merged variables matter here only for a case listing, and only when they are in the table.
  // They do not forbid the run: the user is asked, and kReportYes lets it go on.
  bool CheckMergedVariables() {
    if (session_.IsCaseListing() != 1) {
      return true;
    }
    TVarCounter merged;
    for (const auto& variable : session_.GetVariables()) {
      if (IsTableDimension(variable->GetDimension()) && variable->GetOrigin() == TSessionVar::kMerged) {
        merged.AddVariableInfo(variable->GetName(), nullptr, nullptr, nullptr, nullptr, false);
      }
    }
    if (merged.GetNumVariables() == 0) {
      return true;
    }
    merged.Heading() = "<F> <v>:";
    merged.Trailer() =
        "<b> <a>merged <v>.  Orbalux can not determine if\nmerged variables contain overlapping groupings.\n\nFor "
        "each merged variable, Orbalux will use the\nfirst grouping that the record matches.  For example,\nif the "
        "first grouping is \"Total\", every record will\nhave \"Total\" as the value for the variable.\n\n";
    if (merged.ReportRejected(&dialog_, kCaption, kQuestionReport, false) == kReportYes) {
      return true;
    }
    // The question was already the message, so a refusal ends without another box.
    messageFlag_ = false;
    return false;
  }

  TSurvivalDialog& dialog_;
  // Refers to the dialog's own session, not a copy, so anything a rule writes through it changes
  // the dialog's session.
  TSession& session_;
  // Starts true, and no check sets it back once it is cleared, so it serves for one run only.
  bool messageFlag_ = true;
  std::string message_;
  int32_t largestSpecial_ = 0;
};

}  // namespace

// Each call builds a new TSurvivalChecks, so the flag, message and largest interval of an earlier
// attempt have no effect. A QmException from a check is shown and stops the run like a refusal;
// other exceptions pass on to the caller.
bool TSurvivalDialog::VerifySession() {
  const TWaitCursor wait;
  try {
    return TSurvivalChecks(*this).Run();
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}
