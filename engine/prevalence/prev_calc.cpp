/*
 * Runs a prevalence session from its settings to the finished matrix file. The constructor checks
 * and trims the session; PrepareRun sets up the arrays and page templates and opens the record
 * sources; Calculate then processes the case files, the population files if needed, and writes the
 * pages. Two sets of cells run through it: prevalence cells by the table's variables, and cohort
 * cells by the survival variables and intervals. The set-up steps build on each other in order,
 * and IsRunning is asked between stages so that a cancelled run skips the rest.
 */
#include "engine/prevalence/prev_calc.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "engine/calc/case_calc.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/prevalence/prev_calc_parameters.h"
#include "engine/prevalence/prev_cohort_matrix.h"
#include "engine/prevalence/prev_filters.h"
#include "engine/prevalence/prev_layout.h"
#include "engine/prevalence/prev_matrix.h"
#include "engine/prevalence/prev_selection.h"
#include "engine/prevalence/prev_session_rules.h"
#include "engine/session/grouping_ranges.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_refusal.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/io/qm_io.h"

namespace {

using namespace prev_calc;

constexpr const char* kSettingUp = "Setting up calculations";

// The smallest value a group's value text holds (0 when it holds none).
int16_t SmallestValue(const char* value) {
  // Takes the low end of the first range, so it relies on ReadGrouping giving the ranges in
  // ascending order.
  const std::vector<grouping_ranges::ValueRange> held = grouping_ranges::ReadGrouping(value).values;
  return static_cast<int16_t>(held.empty() ? 0 : held.front().first);
}

// Multiplies a cell count by a group count, refusing a product past the addressable cells.
int32_t Times(int32_t cells, int32_t groups) {
  // Multiplied in 64 bits so that the overflow can be seen before narrowing: 100000 cells by 50000
  // groups is 5000000000, above 2147483647, and throws.
  const int64_t product = static_cast<int64_t>(cells) * groups;
  if (product > INT32_MAX) {
    QmException::Throw("Calculation would require over 2 gigabytes of contiguous memory!", "Setup");
  }
  return static_cast<int32_t>(product);
}

}  // namespace

PrevCalc::PrevCalc(const TSession* pSession, TCalcProgressSink* window) try : TCalc(pSession, window) { Init(); }
QM_TRAIL("PrevCalc(const TSession *pSession)", kClassName)

PrevCalc::~PrevCalc() = default;

// Decides which variables span the prevalence cells: those on the table and the age-adjustment
// variable, which is off it. SetupVarRefArrays counts and then fills its arrays by this one test,
// so the two passes agree. The comparison relies on the table's dimensions being numbered no
// higher than kPage.
bool PrevCalc::IsCalcVariable(const TSessionVar& variable) const noexcept {
  return variable.GetDimension() <= TSessionVar::kPage ||
         (variable.GetDimension() == TSessionVar::kNotApplicable && variable.GetType() == TSessionVar::kPopulation);
}

