// The survival pre-run checks (TSurvivalDialog::VerifySession).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "client/sessionui/matrix_size_limits.h"
#include "client/sessionui/srv_parameters_page.h"
#include "client/sessionui/survival_dialog.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/repeat_warning.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/var_counter.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/survival/surv_sum_rates.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string_tokenizer.h"
#include "library/files/qm_field.h"
#include "library/io/qm_ini_section.h"
#include "library/search/qm_search_statement.h"
#include "platform/ui/cursor.h"

namespace {

constexpr const char* kCaption = "Execute";
// The statistic codes that GetStatistic() is compared with. They select the foundation factor and
// decide which of the checks apply.
constexpr int32_t kRelativeSurvival = 5;
constexpr int32_t kObservedSurvival = 6;
constexpr int32_t kExpectedCrude = 7;
constexpr int32_t kCauseSpecific = 9;
constexpr int32_t kCauseCrude = 10;
// From here to kMaxYearsParameter the values are indexes into the session's numeric parameters,
// not settings themselves. They must agree with the positions the session uses, because a wrong
// index would simply read another setting.
constexpr int32_t kRateTableParameter = 20;
constexpr int32_t kIntervalsParameter = 26;
constexpr int32_t kMonthsParameter = 27;
constexpr int32_t kZTestParameter = 28;
constexpr int32_t kLifeTableParameter = 29;
constexpr int32_t kPercentageParameter = 32;
constexpr int32_t kMinCasesParameter = 33;
constexpr int32_t kCaseListingParameter = 44;
constexpr int32_t kFlagErrorsParameter = 45;
constexpr int32_t kSuppressParameter = 46;
constexpr int32_t kPeriodParameter = 48;
constexpr int32_t kCohortYearsParameter = 49;
constexpr int32_t kContributorsParameter = 50;
constexpr int32_t kKaplanMeierParameter = 54;
constexpr int32_t kSpecialInSummaryParameter = 55;
constexpr int32_t kSummaryTableParameter = 58;
constexpr int32_t kMaxYearsParameter = 59;
// An index into the session's special strings, a separate numbering from the numeric parameters
// above.
constexpr int32_t kBeginYearString = 8;
constexpr int32_t kCaseSelection = 4;
// The upload flag of the expected-rate files (TVELLDialog::ConfirmUploadLocalFiles).
constexpr uint32_t kExpectedRateFiles = 0x10;
// The first two are report kinds passed to ReportRejected. The third is the answer that lets a run
// continue after a question.
constexpr int16_t kOkReport = 0;
constexpr int16_t kQuestionReport = 2;
constexpr int16_t kReportYes = 1;

// Variables on any other dimension do not multiply the table sizes and do not count as table
// variables in the checks below.
bool IsTableDimension(int32_t dimension) {
  return dimension == TSessionVar::kRow || dimension == TSessionVar::kColumn || dimension == TSessionVar::kPage;
}

// The foundation cells of one cohort per interval, by statistic.
double FoundationFactor(int32_t statistic) {
  switch (statistic) {
    case kRelativeSurvival:
      return 23;
    case kObservedSurvival:
      return 13;
    case kExpectedCrude:
      return 44;
    default:
      // Both cause-of-death statistics come here, so their foundation estimate is just the
      // intervals times the groupings.
      return 1;
  }
}

std::string SizeRefusal(const char* before, double count, const char* after, double limit) {
  return std::string("ALERT:\n\n") + before + MatrixCountText(count) + after + "\n\nThe maximum allowed is " +
         MatrixLimitText(limit) + ".";
}

// The checks of one run: the first refusal selects its tab and keeps its message, shown at the end unless a check
// told the user itself.
class TSurvivalChecks {
 public:
  // Both members are references, so the checks read the dialog's live session, and this object
  // must not outlive the dialog.
  explicit TSurvivalChecks(TSurvivalDialog& dialog) : dialog_(dialog), session_(dialog.Session) {}

