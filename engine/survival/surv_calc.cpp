/*
 * Takes a survival session from its settings to a result code: it sizes the cohort cells,
 * intervals and pages, binds case-file fields to value slots, and runs the record pass or the case
 * listing. init fixes the counts by which Setup's steps allocate, and those steps run in an order
 * in which later ones find the cells, special intervals and page objects they need. PrepareRun
 * then opens the record source and registers the fields, and the run functions take that source
 * over for the subsets and the pass. Cancelling is polled with IsRunning between steps, so the
 * remaining work is skipped and the run ends as cancelled.
 */
#include "engine/survival/surv_calc.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <string>

#include "engine/calc/case_calc.h"
#include "engine/calc/case_list_table.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/standard_selection_bits.h"
#include "engine/session/survival_intervals.h"
#include "engine/session/survival_parameters.h"
#include "engine/session/text_section.h"
#include "engine/survival/surv_calc_parameters.h"
#include "engine/survival/surv_session_rules.h"
#include "library/core/qm_ascii_case.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/files/qm_file_record.h"
#include "library/formats/qm_format_line.h"

namespace {

using namespace surv_calc;

constexpr const char* kClassName = "SurvCalc";
constexpr const char* kSettingUp = "Setting up reference arrays";

// Special string index up to its first "~".
std::string FieldOf(const TSession& session, int32_t index) {
  const std::string text = session.GetSpecialString(index);
  return text.substr(0, text.find('~'));
}

}  // namespace

// The function try block also covers the base class's construction, so a failure there takes the
// same trail as one in init. A constructor's handler cannot swallow the exception, so the caller
// gets no half-built object.
SurvCalc::SurvCalc(const TSession* pSession, TCalcProgressSink* window) try : TCalc(pSession, window) { init(); }
QM_TRAIL("SurvCalc(const TSession *pSession)", kClassName)

SurvCalc::~SurvCalc() = default;

bool SurvCalc::IsCaseListingRun() const {
  return session_.GetParameter(survival_parameters::kCaseListing) != 0;
}

bool SurvCalc::IsPeriodMethod() const {
  return session_.GetParameter(survival_parameters::kPeriodMethod) != 0;
}

int16_t SurvCalc::CellVarCount() const noexcept {
  // hasMergedVars_ is set while SetupCohortReference makes the variables, so for a listing the
  // answer is settled only after that step.
  return IsCaseListingRun() && !hasMergedVars_ ? int16_t{0} : static_cast<int16_t>(numCalcVars_);
}

void SurvCalc::init() try {
  // CalcNumJobSteps later uses progress_ without a test, so a run without one stops here.
  if (progress_ == nullptr) {
    QmException::Throw("Could not allocate QmCalcProgress object.", kClassName);
  }
  // What the survival dialog would refuse does not run either.
  surv_rules::CheckForRun(session_);
  statistic_ = IntParameter(session_parameters::kStatistic);
  expected_ = ReadsExpectedRates(session_);
  // The method of expected survival: 0 Ederer II, 1 exact and 2 simplified Hakulinen (the session readers refuse
  // another).
  const double method = session_.GetParameter(survival_parameters::kHeterogeneity);
  assert(method == 0 || method == 1 || method == 2);
  hakulinen_ = method != 0;
  // Subtracting the base puts the cut-off on the scale of the case values' year codes, so the two
  // compare directly: 2015 becomes 215.
  cutoffYear_ = static_cast<int32_t>(session_.GetParameter(survival_parameters::kCutoffYear) - kYearBase);
  cutoffMonth_ = IntParameter(survival_parameters::kCutoffMonth);
  lostYear_ = static_cast<int16_t>(session_.GetParameter(survival_parameters::kLostYear) - kYearBase);
  lostMonth_ = static_cast<int16_t>(session_.GetParameter(survival_parameters::kLostMonth));
  excludeUnknownCause_ = session_.GetParameter(survival_parameters::kExcludeUnknownCause) != 0;
  censorUnknownCause_ = session_.GetParameter(survival_parameters::kCensorUnknownCause) != 0;
  monthsPerInterval_ = static_cast<int16_t>(IntParameter(survival_parameters::kMonthsPerInterval));
  if (IsPeriodMethod()) {
    const TSessionVar* contributing = session_.GetVariable(kContributingYears);
    // A missing contributing-years variable counts as 0 here; SetupCohortReference refuses the
    // session for it.
    numContribYears_ = contributing != nullptr ? contributing->GetNumFormats() : 0;
    // The months of the period years are counted in 16 bits.
    const double months = PeriodIntervalCount(session_);
    // The test is made in double before the narrowing cast: 32767.5 still truncates to 32767,
    // while 32768 would not fit in int16_t.
    if (months >= INT16_MAX + 1.0) {
      QmException::ThrowFormatted(
          "The session's Period Maximum Cohort Years, %d, give more monthly intervals than the 32767 a page can hold",
          kClassName, IntParameter(survival_parameters::kPeriodMaxYears));
    }
    numIntervals_ = static_cast<int16_t>(months);
    // The period method counts in single months, so this replaces the session's months per
    // interval read above.
    monthsPerInterval_ = 1;
    SetupPeriodEstimates();
  } else {
    numIntervals_ = static_cast<int16_t>(IntParameter(survival_parameters::kIntervalCount));
  }
  int32_t count = 0;
  for (const int32_t dimension : {TSessionVar::kPage, TSessionVar::kRow, TSessionVar::kColumn}) {
    count += session_.GetNumVariablesInDimension(dimension);
  }
  // The period method adds the contributing years as one more calculation variable, after those of
  // the table: two page variables and one row variable make 4.
  numCalcVars_ = count + (IsPeriodMethod() ? 1 : 0);
  SetNumVars(static_cast<int16_t>(numCalcVars_));
  // The entries hold -1 until SetupCohortReference gives a position its session variable. The
  // standard life table's indexes keep -1 except under the period method with that table switched
  // on.
  calcVarSessionIndex_.assign(static_cast<size_t>(numCalcVars_) + 1, -1);
  stdLifeTableVarIndex_.assign(static_cast<size_t>(numCalcVars_), -1);
  caseSubsets_.resize(static_cast<size_t>(session_.GetNumFiles(TVellFile::kCase)));
}
QM_TRAIL("init()", kClassName)