void PrevCalc::Init() try {
  // What the prevalence dialog would refuse does not run either.
  prev_rules::CheckForRun(session_);
  statistic_ = IntParameter(session_parameters::kStatistic);
  std::unique_ptr<TSessionVar> stdAgeVariable;
  size_t stdAgePosition = 0;
  // Maps each variable still in session_ to its index before the trimming. It must change in step
  // with each removal and addition below.
  positions_.resize(static_cast<size_t>(session_.GetNumVariables()));
  for (size_t i = 0; i < positions_.size(); ++i) {
    positions_[i] = i;
  }
  // Walks backwards so that a removal does not shift the variables still to be visited.
  for (int32_t i = session_.GetNumVariables(); i-- > 0;) {
    TSessionVar& variable = *session_.GetVariables()[static_cast<size_t>(i)];
    const int32_t type = variable.GetType();
    const bool notApplicable = variable.GetDimension() == TSessionVar::kNotApplicable;
    if (notApplicable && type == TSessionVar::kPopulation) {
      // Copied because the original is removed further down; the copy comes back at the end of the
      // list if the statistic needs it.
      stdAgeVariable = std::make_unique<TSessionVar>(variable);
      stdAgePosition = static_cast<size_t>(i);
    } else if (type == TSessionVar::kUserAge) {
      numAgeGroups_ = static_cast<int16_t>(variable.GetNumFormats());
      ageAtPrev_ = true;
    } else if (type == TSessionVar::kPrevalenceDisplayTime) {
      numPriorGroups_ = static_cast<int16_t>(variable.GetNumFormats());
      priorVarPresent_ = true;
      // One cut per group, in the order of the groups, each the smallest value the group holds.
      priorCuts_.clear();
      for (int32_t g = 0; g < variable.GetNumFormats(); ++g) {
        priorCuts_.push_back(SmallestValue(variable.GetFormat(g)->GetValue()));
      }
    }
    // None of these spans cells. The age-adjustment variable goes too, whatever the statistic, and
    // returns only for age-adjusted prevalence.
    if (type == TSessionVar::kSearch || type == TSessionVar::kOriginalAge ||
        (notApplicable && (type == TSessionVar::kPopulation || type == TSessionVar::kNotSpecial))) {
      session_.RemoveVariable(i);
      positions_.erase(positions_.begin() + i);
    }
  }
  // Only age-adjusted prevalence has cells by the age-adjustment variable.
  if (stdAgeVariable != nullptr && statistic_ == kAgeAdjustedPrevalence) {
    numStdAgeGroups_ = static_cast<int16_t>(stdAgeVariable->GetNumFormats());
    // Added last on purpose: SetupSelectionArray takes the last variable of the session as the
    // age-adjustment variable, and SetupCohortReference gives the last one multiplier 1, so its
    // groups lie next to each other in the cells.
    session_.AddVariable(*stdAgeVariable);
    positions_.push_back(stdAgePosition);
    ageAtPrev_ = true;
  } else if (statistic_ == kAgeAdjustedPrevalence) {
    RaiseParameter(kClassName, session_, session_parameters::kStatistic,
                   "a statistic without age adjustment: it weighs the age groups of the age-adjustment variable (a "
                   "variable of type 2 (Population) off the table), and the session has none");
  }
  // The text of age values is parsed only when something needs an age, so a session without age
  // variables is not refused for lacking it. An age selection is handled later, in
  // SetupSelectionArray.
  if (ageAtPrev_) {
    ageValues_ = std::make_unique<PrevAgeValues>(session_.GetSpecialString(kAgeVarValues));
  }
  stdPrevTable_ = IntParameter(prevalence_parameters::kStandardPrevalenceTable) != 0;
  detailedSurv_ = IntParameter(prevalence_parameters::kDetailedSurvival) != 0;
  survSummary_ = IntParameter(prevalence_parameters::kSurvivalSummary) != 0;
  survSelection_ = session_.GetNumSubsets(TSubset::kPrevSurvival) > 0;
  populations_ = ReadsPopulations(session_);
  prevMonth_ = static_cast<int16_t>(IntParameter(prevalence_parameters::kPrevalenceMonth));
  // Held as an offset from kYearBase and not as a calendar year; the month count and the
  // selections are given it in this form.
  prevYear_ = static_cast<int16_t>(IntParameter(prevalence_parameters::kPrevalenceYear) - kYearBase);
  durationYears_ = static_cast<int16_t>(IntParameter(prevalence_parameters::kDurationYears));
  profile_ = IntParameter(prevalence_parameters::kSurvivalMethod) == 1;
}
QM_TRAIL("Init()", kClassName)

int16_t PrevCalc::GetNumCalcVars() const try {
  // Sizes caseValues_ and the part of fieldSlots_ that points into it, so both follow when this
  // count changes.
  return static_cast<int16_t>(8 + SurvExpRates::CountOtherVars(session_));
}
QM_TRAIL("GetNumCalcVars()", kClassName)

bool PrevCalc::ReadsPopulations(const TSession& session) {
  // Populations serve as the denominator of two statistics only, and only on the standard
  // prevalence table; a session with survival pages alone needs none.
  const auto statistic = static_cast<int32_t>(session.GetParameter(session_parameters::kStatistic));
  return (statistic == kCrudePrevalence || statistic == kAgeAdjustedPrevalence) &&
         static_cast<int32_t>(session.GetParameter(prevalence_parameters::kStandardPrevalenceTable)) != 0;
}

bool PrevCalc::ReadsStandardPopulation(const TSession& session) {
  return static_cast<int32_t>(session.GetParameter(session_parameters::kStatistic)) == kAgeAdjustedPrevalence &&
         ReadsPopulations(session);
}

