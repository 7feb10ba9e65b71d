/*
 * Turns a session into a finished table matrix, holding either plain frequencies or rates that
 * divide case counts by populations. The constructor refuses sessions it cannot compute and
 * reshapes the others; PrepareRun then builds the calculation variables, the table layout and the
 * record sources. Calculate counts the case or summary records, for rates also the population
 * records, then creates an empty matrix file and fills it with statistics, title and footnote. The
 * stages share the layout, the count arrays and recordSource_, which points at the source of the
 * pass being run. IsRunning is tested between stages, so a cancel keeps the later ones from
 * starting.
 */
#include "engine/calc/inc_calc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/calc/inc_calc_footnotes.h"
#include "engine/calc/inc_calc_parameters.h"
#include "engine/calc/inc_calc_results.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_refusal.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/text_section.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"

namespace {

using namespace inc_calc;

// The statistic walks report through the calculation's progress reporter.
class CalcRunControl : public TIncRunControl {
 public:
  // Holds references only, so the calculation and its progress reporter must outlive this object;
  // FillMatrix creates it on the stack for one fill. Texts and percentages go to the calculation,
  // finished steps to the progress reporter.
  CalcRunControl(TCalc& calc, QmCalcProgress& progress) : calc_(calc), progress_(progress) {}
  bool IsRunning() const override { return calc_.IsRunning(); }
  void Report(const char* text, int16_t percent) override { calc_.UpdateProgress(text, percent); }
  void AdvanceStep() override { progress_.AdvanceStep(); }

 private:
  TCalc& calc_;
  QmCalcProgress& progress_;
};

}  // namespace

// The function-level try also covers the base class constructor, and an exception caught there
// always leaves the constructor again, so no half-checked object can exist.
TIncCalc::TIncCalc(const TSession* session, TCalcProgressSink* window) try : TCalc(session, window) {
  // Rates are per a positive number of cases (0 stands for 100,000): another would turn every rate's sign or size.
  const double scale = session_.GetParameter(rate_parameters::kRatesAsCasesPer);
  // Written as a negated range so that a value that is not a number, which fails both comparisons,
  // is refused too: 0 and 100000 pass, -1 and 2147483648 do not. Frequency sessions skip the check
  // because they use no rate scale here.
  if (IsRateStatistic() && !(scale >= 0 && scale < 2147483648.0)) {
    QmException::ThrowFormatted(
        "The session's rate scale (Rates As Cases Per) is %.17g: rates are per 1 to 2147483647 cases (0 for 100000)",
        kClassName, scale);
  }
  // Population and accounting data add up amounts that only a frequency shows.
  const int32_t dataType = IntParameter(session_parameters::kPrimaryDataType);
  if (IsRateStatistic() && (dataType == kPopulationData || dataType == kAccountingData)) {
    const session_text::ParameterKey& key =
        *session_text::FindParameterKey(session_.GetSessionType(), session_parameters::kPrimaryDataType);
    RaiseParameter(kClassName, session_, session_parameters::kPrimaryDataType,
                   "a type of data other than " + session_text::QuotedValue(key, kPopulationData) + " and " +
                       session_text::QuotedValue(key, kAccountingData) +
                       ": the rates divide counts of cases by the populations, and those data add up amounts");
  }
  // Must run before the reshaping below: givenTypes_ keeps the variable types in the order and
  // number the session came with.
  for (const auto& variable : session_.GetVariables()) {
    givenTypes_.push_back(variable->GetType());
  }
  // positions_ runs parallel to the reshaped variables and supplies the section numbers that
  // CheckAgeAdjustment puts in its messages. A return of 0 means there are no age groups to adjust
  // by, which an age-adjusted statistic cannot accept.
  ageGroupCount_ = ReshapeRateSession(session_, &positions_);
  // The reshaped session's last variable is the age-adjustment variable, when it has one.
  const auto& variables = session_.GetVariables();
  CheckAgeAdjustment(!variables.empty() && variables.back()->GetDimension() == TSessionVar::kNotApplicable &&
                     variables.back()->GetType() == TSessionVar::kPopulation);
}
QM_TRAIL_STD("TIncCalc(const TSession *pSession)", kClassName)

