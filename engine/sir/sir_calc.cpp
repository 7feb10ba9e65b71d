/*
 * Drives an MP-SIR run from the session's parameters to a finished matrix or case listing. Setup
 * turns the parameters into dates, referent rates, variables and cell arrays; PrepareRun wraps it
 * with the result object before and the field registration after. Calculate then subsets the case
 * files, has ProcessCaseFiles make one pass over each, and writes the output, with the output type
 * choosing the branch at each stage. Lanes carry the state of one person, so the rate and
 * cut-point helpers at the end work on the lane they are given. The record source is a bare
 * pointer that must be set before subsetting and cleared before its owner goes.
 */
#include "engine/sir/sir_calc.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/calc/case_calc.h"
#include "engine/calc/case_list_header.h"
#include "engine/calc/case_list_table.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/subset.h"
#include "engine/session/vell_file.h"
#include "engine/sir/mpsir_rates.h"
#include "engine/sir/sir_calc_parameters.h"
#include "engine/sir/sir_freq_matrix.h"
#include "engine/sir/sir_oe_matrix.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/core/qm_year_code.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_file_record.h"

using namespace sir_parameters;

namespace {

constexpr int32_t kMatrixMemoryLimit = 512000;

// Year and month are forced into range, so year 0 becomes 1 and month 13 becomes 12, but the day
// is taken as given: the caller must pass one that exists in the resulting month.
QmTimestamp DayOfMonth(int32_t year, int32_t month, int32_t day) {
  QmTimestamp date;
  date.SetYear(static_cast<uint16_t>(std::clamp(year, 1, 9999)));
  date.SetMonth(static_cast<uint16_t>(std::clamp(month, 1, 12)));
  date.SetDay(static_cast<uint16_t>(day));
  return date;
}

}  // namespace

SIRCalc::SIRCalc(const TSession* session, TCalcProgressSink* window) try : TCalc(session, window) {
  calculatedVarIndex_.fill(-1);
  studyStartMonth_ = static_cast<int16_t>(Parameter(mpsir_parameters::kStudyStartMonth));
  // Years are held as offsets from kYearBase, here and for the cut-off; Setup adds the base back
  // before it builds dates, and any other reader has to do the same.
  studyStartYear_ = static_cast<int16_t>(Parameter(mpsir_parameters::kStudyStartYear) - kYearBase);
  studyCutOffMonth_ = static_cast<int16_t>(Parameter(mpsir_parameters::kCutoffMonth));
  studyCutOffYear_ = static_cast<int16_t>(Parameter(mpsir_parameters::kCutoffYear) - kYearBase);
  exclusionCounts_.assign(kExclusionCounts, 0);
  selectionCounts_.assign(kSelectionCounts, 0);
  dates_.SetHistoric(Parameter(mpsir_parameters::kHistoricCompatibility) != 0);
}
QM_TRAIL_STD("Init()", kClassName)

SIRCalc::~SIRCalc() {
  FreeAll();
}

// Every step leaves its member empty or null, which is what makes a second call harmless. The
// case-listing table is not released here: Calculate drops it when its run ends.
void SIRCalc::FreeAll() noexcept {
  oeMatrix_.reset();
  freqMatrix_.reset();
  resultMatrix_.reset();
  eventOwnOffsets_.clear();
  ptEventOffsets_.clear();
  eventCalcVar_.reset();
  freqEventCalcVar_.reset();
  personIdValues_.clear();
  personIdTemplate_.clear();
  rateTemplate_.clear();
  eventValues_ = TValueRows();
  allEvents_ = TValueRows();
  countArray_.clear();
  personTally_.clear();
  rateFlags_.clear();
  zeroFlags_.clear();
  rates_.reset();
  statisticRows_.clear();
  mainLane_.reset();
}

// With 5 rows, values 0 to 4 give a row while -1 and 5 give null, so callers must test the result
// before reading it.
const int32_t* SIRCalc::TableRow(const TValueRows& table, int32_t value) noexcept {
  if (value < 0 || value >= table.GetValueCount()) {
    return nullptr;
  }
  return table.ValueRow(value);
}

void SIRCalc::PrepareRun() try {
  if (OutputType() == kCaseListingOutput) {
    caseListTable_ = std::make_unique<TCaseListTable>(nullptr);
  } else {
    resultMatrix_ = std::make_unique<VellMatrix3>();
    resultMatrix_->SetMemoryLimit(kMatrixMemoryLimit);
  }
  Setup();
  // A cancel during set-up leaves the value slots unset: nothing to open or register.
  if (IsRunning()) {
    const RecordSourceForgotten forget(*this);
    // This setting serves the field registration only. Calculate takes ownership of the source
    // afterwards and sets the pointer again for the passes.
    SetRecordSource(&OpenRecordSource(TObCalcDatabase::kCases));
    SetFieldNumbers();
  }
}
QM_TRAIL("PrepareRun()", kClassName)

