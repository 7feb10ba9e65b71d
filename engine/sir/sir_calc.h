// SIRCalc: the local MP-SIR calculation (session kind 4). It follows every person of the selected cohort from an
// index tumour, divides the person's follow-up into cells by latency, attained age, attained calendar year and the
// session's table variables, and counts the events observed in each cell against those expected from a referent-rate
// table. Session parameter 28 chooses the output: 0 an observed/expected matrix, 1 a case listing, 2 a frequency
// matrix.
//
// This file pair holds the driver: construction, the order of the set-up steps, the job-step budget and the run.
// The set-up of fields, calculated variables and per-cell arrays is in sir_calc_setup.cpp, the cohort selection,
// subsetting and the selection-counts report in sir_calc_selection.cpp and sir_excl_counts.cpp, the date arithmetic
// in SIRDates (sir_dates.h) and the referent rates in MPSIRRates (mpsir_rates.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/calc/calc.h"
#include "engine/matrix/vell_page_calculation.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/sir/sir_dates.h"
#include "engine/sir/sir_matrix.h"
#include "engine/sir/sir_person_inspection.h"
#include "engine/sir/sir_person_time.h"
#include "library/core/qm_string.h"
#include "library/formats/qm_number_filter.h"

class CBFFile;
class MPSIRRates;
class QmFileRecord;
class QmSet;
class SIR_FREQ_Matrix;
class SIR_OE_Matrix;
class TCaseListTable;
class VellMatrix3;

class SIRCalc : public TCalc, public VellPageCalculation {
 public:
  // Output types (session parameter 28).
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
  static constexpr int32_t kRecordBuffers = 50;
  static constexpr int32_t kEventsOfInterest = 51;

  SIRCalc(const TSession* session, TCalcProgressSink* window);
  ~SIRCalc() override;

  // Computes the session into the file; 0, or 55 when the user cancelled.
  int32_t Calculate(const char* matrixName) override;
  // The text of a result code.
  static const char* GetErrorText(int32_t code, QmString& text);

  // The set-up phase (called once by Calculate).
  void Setup();
  // Fills the progress object's step budget; answers the number of set-up blocks, 4.
  int16_t CalcNumJobSteps(bool mergedTableVar, bool mergedEventVar);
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
  bool GetHasValidRateEntry();
  static int32_t GetNumDaysInMonth(int32_t month, int32_t year) { return SIRDates::GetNumDaysInMonth(month, year); }