// Age adjustment weighs the age groups of the age-adjustment variable (the first variable of the Population type off
// the table), within the groups of a User Age variable of the table; a statistic without it has no such variable, and
// a User Age variable is one of the table.
void TIncCalc::CheckAgeAdjustment(bool hasAgeVariable) const {
  // Refuses three mismatches: age adjustment without age groups, an age-adjustment variable under
  // a statistic that ignores it, and a User Age variable off the table. It reads ageGroupCount_
  // and positions_, so the constructor calls it only after the reshaping.
  const int32_t statistic = IntParameter(session_parameters::kStatistic);
  const bool ageAdjusted =
      statistic == statistic_codes::kAgeAdjustedRates || statistic == statistic_codes::kAgeAdjustedTrends;
  const std::string statisticName(session_text::ListEntryOf(session_text::kStatistics, statistic));
  const char* prefix = session_text::SectionsOf(false).variable;
  if (ageAdjusted && ageGroupCount_ == 0) {
    RaiseParameter(kClassName, session_, session_parameters::kStatistic,
                   "a statistic without age adjustment: it weighs the age groups of the age-adjustment variable (the "
                   "first variable of type 2 (Population) off the table), and the session has none or it has no "
                   "groupings");
  }
  // hasAgeVariable is true only when the variable list is not empty, so back() has an element to
  // return, and positions_.back() belongs to that same variable.
  if (!ageAdjusted && hasAgeVariable) {
    const TSessionVar& age = *session_.GetVariables().back();
    TTextSection::RaiseInvalid(kClassName, session_text::NumberedSection(prefix, positions_.back()),
                               session_text::kVariableKeys.type,
                               session_text::CodedValue(age.GetType(), session_text::kSpecialTypes),
                               "a type other than 2 (Population) for a variable off the table, which adjusts the "
                               "rates for age, and the statistic \"" +
                                   statisticName + "\" does not");
  }
  // The counts and populations of a User Age variable's groups are the table's cells by those groups.
  const auto& variables = session_.GetVariables();
  // Applies to every statistic, frequencies included, and stops at the first offending variable.
  for (size_t v = 0; v < variables.size(); ++v) {
    if (variables[v]->GetType() == TSessionVar::kUserAge &&
        variables[v]->GetDimension() == TSessionVar::kNotApplicable) {
      TTextSection::RaiseInvalid(kClassName, session_text::NumberedSection(prefix, positions_[v]),
                                 session_text::kVariableKeys.dimension,
                                 session_text::CodedValue(TSessionVar::kNotApplicable, session_text::kDimensions),
                                 "a dimension of the table: the statistic \"" + statisticName +
                                     "\" counts the cases and populations of a User Age variable's groups in the "
                                     "table's cells by them");
    }
  }
}

TIncCalc::~TIncCalc() = default;

// Takes the session as an argument instead of using the object's own, so the answer is available
// without a TIncCalc. Any statistic other than the frequency counts as a rate and needs
// populations.
bool TIncCalc::ReadsPopulations(const TSession& session) {
  return static_cast<int32_t>(session.GetParameter(session_parameters::kStatistic)) != statistic_codes::kFrequency;
}

bool TIncCalc::ReadsStandardPopulation(const TSession& session) {
  const auto statistic = static_cast<int32_t>(session.GetParameter(session_parameters::kStatistic));
  return statistic == statistic_codes::kAgeAdjustedRates || statistic == statistic_codes::kAgeAdjustedTrends;
}

bool TIncCalc::IsRateStatistic() const {
  return ReadsPopulations(session_);
}