int32_t SIRCalc::Calculate(const char* matrixName) try {
  int32_t result = kNoError;
  {
    // Its destructor runs on every way out, exceptions included, so that neither a half-made
    // listing table nor a pointer to the destroyed record source outlives the run.
    struct Forget {
      SIRCalc& calc;
      ~Forget() {
        calc.caseListTable_.reset();
        calc.recordSource_ = nullptr;
      }
    } forget{*this};
    Prepare();
    std::unique_ptr<TObCalcDatabase> source = IsRunning() ? TakeRecordSource(TObCalcDatabase::kCases) : nullptr;
    if (IsRunning()) {
      SetRecordSource(source.get());
      // A cancel during subsetting comes back as a result code; anything but kNoError skips the
      // passes and the output, and EndCalculation receives the code.
      result = RunUnlessCancelled([this] { CreateSubsets(); });
      if (result == kNoError && IsRunning()) {
        if (OutputType() == kCaseListingOutput) {
          // A listing needs its name and open table before the passes, because they write its
          // records as they go; a matrix is only written once all cells are summed.
          caseListTable_->SetTableName(matrixName);
          OpenCaseListFile();
        }
        ProcessCaseFiles();
      }
    }
    // Pointer first, then the source: in the other order recordSource_ would name a destroyed
    // object while the output is being written.
    SetRecordSource(nullptr);
    source.reset();
    if (result == kNoError && IsRunning()) {
      if (OutputType() == kCaseListingOutput) {
        FinishCaseList();
      } else {
        WriteOutFinalMatrix(matrixName);
      }
    }
  }
  return EndCalculation(result, GetErrorText,
                        OutputType() == kCaseListingOutput ? "Case Listing creation ended" : "Matrix creation ended");
}
QM_TRAIL("Calculate(const char *sMatrixName)", kClassName)

void SIRCalc::ProcessCaseFiles() try {
  const int16_t files = recordSource_->GetNumFiles();
  for (int16_t i = 0; i < files && IsRunning(); ++i) {
    const QmSet* subset =
        i < static_cast<int16_t>(caseFileSubsets_.size()) ? caseFileSubsets_[static_cast<size_t>(i)].get() : nullptr;
    if (subset == nullptr) {
      // A file without a subset still uses up the steps CalcNumJobSteps budgeted for it: one for
      // the pass and one for each kind of group set. With merged variables and an event variable
      // but no frequency event variable that is 1 + 2 = 3.
      const int32_t groupSetSteps =
          (hasMergedVars_ ? 1 : 0) + (eventCalcVar_ != nullptr ? 1 : 0) + (freqEventCalcVar_ != nullptr ? 1 : 0);
      progress_->SetCurrentStep(static_cast<int16_t>(progress_->GetCurrentStep() + 1 + groupSetSteps));
      continue;
    }
    recordSource_->OpenFile(i);
    CBFFile& file = *recordSource_->GetFile();
    CheckIndexes(file);
    // The passes take their index records from the file's selection, so the subset has to be in
    // place after the file is opened and before the pass starts.
    file.GetSystemSet() = *subset;
    file.CheckSystemSet();
    switch (OutputType()) {
      case kStandardOutput:
        ProcessOEMatrixAnalysis(files, i);
        break;
      case kCaseListingOutput:
        ProcessCaseListingAnalysis(files, i);
        break;
      default:
        ProcessFreqMatrixAnalysis(files, i);
    }
  }
}
QM_TRAIL("ProcessCaseFiles()", kClassName)

const char* SIRCalc::GetErrorText(int32_t code, QmString& text) {
  return TCaseCalc::GetErrorText(code, text);
}