// The estimate years of special string 62, from the last range to the first, each range from its high year down;
// each must end a group of the contributing-years variable.
void SurvCalc::SetupPeriodEstimates() try {
  const std::vector<int32_t> years =
      surv_rules::EstimateYearsInRunOrder(session_.GetSpecialString(kPeriodSurvivalEstimateYears));
  // Without listed estimate years one estimate still runs, on group 0, because the next line fills
  // the groups with zeros and the loops below find no year to match.
  numPeriodEstimateYears_ = years.empty() ? 1 : static_cast<int32_t>(years.size());
  periodEstimateGroups_.assign(static_cast<size_t>(numPeriodEstimateYears_) + 1, 0);
  const TSessionVar* contributing = session_.GetVariable(kContributingYears);
  for (size_t i = 0; i < years.size(); ++i) {
    bool found = false;
    for (int32_t g = 0; contributing != nullptr && g < contributing->GetNumFormats() && !found; ++g) {
      const QmFormatLine label(contributing->GetFormat(g)->GetLabel(), nullptr, 'I');
      int32_t high = 0;
      if (label.GetNumRanges() > 0) {
        label.GetRange(0).GetHigh(&high, 'I');
      }
      // A group is matched by the high year of its label's first range, and the first such group
      // wins: a first range of 2001-2004 serves the estimate year 2004. Further ranges of the
      // label are not looked at.
      if (label.GetNumRanges() > 0 && high == years[i]) {
        periodEstimateGroups_[i] = g;
        found = true;
      }
    }
    if (!found) {
      QmException::Throw("Period Estimate Years do NOT match Contributing Life Page Dx Year Groups.", kClassName);
    }
  }
  // A period page reads a contributing year for every year of follow-up: they must not run out (into the next
  // cell's years or past the last cohort).
  const int32_t maxYears = IntParameter(survival_parameters::kPeriodMaxYears);
  for (int32_t i = 0; i < numPeriodEstimateYears_; ++i) {
    // An estimate at group 3 with 5 years of follow-up reads groups 3 to 7, so 8 groups pass (3 +
    // 5 = 8) and 7 are refused.
    if (contributing != nullptr &&
        periodEstimateGroups_[static_cast<size_t>(i)] + maxYears > contributing->GetNumFormats()) {
      QmException::ThrowFormatted("The Contributing Life Page Years do not cover the %d years of the period estimates.",
                                  kClassName, maxYears);
    }
  }
}
QM_TRAIL("SetupPeriodEstimates()", kClassName)

void SurvCalc::ReportSetupStep(int16_t& done, int16_t steps) {
  ++done;
  // With 4 steps the first report is 25 percent; a step count of zero reports 100 instead of
  // dividing by it.
  UpdateProgress(kSettingUp, static_cast<int16_t>(steps > 0 ? done * 100 / steps : 100));
}