// Cases are counted from summary files or from case files, never from both; the population type
// overrides that choice whatever the summary setting is.
int16_t TIncCalc::GetNumCountFiles(CountType type) const {
  int32_t fileType = IntParameter(session_parameters::kUseSummaryFiles) != 0 ? TVellFile::kSummary : TVellFile::kCase;
  if (type == kCountPopulations) {
    fileType = TVellFile::kPopulation;
  }
  return static_cast<int16_t>(session_.GetNumFiles(fileType));
}

// Only variables with a special type take part in the population pass. With five variables of
// which two are special, the case pass uses five and this returns 2.
int16_t TIncCalc::GetNumPopVars() const {
  const auto& variables = session_.GetVariables();
  return static_cast<int16_t>(std::count_if(variables.begin(), variables.end(), [](const auto& variable) {
    return variable->GetType() != TSessionVar::kNotSpecial;
  }));
}

int16_t TIncCalc::GetNumCountVars(CountType type) const {
  return type == kCountCases ? static_cast<int16_t>(session_.GetNumVariables()) : GetNumPopVars();
}

// The calculation variables in the session's order, the value slots of the record source (one per variable and
// one for the count), the count table's shape and the count array of the count pass.
void TIncCalc::Setup() try {
  // The steps depend on each other: the job steps are counted before the first one is advanced,
  // the value array gets its final size before addresses into it are handed out, and the layout
  // needs the group count of each variable.
  const auto count = static_cast<int16_t>(session_.GetNumVariables());
  SetNumVars(count);
  const auto& variables = session_.GetVariables();
  const bool merged = std::any_of(variables.begin(), variables.end(),
                                  [](const auto& variable) { return variable->GetOrigin() == TSessionVar::kMerged; });
  // Kept apart from the plain merged test because a merged variable that is not special costs an
  // extra step per case file but none per population file.
  const bool mergedPopulation = std::any_of(variables.begin(), variables.end(), [](const auto& variable) {
    return variable->GetOrigin() == TSessionVar::kMerged && variable->GetType() != TSessionVar::kNotSpecial;
  });
  CalcNumJobSteps(merged, mergedPopulation);
  firstVar_ = 0;
  popVarCount_ = 0;
  invalidRecords_ = 0;
  hasMergedVars_ = false;
  hasOtherGroup_ = false;
  // Spaces progress reports to about 25 at most: 60 variables give ceil(2.4) = 3, so reports come
  // at variables 0, 3, 6 and so on. The lower limit of 1 keeps the modulo below from dividing by
  // zero.
  const int32_t step = std::max(1, static_cast<int32_t>(std::ceil(count * 0.04)));
  vars_.clear();
  // The field slots store pointers into currentValues_, so that array must not be resized while
  // the slots are in use. It has one element per variable plus a last one for the record's count.
  currentValues_.assign(static_cast<size_t>(count) + 1, 0);
  fieldSlots_.assign(static_cast<size_t>(count) + 2, FldVal_Struct{});
  std::vector<int32_t> groupCounts;
  for (int16_t i = 0; i < count && IsRunning(); ++i) {
    fieldSlots_[static_cast<size_t>(i)].targetType = 'I';
    fieldSlots_[static_cast<size_t>(i)].target = &currentValues_[static_cast<size_t>(i)];
    if (i % step == 0) {
      UpdateProgress("Setting up calculation", static_cast<int16_t>(i * 100 / count));
    }
    // vars_ keeps the session's order, so index i means the same variable in vars_, groupCounts,
    // the field slots and the layout.
    vars_.push_back(std::make_unique<TCalcVar>(*variables[static_cast<size_t>(i)]));
    const TCalcVar& var = *vars_.back();
    if (var.IsMerged()) {
      hasMergedVars_ = true;
      hasOtherGroup_ = hasOtherGroup_ || var.HasOtherGroup();
    }
    groupCounts.push_back(var.GetGroupCount());
  }
  // After a cancel groupCounts may be shorter than the variable list, so no layout may be built
  // from it.
  if (!IsRunning()) {
    return;
  }
  fieldSlots_[static_cast<size_t>(count)].targetType = 'I';
  fieldSlots_[static_cast<size_t>(count)].target = &currentValues_[static_cast<size_t>(count)];
  // These data types add up amounts and need double cells, while other data count records in
  // 32-bit integers. The constructor refuses them for rates, so this case arises for frequencies
  // only.
  const bool populationData = IntParameter(session_parameters::kPrimaryDataType) == kPopulationData ||
                              IntParameter(session_parameters::kPrimaryDataType) == kAccountingData;
  layout_ = std::make_unique<TIncLayout>(session_, std::move(groupCounts),
                                         populationData ? int32_t{sizeof(double)} : int32_t{sizeof(int32_t)});
  // A negative index means that the table has no trend variable.
  if (layout_->GetTrendVar() >= 0) {
    GetVar(layout_->GetTrendVar()).SetTrendVar(true);
  }
  // Each variable gets two strides, one for its place in the count arrays and one for its place in
  // the matrix, and both exist only once the layout is built.
  for (int16_t v = 0; v < count; ++v) {
    GetVar(v).SetMultiplier(layout_->GetEntryStride(v));
    GetVar(v).SetMatrixMultiplier(layout_->GetMatrixStride(v));
  }
  ScaleVarOffsets();
  const auto entries = static_cast<size_t>(layout_->GetEntryCount());
  // Must pick the array that matches the cell size given to the layout above; only that one is
  // sized here.
  if (populationData) {
    popSums_.assign(entries, 0);
  } else {
    caseCounts_.assign(entries, 0);
  }
  // A setting of 0 leaves popDivisor_ as it was.
  if (IntParameter(session_parameters::kPopulationDivisor) != 0) {
    popDivisor_ = IntParameter(session_parameters::kPopulationDivisor);
  }
  popVarCount_ = GetNumPopVars();
  UpdateProgress("Setting up calculation", 100);
  progress_->AdvanceStep();
}
QM_TRAIL("Setup()", kClassName)