// Has to match the conditions under which Init and SetupSelectionArray parse the age values: a
// user age variable, an age-adjustment variable with the statistic that uses it, or an age
// selection.
bool PrevCalc::ReadsAgeValues(const TSession& session) {
  const bool ageAdjusted =
      static_cast<int32_t>(session.GetParameter(session_parameters::kStatistic)) == kAgeAdjustedPrevalence;
  for (const auto& variable : session.GetVariables()) {
    if (variable->GetType() == TSessionVar::kUserAge ||
        (ageAdjusted && variable->GetType() == TSessionVar::kPopulation &&
         variable->GetDimension() == TSessionVar::kNotApplicable)) {
      return true;
    }
  }
  return session.GetNumSubsets(TSubset::kAge) > 0;
}

bool PrevCalc::AdjustsToStandardPopulation() const noexcept {
  return statistic_ == kAgeAdjustedPrevalence && populations_;
}

// The result matrix that takes the page templates, the set-up, the record source of the case files with their
// fields, for the populations the population files', and for age adjustment the standard population's.
void PrevCalc::PrepareRun() try {
  // Created before Setup, because SetupMatrix builds no page when it finds no matrix.
  matrix_ = std::make_unique<VellMatrix3>();
  matrix_->SetMemoryLimit(512000);
  Setup();
  // A cancel during set-up leaves the value slots unset: nothing to open or register.
  if (!IsRunning()) {
    return;
  }
  const RecordSourceForgotten forget(*this);
  // The sources opened here are taken over later by Calculate, under the same conditions.
  RegisterCaseFields(OpenRecordSource(TObCalcDatabase::kCases));
  if (populations_) {
    CheckPopulationFields(OpenRecordSource(TObCalcDatabase::kPopulations));
  }
  if (AdjustsToStandardPopulation()) {
    OpenRecordSource(TObCalcDatabase::kStandardPopulation);
  }
}
QM_TRAIL("PrepareRun()", kClassName)

int32_t PrevCalc::Calculate(const char* sMatrixName) try {
  int32_t result = kNoError;
  // Its destructor runs on a normal return and on an exception alike, so the calculator is not
  // left with a pointer to a source that Calculate owned, and the matrix is released.
  struct Forget {
    PrevCalc& calc;
    ~Forget() {
      calc.recordSource_ = nullptr;
      calc.matrix_.reset();
    }
  } forget{*this};
  Prepare();
  if (IsRunning()) {
    const std::unique_ptr<TObCalcDatabase> source = TakeRecordSource(TObCalcDatabase::kCases);
    // A borrowed pointer: the local source owns the database, so it is cleared again before this
    // block ends.
    recordSource_ = source.get();
    result = RunUnlessCancelled([this] { CreateSubsets(); });
    if (AdjustsToStandardPopulation() && IsRunning()) {
      CreateStdPops();
      // Set again after CreateStdPops, so that ProcessCaseFiles reads the cases whatever source
      // that step left in place.
      recordSource_ = source.get();
    }
    ProcessCaseFiles();
    recordSource_ = nullptr;
  }
  // Populations come after the cases, once the case source has been released at the end of the
  // block above.
  if (populations_ && IsRunning()) {
    const std::unique_ptr<TObCalcDatabase> source = TakeRecordSource(TObCalcDatabase::kPopulations);
    RegisterPopulationFields(*source);
    ProcessPopulationFiles();
    recordSource_ = nullptr;
  }
  // The output file is created only in this step, so a run cancelled before it leaves an existing
  // file of that name untouched.
  if (IsRunning()) {
    WriteOutFinalMatrix(sMatrixName);
  }
  return EndCalculation(result, TCaseCalc::GetErrorText, "Matrix creation complete");
}
QM_TRAIL("Calculate(const char *sMatrixName)", kClassName)

