// SIRCalc: the local MP-SIR calculation (session kind 4). It follows every person of the selected cohort from an
// index tumour, divides the person's follow-up into cells by latency, attained age, attained calendar year and the
// session's table variables, and counts the events observed in each cell against those expected from a referent-rate
// table. mpsir_parameters::kOutputTableType chooses the output: 0 an observed/expected matrix, 1 a case listing, 2 a
// frequency matrix.
//
// This file pair holds the driver: construction, the order of the set-up steps, the job-step budget and the run.
// The set-up of fields, calculated variables and per-cell arrays is in sir_calc_setup.cpp, the cohort selection,
// subsetting and the selection-counts report in sir_calc_selection.cpp and sir_excl_counts.cpp, the date arithmetic
// in SIRDates (sir_dates.h) and the referent rates in MPSIRRates (mpsir_rates.h).
//
// The observed/expected and frequency passes run on the worker threads (TCalc::WalkSelectedRecords) over every
// record of a case file, each person's records within one run (sir_calc_walk.cpp): each worker inspects the persons
// of its runs with a lane of its own (sir_person_lane.h), and the additions to the cells are made in record order
// (sir_run_order.h), so that the results are those of one thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/calc/calc.h"
#include "engine/calc/value_rows.h"
#include "engine/matrix/vell_page_calculation.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/sir/sir_dates.h"
#include "engine/sir/sir_events_of_interest.h"
#include "engine/sir/sir_matrix.h"
#include "engine/sir/sir_person_inspection.h"
#include "engine/sir/sir_person_lane.h"
#include "engine/sir/sir_person_time.h"
#include "library/core/qm_string.h"
#include "library/formats/qm_number_filter.h"

class CBFFile;
class MPSIRRates;
class QmFileRecord;
class QmSet;
class SIR_FREQ_Matrix;
class SIR_OE_Matrix;
class SIRRunOrder;
class TCalcWalk;
class TCaseListTable;
class VellMatrix3;

class SIRCalc : public TCalc, public VellPageCalculation {
 public:
  // Output types (mpsir_parameters::kOutputTableType).
  static constexpr int32_t kStandardOutput = 0;
  static constexpr int32_t kCaseListingOutput = 1;
  static constexpr int32_t kFrequencyOutput = 2;
  // The calculated-variable indexes.
  enum CalculatedVar : int16_t {
    kLatency = 0,
    kAttainedAge = 1,
    kAttainedYear = 2,
    kSelectedEvents = 3,
    kEventNumber = 5,
    kReasonForExit = 6,
    kTotalEvents = 7,
  };
  static constexpr int32_t kSelectionCounts = 21;
  static constexpr int32_t kExclusionCounts = 17;
  // The record block: the slots of SIRInspectedRecord (the event variable, then the special variables of
  // kRecordBlockStrings in slot order) and a spare one.
  static constexpr int32_t kRecordBlockSize = 15;
  static constexpr int32_t kEventsOfInterest = sir_events::kLastEvent + 1;

  SIRCalc(const TSession* session, TCalcProgressSink* window);
  ~SIRCalc() override;

  // Computes the session into the file; 0, or 55 when the user cancelled.
  int32_t Calculate(const char* matrixName) override;
  // The text of a result code.
  static const char* GetErrorText(int32_t code, QmString& text);

  // The set-up phase (called once by Prepare).
  void Setup();
  // Fills the progress object's step budget; answers the number of set-up blocks, 4.
  int16_t CalcNumJobSteps(bool mergedTableVar, bool mergedEventVar);
  // The result matrix (or a case listing's table), Setup, and the record source of the case files with the fields
  // the passes read.
  void PrepareRun() override;
  // The record source the passes read; the run makes one over the session's case files.
  void SetRecordSource(TObCalcDatabase* source) noexcept { recordSource_ = source; }
  // Registers the fields the record source fills for every record (the record source is set).
  void SetFieldNumbers();
  // Subsets every case file (the record source is set).
  void CreateSubsets();
  // Appends the "Cohort Selection Counts" report.
  void WriteExclCounts(QmString& report) const;