// The calculation variables and the table, the record source of the count pass with its fields, for rates the
// population files' with theirs, and for age adjustment the standard population.
void TIncCalc::PrepareRun() try {
  // A cancelled Setup can return without a layout, so nothing below may run after it.
  Setup();
  if (!IsRunning()) {
    return;
  }
  // The source kind must be chosen by the same test as in RunPasses, which later takes this source
  // back by its kind.
  TObCalcDatabase& counts = OpenRecordSource(
      IntParameter(session_parameters::kUseSummaryFiles) != 0 ? TObCalcDatabase::kSummaries : TObCalcDatabase::kCases);
  SetFieldNumbers(kCountCases, counts);
  CheckPersonFields(counts);
  // Opening the population source here means that a failure to open it shows up before the case
  // pass has been run.
  if (IsRateStatistic()) {
    SetFieldNumbers(kCountPopulations, OpenRecordSource(TObCalcDatabase::kPopulations));
  }
  if (ReadsStandardPopulation(session_)) {
    SetupStandardPopulation();
  }
}
QM_TRAIL("PrepareRun()", kClassName)

void TIncCalc::CalcNumJobSteps(bool hasMergedVariable, bool hasMergedPopulationVariable) try {
  // Predicts how often the progress will advance. Example: age-adjusted rates with an age subset
  // as the only selection, no merged variables, two case files and one population file give 4 + 2
  // * (1 + 1) + 1 * (1 + 1) + 1 = 11 steps. A new stage that advances the progress needs its share
  // added here.
  const int32_t statistic = IntParameter(session_parameters::kStatistic);
  const bool personFrequency = statistic == statistic_codes::kFrequency &&
                               IntParameter(session_parameters::kSelectionType) == selection_type::kPerson;
  const auto has = [this](int32_t subsetType) { return session_.GetNumSubsets(subsetType) > 0; };
  // The fixed part does not depend on the session: Setup advances one of these steps and
  // SetupMatrix two.
  int32_t steps = 4;
  int32_t perCaseFile = 0;
  perCaseFile += has(TSubset::kAge) ? 1 : 0;
  perCaseFile +=
      has(TSubset::kPrimary) || IntParameter(session_parameters::kPrimaryDataType) == kPopulationData ? 1 : 0;
  perCaseFile +=
      has(TSubset::kSecondary) || (IntParameter(rate_parameters::kStdSelectionMalignant) != 0 && !personFrequency) ? 1
                                                                                                                   : 0;
  perCaseFile += has(TSubset::kStdPrimary) ? 1 : 0;
  // First-match selection adds one step per file. A person-based frequency adds one, or two when
  // the session has a person-specific selection statement; the two cases exclude each other.
  if (IntParameter(session_parameters::kSelectionType) == selection_type::kFirstMatch) {
    ++perCaseFile;
  } else if (personFrequency) {
    QmString statement;
    perCaseFile += *session_.GetSelectionStatement(TSubset::kPersonSpecific, statement, false) != '\0' ? 2 : 1;
  }
  // The added 1 is the counting of the file itself, on top of its selections and of the merging
  // when there is a merged variable.
  steps += GetNumCountFiles(kCountCases) * (perCaseFile + 1 + (hasMergedVariable ? 1 : 0));
  if (statistic != statistic_codes::kFrequency) {
    const bool geographic = *session_.GetSpecialString(special_strings::kGeographicVar) != '\0';
    int32_t perPopulationFile = geographic || has(TSubset::kPrimary) ? 1 : 0;
    perPopulationFile += has(TSubset::kAge) ? 1 : 0;
    perPopulationFile += has(TSubset::kStdSecondary) ? 1 : 0;
    steps += GetNumCountFiles(kCountPopulations) * (perPopulationFile + 1 + (hasMergedPopulationVariable ? 1 : 0));
  }
  steps += statistic == statistic_codes::kAgeAdjustedRates || statistic == statistic_codes::kAgeAdjustedTrends ? 1 : 0;
  steps += IntParameter(rate_parameters::kPercentagesDimension) != 0 ||
                   IntParameter(rate_parameters::kIncludeRateRatios) != 0
               ? 1
               : 0;
  // The total grows with the number of files, so it is capped at 32767 before the narrowing, which
  // could otherwise turn it negative.
  progress_->SetNumSteps(static_cast<int16_t>(std::min<int32_t>(steps, INT16_MAX)));
}
QM_TRAIL("CalcNumJobSteps()", kClassName)