void SurvCalc::Setup() try {
  bool pageVarMerged = false;
  for (int16_t level = 0; level < session_.GetNumVariablesInDimension(TSessionVar::kPage) && !pageVarMerged; ++level) {
    const TSessionVar* variable = session_.GetVariableAt(TSessionVar::kPage, level);
    pageVarMerged = variable != nullptr && variable->GetOrigin() == TSessionVar::kMerged;
  }
  const int16_t steps = CalcNumJobSteps(pageVarMerged);
  int16_t done = 0;
  UpdateProgress(kSettingUp, 0);
  // The age-calculation date counts as separate when its month or its year names another field
  // than the begin date does, compared without regard to case. Without expected rates the flag
  // stays false, whatever the fields are.
  separateAgeDate_ =
      UsesExpectedRates() &&
      !(EqualsNoCase(session_.GetSpecialString(kAgeCalcMonthVar), session_.GetSpecialString(kBeginMonthVar)) &&
        EqualsNoCase(session_.GetSpecialString(kAgeCalcYearVar), session_.GetSpecialString(kBeginYearVar)));
  SetupVarRefArrays();
  if (IsRunning()) {
    // The cells are counted before anything is sized by them: SetupLifePage hands both cell counts
    // to the page objects.
    SetupCohortReference();
    ReportSetupStep(done, steps);
  }
  if (IsRunning()) {
    // SetupLifePage passes spInt_ to both kinds of life page and GetRowsPerBlock needs its
    // expanded rows, so it has to exist before them.
    SetupSpecialIntervals();
  }
  // The record pass divides by the months per interval in a case listing too: refused in every run.
  if (IsRunning() && (session_.GetParameter(survival_parameters::kMonthsPerInterval) < 1.0 || monthsPerInterval_ < 1)) {
    QmException::Throw("Invalid Interval Length", kClassName);
  }
  if (IsCaseListingRun()) {
    // The extra entry lets interval k stand at index k, counted from 1.
    caseRows_.assign(static_cast<size_t>(numIntervals_) + 1, CohortIntervalRow{});
  } else {
    if (IsRunning()) {
      SetupLifePage();
    }
    if (IsRunning()) {
      SetupTmpCohortMatrix();
      ReportSetupStep(done, steps);
    }
    UpdateProgress(kSettingUp, 100);
    if (IsRunning()) {
      UpdateProgress("Setting up Summary Rate Pages", 0);
      SetSummaryRates();
      UpdateProgress("Setting up Summary Rate Pages", 100);
    }
    if (IsRunning()) {
      SetupZStats();
    }
  }
  if (IsRunning()) {
    SetupCaseSelectionArray();
    SetupVitalStatusSelection();
    ReportSetupStep(done, steps);
  }
  if (IsRunning() && UsesExpectedRates()) {
    SetupSurvExpRates();
    ReportSetupStep(done, steps);
  }
  // The listing test has to come before the page counts: a listing skips SetupLifePage, so its
  // page pointers are null. Both life page objects exist in the other runs, even when they hold no
  // pages.
  if (IsRunning() && !IsCaseListingRun() &&
      lifePage_->GetNumPages() + periodLifePage_->GetNumPages() + sumRates_->GetNumPages() +
              periodSumRates_->GetNumPages() + zValues_->GetNumPages() ==
          0) {
    QmException::Throw("Survival matrix will have no pages.", kClassName);
  }
  if (IsRunning()) {
    UpdateProgress(kSettingUp, 100);
  }
}
QM_TRAIL("Setup()", kClassName)

// A session with no decimal places (survival_parameters::kDecimalPlaces = 0) gets no rounding place: -0 is none the
// filter accepts.
void SurvCalc::SetupFilters(SurvNumberFilters& filters) const {
  const auto decimals = static_cast<int16_t>(IntParameter(survival_parameters::kDecimalPlaces));
  const bool percentages = IntParameter(survival_parameters::kShowPercentages) != 0;
  // Decimal places reach the rounding setting with their sign turned: 2 places become -2.
  const auto round = [](QmNumberFilter& filter, int16_t places) {
    filter.SetDecimalPlaces(places);
    if (places != 0) {
      filter.SetRoundingVars(static_cast<int16_t>(-places));
    }
  };
  filters[0].SetDecimalPlaces(0);
  filters[0].SetRoundingVars(1);
  filters[0].SetThousandSeparator(true);
  filters[1].SetLeadingZero(true);
  round(filters[1], decimals);
  filters[1].SetSuffixVars(percentages ? "%" : "");
  filters[3].SetLeadingZero(true);
  round(filters[3], 1);
  filters[3].SetThousandSeparator(true);
  // With percentages, filter 4 gets two places more than filter 1, which carries the "%" suffix: 1
  // decimal becomes 3, the digits that 45.3% needs when written as 0.453.
  const auto summaryDecimals = static_cast<int16_t>(percentages ? decimals + 2 : decimals);
  filters[4].SetLeadingZero(true);
  round(filters[4], summaryDecimals);
  filters[5].SetLeadingZero(true);
  round(filters[5], 2);
}