  // Whether the begin-year and event-year special strings are the same.
  bool GetIsSIRCalculation() const;
  // True when the current person's rate-variable values have a referent rate.
  bool GetHasValidRateEntry() { return HasValidRateEntry(*mainLane_); }
  static int32_t GetNumDaysInMonth(int32_t month, int32_t year) { return SIRDates::GetNumDaysInMonth(month, year); }

  // Reads the person of the index record (the index record and the same person's records that follow it) into the
  // calculation's own lane and inspects it; the sets may be null but the alive set. True when the person is kept.
  // The value slots are left with the index record's values. The records come from a window of adjacent records
  // read at once, which the next persons' records usually lie in as well. Only after the set-up.
  bool InspectPerson(CBFFile& file, int32_t indexRecord, QmSet* rateEvents, QmSet* earlyExits, QmSet& alive);
  // True when the current record's person key is the index record's.
  bool IsSamePerson() const noexcept;
  // The person the calculation's own lane inspected last.
  const SIRPersonInspection& GetInspection() const { return mainLane_->inspection; }
  // The person's records as read, and the calculation variables' values at the record at position k (k below the
  // number of records read).
  const std::vector<SIRInspectedRecord>& GetPersonRecords() const noexcept { return mainLane_->records; }
  std::vector<int32_t> GetValueRow(size_t k) const;
  const std::vector<int32_t>& GetIndexRateValues() const noexcept { return mainLane_->indexRateValues; }
  // Adds the person the calculation's own lane inspected to the observed/expected cells (the person step of the
  // observed/expected pass); the death-certificate set may be null.
  void AddOEPerson(QmSet& alive, QmSet* deathCertificates);
  // The observed/expected pass over the record source's open case file, whose selection holds the index records:
  // each index record's person is inspected and added to the cells. file counts from 0.
  void ProcessOEMatrixAnalysis(int16_t files, int16_t file);
  // The frequency pass over the record source's open case file: each person's index record, records before it and
  // events or other records after it, by mpsir_parameters::kIndexOnlyForFrequency to
  // kNonEventRecordsForFrequency, counted in every cell they reach.
  void ProcessFreqMatrixAnalysis(int16_t files, int16_t file);
  // The case-listing pass over the record source's open case file: every record of each kept person is listed.
  void ProcessCaseListingAnalysis(int16_t files, int16_t file);
  // The case-listing table: created and opened after the subsetting, finished after the passes.
  void OpenCaseListFile();
  void FinishCaseList();
  // The observed/expected cell totals.
  const std::vector<int32_t>& GetObservedCounts() const noexcept { return countArray_; }
  const std::vector<int32_t>& GetPersonCounts() const noexcept { return personTally_; }
  const std::vector<std::array<double, 6>>& GetCellSums() const noexcept { return statisticRows_; }
  const std::vector<uint8_t>& GetClosestFlags() const noexcept { return rateFlags_; }
  const std::vector<uint8_t>& GetZeroReferentFlags() const noexcept { return zeroFlags_; }

  // The record passes over every case file whose subset exists, by output type.
  void ProcessCaseFiles();
  // The result pages: the one page template of every page number, filled just before each page is written.
  VellMatrix2* GetFinalPage(uint32_t pageNumber) override;
  void GetExpandedPage(VellMatrix2& page, uint32_t pageNumber) override;
  // Writes the result matrix file: the title, the cohort selection counts as its information, the pages.
  void WriteOutFinalMatrix(const char* matrixName);
  // The observed/expected and frequency layouts (null for the other output types).
  const SIR_OE_Matrix* GetOEMatrix() const noexcept { return oeMatrix_.get(); }
  const SIR_FREQ_Matrix* GetFreqMatrix() const noexcept { return freqMatrix_.get(); }

  // The early-exit and rate-table event sets of the open case file, or null (the caller owns them).
  std::unique_ptr<QmSet> ProcessRateTableEventExclusion(CBFFile& file);
  std::unique_ptr<QmSet> ProcessSOAdditionalCriteria(CBFFile& file);

