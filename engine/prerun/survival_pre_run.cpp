// The survival pre-run checks, in the order of the survival dialog: the cause of death, the intervals and the period
// settings with the years of data and the estimate years, the values the pages offer, the size of the result, the
// standard errors, the z tests, the summary intervals, the database's minimum of cases, the values that need to be
// above zero, the output asked for, the summary statistics, the expected-rate table (a notice that may cancel), the
// variables the period method cannot use, the merged variables of a case listing (asked) and the upload of local
// expected rates (a notice that may cancel).
#include "engine/prerun/survival_pre_run.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/ob_database.h"
#include "engine/catalog/var_counter.h"
#include "engine/prerun/local_files_notice.h"
#include "engine/prerun/minimum_cases.h"
#include "engine/prerun/pre_run_boxes.h"
#include "engine/prerun/pre_run_kinds.h"
#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/subset.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/surv_period_years.h"
#include "engine/survival/surv_session_rules.h"
#include "library/core/qm_string_tokenizer.h"
#include "library/files/qm_field.h"
#include "library/io/qm_ini_section.h"
#include "library/search/qm_search_statement.h"

namespace {

using TForm = TPreRunBox::TForm;

constexpr const char* kEstimateYearsCaption = "Verify Period Estimate Years";

class TSurvivalPreRun {
 public:
  TSurvivalPreRun(TSession& session, TObDatabase& database, TPreRunAnswers& answers)
      : session_(session), database_(database), answers_(answers) {}

  bool Run() {
    return CheckCauseOfDeath() && CheckSpecialIntervals() && CheckIntervalSettings() && CheckOfferedValues() &&
           CheckMatrixSize() && Keep(surv_rules::StandardErrors(session_)) && Keep(surv_rules::ZTests(session_)) &&
           CheckSummaryIntervals() && CheckMinimumCases() && Keep(surv_rules::PositiveValues(session_)) &&
           Keep(surv_rules::Output(session_)) && Keep(surv_rules::SummaryStatistics(session_)) &&
           CheckExpectedRateTable() && CheckPeriodVariables() && CheckMergedVariables() && ConfirmUpload();
  }

 private:
  bool Period() const { return session_.GetParameter(survival_parameters::kPeriodMethod) != 0; }
  TSessionPlace Parameter(int32_t index) const { return pre_run::ParameterPlace(session_, index); }

  // A shared rule's refusal in its box, about the places given or the place its sentence names.
  bool Keep(const TSessionCheck& check, std::vector<TSessionPlace> places = {}) {
    if (!check) {
      return true;
    }
    return pre_run::Refused(answers_, pre_run::RefusalBox(*check, std::move(places)));
  }

  bool CheckCauseOfDeath() { return Keep(surv_rules::CauseOfDeath(session_)); }

  // A text of the special intervals that does not read is refused in its box alike, whether or not it holds a
  // character the Parameters page's edit does not take.
  bool CheckSpecialIntervals() {
    bool charactersValid = true;
    return Keep(surv_rules::SpecialIntervals(session_, largestSpecial_, charactersValid));
  }

  bool CheckIntervalSettings() {
    if (!Keep(surv_rules::IntervalSettings(session_))) {
      return false;
    }
    if (!Period()) {
      return true;
    }
    const auto required = static_cast<int64_t>(session_.GetParameter(survival_parameters::kPeriodIntervalYears) +
                                               session_.GetParameter(survival_parameters::kPeriodMaxYears) - 1);
    const int32_t available = PeriodYearsOfData(session_, database_);
    if (required > available) {
      return pre_run::Refused(
          answers_, pre_run::Box(TForm::kAlert, TRefusedSetting::kParameters,
                                 "ALERT:\n\nThe combination of \"Maximum Years of Survival\" and \"Years per Survival "
                                 "Cohort\" is invalid.\n\nThe number of years of data required for Period Survival is "
                                 "equal to one less than the sum of these\ntwo settings (the current settings would "
                                 "require " +
                                     std::to_string(required) +
                                     " years of data).\n\nThe maximum number of years of data for the specified period "
                                     "year in the selected database is " +
                                     std::to_string(available) + ".",
                                 {Parameter(survival_parameters::kPeriodMaxYears),
                                  Parameter(survival_parameters::kPeriodIntervalYears),
                                  pre_run::SpecialStringPlace(special_strings::kBeginYearVar)}));
    }
    return CheckPeriodEstimateYears(session_, database_, answers_);
  }