  // Reads the person of the index record (the index record and the same person's records that follow it) and
  // inspects it; the sets may be null but the alive set. True when the person is kept. The value slots are left
  // with the index record's values. The records come from a window of adjacent records read at once, which the
  // next persons' records usually lie in as well. Only after the set-up.
  bool InspectPerson(CBFFile& file, int32_t indexRecord, QmSet* rateEvents, QmSet* earlyExits, QmSet& alive);
  // True when the current record's person key is the index record's.
  bool IsSamePerson() const noexcept;
  const SIRPersonInspection& GetInspection() const { return *inspection_; }
  // The person's records as read, and the calculation variables' values at the record at position k (the value
  // rows; k below the number of records read).
  const std::vector<SIRInspectedRecord>& GetPersonRecords() const noexcept { return personRecords_; }
  const std::vector<int32_t>& GetValueRow(size_t k) const;
  const std::vector<int32_t>& GetIndexRateValues() const noexcept { return indexRateValues_; }
  // Adds the inspected person to the observed/expected cells (the person step of the observed/expected pass); the
  // death-certificate set may be null.
  void AddOEPerson(QmSet& alive, QmSet* deathCertificates);
  // The observed/expected pass over the record source's open case file, whose selection holds one index record
  // per person: each person is inspected and added to the cells. file counts from 0.
  void ProcessOEMatrixAnalysis(int16_t files, int16_t file);
  // Adds the inspected person's records to the frequency cells (the person step of the frequency pass).
  void AddFreqPerson(QmSet& alive, QmSet* deathCertificates);
  // The frequency pass over the record source's open case file: each person's index record, records before it and
  // events or other records after it, by parameters 38 to 41, counted in every cell they reach.
  void ProcessFreqMatrixAnalysis(int16_t files, int16_t file);
  // Counts the current values in every cell they reach (count 13 when none).
  void ProcessFreqRecord();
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
  SIRDates& GetDates() noexcept { return dates_; }
  int32_t GetEventValueRows() const noexcept { return eventValueRows_; }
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
  // The person time of the current person: its dates, latency at the start and segments.
  SIRPersonTime& GetPersonTime() noexcept { return personTime_; }
  // The current person's final segments: the referent-rate table's age and year bands merged with the cohort's
  // latency, attained-age and attained-year groups; ageAtStartMonths is the age in whole months at the start.
  const SIRSegmentList& ComputePersonCutPoints(int32_t ageAtStartMonths);
  // The session and calculation-variable indexes of the variable at each level of a dimension (Page 0, Row 1,
  // Column 2; -1 at an unset level).
  const std::vector<int16_t>& GetDimensionSessionIndexes(int32_t list) const { return dimensions_.at(list).session; }
  const std::vector<int16_t>& GetDimensionCalcIndexes(int32_t list) const { return dimensions_.at(list).calc; }
  const std::array<QmNumberFilter, 3>& GetFilters() const noexcept { return filters_; }
  const std::array<int32_t, kRecordBlockSize>& GetRecordBlock() const noexcept { return recordBlock_; }
  const std::vector<int32_t>& GetPersonIdTemplate() const noexcept { return personIdTemplate_; }
  const std::vector<int32_t>& GetRateTemplate() const noexcept { return rateTemplate_; }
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

  const int32_t* TableRow(const std::vector<int32_t>& table, int32_t value) const noexcept;
  const SIRTimeGroups& CutPoints(CalculatedVar var) const;
  int32_t Parameter(int32_t index) const noexcept { return session_.IntParameter(index); }
  int32_t OutputType() const noexcept { return Parameter(mpsir_parameters::kOutputTableType); }
  // Releases everything the set-up allocated; may run twice.
  void FreeAll() noexcept;

  // sir_calc_setup.cpp
  void SetupPatientIDFields();
  void SetupEventVariable();
  void SetupVarRefArrays();
  void SetupCutPointStorage(const TSessionVar& variable, CalculatedVar which);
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
  // The offset tables of the event variable in the table: its own, the person-time table whose row 0 lists every
  // group, and the table whose row 0 lists the groups of one record of a merged event variable.
  enum class EventTable { kOwn, kPersonTime, kRecordGroups };
  void InstallEventOffsets(EventTable table);
  // Gives the event variable in the table the groups of the person's record at position k: its own code's, or with
  // a merged event variable those whose record sets hold the record.
  void SetEventGroups(size_t k);
  // Makes the event variable in the table Not an Event (its own table, the value of "Not an Event").
  void SetNotAnEvent();
  void AddCalcVar(TSessionVar& variable, int16_t sessionIndex, int16_t& next);

  // sir_calc_person.cpp
  void SetupInspection();
  void ReadPerson(CBFFile& file, int32_t indexRecord, QmSet* rateEvents, QmSet* earlyExits, QmSet& alive);
  // Forgets the window and its record (the record source's file may be opened on another case file).
  void ResetRecordWindow() noexcept;
  // The bytes of record r from the window of adjacent records (read again when r lies outside it).
  const uint8_t* WindowRecord(CBFFile& file, int32_t r);