  // What the set-up built, for the record passes and the result matrices.
  const std::vector<int32_t>& GetSelectionCounts() const noexcept { return selectionCounts_; }
  std::vector<int32_t>& SelectionCounts() noexcept { return selectionCounts_; }
  std::vector<int32_t>& ExclusionCounts() noexcept { return exclusionCounts_; }
  const std::vector<std::unique_ptr<QmSet>>& GetCaseFileSubsets() const noexcept { return caseFileSubsets_; }
  MPSIRRates* GetRates() const noexcept { return rates_.get(); }
  int64_t GetEventValueRows() const noexcept { return eventValueRows_; }
  int32_t GetEventValueWidth() const noexcept { return eventValueWidth_; }
  // Row v of the event-value and all-events tables, ended by -1; null for a table not built and for an event value
  // outside the rows, which is no event.
  const int32_t* GetEventValueRow(int32_t value) const noexcept { return TableRow(eventValues_, value); }
  const int32_t* GetAllEventsRow(int32_t value) const noexcept { return TableRow(allEvents_, value); }
  int16_t GetCalculatedVarIndex(CalculatedVar var) const noexcept { return calculatedVarIndex_[var]; }
  int16_t GetNumCalculatedVars() const noexcept { return numCalculatedVars_; }
  int16_t GetNumCalcVars() const noexcept { return numCalcVars_; }
  int64_t GetNumCells() const noexcept { return numCells_; }
  const std::vector<std::string>& GetPersonIdVars() const noexcept { return personIdVars_; }
  TCalcVar* GetEventCalcVar() const noexcept { return eventCalcVar_.get(); }
  TCalcVar* GetFreqEventCalcVar() const noexcept { return freqEventCalcVar_.get(); }
  const std::vector<int32_t>& GetPTEventOffsets() const noexcept { return ptEventOffsets_; }
  const std::array<uint8_t, kEventsOfInterest>& GetEventsOfInterest() const noexcept { return eventsOfInterest_; }
  const std::vector<int16_t>& GetFreqRecordIndicator(int32_t which) const { return freqRecordIndicators_.at(which); }
  // The cut points of a calculated variable in months (latency), years (attained age) or calendar years.
  const std::vector<int16_t>& GetCutPointLows(CalculatedVar var) const { return CutPoints(var).low; }
  const std::vector<int16_t>& GetCutPointHighs(CalculatedVar var) const { return CutPoints(var).high; }
  const std::vector<int16_t>& GetAgeLookup() const noexcept { return personTime_.GetAgeLookup(); }
  // The person time and dates of the calculation's own lane: the current person's dates, latency at the start and
  // segments.
  SIRPersonTime& GetPersonTime() noexcept { return mainLane_->time; }
  SIRDates& GetDates() noexcept { return mainLane_->dates; }
  // The final segments of the calculation's own lane's person: the referent-rate table's age and year bands merged
  // with the cohort's latency, attained-age and attained-year groups; ageAtStartMonths is the age in whole months at
  // the start.
  const SIRSegmentList& ComputePersonCutPoints(int32_t ageAtStartMonths) {
    return ComputePersonCutPoints(*mainLane_, ageAtStartMonths);
  }
  // The session and calculation-variable indexes of the variable at each level of a dimension (Page 0, Row 1,
  // Column 2; -1 at an unset level).
  const std::vector<int16_t>& GetDimensionSessionIndexes(int32_t list) const { return dimensions_.at(list).session; }
  const std::vector<int16_t>& GetDimensionCalcIndexes(int32_t list) const { return dimensions_.at(list).calc; }
  const std::array<QmNumberFilter, 3>& GetFilters() const noexcept { return filters_; }
  bool GetDateOfEntryIsExposure() const noexcept { return dateOfEntryIsExposure_; }
  const QmString& GetStatement(int32_t which) const { return statements_.at(static_cast<size_t>(which)); }
  const QmString& GetAliveStatement() const noexcept { return aliveStatement_; }
  const QmString& GetReportSourceStatement() const noexcept { return reportSourceStatement_; }
  const QmTimestamp& GetStudyStartDate() const noexcept { return studyStart_; }
  const QmTimestamp& GetStudyCutOffDate() const noexcept { return studyCutOff_; }
  int16_t GetLatencyMonths() const noexcept { return latencyMonths_; }

  // The selection statements (GetStatement).
  enum Statement : int32_t {
    kUserIndexStatement = 0,
    kRateTableStatement = 1,
    kMalignantStatement = 2,
    kDeathCertStatement = 3,
    kSexStatement = 4,
    kKnownAgeStatement = 5,
    kPublicStatement = 6,
    kStandardIndexStatement = 7,
  };