void SurvCalc::SetupLifePage() try {
  SurvNumberFilters filters;
  SetupFilters(filters);
  lifePage_ = std::make_unique<SurvLifePage>(&session_, spInt_.get());
  lifePage_->SetOtherPresent(hasOtherGroup_);
  lifePage_->SetProgress(progress_.get());
  lifePage_->SetNumCells(numCohortCells_);
  lifePage_->SetNumPeriodCells(numPeriodCells_);
  // The cohort pages hang on a different switch for each method: the period detail under the
  // period method, else the standard life table. When the switch is off no page count is set, but
  // the object is still set up.
  if (session_.GetParameter(IsPeriodMethod() ? survival_parameters::kPeriodDetail
                                             : survival_parameters::kStandardLifeTable) != 0) {
    lifePage_->SetNumPages(numCohortCells_);
  }
  lifePage_->SetupLifePage(*matrix_, filters);
  periodLifePage_ = std::make_unique<SurvPeriodLifePage>(&session_, spInt_.get());
  periodLifePage_->SetOtherPresent(hasOtherGroup_);
  periodLifePage_->SetProgress(progress_.get());
  periodLifePage_->SetNumCells(numPeriodCells_);
  periodLifePage_->SetPeriodYears(numPeriodEstimateYears_, periodEstimateGroups_.data());
  if (IsPeriodMethod()) {
    // Under the period method the standard life table switch asks for the pages of the period
    // cells instead of those of the cohorts.
    if (session_.GetParameter(survival_parameters::kStandardLifeTable) != 0) {
      periodLifePage_->SetNumPages(numPeriodCells_);
    }
    periodLifePage_->SetupLifePage(*matrix_, filters);
  }
  if (IsHakulinen()) {
    // The vector gets its full size before its address is passed on, since a later assign could
    // move the storage. One that is not filled, as without Hakulinen, makes GetCohortMaxFollowUp
    // refuse every cohort.
    cohortMaxFollowUp_.assign(static_cast<size_t>(numCohortCells_) + 1, 0);
    lifePage_->SetCohortMaxFollowUp(cohortMaxFollowUp_.data());
  }
}
QM_TRAIL("SetupLifePage()", kClassName)

int16_t SurvCalc::CalcNumJobSteps(bool pageVarMerged) try {
  const int32_t files = session_.GetNumFiles(TVellFile::kCase);
  const int32_t statistic = IntParameter(session_parameters::kStatistic);
  const int32_t excludeUnknown = session_.GetParameter(survival_parameters::kExcludeUnknownCause) != 0 ? 1 : 0;
  int32_t perFile = GetNumStdSelections();
  perFile += session_.GetNumSubsets(TSubset::kStdPrimary) > 0 ? 1 : 0;
  perFile += session_.GetNumSubsets(TSubset::kSurvival) > 0 ? 1 : 0;
  perFile += IsPeriodMethod() ? 1 : 0;
  if (statistic == kCauseSpecificSurvival) {
    perFile += 2 + excludeUnknown;
  } else if (statistic == kCauseSpecificProbSurvival) {
    perFile += 3 + excludeUnknown;
  } else {
    perFile += 2;
  }
  // Two case files with relative survival and no optional selections or pages give 9 + 2 x 2 + 2 =
  // 15, then 4 for not being a period run and 1 at the end: 20 steps. A merged page variable would
  // add one for each file.
  int32_t steps = 9 + files * perFile + files;
  steps += pageVarMerged ? files : 0;
  steps += IsPeriodMethod() ? 1 : 4;
  steps += statistic == kCrudeProbSurvival ? 2 : 0;
  steps += session_.GetParameter(survival_parameters::kCumulativeSummary) != 0 ? 2 : 0;
  steps += *session_.GetMatrixInterval() != '\0' ? 1 : 0;
  steps += IsPeriodMethod() && session_.GetParameter(survival_parameters::kPeriodDetail) != 0 ? 1 : 0;
  steps += 1;
  // The step count is held in 16 bits, so a session with very many files is capped instead of
  // wrapping to a negative number.
  progress_->SetNumSteps(static_cast<int16_t>(std::min<int32_t>(steps, INT16_MAX)));
  return UsesExpectedRates() ? 5 : 4;
}
QM_TRAIL("CalcNumJobSteps(bool bPageVarMerged)", kClassName)

void SurvCalc::SetupVarRefArrays() {
  // The first numCalcVars_ slots read the calculation variables, and those after them the case
  // values. All three vectors must have their final size here: the slots store addresses of
  // elements of the other two, and the record source is given addresses of the slots, so a later
  // resize would leave dangling pointers.
  fieldSlots_.assign(static_cast<size_t>(numCalcVars_) + GetNumCalcVars() + 1, FldVal_Struct{});
  currentValues_.assign(static_cast<size_t>(numCalcVars_) + 1, 0);
  caseValues_.assign(static_cast<size_t>(GetNumCalcVars()) + 1, 0);
}