  // What the pages offer only from their lists and edits (numbers of four digits, a confidence level above 0 and
  // below 100), as the calculation's set-up would refuse it.
  bool CheckOfferedValues() { return Keep(surv_rules::OfferedValues(session_)); }

  // The size follows the variables of the table (the dialog sends the user to its tab); without any, the summary
  // intervals and the number of intervals.
  bool CheckMatrixSize() {
    const TSessionCheck check = surv_rules::MatrixSize(session_);
    if (!check) {
      return true;
    }
    std::vector<TSessionPlace> places;
    for (const auto& variable : session_.GetVariables()) {
      if (variable->IsOnTableAxis()) {
        places.push_back(pre_run::VariablePlace(session_, *variable, session_text::kVariableKeys.dimension));
      }
    }
    if (places.empty()) {
      places = {pre_run::SessionPlace("MatrixInterval"), Parameter(survival_parameters::kIntervalCount)};
    }
    return Keep(check, std::move(places));
  }

  bool CheckSummaryIntervals() {
    bool charactersValid = true;
    return Keep(surv_rules::SummaryIntervals(session_, largestSpecial_, charactersValid));
  }

  // The database's minimum, read whole: a value above 32767 does not wrap negative.
  bool CheckMinimumCases() {
    const int32_t minimum = DatabaseSurvivalMinCases(database_);
    if (session_.IntParameter(survival_parameters::kMinimumCases) >= minimum) {
      return true;
    }
    return pre_run::Refused(
        answers_, pre_run::Box(TForm::kAlert, TRefusedSetting::kOutput,
                               "ALERT:\n\nFor this database, you must specify a number of cases for suppressing pages "
                               "of " +
                                   std::to_string(minimum) + " or greater.",
                               {Parameter(survival_parameters::kMinimumCases),
                                pre_run::DatabasePlace(database_, "SurvivalMinCases")}));
  }

  // A statistic that reads no expected rates still takes its case exclusions from the table: another table than the
  // database's default is told, and the user may cancel.
  bool CheckExpectedRateTable() {
    const int32_t statistic = session_.GetStatistic();
    if (statistic == statistic_codes::kRelativeSurvival || statistic == statistic_codes::kCrudeProbSurvival ||
        session_.IntParameter(survival_parameters::kRateTableId) ==
            database_.GetSection().GetInt("ExpRateTableID", 0)) {
      return true;
    }
    TPreRunBox box = pre_run::Box(
        TForm::kRepeatWarning, TRefusedSetting::kNone,
        "The expected rate table selected for this analysis is not the default for the specified database.\n\n"
        "Even though the expected rate table is not used in the survival calculations, it does affect\n"
        "the case exclusions.  Please note that the case exclusions could vary depending on the\n"
        "expected rate table selected.",
        {Parameter(survival_parameters::kRateTableId), pre_run::DatabasePlace(database_, "ExpRateTableID")});
    box.warningName = "Survival Expected Rates";
    box.cancel = true;
    return answers_.Ask(box);
  }

  // The period method groups the cases by their year of diagnosis itself: the begin year may not be a variable of
  // the table, nor a field that the case selection selects on (by its name, or the name it is mapped to).
  bool CheckPeriodVariables() {
    if (!Period()) {
      return true;
    }
    const QmString year =
        QmStringTokenizer::GetToken(session_.GetSpecialString(special_strings::kBeginYearVar), 0, "~");
    TVarCounter list;
    std::vector<TSessionPlace> places;
    for (const auto& variable : session_.GetVariables()) {
      if (variable->IsOnTableAxis() && variable->GetOrigin() != TSessionVar::kCalculated &&
          year == variable->GetBaseName()) {
        list.AddVariableInfo(variable->GetName(), variable->GetBaseName(), nullptr, nullptr, nullptr, false);
        places.push_back(pre_run::VariablePlace(session_, *variable, session_text::kVariableKeys.dimension));
      }
    }
    if (const TSubset* selection = session_.GetSubset(TSubset::kSurvival, 0)) {
      QmSearchStatement statement(selection->GetStatement());
      for (int32_t n = 0; n < statement.GetNumLines(); ++n) {
        const char* fieldName = statement.GetLine(n).GetFieldName();
        const QmField* field = database_.GetFieldByName(fieldName, false, false);
        if (field == nullptr) {
          continue;
        }
        const QmString& name = field->GetIsMapped() ? field->GetMappedFieldName() : field->GetName();
        if (name == year) {
          list.AddVariableInfo(field->GetName().GetCString(), nullptr, "Selection tab", nullptr, nullptr, false);
          places.push_back(pre_run::SubsetLinePlace(session_, *selection, fieldName));
        }
      }
    }
    if (list.GetNumVariables() == 0) {
      return true;
    }
    list.Heading() = "<F> <v> can not be used with the Period Method:";
    return pre_run::Refused(
        answers_, pre_run::ReportBox(list, pre_run::kOkReport, false, TRefusedSetting::kNone, std::move(places)));
  }