  // The chain stops at the first refusal, and its order matters. CheckSpecialIntervals sets
  // largestSpecial_, which CheckSummaryIntervals later starts from. The checks that talk to the
  // user themselves and clear messageFlag_ for good, from CheckExpectedRateTable on, come last. A
  // check that relies on a Refuse message would lose that message if it were placed after them.
  bool Run() {
    bool result = CheckCauseOfDeath() && CheckSpecialIntervals() && CheckIntervalSettings() && CheckMatrixSize() &&
                  CheckStandardErrors() && CheckZTests() && CheckSummaryIntervals() && CheckMinimumCases() &&
                  CheckPositiveValues() && CheckOutput() && CheckSummaryStatistics() && CheckExpectedRateTable() &&
                  CheckPeriodVariables() && CheckMergedVariables();
    if (!result && messageFlag_ && !message_.empty()) {
      dialog_.MessageBox(message_, kCaption, MB_OK | MB_ICONEXCLAMATION);
    }
    // Asked only once every check has passed, so nobody confirms an upload for a run that is then
    // refused. The answer becomes the result.
    if (result && session_.GetStatistic() != kObservedSurvival) {
      result = dialog_.ConfirmUploadLocalFiles("Expected Rates", kExpectedRateFiles);
    }
    return result;
  }

 private:
  int32_t Whole(int32_t index) const { return session_.IntParameter(index); }
  // Any nonzero value counts as on, including a negative one.
  bool IsSet(int32_t index) const { return session_.GetParameter(index) != 0; }
  bool Period() const { return IsSet(kPeriodParameter); }

  // Returns false so that a check can return the call directly or put it after "||". A negative
  // tab leaves the current page selected.
  bool Refuse(int tab, std::string message) {
    if (tab >= 0) {
      dialog_.SelectPage(tab);
    }
    message_ = std::move(message);
    return false;
  }

  bool CheckCauseOfDeath() {
    const int32_t statistic = session_.GetStatistic();
    if (statistic != kCauseSpecific && statistic != kCauseCrude) {
      return true;
    }
    // One variable of this type is enough, whatever its dimension.
    for (const auto& variable : session_.GetVariables()) {
      if (variable->GetType() == TSessionVar::kCauseOfDeath) {
        return true;
      }
    }
    return Refuse(-1, "ALERT:\n\nCause of Death must be defined for cause specific rates.");
  }

  bool CheckSpecialIntervals() {
    // Besides validating the list, this yields its largest interval, which is kept for the summary
    // check.
    if (!TVELLDialog::ParseNumberList(session_.GetInterval(), largestSpecial_, messageFlag_)) {
      return Refuse(TSurvivalDialog::kParametersTab, "ALERT:\n\nInvalid special intervals.");
    }
    // Period survival counts its intervals in years, so the limit comes from another setting. With
    // a maximum of 5 years, a special interval of 6 is refused even if the number of intervals is
    // 10.
    const int32_t limit = Period() ? Whole(kMaxYearsParameter) : Whole(kIntervalsParameter);
    if (largestSpecial_ > limit) {
      return Refuse(TSurvivalDialog::kParametersTab,
                    std::string("ALERT:\n\nInvalid special intervals.  No interval can be greater than the number of "
                                "intervals.") +
                        (Period() ? "\n For Period Survival the number of intervals is the number of years." : ""));
    }
    return true;
  }

  bool CheckIntervalSettings() {
    constexpr int tab = TSurvivalDialog::kParametersTab;
    // The two branches read different settings. A period session returns before the interval
    // count, the months and the Kaplan-Meier rule are looked at, so stale values there do not
    // block it.
    if (Period()) {
      if (Whole(kCohortYearsParameter) <= 0) {
        return Refuse(tab, "ALERT:\n\nThe number of cohort years per interval must be greater than zero.");
      }
      if (Whole(kMaxYearsParameter) <= 0) {
        return Refuse(tab, "ALERT:\n\nThe number of period years/intervals must be greater than zero.");
      }
      // Each further cohort year needs one more year of data. With 2 cohort years and 5 years of
      // survival, 2 + 5 - 1 = 6 years are required. The sum is formed in floating point and held
      // in 64 bits, so two large settings do not overflow.
      const auto required = static_cast<int64_t>(session_.GetParameter(kCohortYearsParameter) +
                                                 session_.GetParameter(kMaxYearsParameter) - 1);
      TSrvParamtersPage* parameters = dialog_.GetParametersPage();
      // Without a Parameters page no years count as available. Both settings are positive by now,
      // so the comparison then refuses the run.
      const int32_t available = parameters != nullptr ? parameters->GetMaxPeriodYears() : 0;
      if (required > available) {
        return Refuse(tab, "ALERT:\n\nThe combination of \"Maximum Years of Survival\" and \"Years per Survival "
                           "Cohort\" is invalid.\n\nThe number of years of data required for Period Survival is "
                           "equal to one less than the sum of these\ntwo settings (the current settings would "
                           "require " +
                               std::to_string(required) +
                               " years of data).\n\nThe maximum number of years of data for the specified period "
                               "year in the selected database is " +
                               std::to_string(available) + ".");
      }
      if (parameters != nullptr && !parameters->CheckPeriodEstimateYears(true)) {
        // No message is stored on this path, so Run must stay silent and leave the explanation to
        // the Parameters page.
        messageFlag_ = false;
        return false;
      }
      return true;
    }
    if (Whole(kIntervalsParameter) <= 0) {
      return Refuse(tab, "ALERT:\n\nThe number of intervals must be greater than zero.");
    }
    if (Whole(kMonthsParameter) <= 0) {
      return Refuse(tab, "ALERT:\n\nThe months per interval must be greater than zero.");
    }
    // Tested after the months are known to be positive, so a zero gets the more general message
    // first.
    if (IsSet(kKaplanMeierParameter) && Whole(kMonthsParameter) != 1) {
      return Refuse(tab, "ALERT:\n\nSingle month intervals are required when using Kaplan-Meier method.");
    }
    return true;
  }