void SurvCalc::SetupCohortReference() try {
  const bool listing = IsCaseListingRun();
  vars_.clear();
  vars_.resize(static_cast<size_t>(numCalcVars_));
  if (IsPeriodMethod()) {
    periodMultipliers_.assign(static_cast<size_t>(std::max(numCalcVars_ - 1, 0)), 0);
  }
  bool listingHasMerged = false;
  for (const auto& variable : session_.GetVariables()) {
    // One merged variable makes a listing build all its calculation variables. Without any, the
    // listing fills just the slots and session indexes, and the entries of vars_ stay null.
    listingHasMerged = listingHasMerged || (variable->GetDimension() <= TSessionVar::kPage &&
                                            variable->GetOrigin() == TSessionVar::kMerged);
  }
  const auto makeVar = [this](TSessionVar& variable, int32_t p, int16_t sessionIndex) {
    // Places a variable at position p with its slot and session index. Merged variables also raise
    // the flags that CellVarCount and the life pages read.
    auto var = std::make_unique<TCalcVar>(variable);
    if (var->IsMerged()) {
      hasMergedVars_ = true;
      hasOtherGroup_ = hasOtherGroup_ || var->HasOtherGroup();
    }
    vars_[static_cast<size_t>(p)] = std::move(var);
    fieldSlots_[static_cast<size_t>(p)] = FldVal_Struct{'\0', 'I', &currentValues_[static_cast<size_t>(p)]};
    calcVarSessionIndex_[static_cast<size_t>(p)] = sessionIndex;
  };
  int32_t p = -1;
  const std::vector<std::unique_ptr<TSessionVar>>& variables = session_.GetVariables();
  for (size_t i = 0; i < variables.size(); ++i) {
    TSessionVar& variable = *variables[i];
    if (std::string(variable.GetName()) == kPeriodEstimateName) {
      // The estimate variable takes no position among the calculation variables; its groups
      // multiply the period cells further down.
      periodEstimateVar_ = &variable;
      continue;
    }
    if (variable.GetDimension() > TSessionVar::kPage) {
      continue;
    }
    // The intervals and the other variables the calculation makes are the pages' rows and columns, no cohorts.
    if (variable.GetOrigin() == TSessionVar::kCalculated || variable.GetOrigin() == TSessionVar::kCalculatedAge) {
      TTextSection::RaiseInvalid(kClassName, session_text::NumberedSection(session_text::SectionsOf(false).variable, i),
                                 session_text::kVariableKeys.dimension,
                                 session_text::CodedValue(variable.GetDimension(), session_text::kDimensions),
                                 session_text::CodedValue(TSessionVar::kNotApplicable, session_text::kDimensions) +
                                     ": \"" + variable.GetName() +
                                     "\" is one the calculation makes, and the table's dimensions hold its cohorts");
    }
    // Only variables that define cohorts advance p, so the positions have no gaps and the
    // contributing years can follow the last one.
    ++p;
    if (!listing || listingHasMerged) {
      makeVar(variable, p, static_cast<int16_t>(i));
    } else {
      fieldSlots_[static_cast<size_t>(p)] = FldVal_Struct{'\0', 'I', &currentValues_[static_cast<size_t>(p)]};
      calcVarSessionIndex_[static_cast<size_t>(p)] = static_cast<int16_t>(i);
    }
    if (IsPeriodMethod() && session_.GetParameter(survival_parameters::kStandardLifeTable) != 0) {
      stdLifeTableVarIndex_[static_cast<size_t>(p)] = static_cast<int16_t>(i);
    }
  }
  if (IsPeriodMethod()) {
    TSessionVar* contributing = session_.GetVariable(kContributingYears);
    if (contributing == nullptr) {
      QmException::ThrowFormatted("The period method needs the variable %s", kClassName, kContributingYears);
    }
    // An index one past the session's variables marks the contributing years; SetFieldNumbers
    // recognises the variable by it. Being last, it varies fastest in the cohort index.
    makeVar(*contributing, ++p, static_cast<int16_t>(variables.size()));
  }
  if (!listing) {
    numCohortCells_ = 0;
    // Going from the last variable to the first, each multiplier is the product of the group
    // counts after it: groups of 2, 3 and 5 get multipliers 15, 5 and 1 and make 30 cohort cells.
    for (int32_t v = numCalcVars_; v-- > 0;) {
      TCalcVar& var = *vars_[static_cast<size_t>(v)];
      if (v == numCalcVars_ - 1) {
        var.SetMultiplier(1);
        numCohortCells_ = var.GetGroupCount();
      } else {
        var.SetMultiplier(numCohortCells_);
        numCohortCells_ *= var.GetGroupCount();
      }
      if (IsPeriodMethod() && v < numCalcVars_ - 1) {
        // The period cells leave out the contributing years, the last variable: with groups 2, 3
        // and 5 they are 2 x 3 = 6. Zero means no factor has been taken yet.
        numPeriodCells_ = numPeriodCells_ == 0 ? var.GetGroupCount() : numPeriodCells_ * var.GetGroupCount();
      }
    }
  }
  if (periodEstimateVar_ != nullptr) {
    // The estimate years multiply the period cells: 6 cells and 4 estimate groups make 24. When no
    // table variable gave a factor, the groups alone are the count.
    const int32_t groups = periodEstimateVar_->GetNumFormats();
    numPeriodCells_ = numPeriodCells_ == 0 ? groups : numPeriodCells_ * groups;
  } else if (IsPeriodMethod() && numPeriodCells_ == 0) {
    // A period run without table variables or an estimate variable still has one period cell.
    numPeriodCells_ = 1;
  } else if (numCohortCells_ == 0) {
    // A table without variables is a single cohort. A listing also gets 1 here, because it skipped
    // the count above.
    numCohortCells_ = 1;
  }
  if (!listing) {
    ScaleVarOffsets();
    int32_t stride = 1;
    for (int32_t v = numCalcVars_; v-- > 0;) {
      vars_[static_cast<size_t>(v)]->SetMatrixMultiplier(stride);
      stride *= vars_[static_cast<size_t>(v)]->GetGroupCount();
    }
    if (IsPeriodMethod()) {
      for (int32_t v = 0; v < numCalcVars_ - 1; ++v) {
        int32_t between = 1;
        for (int32_t w = v + 1; w < numCalcVars_ - 1; ++w) {
          between *= vars_[static_cast<size_t>(w)]->GetGroupCount();
        }
        // The estimate year varies fastest within the period cells: with table variables of 2 and
        // 3 groups and 4 estimate years, the strides are 4 x 3 = 12 and 4 x 1 = 4.
        periodMultipliers_[static_cast<size_t>(v)] = numPeriodEstimateYears_ * between;
      }
    }
  }
}
QM_TRAIL("SetupCohortReference()", kClassName)