void SIRCalc::Setup() try {
  latencyMonths_ = static_cast<int16_t>(Parameter(mpsir_parameters::kLatencyMonths));
  personTime_.SetLatencyExclusionMonths(latencyMonths_);
  studyStart_ = DayOfMonth(studyStartYear_ + kYearBase, studyStartMonth_, 1);
  const int32_t cutOffYear = studyCutOffYear_ + kYearBase;
  // The cut-off is the last day of its month, so that month counts in full: month 12 of 2020 gives
  // 31 December. The start date is the first day of its month for the same reason.
  studyCutOff_ = DayOfMonth(cutOffYear, studyCutOffMonth_,
                            GetNumDaysInMonth(std::clamp<int32_t>(studyCutOffMonth_, 1, 12), cutOffYear));
  const int32_t output = OutputType();
  bool mergedTableVar = false;
  for (const auto& variable : session_.GetVariables()) {
    const int32_t dimension = variable->GetDimension();
    // Only variables that take part in the chosen output matter here, since a merged one among
    // them costs an extra step per case file to build its group record sets.
    const bool inTable = output == kStandardOutput    ? dimension < TSessionVar::kNotApplicable
                         : output == kFrequencyOutput ? dimension > TSessionVar::kCaseListingSpecial
                                                      : dimension == TSessionVar::kCaseListingSpecial;
    if (inTable && variable->GetOrigin() == TSessionVar::kMerged) {
      mergedTableVar = true;
      hasOtherGroup_ = hasOtherGroup_ || variable->GetAddOther();
    }
  }
  QmString eventName;
  const TSessionVar* event =
      session_.GetVariable(session_.GetSpecialVariable(special_strings::kMpSirEventVar, eventName));
  mergedEventVar_ = event != nullptr && event->GetOrigin() == TSessionVar::kMerged;
  isSIRCalculation_ = GetIsSIRCalculation();
  // Needs the two merged flags found above. It also opens the rate file and raises when that
  // fails, so an unreadable table stops the run before any array is built.
  const int16_t blocks = CalcNumJobSteps(mergedTableVar, mergedEventVar_);
  const char* text = "Setting up reference arrays";
  UpdateProgress(text, 0);
  int16_t done = 0;
  if (IsRunning()) {
    SetupPatientIDFields();
    rates_ = std::make_unique<MPSIRRates>(session_);
    SetupEventVariable();
    SetupVarRefArrays();
    if (output == kCaseListingOutput) {
      SetupMergedCalcVars();
    }
    dateOfEntryIsExposure_ = SIRDates::IsDateExpSameAsStartDate(session_);
    // With 4 blocks, a matrix output reports 25, 50 and 75 percent; a case listing has no matrix
    // block and reports 25 and 50.
    UpdateProgress(text, static_cast<int16_t>(++done * 100 / blocks));
  }
  if (output == kStandardOutput) {
    SetupCohortReference();
    SetupMatrix();
    UpdateProgress(text, static_cast<int16_t>(++done * 100 / blocks));
  } else if (output == kFrequencyOutput) {
    SetupFreqCohortReference();
    SetupFreqRecordIndicator();
    SetupFreqEventsOfInterest();
    SetupMatrix();
    UpdateProgress(text, static_cast<int16_t>(++done * 100 / blocks));
  }
  if (IsRunning()) {
    SetupStatusSelection();
    SetupCaseSelectionArray();
    SetupInspection();
    UpdateProgress(text, static_cast<int16_t>(++done * 100 / blocks));
  }
}
QM_TRAIL("Setup()", kClassName)

int16_t SIRCalc::CalcNumJobSteps(bool mergedTableVar, bool mergedEventVar) try {
  int32_t total = 10;
  TSession rateSession;
  CBFFile rateFile;
  const char* path = session_.GetFileName(TVellFile::kRate, 0);
  if (ReadCaseListMatrixHeader(path != nullptr ? path : "", rateSession, rateFile) != kCaseListOpened) {
    QmException::Throw("Could not open the Referent Rate File and associated session.", kClassName);
  }
  // Only the stored session is used from here on, for its subset counts; MPSIRRates opens the
  // table again to load the rates.
  rateFile.Close();
  const auto has = [this](int32_t type) { return session_.GetNumSubsets(type) > 0; };
  // A selection of the user's is searched only when it has a statement.
  const auto searched = [this, &has](int32_t type) {
    // The count is tested first because subset 0 exists only when there is at least one.
    return has(type) && *session_.GetSubset(type, 0)->GetStatement() != '\0';
  };
  const int32_t selections = Parameter(session_parameters::kGeneralStandardSelections);
  // Age and primary subsets of the rate table share one step, so having both adds 1, not 2.
  int32_t k = rateSession.GetNumSubsets(TSubset::kAge) > 0 || rateSession.GetNumSubsets(TSubset::kPrimary) > 0 ? 1 : 0;
  k += 1;
  k += has(TSubset::kStdPrimary) ? 1 : 0;
  k += Parameter(mpsir_parameters::kIndexTumorRule) == 3 ? 1 : 0;
  k += 1;
  for (const bool step :
       {Parameter(mpsir_parameters::kMalignantOnly) != 0, Parameter(mpsir_parameters::kExcludeDeathCertificates) != 0,
        (selections & kSexBit) != 0, (selections & kKnownAgeBit) != 0, (selections & kLimitedUseBit) != 0,
        searched(TSubset::kMpSir)}) {
    k += step ? 1 : 0;
  }
  // The two stop rules exclude each other: the malignant-tumour rule wins, and the matching-record
  // rule counts only without it and with a statement to search.
  if (Parameter(mpsir_parameters::kStopAtMalignantTumor) != 0) {
    ++k;
  } else if (Parameter(mpsir_parameters::kStopAtMatchingRecord) != 0 && searched(TSubset::kSirExit)) {
    ++k;
  }
  const int32_t files = session_.GetNumFiles(TVellFile::kCase);
  total += files * k + files;
  total += mergedTableVar ? files : 0;
  if (mergedEventVar) {
    total += files;
    // With 3 files a merged event variable costs 3 steps, or 6 when neither multiple outcome nor
    // exit at event is set.
    total += Parameter(mpsir_parameters::kMultipleOutcome) == 0 && Parameter(mpsir_parameters::kExitAtEvent) == 0
                 ? files
                 : 0;
  }
  if (OutputType() == kCaseListingOutput &&
      std::any_of(session_.GetVariables().begin(), session_.GetVariables().end(),
                  [](const auto& variable) { return variable->GetRecordType() > TSessionVar::kAnyRecord; })) {
    ++total;
  }
  // The step count is 16 bits wide; a total of 40000 is held at 32767 instead of wrapping to a
  // negative number.
  progress_->SetNumSteps(static_cast<int16_t>(std::min<int32_t>(total, INT16_MAX)));
  return 4;
}
QM_TRAIL("CalcNumJobSteps()", kClassName)