  bool CheckMatrixSize() {
    const std::string summary = session_.GetMatrixInterval();
    // The cells of one table line: statistics times summary intervals, counted as commas plus one.
    // With 4 statistics, "12,36,60" gives 4 * 3 = 12. An empty list still counts as one interval.
    // Floating point keeps the products below from overflowing an integer.
    const double row = static_cast<double>(SurvSumRates::ComputeNumStats(session_)) *
                       static_cast<double>(std::count(summary.begin(), summary.end(), ',') + 1);
    double total = row;
    double perPage = row;
    double columns = row;
    // The foundation size starts from the number of intervals, not from the summary list. For
    // relative survival with 10 intervals this is 10 * 23 = 230.
    double foundation = std::trunc(session_.GetParameter(kIntervalsParameter)) * FoundationFactor(session_.GetStatistic());
    for (const auto& variable : session_.GetVariables()) {
      const int32_t dimension = variable->GetDimension();
      if (!IsTableDimension(dimension)) {
        continue;
      }
      // An added "other" grouping takes a place of its own, so 5 formats with it count as 6.
      const double groupings = variable->GetNumFormats() + (variable->GetAddOther() ? 1 : 0);
      foundation *= groupings;
      // Each size takes only the dimensions it spans. Starting from 12, with 6 row, 3 column and 2
      // page groupings, total is 12 * 36 = 432, perPage is 12 * 18 = 216 and columns is 12 * 3 =
      // 36. The foundation takes all three, 230 * 36 = 8280. With the summary table off, total
      // stays at its starting value.
      if (IsSet(kSummaryTableParameter)) {
        total *= groupings;
      }
      if (dimension == TSessionVar::kRow || dimension == TSessionVar::kColumn) {
        perPage *= groupings;
      }
      if (dimension == TSessionVar::kColumn) {
        columns *= groupings;
      }
    }
    if (IsSet(kLifeTableParameter)) {
      total += foundation;
    }
    // The contributors pages are estimated from the foundation even when the life table is off.
    // With 5 years and a foundation of 8280 they add 5 * 8280 / 6 = 6900 cells.
    if (Period() && IsSet(kContributorsParameter)) {
      total += std::trunc(session_.GetParameter(kMaxYearsParameter) * foundation / 6);
    }
    constexpr int tab = TSurvivalDialog::kTableTab;
    // The limits are tested from the whole matrix to its parts, and the first one exceeded is the
    // one reported.
    if (total > kMaxMatrixCells) {
      return Refuse(tab, SizeRefusal("The resulting matrix would contain approximately ", total, " cells.", kMaxMatrixCells));
    }
    if (perPage > kMaxMatrixPageCells) {
      return Refuse(tab,
                    SizeRefusal("The resulting matrix would contain ", perPage, " cells per page.", kMaxMatrixPageCells));
    }
    if (columns > kMaxMatrixDimension) {
      return Refuse(tab, SizeRefusal("The resulting matrix would contain ", columns, " collumns per summary page.",
                                     kMaxMatrixDimension));
    }
    // Still needed after the total has passed, because the total includes the foundation only when
    // the life table is on.
    if (foundation > kMaxMatrixCells) {
      return Refuse(tab, SizeRefusal("The foundation survival pages would contain approximately ", foundation,
                                     " cells.", kMaxMatrixCells));
    }
    return true;
  }