void SurvCalc::SetupSpecialIntervals() try {
  spInt_ = std::make_unique<SurvSpInt>(&session_, session_.GetInterval(), numIntervals_);
}
QM_TRAIL("SetupSpecialIntervals()", kClassName)

bool SurvCalc::ReadsExpectedRates(const TSession& session) {
  const auto statistic = static_cast<int32_t>(session.GetParameter(session_parameters::kStatistic));
  return statistic == kRelativeSurvival || statistic == kCrudeProbSurvival;
}

void SurvCalc::SetupSurvExpRates() try { expRates_ = std::make_unique<SurvExpRates>(&session_); }
QM_TRAIL("SetupSurvExpRates()", kClassName)

int16_t SurvCalc::GetNumOtherExpRateVars() const {
  return SurvExpRates::CountOtherVars(session_);
}

int16_t SurvCalc::GetNumCalcVars() const {
  // The 10 has to agree with the index at which SetFieldNumbers places the first of the other rate
  // variables.
  return static_cast<int16_t>(10 + GetNumOtherExpRateVars());
}

int16_t SurvCalc::GetNumStdSelections() const {
  const auto s = static_cast<uint16_t>(IntParameter(survival_parameters::kSurvivalSelections));
  const auto g = static_cast<uint16_t>(IntParameter(session_parameters::kGeneralStandardSelections));
  int16_t count = 0;
  using namespace survival_selection;
  for (const uint32_t bit : {kMicroscopicBit, kActiveFollowBit, kMalignantBit, kReportingSourceBit}) {
    count += (s & bit) != 0 ? 1 : 0;
  }
  // Either of these bits, or both together, counts as one selection.
  count += (s & (kLaterPrimariesBit | kMultiplePrimariesBit)) != 0 ? 1 : 0;
  for (const uint32_t bit : {kSexBit, kKnownAgeBit, kLimitedUseBit}) {
    count += (g & bit) != 0 ? 1 : 0;
  }
  // The newer bit takes precedence: it counts one selection for each other rate variable, and the
  // old bit its fixed two only when the newer one is off.
  if ((s & kOtherNotFoundBit) != 0) {
    count += GetNumOtherExpRateVars();
  } else if ((s & kOldOtherNotFoundBit) != 0) {
    count += 2;
  }
  count += (s & kAgeNotFoundBit) != 0 ? 1 : 0;
  // The invalid-year bit stands for two selections. Malignant, known age and invalid year together
  // thus count 1 + 1 + 2 = 4, which CalcNumJobSteps multiplies by the number of case files.
  count += (s & kInvalidYearBit) != 0 ? 2 : 0;
  return count;
}

void SurvCalc::SetField(int32_t specialString, int32_t caseValueIndex, size_t slot) try {
  const std::string name = FieldOf(session_, specialString);
  // The slot is pointed at its case value before it is registered, so the source gets a complete
  // slot. A negative answer from the registration is reported with the special string that named
  // the field.
  fieldSlots_[slot] = FldVal_Struct{'\0', 'I', &caseValues_[static_cast<size_t>(caseValueIndex)]};
  if (recordSource_->RegisterField(name.c_str(), &fieldSlots_[slot], true) < 0) {
    TTextSection::RaiseInvalid(kClassName, "[" + std::string(session_text::SectionsOf(false).specialStrings) + "]",
                               session_text::SpecialStringKey(specialString), session_.GetSpecialString(specialString),
                               kCaseFieldRule);
  }
}
QM_TRAIL("SetField(short nSpecialString, short nCaseValue, short nSlot)", kClassName)