bool SIRCalc::GetIsSIRCalculation() const try {
  return std::strcmp(session_.GetSpecialString(special_strings::kBeginYearVar),
                     session_.GetSpecialString(special_strings::kMpSirEventYearVar)) == 0;
}
QM_TRAIL("GetIsSIRCalculation( )", kClassName)

bool SIRCalc::HasValidRateEntry(SIRPersonLane& lane) const try {
  std::vector<int32_t>& values = lane.rateValues;
  values = lane.indexRateValues;
  const MPSIRRateBands& bands = rates_->GetBands();
  // A position of -1 means the table has no such variable, and no slot may be written for it.
  if (rates_->GetAgeVarPos() >= 0 && !bands.GetAgeRateValue().empty()) {
    values[static_cast<size_t>(rates_->GetAgeVarPos())] = bands.GetAgeRateValue().front();
  }
  if (rates_->GetYearVarPos() >= 0 && !bands.GetYearRateValue().empty()) {
    values[static_cast<size_t>(rates_->GetYearVarPos())] = bands.GetYearRateValue().front();
  }
  values[static_cast<size_t>(rates_->GetEventIndex())] = 0;
  if (!rates_->GetHasValidRateEntry(values.data())) {
    return false;
  }
  double rate = 0.0;
  uint8_t zeroFlag = 0;
  rates_->GetRate(values.data(), rate, zeroFlag);
  // GetRate answers -1.0 for a cell it cannot address, so a rate of 0 still counts as an entry.
  return rate >= 0.0;
}
QM_TRAIL("GetHasValidRateEntry( )", kClassName)

const SIRTimeGroups& SIRCalc::CutPoints(CalculatedVar var) const {
  // Only latency, attained age and attained year (0 to 2) have groups. The cast below relies on
  // SIRPersonTime::Variable numbering them in the same order.
  if (var > kAttainedYear) {
    QmException::ThrowFormatted("Calculated variable %d has no cut points", kClassName, static_cast<int32_t>(var));
  }
  return personTime_.GetGroups(static_cast<SIRPersonTime::Variable>(var));
}

// Cuts the follow-up in two stages: first at the rate table's age and year bands, then the lane's
// person time merges those segments with the cohort's own groups. The lane's start and exit dates
// must be set beforehand. The first result is built in lane.bands, so that room must stay
// untouched until the merge is done.
const SIRSegmentList& SIRCalc::ComputePersonCutPoints(SIRPersonLane& lane, int32_t ageAtStartMonths) const try {
  const SIRSegmentList& rateSegments =
      rates_->ComputePersonCutPoints(lane.time.startDate, static_cast<int16_t>(ageAtStartMonths),
                                     lane.dates.GetBirthDate(), lane.time.exitDate, lane.bands);
  return lane.time.ComputePersonCutPoints(lane.dates, rateSegments);
}
QM_TRAIL("ComputePersonCutPoints()", kClassName)