  // sir_calc_oe_person.cpp
  void SetTimeValues(int32_t latency, int32_t age, int32_t year) noexcept;
  void CountZeroTimePerson(QmSet& alive, QmSet* deathCertificates);
  // The group record sets of a merged event variable over the file's selection (nothing without a variable); a
  // group without a statement holds no record. One step done.
  void CreateEventFormatSets(TCalcVar* variable, const char* text, CBFFile& file);
  // Deletes the group record sets of the merged table and event variables.
  void FreeMergedSets();
  // The record sets of one pass over the open case file (the merged variables' group sets made first).
  struct PassSets {
    std::unique_ptr<QmSet> alive;
    std::unique_ptr<QmSet> deathCertificates;
    std::unique_ptr<QmSet> earlyExits;
    std::unique_ptr<QmSet> rateEvents;
  };
  PassSets MakePassSets(CBFFile& data, const std::string& text, bool aliveThroughLink);
  // The frame of the two table passes: the record sets of the open case file, then each selected index record's
  // person inspected and, when kept, handed to personStep with the alive and death-certificate sets.
  void ProcessPersons(int16_t files, int16_t file, const std::function<void(QmSet&, QmSet*)>& personStep);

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

  // sir_calc_freq_person.cpp
  void SetCalculatedValue(CalculatedVar var, int32_t value) noexcept;
  // The frequency values of one counted record: the exit reason, the event number and the number of events.
  void SetFreqRecordValues(int32_t eventNumber);
  // Gives the frequency record indicators (the index-record variables) the index record's values.
  void SetIndexRecordIndicators(int32_t indexRecord);

  // sir_calc_selection.cpp
  void SetupCaseSelectionArray();
  void SetupStatusSelection();
  void ParseExclStmt(const char* statement, QmString& target) const;
  void SubsetCaseFile(int16_t file, int16_t files);
  QmFile* SearchLink() const;
  // A copy of the open file's records matching the statement, its selection kept.
  std::unique_ptr<QmSet> SearchAllRecords(CBFFile& file, const std::string& statement, const char* title,
                                          bool throughLink = true);

  std::unique_ptr<VellMatrix3> resultMatrix_;
  std::unique_ptr<SIR_OE_Matrix> oeMatrix_;
  std::unique_ptr<SIR_FREQ_Matrix> freqMatrix_;
  TCaseListTable* caseListTable_ = nullptr;
  std::unique_ptr<MPSIRRates> rates_;
  std::vector<std::unique_ptr<QmSet>> caseFileSubsets_;
  std::vector<int32_t> eventValues_;
  std::vector<int32_t> allEvents_;
  int32_t eventValueRows_ = 0;
  int32_t eventValueWidth_ = 0;
  // The event variable's offset tables when it is in the table: its own, and the person-time table (row 0 lists
  // every group, so that person time reaches every event group).
  std::vector<int32_t> eventOwnOffsets_;
  std::vector<int32_t> ptEventOffsets_;
  std::vector<int32_t> recordGroupOffsets_;
  EventTable installedEventTable_ = EventTable::kOwn;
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
  std::vector<uint8_t> seenThisPerson_;
  std::vector<std::array<double, 6>> statisticRows_;
  int16_t numCalculatedVars_ = 0;
  std::array<int16_t, 8> calculatedVarIndex_{};
  std::array<int32_t, kRecordBlockSize> recordBlock_{};
  std::array<int32_t, kRecordBlockSize> indexBlock_{};
  std::vector<int32_t> rateValues_;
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
  SIRPersonTime personTime_;
  std::unique_ptr<SIRPersonInspection> inspection_;
  std::vector<SIRInspectedRecord> personRecords_;
  // The value rows; rows past the person's records keep their room for the next persons.
  std::vector<std::vector<int32_t>> valueRows_;
  size_t numValueRows_ = 0;
  std::vector<int32_t> indexRateValues_;
  // The window of adjacent records: the file it came from, its first record, its record count and bytes.
  const CBFFile* windowFile_ = nullptr;
  int32_t windowFirst_ = 0;
  int32_t windowCount_ = 0;
  std::vector<uint8_t> windowBytes_;
  std::unique_ptr<QmFileRecord> personRecord_;
  // The current person's segments without their leap days (historic compatibility).
  SIRSegmentList segments_;
  std::vector<int32_t> reachedCells_;
  std::vector<bool> recordEventFlags_;
  std::vector<std::array<int32_t, kRecordBlockSize>> recordBuffer_;
  std::vector<int32_t> cellBuffer_;
  std::vector<double> recordDoubles_[2];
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