// A field the record pass reads and the case file lacks is refused naming the key that names it.
void SurvCalc::SetFieldNumbers() try {
  const auto& variables = session_.GetVariables();
  for (int32_t p = 0; p < numCalcVars_; ++p) {
    const int16_t index = calcVarSessionIndex_[static_cast<size_t>(p)];
    // An index equal to the number of session variables is the mark SetupCohortReference left for
    // the contributing years, which are looked up by name instead.
    const TSessionVar* variable = index < session_.GetNumVariables() ? variables[static_cast<size_t>(index)].get()
                                                                     : session_.GetVariable(kContributingYears);
    // The merged test comes first, so a merged variable is passed over without registering its
    // base name. For the others a failed registration falls through to the refusal below.
    if (variable->GetOrigin() == TSessionVar::kMerged ||
        recordSource_->RegisterField(variable->GetBaseName(), &fieldSlots_[static_cast<size_t>(p)], true) >= 0) {
      continue;
    }
    RefuseBaseField(kClassName, PositionOf(*variable), *variable, kCaseFieldRule);
  }
  auto slot = static_cast<size_t>(numCalcVars_);
  // Case values 8 and 9, the survival months and years, get no field here, which is why the other
  // rate variables start at 10. The slots themselves run on without that gap.
  const std::pair<int32_t, int32_t> fixed[] = {{kVitalStatusVar, 0},  {kBeginMonthVar, 1}, {kBeginYearVar, 2},
                                               {kEndMonthVar, 3},     {kEndYearVar, 4},    {kAgeInYearsVar, 5},
                                               {kAgeCalcMonthVar, 6}, {kAgeCalcYearVar, 7}};
  for (const auto& [specialString, index] : fixed) {
    SetField(specialString, index, slot++);
  }
  for (int16_t i = 0; i < GetNumOtherExpRateVars(); ++i) {
    SetField(kOtherRateVars[i], 10 + i, slot++);
  }
  if (IsCaseListingRun()) {
    DefineCaseListFields();
  }
}
QM_TRAIL("SetFieldNumbers()", kClassName)

void SurvCalc::CreateRunSubsets(int32_t& result) {
  // A cancel during set-up leaves the calculation variables unset: nothing to select.
  if (!IsRunning()) {
    return;
  }
  // Only a cancel changes the result; a run that makes its subsets leaves it as the caller set it.
  if (RunUnlessCancelled([this] { CreateSubsets(); }) == kUserCancel) {
    result = kUserCancel;
  }
}

// The result matrix that takes the page templates (or for a case listing the table), the set-up, and the record
// source with the fields of the record pass.
void SurvCalc::PrepareRun() try {
  // The matrix has to exist before Setup, since SetupLifePage dereferences it for the page
  // templates.
  if (IsCaseListingRun()) {
    caseListTable_ = std::make_unique<TCaseListTable>(nullptr);
  } else {
    matrix_ = std::make_unique<VellMatrix3>();
    matrix_->SetMemoryLimit(512000);
  }
  Setup();
  // A cancel during set-up leaves the calculation variables unset: nothing to open or register.
  if (!IsRunning()) {
    return;
  }
  // Declared before the source is opened, so its destructor also runs when the opening or the
  // field registration throws. The run functions set recordSource_ anew from the source they take
  // over.
  const RecordSourceForgotten forget(*this);
  recordSource_ = &OpenRecordSource(TObCalcDatabase::kCases);
  SetFieldNumbers();
}
QM_TRAIL("PrepareRun()", kClassName)

int32_t SurvCalc::BuildFoundationMatrix() try {
  if (IsCaseListingRun()) {
    QmException::Throw("A case listing has no foundation matrix", kClassName);
  }
  // The null name ends the run before any matrix is written. IsRunning is asked as well because a
  // cancel during set-up or the pass can leave the result at kNoError.
  return RunRecordPass(nullptr) == kNoError && IsRunning() ? kNoError : kUserCancel;
}
QM_TRAIL("BuildFoundationMatrix()", kClassName)