int32_t TIncCalc::Calculate(const char* tempMatrixName) try {
  // A null name becomes an empty string. The name is kept because both SetupMatrix and FillMatrix
  // open the file by it.
  matrixName_ = tempMatrixName != nullptr ? tempMatrixName : "";
  int32_t result = kNoError;
  try {
    Prepare();
    if (IsRunning()) {
      result = RunPasses();
    }
    // Each stage runs only if the one before succeeded and no cancel came in, so FillMatrix always
    // finds the matrix file that SetupMatrix created.
    if (result == kNoError && IsRunning()) {
      result = SetupMatrix();
    }
    if (result == kNoError && IsRunning()) {
      FillMatrix();
    }
  } catch (const QmCanceledException&) {
    // A search stopped by the cancel request: the user's cancel, not a failure.
    recordSource_ = nullptr;
    // If the calculation still counts as running, the exception did not come from a cancel request
    // and goes on to the caller.
    if (IsRunning()) {
      throw;
    }
    result = kUserCancel;
  }
  // EndCalculation has the last word on the result: the code returned to the caller is the one it
  // gives back, not the one passed in.
  result = EndCalculation(result, GetErrorText);
  FreeArrays();
  return result;
}
QM_TRAIL("Calculate(const char *sTempMatrixName)", kClassName)