void PrevCalc::Setup() try {
  allTumors_ = IntParameter(prevalence_parameters::kMultiplePrimaryType) == 1;
  // A divisor of 0 counts as not given and leaves popDivisor_ as it was.
  if (session_.GetParameter(session_parameters::kPopulationDivisor) != 0) {
    popDivisor_ = IntParameter(session_parameters::kPopulationDivisor);
  }
  numIntervals_ = static_cast<int16_t>(
      prev_layout::CheckIntervals(IntParameter(prevalence_parameters::kMaxIntervals), durationYears_));
  SetAliveCode();
  // A provisional count for the set-up. CalcNumJobSteps replaces it at the end, when the
  // selections and merged flags it depends on are known.
  progress_->SetNumSteps(100);
  UpdateProgress(kSettingUp, 0);
  if (IsRunning()) {
    // Comes first because SetupVarRefArrays sizes its slots by the number of person fields.
    SetupPatientIDFields();
    SetupVarRefArrays();
    UpdateProgress("", 25);
  }
  if (IsRunning()) {
    // Needs the variables from the step before, and creates the cohorts without which SetupMatrix
    // adds no survival pages.
    SetupCohortReference();
    UpdateProgress("", 50);
  }
  if (IsRunning()) {
    SetupMatrix();
    UpdateProgress("", 75);
  }
  if (IsRunning()) {
    SetupSelectionArray();
    UpdateProgress("", 100);
  }
  BindMainLane();
  UpdateProgress(kSettingUp, 100);
  progress_->AdvanceStep();
  CalcNumJobSteps();
}
QM_TRAIL("Setup()", kClassName)

void PrevCalc::SetupPatientIDFields() try {
  patientIdFields_.clear();
  const std::string text = session_.GetSpecialString(kPersonIdVars);
  size_t start = 0;
  // Splits at "~" and drops empty pieces, so "A~~B" gives two fields.
  while (start <= text.size()) {
    const size_t end = std::min(text.find('~', start), text.size());
    if (end > start) {
      patientIdFields_.push_back(text.substr(start, end - start));
    }
    start = end + 1;
  }
}
QM_TRAIL("SetupPatientIDFields()", kClassName)

void PrevCalc::SetupVarRefArrays() try {
  popVarMerged_ = false;
  // One entry per level of the dimension, -1 until a variable claims it; SetDimFactors skips
  // entries that stay -1.
  const auto levels = [this](int32_t dimension) {
    return std::vector<int16_t>(static_cast<size_t>(session_.GetNumVariablesInDimension(dimension)), -1);
  };
  pageVarIndex_ = pageCalcVar_ = levels(TSessionVar::kPage);
  rowVarIndex_ = rowCalcVar_ = levels(TSessionVar::kRow);
  colVarIndex_ = colCalcVar_ = levels(TSessionVar::kColumn);
  int32_t matrixVars = 0;
  int32_t survVars = 0;
  // Counted in a pass of their own so that the arrays below get their final size before any
  // address in them is taken.
  for (const auto& variable : session_.GetVariables()) {
    matrixVars += IsCalcVariable(*variable) ? 1 : 0;
    survVars +=
        variable->GetDimension() == TSessionVar::kNotApplicable && variable->GetType() == TSessionVar::kCohort ? 1 : 0;
  }
  numMatrixVars_ = static_cast<int16_t>(matrixVars);
  SetNumVars(numMatrixVars_);
  const size_t specials = static_cast<size_t>(GetNumCalcVars());
  const size_t persons = patientIdFields_.size();
  // The slots run in a fixed order: the table and cohort variables as the session lists them, then
  // the special values, then the person fields, with one to spare. Each target points into one of
  // the arrays sized just below, so resizing those later would leave the slots dangling.
  fieldSlots_.assign(specials + persons + static_cast<size_t>(matrixVars + survVars) + 1,
                     FldVal_Struct{'\0', 'I', nullptr});
  currentValues_.assign(static_cast<size_t>(matrixVars) + 1, 0);
  personId_.assign(persons + 1, 0);
  caseValues_.assign(specials + 1, 0);
  survVarOffsets_.assign(static_cast<size_t>(survVars), 0);
  vars_.clear();
  vars_.resize(static_cast<size_t>(matrixVars));
  survVars_.clear();
  survVars_.resize(static_cast<size_t>(survVars));
  // i counts the table variables, j the slots and k the cohort variables; j advances with either
  // kind, which keeps slots and values paired.
  size_t i = 0;
  size_t j = 0;
  size_t k = 0;
  const std::vector<std::unique_ptr<TSessionVar>>& variables = session_.GetVariables();
  for (size_t index = 0; index < variables.size(); ++index) {
    TSessionVar& variable = *variables[index];
    if (IsCalcVariable(variable)) {
      if (variable.GetType() == TSessionVar::kUserAge) {
        ageVar_ = static_cast<int16_t>(i);
      } else if (variable.GetType() == TSessionVar::kPopulation &&
                 variable.GetDimension() == TSessionVar::kNotApplicable) {
        stdAgeVar_ = static_cast<int16_t>(i);
      } else if (variable.GetType() == TSessionVar::kPrevalenceDisplayTime) {
        priorVar_ = static_cast<int16_t>(i);
      }
      fieldSlots_[j++].target = &currentValues_[i];
      vars_[i] = std::make_unique<TCalcVar>(variable);
      if (vars_[i]->IsMerged()) {
        // Kept apart from hasMergedVars_ because a merged population variable costs the population
        // files an extra step in CalcNumJobSteps.
        popVarMerged_ = popVarMerged_ || variable.GetType() == TSessionVar::kPopulation;
        hasMergedVars_ = true;
        hasOtherGroup_ = hasOtherGroup_ || vars_[i]->HasOtherGroup();
      }
      const auto level = static_cast<size_t>(variable.GetDimensionLevel());
      // Records a variable under its level twice: by its index in the session, which
      // WriteOutFinalMatrix uses for the page labels, and by its index in vars_, which
      // SetDimFactors uses. A level outside the dimension is passed over instead of written past
      // the end.
      const auto place = [&](std::vector<int16_t>& sessionIndex, std::vector<int16_t>& calcVar) {
        if (level < sessionIndex.size()) {
          sessionIndex[level] = static_cast<int16_t>(index);
          calcVar[level] = static_cast<int16_t>(i);
        }
      };
      if (variable.GetDimension() == TSessionVar::kRow) {
        place(rowVarIndex_, rowCalcVar_);
      } else if (variable.GetDimension() == TSessionVar::kColumn) {
        place(colVarIndex_, colCalcVar_);
      } else if (variable.GetDimension() == TSessionVar::kPage) {
        place(pageVarIndex_, pageCalcVar_);
      }
      ++i;
    } else if (variable.GetDimension() == TSessionVar::kNotApplicable && variable.GetType() == TSessionVar::kCohort) {
      fieldSlots_[j++].target = &survVarOffsets_[k];
      survVars_[k] = std::make_unique<TCalcVar>(variable);
      if (survVars_[k]->IsMerged()) {
        survMerged_ = true;
        survOther_ = survOther_ || survVars_[k]->HasOtherGroup();
      }
      ++k;
    }
  }
  for (size_t v = 0; v < specials; ++v) {
    fieldSlots_[j++].target = &caseValues_[v];
  }
  for (size_t p = 0; p < persons; ++p) {
    fieldSlots_[j++].target = &personId_[p];
  }
}
QM_TRAIL("SetupVarRefArrays()", kClassName)