// The set-up (unless it was made), the subsets and the record pass over the record source it opened, then the matrix
// written into sMatrixName (none: not written). A cancel while the matrix takes its page templates or writes ends
// the run as every cancel does, with 55.
int32_t SurvCalc::RunRecordPass(const char* sMatrixName) {
  int32_t result = kNoError;
  Prepare();
  // Declared before the guard below, so it is destroyed after it: recordSource_ is cleared while
  // the source it points to still exists, on a throw too.
  const std::unique_ptr<TObCalcDatabase> source = IsRunning() ? TakeRecordSource(TObCalcDatabase::kCases) : nullptr;
  struct Forget {
    SurvCalc& calc;
    ~Forget() {
      calc.recordSource_ = nullptr;
      calc.matrix_.reset();
    }
  } forget{*this};
  recordSource_ = source.get();
  CreateRunSubsets(result);
  if (IsRunning()) {
    ProcessCaseFiles();
  }
  if (IsRunning() && sMatrixName != nullptr) {
    try {
      WriteOutFinalMatrix(sMatrixName);
    } catch (const QmOperationCanceled&) {
      // While the run still counts as running, the exception did not come from its own cancel and
      // is passed on as a failure.
      if (IsRunning()) {
        throw;
      }
      result = kUserCancel;
    }
  }
  return result;
}

int32_t SurvCalc::Calculate(const char* sMatrixName) try {
  int32_t result = kNoError;
  try {
    // The handler below catches cancels thrown out of set-up, the subsets or the pass;
    // RunRecordPass deals itself with those raised while it writes the matrix.
    result = IsCaseListingRun() ? RunCaseListing(sMatrixName) : RunRecordPass(sMatrixName);
  } catch (const QmOperationCanceled&) {
    // A long pass that saw the cancel ends the run as every cancel does.
    if (IsRunning()) {
      throw;
    }
    result = kUserCancel;
  }
  // A finished and a cancelled run both end here, whereas other exceptions leave without reaching
  // it.
  return EndCalculation(result, GetErrorText);
}
QM_TRAIL("Calculate(const char *sMatrixName)", kClassName)

int32_t SurvCalc::RunCaseListing(const char* sMatrixName) {
  int32_t result = kNoError;
  Prepare();
  const std::unique_ptr<TObCalcDatabase> source = IsRunning() ? TakeRecordSource(TObCalcDatabase::kCases) : nullptr;
  struct Forget {
    SurvCalc& calc;
    ~Forget() {
      // The table is released first, while the record source still exists; the source itself goes
      // after this guard.
      calc.caseListTable_.reset();
      calc.recordSource_ = nullptr;
    }
  } forget{*this};
  recordSource_ = source.get();
  CreateRunSubsets(result);
  if (IsRunning()) {
    caseListTable_->SetTableName(sMatrixName);
    OpenCaseListFile();
    ProcessCaseFiles();
  }
  if (IsRunning()) {
    // After a cancel this is skipped, and the guard simply drops the table.
    FinishCaseList();
  }
  return result;
}

const char* SurvCalc::GetErrorText(int32_t code, QmString& text) {
  return TCaseCalc::GetErrorText(code, text);
}

int32_t SurvCalc::GetRowsPerBlock() const noexcept {
  // 10 intervals with 2 expanded rows give 13 rows, numbered 0 to 12. Before the special intervals
  // are set up the answer is 0, so GetFoundationRow then refuses any row.
  return spInt_ == nullptr ? 0 : numIntervals_ + spInt_->GetNumExpanded() + 1;
}

const CohortIntervalRow& SurvCalc::GetFoundationRow(int32_t block, int32_t row) const try {
  const int32_t rows = GetRowsPerBlock();
  // The row is checked against its own block, since row 13 of a 13-row block would otherwise read
  // the first row of the next. Block 2, row 5 stands at 2 x 13 + 5 = 31.
  if (block < 0 || block >= GetNumBlocks() || row < 0 || row >= rows || tmpCohortMatrix_.empty()) {
    QmException::ThrowFormatted("Foundation row %d of block %d does not exist", kClassName, row, block);
  }
  return tmpCohortMatrix_[static_cast<size_t>(block) * static_cast<size_t>(rows) + static_cast<size_t>(row)];
}
QM_TRAIL("GetFoundationRow()", kClassName)

int32_t SurvCalc::GetCohortMaxFollowUp(int32_t cohort) const try {
  if (cohort < 0 || static_cast<size_t>(cohort) >= cohortMaxFollowUp_.size()) {
    QmException::ThrowFormatted("Cohort %d has no follow-up maximum", kClassName, cohort);
  }
  return cohortMaxFollowUp_[static_cast<size_t>(cohort)];
}
QM_TRAIL("GetCohortMaxFollowUp()", kClassName)

double SurvCalc::GetSpIntCumExpected(int16_t k, int32_t entry) const try {
  // k counts from 1 and the vector from 0. The tests run left to right, so the inner vector is
  // reached only once k is known to be in range.
  if (k < 1 || static_cast<size_t>(k) > spIntCumExpected_.size() || entry < 0 ||
      static_cast<size_t>(entry) >= spIntCumExpected_[static_cast<size_t>(k - 1)].size()) {
    QmException::ThrowFormatted("Special interval %d has no entry %d", kClassName, k, entry);
  }
  return spIntCumExpected_[static_cast<size_t>(k - 1)][static_cast<size_t>(entry)];
}
QM_TRAIL("GetSpIntCumExpected()", kClassName)