  bool CheckStandardErrors() {
    const int32_t percentage = Whole(kPercentageParameter);
    // Both ends are allowed. Zero is refused later, by CheckPositiveValues, if flagging is on.
    return (percentage >= 0 && percentage <= 100) ||
           Refuse(TSurvivalDialog::kOutputTab, "ALERT:\n\nStandard errors must fall in the range of 0-100 percent.");
  }

  bool HasTableVariable() const {
    for (const auto& variable : session_.GetVariables()) {
      if (IsTableDimension(variable->GetDimension())) {
        return true;
      }
    }
    return false;
  }

  bool CheckZTests() {
    // The test passes at once when no z-tests are wanted. Otherwise one variable on a row, column
    // or page is enough.
    return !IsSet(kZTestParameter) || HasTableVariable() ||
           Refuse(TSurvivalDialog::kTableTab,
                  "ALERT:\n\nAt least one table variable is required to produce z-test intervals.");
  }

  bool CheckSummaryIntervals() {
    if (!IsSet(kSummaryTableParameter)) {
      return true;
    }
    constexpr int tab = TSurvivalDialog::kParametersTab;
    const std::string summary = session_.GetMatrixInterval();
    // Starts from the largest special interval, so the limits below also hold when the summary
    // list is empty and only special intervals are used.
    int32_t largest = largestSpecial_;
    // An empty summary list is accepted only if special intervals are to be included in the
    // summary and at least some text is entered for them.
    if (summary.empty() && !(IsSet(kSpecialInSummaryParameter) && *session_.GetInterval() != '\0')) {
      return Refuse(tab, "ALERT:\n\nSummary intervals must be defined in order to produce relative rate summary.");
    }
    if (!summary.empty() && !TSurvivalDialog::ParseSummaryIntervals(summary, largest, messageFlag_)) {
      return Refuse(tab, "ALERT:\n\nInvalid summary intervals.  Please enter intervals in ascending order.");
    }
    // The limit follows the same choice as for special intervals: years for period survival,
    // otherwise the number of intervals. An interval equal to the limit is accepted.
    if (Period() && largest > Whole(kMaxYearsParameter)) {
      return Refuse(tab,
                    "ALERT:\n\nInvalid summary intervals.  No interval can be greater than the number of "
                    "years/intervals.");
    }
    if (!Period() && largest > Whole(kIntervalsParameter)) {
      return Refuse(tab,
                    "ALERT:\n\nInvalid summary intervals.  No interval can be greater than the number of intervals.");
    }
    return true;
  }

  // The database's minimum, read whole: a value above 32767 does not wrap negative.
  bool CheckMinimumCases() {
    const int32_t minimum = dialog_.Database->GetSection().GetInt("SurvivalMinCases", 0);
    // A database without this setting has a minimum of 0. If it asks for 16, then 15 is refused
    // and 16 passes.
    return Whole(kMinCasesParameter) >= minimum ||
           Refuse(TSurvivalDialog::kOutputTab,
                  "ALERT:\n\nFor this database, you must specify a number of cases for suppressing pages of " +
                      std::to_string(minimum) + " or greater.");
  }

  bool CheckPositiveValues() {
    const char* subject = nullptr;
    // A percentage or case count of zero is valid while its option is off, but switching the
    // option on requires a value. If both options lack one, only the flagging message is given,
    // and the other appears on the next attempt.
    if (IsSet(kFlagErrorsParameter) && !IsSet(kPercentageParameter)) {
      subject = "to flag Relative Cumulative SEs";
    } else if (IsSet(kSuppressParameter) && !IsSet(kMinCasesParameter)) {
      subject = "for minimum number of cases per page";
    }
    return subject == nullptr || Refuse(TSurvivalDialog::kOutputTab,
                                        std::string("ALERT:\n\nA value greater than zero is required\n") + subject +
                                            "\non output.");
  }

  bool CheckOutput() {
    // The z-test setting is not an output of its own: it needs one of these to appear in, and here
    // it only changes the wording of the refusal.
    if (IsSet(kLifeTableParameter) || IsSet(kSummaryTableParameter) || IsSet(kContributorsParameter) ||
        IsSet(kCaseListingParameter)) {
      return true;
    }
    return Refuse(TSurvivalDialog::kParametersTab,
                  std::string(IsSet(kZTestParameter) ? "ALERT:\n\nZ-Test can not be calculated without displaying "
                                                       "either\nthe Cumulative Summary or Standard Life pages."
                                                     : "ALERT:\n\nSession will produce no output.") +
                      "\nSelect standard life, or relative rate.");
  }