void PrevCalc::SetupCohortReference() try {
  numPrevCells_ = 1;
  // The last variable varies fastest. With group counts 4, 3 and 2 the multipliers are 6, 2 and 1
  // and there are 24 cells, so groups 1, 2 and 1 meet in cell 6 + 4 + 1 = 11.
  for (int32_t v = numMatrixVars_; v-- > 0 && IsRunning();) {
    TCalcVar& var = *vars_[static_cast<size_t>(v)];
    var.SetMultiplier(numPrevCells_);
    numPrevCells_ = Times(numPrevCells_, var.GetGroupCount());
  }
  ScaleVarOffsets();
  SetupCellRows();
  SetDimFactors();
  if (stdPrevTable_ && IsRunning() && numPrevCells_ >= 1) {
    SetupPrevCells();
  }
  // The intervals are the innermost factor, so those of one cohort lie together. With 5 intervals
  // and survival variables of 3 and 2 groups the multipliers are 10 and 5, which makes 30 cells.
  numCohortCells_ = numIntervals_;
  for (size_t v = survVars_.size(); v-- > 0 && IsRunning();) {
    survVars_[v]->SetMultiplier(numCohortCells_);
    numCohortCells_ = Times(numCohortCells_, survVars_[v]->GetGroupCount());
  }
  if (!IsRunning()) {
    return;
  }
  for (const auto& var : survVars_) {
    var->ScaleOffsets();
  }
  SetupCohortRows();
  // Without intervals the product is 0 and no cohorts are made; SetupMatrix reads the null
  // cohorts_ as no survival pages.
  if (numCohortCells_ >= 1) {
    SetupCohortCells();
  }
}
QM_TRAIL("SetupCohortReference()", kClassName)