 private:
  struct DimensionList {
    std::vector<int16_t> session;
    std::vector<int16_t> calc;
  };

  static const int32_t* TableRow(const TValueRows& table, int32_t value) noexcept;
  const SIRTimeGroups& CutPoints(CalculatedVar var) const;
  int32_t Parameter(int32_t index) const noexcept { return session_.IntParameter(index); }
  int32_t OutputType() const noexcept { return Parameter(mpsir_parameters::kOutputTableType); }
  // Releases everything the set-up allocated; may run twice.
  void FreeAll() noexcept;

  // sir_calc_setup.cpp
  void SetupPatientIDFields();
  void SetupEventVariable();
  void SetupVarRefArrays();
  // The groups of the time-dependent variable at the position among the session's variables.
  void SetupCutPointStorage(size_t position, CalculatedVar which);
  void SetupMergedCalcVars();
  void SetupCellStrides();
  void SetupCohortReference();
  void SetupFreqCohortReference();
  void SetupFreqRecordIndicator();
  void SetupFreqEventsOfInterest();
  int32_t SetupMatrix();
  // The page, row and column variables of the table, for the result layout.
  std::array<SIRMatrix::Levels, 3> TableLevels() const;
  // The result layout of the output type; raises before the set-up made it.
  const SIRMatrix& Layout() const;
  void SetupFilters();
  void SetDimFactors();
  void SetupPTEventVarOffsets(TCalcVar& variable);
  void AddCalcVar(TSessionVar& variable, int16_t sessionIndex, int16_t& next);

  // The record sets of one pass over the open case file (the merged variables' group sets made first); all but the
  // alive set may be null.
  struct PassSets {
    std::unique_ptr<QmSet> alive;
    std::unique_ptr<QmSet> deathCertificates;
    std::unique_ptr<QmSet> earlyExits;
    std::unique_ptr<QmSet> rateEvents;
  };

  // sir_calc_person.cpp
  // Makes the calculation's own lane and the inspection settings of every lane.
  void SetupInspection();
  // A lane for a worker of a pass (sir_person_lane.h).
  std::unique_ptr<SIRPersonLane> MakeLane() const;
  void ReadPerson(CBFFile& file, int32_t indexRecord, QmSet* rateEvents, QmSet* earlyExits, QmSet& alive);
  // Forgets the window and its record (the record source's file may be opened on another case file).
  void ResetRecordWindow() noexcept;
  // The bytes of record r from the window of adjacent records (read again when r lies outside it).
  const uint8_t* WindowRecord(CBFFile& file, int32_t r);
  // Appends record r, whose special variables' values are in block, to a person's records: whether it is an event
  // (of interest, or of the referent-rate table), an early exit and alive.
  void AddPersonRecord(std::vector<SIRInspectedRecord>& records, const int32_t* block, int32_t r, QmSet* rateEvents,
                       QmSet* earlyExits, QmSet& alive) const;
  // Inspects the lane's person; true when the person is kept.
  bool InspectLanePerson(SIRPersonLane& lane, bool earlyExitSearch) const;
  // True when the rate-variable values of the lane's index record have a referent rate.
  bool HasValidRateEntry(SIRPersonLane& lane) const;
  const SIRSegmentList& ComputePersonCutPoints(SIRPersonLane& lane, int32_t ageAtStartMonths) const;
  // Adds the lane's counters into the calculation's and makes its additions to the cells; the lane's are then 0.
  void FlushLane(SIRPersonLane& lane);
  // Where the result cells go.
  SIRCellSums CellSums() noexcept;

  // sir_calc_cells.cpp
  // The offset tables of the event variable in the table: its own, the person-time table whose row 0 lists every
  // group, and the groups of one record of a merged event variable (the lane's event row).
  enum class EventTable { kOwn, kPersonTime, kRecordGroups };
  // Where a record's groups come from: the record whose sets give the merged variables their groups (the index
  // record for the frequency record indicators that are merged) and the event variable's table.
  struct CellSource {
    int32_t record;
    int32_t indexRecord;
    EventTable eventTable;
  };
  // The cells the lane's current values reach, in the record loop's order, into lane.cells, and the event
  // variable's position in each into lane.cellEvents. False when a value lies outside its variable's rows (counted
  // as invalid) or in no group.
  bool FindLaneCells(SIRPersonLane& lane, const CellSource& source) const;
  // What FindLaneCells reads of each calculation variable, made at the end of the set-up.
  void SetupCellVars();
  // Gives the event variable in the table the groups of the person's record at position k: its own code's, or with
  // a merged event variable those whose record sets hold the record; answers the table to use.
  EventTable SetEventGroups(SIRPersonLane& lane, size_t k) const;
  // Makes the event variable in the table Not an Event (the value of "Not an Event" in its own table).
  void SetNotAnEvent(SIRPersonLane& lane) const;
  void SetCalculatedValue(SIRPersonLane& lane, CalculatedVar var, int32_t value) const noexcept;