  bool CheckSummaryStatistics() {
    if (!IsSet(kSummaryTableParameter)) {
      return true;
    }
    // One nonzero parameter among these five is enough, so their order has no effect on the
    // result.
    for (const int32_t index : {34, 35, 36, 38, 37}) {
      if (IsSet(index)) {
        return true;
      }
    }
    return Refuse(TSurvivalDialog::kParametersTab,
                  "ALERT:\n\nIn order to display cumulative summary tables,\nat least one summary statistic must be "
                  "included.");
  }

  bool CheckExpectedRateTable() {
    const int32_t statistic = session_.GetStatistic();
    // These two statistics calculate with the chosen table, so any choice is accepted. For the
    // others only the database's default passes without a question, and a database that names no
    // default is compared as 0.
    if (statistic == kRelativeSurvival || statistic == kExpectedCrude ||
        Whole(kRateTableParameter) == dialog_.Database->GetSection().GetInt("ExpRateTableID", 0)) {
      return true;
    }
    // Cleared before the warning because no message is stored here. The user's answer decides
    // whether the remaining checks run.
    messageFlag_ = false;
    return ShowRepeatWarning(
        &dialog_, "Survival Expected Rates", kCaption,
        "The expected rate table selected for this analysis is not the default for the specified database.\n\n"
        "Even though the expected rate table is not used in the survival calculations, it does affect\n"
        "the case exclusions.  Please note that the case exclusions could vary depending on the\n"
        "expected rate table selected.",
        nullptr, true);
  }

  bool CheckPeriodVariables() {
    if (!Period()) {
      return true;
    }
    // Only the part before the first "~" is the name of the year variable that the period method
    // reserves.
    const QmString year = QmStringTokenizer::GetToken(session_.GetSpecialString(kBeginYearString), 0, "~");
    TVarCounter list;
    for (const auto& variable : session_.GetVariables()) {
      // The base name is compared, so a user-defined variable built on the year is found under its
      // own name as well. Calculated variables are left out.
      if (IsTableDimension(variable->GetDimension()) && variable->GetOrigin() != TSessionVar::kCalculated &&
          year == variable->GetBaseName()) {
        list.AddVariableInfo(variable->GetName(), variable->GetBaseName(), nullptr, nullptr, nullptr, false);
      }
    }
    // The year may also be used in the case selection, which does not appear among the table
    // variables. The lookup goes line by line, and a line whose field the database does not find
    // is skipped.
    if (const TSubset* selection = session_.GetSubset(kCaseSelection, 0)) {
      QmSearchStatement statement(selection->GetStatement());
      for (int32_t n = 0; n < statement.GetNumLines(); ++n) {
        const QmField* field = dialog_.Database->GetFieldByName(statement.GetLine(n).GetFieldName(), false, false);
        if (field == nullptr) {
          continue;
        }
        // A mapped field is compared by the name it maps to, so an alias of the year is caught
        // too. The report still gives the field's own name, which is the one in the selection.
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
    // All conflicts from both sources are gathered first and reported together. The reply is not
    // used, since the run is refused in any case.
    list.ReportRejected(&dialog_, kCaption, kOkReport, false);
    return false;
  }

  bool CheckMergedVariables() {
    // The overlap question is asked only for case listing sessions; all others pass without it.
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
    // Unlike the period conflict, this is a choice: a yes lets the run go on with the first
    // matching grouping, and any other answer stops it.
    if (merged.ReportRejected(&dialog_, kCaption, kQuestionReport, false) == kReportYes) {
      return true;
    }
    messageFlag_ = false;
    return false;
  }

  TSurvivalDialog& dialog_;
  TSession& session_;
  bool messageFlag_ = true;
  std::string message_;
  int32_t largestSpecial_ = 0;
};

}  // namespace

// A QmException thrown by any check is shown and counts as a refusal, so the run does not start on
// a session that was only partly checked. Other exception types pass through to the caller. The
// wait cursor object lasts until the function returns, so it also covers the messages and
// questions.
bool TSurvivalDialog::VerifySession() {
  const TWaitCursor wait;
  try {
    return TSurvivalChecks(*this).Run();
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}