void PrevCalc::SetupPrevCells() {
  // Every per-cell array is checked with its own element size; the largest is 8 bytes.
  prev_layout::CheckedArrayBytes(numPrevCells_, static_cast<int64_t>(sizeof(double)));
  const auto cells = static_cast<size_t>(numPrevCells_);
  if (allTumors_) {
    mainLane_.personCells.Resize(numPrevCells_);
  }
  aliveCount_.assign(cells, 0);
  lostCount_.assign(cells, 0);
  deadCount_.assign(cells, 0);
  lostSurv_.assign(cells, 0.0);
  // Population arrays stay empty when no populations are read, and GetExpandedPage then passes
  // null for them.
  if (populations_) {
    population_.assign(cells, 0.0);
    if (statistic_ == kAgeAdjustedPrevalence) {
      stdPopNums_.assign(static_cast<size_t>(numStdAgeGroups_), 0);
      stdPopDens_.assign(static_cast<size_t>(numAgeGroups_), 0);
    }
  }
  // This array and the next exist only when their setting is on; an empty one reaches the page as
  // null. INT32_MAX stands for no minimum found yet.
  if (IntParameter(prevalence_parameters::kCasesAliveFirstInterval) != 0) {
    minFirstInt_.assign(cells, INT32_MAX);
  }
  if (IntParameter(prevalence_parameters::kCasesLastUsedInterval) != 0) {
    minLastInt_.assign(cells, INT32_MAX);
  }
  estLastInt_ = std::make_unique<QmSet>(numPrevCells_);
}

void PrevCalc::SetupCohortCells() {
  // Divides evenly, because the cell count started from numIntervals_, and not by 0, because the
  // caller has checked for at least one cell. The 30 cells of 5 intervals give 6 cohorts.
  numCohorts_ = numCohortCells_ / numIntervals_;
  if (allTumors_) {
    mainLane_.personCohorts.Resize(numCohorts_);
  }
  cohorts_ = std::make_unique<PrevCohorts>(numCohorts_, numIntervals_, prev_dates::MonthCount(prevYear_, prevMonth_),
                                           survSummary_);
  // Other survival methods leave expected_ null, and the life pages are handed that null.
  if (profile_) {
    expected_ = std::make_unique<PrevExpectedSurvival>(numCohorts_, numIntervals_, durationYears_, detailedSurv_);
    expRates_ = std::make_unique<SurvExpRates>(&session_);
  }
}

void PrevCalc::SetupMatrix() try {
  PrevNumberFilters filters;
  SetupPrevFilters(filters, static_cast<int16_t>(IntParameter(prevalence_parameters::kDecimalPlaces)));
  if (matrix_ == nullptr) {
    return;
  }
  if (stdPrevTable_) {
    prevMatrix_ = std::make_unique<PrevMatrix>(session_, vars_);
    prevMatrix_->SetupMatrixPage(*matrix_, filters);
    // The prevalence page follows the other groups of the table's variables, the two survival
    // pages those of the survival variables; the flags are separate and must not be swapped.
    prevMatrix_->SetOtherAtRunTime(hasOtherGroup_);
  }
  // The cohort pages need the cohorts (none without intervals).
  if (cohorts_ == nullptr) {
    return;
  }
  if (survSummary_) {
    sumMatrix_ = std::make_unique<SurvSumMatrix>(session_, survVars_);
    sumMatrix_->SetupMatrixPage(*matrix_, filters);
    sumMatrix_->SetOtherAtRunTime(survOther_);
  }
  if (detailedSurv_) {
    lifeMatrix_ = std::make_unique<SurvLifeMatrix>(session_, survVars_, profile_);
    lifeMatrix_->SetupMatrixPage(*matrix_, filters, numIntervals_);
    lifeMatrix_->SetOtherAtRunTime(survOther_);
  }
}
QM_TRAIL("SetupMatrix()", kClassName)

int32_t PrevCalc::GetNumPrevPages() const noexcept {
  // Gives 0 without a prevalence table, so the survival pages then start at page 0.
  return prevMatrix_ != nullptr ? prevMatrix_->GetNumPages() : 0;
}

// The prevalence pages, the survival summary page, then a life page per cohort.
int32_t PrevCalc::GetNumPages() const noexcept {
  // With 4 prevalence pages, a summary and 6 cohorts there are 11 pages: 0 to 3, then 4, then 5 to
  // 10. GetFinalPage and GetExpandedPage decode page numbers by the same order, so the three
  // change together.
  return GetNumPrevPages() + (sumMatrix_ != nullptr ? 1 : 0) + (lifeMatrix_ != nullptr ? numCohorts_ : 0);
}