  bool CheckMergedVariables() {
    if (session_.IsCaseListing() != 1) {
      return true;
    }
    TVarCounter merged;
    for (const auto& variable : session_.GetVariables()) {
      if (variable->IsOnTableAxis() && variable->GetOrigin() == TSessionVar::kMerged) {
        merged.AddVariableInfo(variable->GetName(), nullptr, nullptr, nullptr, nullptr, false);
      }
    }
    if (merged.GetNumVariables() == 0) {
      return true;
    }
    return answers_.Ask(pre_run::ReportBox(merged, "<F> <v>:", pre_run::kMergedFirstGroupingTrailer,
                                           pre_run::kQuestionReport, false, TRefusedSetting::kNone,
                                           pre_run::ListedVariablePlaces(session_, merged, "Origin")));
  }

  // The expected rates of a table in another data location go to the server with a session of a server's database:
  // told, and the user may cancel. A local database sends nothing.
  bool ConfirmUpload() {
    return session_.GetStatistic() == statistic_codes::kObservedSurvival ||
           ConfirmUploadLocalFiles(database_, "Expected Rates", TObDatabase::kExpectedRatesElsewhere, answers_,
                                   {Parameter(survival_parameters::kRateTableId)});
  }

  TSession& session_;
  TObDatabase& database_;
  TPreRunAnswers& answers_;
  int32_t largestSpecial_ = 0;
};

}  // namespace

bool CheckPeriodEstimateYears(TSession& session, TObDatabase& database, TPreRunAnswers& answers) {
  const std::string typed = session.GetSpecialString(special_strings::kPeriodSurvivalEstimateYears);
  const TEstimateYears check = CheckSessionEstimateYears(session, database);
  const TSessionPlace years = pre_run::SpecialStringPlace(special_strings::kPeriodSurvivalEstimateYears);
  if (check.outcome == TEstimateYears::kInvalidEntry) {
    TPreRunBox box = pre_run::Box(
        TForm::kAlert, TRefusedSetting::kNone,
        "ALERT:\n\nInvalid value for Period Survival Estimate Years.\n\nThe valid range of years is for the "
        "specified database and intervals is " +
            std::to_string(check.firstValidYear) + "-" + std::to_string(check.lastValidYear) + ".",
        {years, pre_run::ParameterPlace(session, survival_parameters::kPeriodMaxYears),
         pre_run::ParameterPlace(session, survival_parameters::kPeriodIntervalYears),
         pre_run::SpecialStringPlace(special_strings::kBeginYearVar)});
    box.caption = "Verify Period Survival Estimate Years";
    return pre_run::Refused(answers, box);
  }
  if (check.outcome == TEstimateYears::kEmpty) {
    TPreRunBox box = pre_run::Box(TForm::kAlert, TRefusedSetting::kNone,
                                  "ALERT:\n\nPeriod Estimate Year(s) not specified.\n\nPeriod Estimate Year is "
                                  "required for Period Survival analysis.",
                                  {years});
    box.caption = kEstimateYearsCaption;
    return pre_run::Refused(answers, box);
  }
  if (check.rebuilt == typed) {
    return true;
  }
  session.SetSpecialString(special_strings::kPeriodSurvivalEstimateYears, check.rebuilt.c_str());
  TPreRunBox box = pre_run::Box(TForm::kAlert, TRefusedSetting::kNone,
                                check.swapped ? "ALERT:\n\nPeriod Estimate Years should be entered as "
                                                "'LowYear'-'HighYear'.\nYour estimate years have been switched."
                                              : "ALERT:\n\nPeriod Estimate Year ranges have been consolidated.",
                                {years});
  box.caption = kEstimateYearsCaption;
  box.mend = TPreRunMend::kEstimateYears;
  answers.Tell(box);
  return true;
}

bool CheckSurvivalBeforeRun(TSession& session, TObDatabase& database, TPreRunAnswers& answers) {
  return TSurvivalPreRun(session, database, answers).Run();
}