  // sir_calc_oe_person.cpp
  void CountZeroTimePerson(SIRPersonLane& lane, QmSet& alive, QmSet* deathCertificates) const;
  void AddOEPerson(SIRPersonLane& lane, QmSet& alive, QmSet* deathCertificates) const;
  // sir_calc_freq_person.cpp
  void AddFreqPerson(SIRPersonLane& lane, QmSet& alive, QmSet* deathCertificates) const;
  // Counts the lane's current values in every cell they reach (count 13 when none).
  void CountFreqRecord(SIRPersonLane& lane, const CellSource& source) const;
  // The frequency values of one counted record: the exit reason, the event number and the number of events.
  void SetFreqRecordValues(SIRPersonLane& lane, int32_t eventNumber) const;
  // Gives the frequency record indicators that are not merged (the index-record variables) the index record's values.
  void SetIndexRecordIndicators(SIRPersonLane& lane) const;

  // sir_calc_walk.cpp
  // The group record sets of a merged event variable over the file's selection (nothing without a variable); a
  // group without a statement holds no record. One step done.
  void CreateEventFormatSets(TCalcVar* variable, const char* text, CBFFile& file);
  // Deletes the group record sets of the merged table and event variables.
  void FreeMergedSets();
  PassSets MakePassSets(CBFFile& data, const std::string& text, bool aliveThroughLink);
  // The frame of the two table passes: the record sets of the open case file, then each index record's person
  // inspected by a worker's lane and, when kept, handed to personStep with the alive and death-certificate sets.
  using PersonStep = void (SIRCalc::*)(SIRPersonLane&, QmSet&, QmSet*) const;
  void ProcessPersons(int16_t files, int16_t file, PersonStep personStep);
  // One run of the walk over every record: the records of each person, the index records' persons inspected and
  // stepped.
  struct PersonWalk;
  void WalkPersons(TCalcWalk& walk, SIRPersonLane& lane, const PersonWalk& persons, SIRRunOrder& order) const;
  // The lane's group of one person's records (SIRPersonLane::group): each index record's person inspected and
  // stepped; the group is empty afterwards.
  void StepPersons(SIRPersonLane& lane, const PersonWalk& persons) const;

  // sir_calc_listing.cpp
  // The case-listing table's fields (the last step of SetFieldNumbers for a case listing).
  void SetCaseListFields();
  std::string CaseListPeopleLine(int32_t people) const;
  void WriteCaseRecord(int32_t recordNumber, QmFileRecord* record, bool alternation);
  void WriteMergedFields(int32_t recordNumber);
  void SetMergedCalcFields(int32_t recordNumber, int16_t key);
  // The six calculated fields of the record to write (those the table has).
  void SetListingValues(double eventNumber, double monthsSinceIndex, double sequence, double ageAtEvent, double reason,
                        double personYears);

  // sir_calc_selection.cpp
  void SetupCaseSelectionArray();
  void SetupStatusSelection();
  void ParseExclStmt(const char* statement, QmString& target) const;
  void SubsetCaseFile(int16_t file, int16_t files);
  // A copy of the open file's records matching the statement, its selection kept.
  std::unique_ptr<QmSet> SearchAllRecords(CBFFile& file, const std::string& statement, const char* title,
                                          bool throughLink = true);