void PrevCalc::WriteOutFinalMatrix(const char* sMatrixName) try {
  QmIO file(sMatrixName, QM_IO_READ | QM_IO_WRITE | QM_IO_CREATE | QM_IO_TRUNCATE);
  std::string title;
  for (int32_t i = 0; i < session_.GetNumTitleLines(); ++i) {
    title += std::string(session_.GetTitleLine(i)) + "\r\n";
  }
  matrix_->SetTitle(title.c_str());
  for (size_t level = 0; level < pageVarIndex_.size(); ++level) {
    // Uses the index into the session's list and not the one into vars_; the two differ when the
    // session holds variables that are not on the table.
    const TSessionVar& variable = *session_.GetVariables()[static_cast<size_t>(pageVarIndex_[level])];
    matrix_->GetPageLabel()->AddLabel(static_cast<int32_t>(level),
                                      std::string(variable.GetName()).substr(0, 41).c_str(), 0, 0);
  }
  UpdateProgress("Creating output matrix", 0);
  // The page count is handed over with this object, which supplies the pages by number.
  matrix_->CalculatePrevStats(*this, file, GetNumPages(), progress_.get());
  progress_->AdvanceStep();
  file.Close();
}
QM_TRAIL("WriteOutFinalMatrix()", kClassName)

VellMatrix2* PrevCalc::GetFinalPage(uint32_t pageNumber) {
  // Returns the template shared by the pages of one kind. The last branch takes for granted that
  // life pages exist, so the number has to be below GetNumPages().
  const auto number = static_cast<int32_t>(pageNumber);
  const int32_t prevPages = GetNumPrevPages();
  if (number < prevPages) {
    return prevMatrix_->GetPage();
  }
  if (sumMatrix_ != nullptr && number == prevPages) {
    return sumMatrix_->GetPage();
  }
  return lifeMatrix_->GetPage();
}

// Fills a page with the label and figures of one page number. The prevalence pages draw on the
// per-cell arrays, the survival pages on cohorts_, so the case and population files must have been
// processed first.
void PrevCalc::GetExpandedPage(VellMatrix2& page, uint32_t pageNumber) try {
  const auto number = static_cast<int32_t>(pageNumber);
  const int32_t prevPages = GetNumPrevPages();
  QmMatrixLabel label;
  if (number >= prevPages) {
    const int32_t m = number - prevPages;
    if (sumMatrix_ != nullptr && m == 0) {
      SurvSumMatrix::GetPageLabel(label);
      *page.GetNameLabel() = label;
      sumMatrix_->CalcMatrixPage(page, *cohorts_);
      page.SetFlags(256);
      return;
    }
    // With 4 prevalence pages and a summary, page 7 gives m = 3 and so cohort 2; without a summary
    // it would be cohort 3.
    const int32_t cohort = m - (sumMatrix_ != nullptr ? 1 : 0);
    lifeMatrix_->GetPageLabel(cohort, label);
    *page.GetNameLabel() = label;
    lifeMatrix_->CalcMatrixPage(page, cohort, *cohorts_, expected_.get());
    page.SetFlags(128);
    return;
  }
  prevMatrix_->GetPageLabel(number, label);
  *page.GetNameLabel() = label;
  // Only borrows the arrays for the call below. An optional array that was not set up is passed as
  // null, which tells the page that the figure is not wanted.
  PrevCellArrays arrays;
  arrays.alive = aliveCount_.data();
  arrays.lost = lostCount_.data();
  arrays.dead = deadCount_.data();
  arrays.lostSurvival = lostSurv_.data();
  arrays.population = populations_ ? population_.data() : nullptr;
  arrays.twoYearPopulations = twoYearPop_;
  arrays.stdPopNums = stdPopNums_.empty() ? nullptr : stdPopNums_.data();
  arrays.minFirstInt = minFirstInt_.empty() ? nullptr : minFirstInt_.data();
  arrays.minLastInt = minLastInt_.empty() ? nullptr : minLastInt_.data();
  arrays.estLastInt = estLastInt_.get();
  prevMatrix_->CalcMatrixPage(page, number, arrays, stdPopDens_.empty() ? nullptr : stdPopDens_.data());
  page.SetFlags(64);
}
QM_TRAIL("GetExpandedPage(QmMatrix2 *pPage, ulong lPageNumber)", kClassName)