// The count pass, then for rates the population pass, each with the record source the set-up opened for it.
int32_t TIncCalc::RunPasses() {
  // The inner block ends the life of the case source before the population source is taken, so the
  // two passes never hold both here.
  int32_t result = kNoError;
  {
    const std::unique_ptr<TObCalcDatabase> source =
        TakeRecordSource(IntParameter(session_parameters::kUseSummaryFiles) != 0 ? TObCalcDatabase::kSummaries
                                                                                 : TObCalcDatabase::kCases);
    // Declared after the source and therefore destroyed before it, also when an exception leaves
    // the block. Swapping the two declarations would reverse that order while recordSource_ is
    // still a plain pointer to the source.
    const RecordSourceForgotten forget(*this);
    recordSource_ = source.get();
    result = CreateCounts(kCountCases);
  }
  if (result == kNoError && IsRunning() && IsRateStatistic()) {
    const std::unique_ptr<TObCalcDatabase> source = TakeRecordSource(TObCalcDatabase::kPopulations);
    const RecordSourceForgotten forget(*this);
    recordSource_ = source.get();
    // The population set-up comes before its count pass, and a failure or cancel in it skips the
    // pass.
    result = SetupPops();
    if (result == kNoError && IsRunning()) {
      result = CreateCounts(kCountPopulations);
    }
  }
  return result;
}

// The empty matrix of every page goes into the temporary file; a failure removes the file.
int32_t TIncCalc::SetupMatrix() try {
  UpdateProgress("Setting up matrix", 0);
  try {
    UpdateProgress("Setting up matrix", 100);
    progress_->AdvanceStep();
    UpdateProgress("Creating empty matrix", 0);
    layout_->CreateEmptyMatrix(matrixName_.c_str(), progress_.get());
  } catch (...) {
    // A partly written matrix must not stay behind under the temporary name.
    std::remove(matrixName_.c_str());
    // Needed here because an exception thrown on from this handler also passes by the FreeArrays
    // call at the end of Calculate.
    FreeArrays();
    // An error raised after a cancel is taken as its consequence and reported as kUserCancel;
    // otherwise the exception goes on unchanged.
    if (IsRunning()) {
      throw;
    }
    return kUserCancel;
  }
  if (!IsRunning()) {
    return kUserCancel;
  }
  UpdateProgress("Creating empty matrix", 100);
  progress_->AdvanceStep();
  return kNoError;
}
QM_TRAIL("SetupMatrix()", kClassName)

// The statistics into the empty matrix, then the column footnote widths, the title and the footnote text; the
// matrix is closed whatever happens.
void TIncCalc::FillMatrix() try {
  VellMatrix3 matrix;
  matrix.SetMemoryLimit(512000);
  matrix.OpenForCalc(matrixName_.c_str());
  try {
    CalcRunControl control(*this, *progress_);
    TIncResults results(*layout_, matrix, control);
    // Hands over all four arrays whatever the statistic. Fill must come first, since the footnote
    // widths and the footnote text below are taken from the filled results.
    results.Fill({caseCounts_, popSums_, stdPopByAge_, stdPopDenominators_});
    // A cancelled fill gets no title or footnote, but the matrix is still closed below.
    if (IsRunning()) {
      results.SetFootnoteWidths();
      matrix.SetTitle(IncCalcTitle(session_).c_str());
      // The session's own footnote comes first, followed directly by the generated text.
      const std::string footnote = std::string(session_.GetSpecialString(special_strings::kFootnote)) +
                                   IncCalcFootnote(*layout_, results, hasOtherGroup_);
      matrix.SetInformation(footnote.c_str());
    }
  } catch (...) {
    // Closes the matrix before the exception goes on; the normal path has its own call below, so
    // each path closes it once.
    matrix.CloseForCalc();
    throw;
  }
  matrix.CloseForCalc();
}
QM_TRAIL("FillMatrix()", kClassName)

void TIncCalc::FreeArrays() noexcept {
  // Cannot throw, so SetupMatrix can call it while handling an exception without replacing that
  // exception. A second call, as after a cancel in SetupMatrix, finds the arrays already empty.
  caseCounts_ = {};
  popSums_ = {};
  stdPopByAge_ = {};
  stdPopDenominators_ = {};
}