  std::unique_ptr<VellMatrix3> resultMatrix_;
  std::unique_ptr<SIR_OE_Matrix> oeMatrix_;
  std::unique_ptr<SIR_FREQ_Matrix> freqMatrix_;
  // The table of a case listing, from the set-up to the end of the run.
  std::unique_ptr<TCaseListTable> caseListTable_;
  std::unique_ptr<MPSIRRates> rates_;
  std::vector<std::unique_ptr<QmSet>> caseFileSubsets_;
  TValueRows eventValues_;
  TValueRows allEvents_;
  int64_t eventValueRows_ = 0;
  int32_t eventValueWidth_ = 0;
  // The event variable's offset tables when it is in the table: its own, and the person-time table (row 0 lists
  // every group, so that person time reaches every event group).
  std::vector<int32_t> eventOwnOffsets_;
  std::vector<int32_t> ptEventOffsets_;
  std::vector<std::string> personIdVars_;
  // Page, row and column, then Alt Page, Alt Row and Alt Column.
  std::array<DimensionList, 3> dimensions_;
  std::unique_ptr<TCalcVar> eventCalcVar_;
  std::unique_ptr<TCalcVar> freqEventCalcVar_;
  int16_t numCalcVars_ = 0;
  int64_t numCells_ = 1;
  std::vector<int32_t> countArray_;
  std::vector<int32_t> personTally_;
  std::vector<uint8_t> rateFlags_;
  std::vector<uint8_t> zeroFlags_;
  std::vector<std::array<double, 6>> statisticRows_;
  int16_t numCalculatedVars_ = 0;
  std::array<int16_t, 8> calculatedVarIndex_{};
  // The value slots of the special variables (SIRInspectedRecord's slots), the person ID and the referent-rate
  // variables, which the record source fills.
  std::array<int32_t, kRecordBlockSize> recordBlock_{};
  std::vector<int32_t> rateTemplate_;
  std::vector<int32_t> personIdTemplate_;
  std::vector<int32_t> personIdValues_;
  int16_t studyStartYear_ = 0;
  int16_t studyStartMonth_ = 0;
  int16_t studyCutOffYear_ = 0;
  int16_t studyCutOffMonth_ = 0;
  bool isSIRCalculation_ = false;
  std::vector<int32_t> exclusionCounts_;
  std::vector<int32_t> selectionCounts_;
  SIRDates dates_;
  std::array<QmString, 8> statements_;
  std::array<std::vector<int16_t>, 2> freqRecordIndicators_;
  std::array<uint8_t, kEventsOfInterest> eventsOfInterest_{};
  // Each calculation variable's rows (the person-time table's too for the event variable, laid out as the
  // variable's), and whether it is merged (taking the index record's groups when it is a frequency record indicator)
  // or the event variable.
  struct CellVar {
    const TCalcVar* var;
    const int32_t* rows;
    const int32_t* timeRows;
    int32_t rowLength;
    bool merged;
    bool indexMerged;
    bool event;
  };
  std::vector<CellVar> cellVars_;
  // The person time with the table's groups, which every lane copies.
  SIRPersonTime personTime_;
  SIRPersonInspection::Settings inspection_;
  std::unique_ptr<SIRPersonLane> mainLane_;
  // The window of adjacent records: the file it came from, its first record, its record count and bytes.
  const CBFFile* windowFile_ = nullptr;
  int32_t windowFirst_ = 0;
  int32_t windowCount_ = 0;
  std::vector<uint8_t> windowBytes_;
  std::unique_ptr<QmFileRecord> personRecord_;
  QmString aliveStatement_;
  QmString reportSourceStatement_;
  bool dateOfEntryIsExposure_ = false;
  bool mergedEventVar_ = false;
  // The case listing's merged variables: the key of the record whose group they show (8 index, 7 first event, 6
  // the listed record), their table field, calculation variable and captured group.
  struct MergedListingField {
    int16_t key;
    int16_t tableField;
    int16_t calcVar;
    double value;
  };
  std::vector<MergedListingField> mergedListing_;
  // Value slots of the listed database fields that the record source had not registered.
  std::vector<int32_t> listingValues_;
  std::vector<FldVal_Struct> listingSlots_;
  bool sortListing_ = false;
  std::array<bool, 6> listingCalcFields_{};
  // The value of "Selected Events" that stands for a record without an event in the frequency pass.
  int32_t notAnEvent_ = 0;
  QmTimestamp studyStart_;
  QmTimestamp studyCutOff_;
  int16_t latencyMonths_ = 0;
  std::array<QmNumberFilter, 3> filters_;
};