void PrevCalc::SetupSelectionArray() try {
  caseSelection_ = PrevCaseSelection(session_, prevYear_, prevMonth_, durationYears_);
  ageSet_.clear();
  if (session_.GetNumSubsets(TSubset::kAge) > 0) {
    // An age selection needs ages even when no age variable is on the table. Values that Init has
    // already parsed are kept.
    ageAtPrev_ = true;
    if (ageValues_ == nullptr) {
      ageValues_ = std::make_unique<PrevAgeValues>(session_.GetSpecialString(kAgeVarValues));
    }
    // Only the first age selection is read.
    ageSet_ = PrevAgeSet(session_.GetSubset(TSubset::kAge, 0)->GetStatement(), *ageValues_);
  }
  stdPopSelection_.clear();
  if (statistic_ == kAgeAdjustedPrevalence) {
    // Relies on Init having added the age-adjustment variable as the last of the session; a
    // variable added after it would be taken in its place.
    stdPopSelection_ = PrevStdPopSelection(session_, *session_.GetVariables().back());
  }
  // The selection statement and the flag for two years come from one call, so they describe the
  // same populations.
  const PrevPopSelection population = MakePrevPopSelection(session_, prevYear_, prevMonth_);
  popSelection_ = population.statement;
  twoYearPop_ = population.twoYears;
}
QM_TRAIL("SetupSelectionArray()", kClassName)

void PrevCalc::SetDimFactors() try {
  for (const std::vector<int16_t>* calcVars : {&rowCalcVar_, &colCalcVar_, &pageCalcVar_}) {
    // Starts again at 1 for each dimension, since these strides place a group within its rows,
    // columns or pages and not within the cells. Two row variables of 3 and 4 groups get 4 and 1,
    // so groups 2 and 1 fall on row 2 * 4 + 1 = 9.
    int32_t stride = 1;
    for (size_t level = calcVars->size(); level-- > 0;) {
      const int16_t v = (*calcVars)[level];
      if (v >= 0) {
        vars_[static_cast<size_t>(v)]->SetMatrixMultiplier(stride);
        stride *= vars_[static_cast<size_t>(v)]->GetGroupCount();
      }
    }
  }
  // Counts whole cohorts, without the intervals that the cell multipliers contain: groups of 3 and
  // 2 get strides 2 and 1 here.
  int32_t stride = 1;
  for (size_t v = survVars_.size(); v-- > 0;) {
    survVars_[v]->SetMatrixMultiplier(stride);
    stride *= survVars_[v]->GetGroupCount();
  }
}
QM_TRAIL("SetDimFactors()", kClassName)

void PrevCalc::CalcNumJobSteps() try {
  const int32_t caseFiles = session_.GetNumFiles(TVellFile::kCase);
  const int32_t popFiles = session_.GetNumFiles(TVellFile::kPopulation);
  const int32_t multiple = IntParameter(prevalence_parameters::kMultiplePrimaryType);
  // a counts the selection steps for each case file, b the steps of the survival and prevalence
  // counts, and c the steps for each population file. A file's optional steps have to be counted
  // under the conditions in which they run.
  int32_t a = session_.GetNumSubsets(TSubset::kStdPrimary) > 0 ? 1 : 0;
  a += multiple == 2 || multiple == 4 ? 1 : 0;
  a += caseSelection_.empty() ? 0 : 1;
  a += survSelection_ ? 1 : 0;
  int32_t b = 1 + (survMerged_ ? 1 : 0);
  if (stdPrevTable_) {
    b += 1 + (survMerged_ ? 1 : 0) + (hasMergedVars_ ? 1 : 0);
  }
  const int32_t c = populations_ ? 1 + (popSelection_.empty() ? 0 : 1) + (popVarMerged_ ? 1 : 0) : 0;
  // The two single steps are for work outside the files. With a = 0, b = 2, 3 case files, c = 1
  // and 2 population files this gives 1 + 6 + 2 + 1 = 10.
  const int32_t steps = 1 + (a + b) * caseFiles + c * popFiles + 1;
  // Capped at 32767 because the progress takes a 16-bit count; a session of very many files would
  // otherwise wrap to a wrong or negative number.
  progress_->SetNumSteps(static_cast<int16_t>(std::min<int32_t>(steps, INT16_MAX)));
}
QM_TRAIL("CalcNumJobSteps()", kClassName)
