// PrevCalc: the limited-duration prevalence calculation (session kind 5; statistics 12 Crude Prevalence, 13
// Age-adjusted Prevalence and 14 Prevalence Counts) by the counting method (Gail, Kessler, Midthune and Scoppa 1999).
// It counts the cases diagnosed within the duration window before
// the prevalence date that are alive at that date; for each case lost to follow-up it adds the probability that the
// case is alive, from monthly Kaplan-Meier survival cohorts built out of the same cases (prev_cohorts.h), with the
// Profile method also from the cases' expected survival (prev_expected.h).
//
// A run: construction (the session copy loses its Search, Original Age and not-special Not Applicable variables, the
// age-adjustment variable moves to the end, the age-value map is read); the set-up of the calculation variables,
// their value slots, the prevalence cells, the survival cohorts, the page builders and the selection statements; the
// case files' subsets; the survival-cohort pass, the cohorts' survival and the prevalence pass (prev_calc_passes.cpp);
// the standard population and the population pass (prev_calc_populations.cpp); the result matrix, each page computed
// as it is written (prev_matrix.h, prev_cohort_matrix.h).
//
// The case passes run on the worker threads (TCalc::WalkSelectedRecords) with each person's records within one run.
// Each worker keeps its case's values, its person and its counts in a lane of its own; the integer counts of the
// workers are added up, and the lost cases of the prevalence pass are added to their cells by the calling thread in
// record order, run after run, so that every sum is the one a single thread makes, whatever the number of threads.
// The Profile method's survival-cohort pass keeps each case's cohort, months followed and where its expected rates
// begin; after the walk the workers add the cases' expected survival, each into the sums of its own start years, all
// cases in record order.
//
// Cells: a prevalence cell is the combination of the groups of the row, column and page variables (and, for
// statistic 13, of the age-adjustment variable), the last calculation variable varying fastest. A survival cohort is
// the combination of the groups of the Cohort variables (Not Applicable dimension); cohort k owns the cells
// k x nIntervals to (k + 1) x nIntervals - 1, one per month after diagnosis.
//
// Value slots in order: one per calculation variable or Cohort variable in session order, then the special case
// values (GetNumCalcVars of them: end month, end year, vital status, diagnosis month and year, age at diagnosis, birth
// year and month, then the expected-rate variables), then one per person-identifier field.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/calc/calc.h"
#include "engine/matrix/vell_page_calculation.h"
#include "engine/prevalence/prev_age_values.h"
#include "engine/prevalence/prev_cohorts.h"
#include "engine/prevalence/prev_expected.h"
#include "engine/survival/surv_exp_rates.h"
#include "library/core/qm_memory.h"
#include "library/core/qm_vector.h"
#include "library/drivers/cbf_column_decoder.h"

class CBFFile;
class PrevMatrix;
class QmSet;
class SurvLifeMatrix;
class SurvSumMatrix;
class VellMatrix3;

class PrevCalc : public TCalc, public VellPageCalculation {
 public:
  PrevCalc(const TSession* pSession, TCalcProgressSink* window);
  ~PrevCalc() override;

  // The set-up, the subsets, the record passes and the population pass, then the result matrix written into
  // sMatrixName: the prevalence pages, then the survival summary page and the cohorts' life pages.
  int32_t Calculate(const char* sMatrixName) override;
  // Whether a run of the session reads the population files (crude or age-adjusted prevalence with the standard
  // prevalence table), and whether it also reads the standard population file to adjust for age.
  static bool ReadsPopulations(const TSession& session);
  static bool ReadsStandardPopulation(const TSession& session);
  // Whether a run of the session groups ages at the prevalence date by the database's age values (special string
  // "Age Var Values"): a variable of the User Age type, the age-adjustment variable of age-adjusted prevalence, or an
  // age selection.
  static bool ReadsAgeValues(const TSession& session);
  VellMatrix2* GetFinalPage(uint32_t pageNumber) override;
  void GetExpandedPage(VellMatrix2& page, uint32_t pageNumber) override;

  // The case values, in this order (then the expected-rate variables from kFirstRateValue).
  static constexpr int32_t kEndMonth = 0;
  static constexpr int32_t kEndYear = 1;
  static constexpr int32_t kVitalStatus = 2;
  static constexpr int32_t kBeginMonth = 3;
  static constexpr int32_t kBeginYear = 4;
  static constexpr int32_t kAgeAtDiagnosis = 5;
  static constexpr int32_t kBirthYear = 6;
  static constexpr int32_t kBirthMonth = 7;
  static constexpr int32_t kFirstRateValue = 8;

  // The set-up stages of Calculate, with the progress and the job-step count; public for the tests of the cells and
  // cohorts.
  // Setup, and the record source of the case files with the fields the record pass reads; the population files'
  // record source opened.
  void PrepareRun() override;
  void Setup();

  // The special case values: 8, 9 with one expected-rate variable, else 10 plus the further ones up to the first
  // empty special string.
  int16_t GetNumCalcVars() const;

  // The case record source the passes read, its fields registered (after Setup).
  void RegisterCaseFields(TObCalcDatabase& source);
  // Refuses a special string the record pass reads, in the session readers' one sentence.
  [[noreturn]] void RefuseSpecialString(int32_t specialString, const std::string& expected) const;
  int16_t GetAliveCode() const noexcept { return aliveCode_; }

  // The routines of the two passes for the case whose values stand in the case values, the cohort variables' values
  // and the calculation variables' values (prev_calc_cases.cpp); public for the tests of the counting rules.
  int32_t* GetCaseValues() noexcept { return caseValues_.data(); }
  int32_t* GetSurvVarValues() noexcept { return survVarOffsets_.data(); }
  int32_t* GetMatrixValues() noexcept { return currentValues_.data(); }
  // The first cohort cell of the case (the record's for a merged cohort variable), -1 when it belongs to no cohort.
  int32_t GetSurvCohortIndex(int32_t recordNumber) { return GetSurvCohortIndex(mainLane_, recordNumber); }
  // The survival-cohort pass: the case joins its cohort's life table (and expected survival with the Profile method).
  void AddSurvivalCase(int32_t firstCell) { AddSurvivalCase(mainLane_, firstCell / numIntervals_); }
  // The prevalence pass: the case counts as known alive, lost or dead in each prevalence cell it reaches; a lost case
  // adds its probability of being alive. After the cohorts' survival is computed (FinishCohorts).
  void AddPrevalenceCase(int32_t recordNumber);
  // Between the passes: the cohorts' interval survival and expected survival.
  void FinishCohorts();
  // The age at the prevalence date into the age variables' values.
  void SetAgeAtPrevalence() { SetAgeAtPrevalence(mainLane_); }
  // Both passes over the case files with their subsets: the survival-cohort pass, the cohorts' survival, then the
  // prevalence pass (after CreateSubsets).
  void ProcessCaseFiles();
  // Each case file's records that take part: the Std Primary selection, the case selection and the multiple-primary
  // rule; a file with none gets no subset.
  void CreateSubsets();
  // Refuses a session whose population pass would need a field the population files lack, naming its key.
  void CheckPopulationFields(const TObCalcDatabase& source) const;
  // The population record source with the calculation variables adapted to its files and its fields registered,
  // then the population pass (with populations only).
  void RegisterPopulationFields(TObCalcDatabase& source);
  void ProcessPopulationFiles();
  // Age-adjusted prevalence: the standard population of each age-adjustment group and of each User Age group.
  void CreateStdPops();
  const std::vector<int32_t>& GetStdPopNums() const noexcept { return stdPopNums_; }
  const std::vector<int32_t>& GetStdPopDens() const noexcept { return stdPopDens_; }
  int16_t GetPrevAge() const noexcept { return mainLane_.prevAge; }
  const std::vector<int32_t>& GetLostCounts() const noexcept { return lostCount_; }
  const std::vector<int32_t>& GetDeadCounts() const noexcept { return deadCount_; }
  const std::vector<double>& GetLostSurvival() const noexcept { return lostSurv_; }
  const QmSet* GetEstLastInt() const noexcept { return estLastInt_.get(); }

  // The selection statements and the ages the Age subset admits (after Setup); the age set is empty without an Age
  // subset.
  const std::string& GetCaseSelection() const noexcept { return caseSelection_; }
  const std::string& GetPopSelection() const noexcept { return popSelection_; }
  const std::string& GetStdPopSelection() const noexcept { return stdPopSelection_; }
  const std::vector<bool>& GetAgeSet() const noexcept { return ageSet_; }
  bool GetTwoYearPop() const noexcept { return twoYearPop_; }
  // Whether the current and the previous record share every person-identifier value; false without person fields.
  bool IsSamePerson() const noexcept { return IsSamePerson(mainLane_); }

  int32_t GetNumPrevCells() const noexcept { return numPrevCells_; }
  int16_t GetNumMatrixVars() const noexcept { return numMatrixVars_; }
  int32_t GetNumCohorts() const noexcept { return numCohorts_; }
  int32_t GetNumCohortCells() const noexcept { return numCohortCells_; }
  int16_t GetNumIntervals() const noexcept { return numIntervals_; }
  int16_t GetNumAgeGroups() const noexcept { return numAgeGroups_; }
  int16_t GetNumStdAgeGroups() const noexcept { return numStdAgeGroups_; }
  int16_t GetNumPriorGroups() const noexcept { return numPriorGroups_; }
  const std::vector<int16_t>& GetPriorCuts() const noexcept { return priorCuts_; }
  int16_t GetStdAgeVar() const noexcept { return stdAgeVar_; }
  int16_t GetAgeVar() const noexcept { return ageVar_; }
  int16_t GetPriorVar() const noexcept { return priorVar_; }
  bool GetAgeAtPrev() const noexcept { return ageAtPrev_; }
  const PrevAgeValues* GetAgeValues() const noexcept { return ageValues_.get(); }
  const std::vector<std::string>& GetPatientIDFields() const noexcept { return patientIdFields_; }
  const TCalcVar& GetSurvVar(int32_t index) const { return *survVars_.at(static_cast<size_t>(index)); }
  // Null before the set-up or when the session asks for no cohort arrays.
  const PrevCohorts* GetCohorts() const noexcept { return cohorts_.get(); }
  const PrevExpectedSurvival* GetExpected() const noexcept { return expected_.get(); }
  // The per-cell arrays (empty without the standard prevalence table).
  const std::vector<int32_t>& GetAliveCounts() const noexcept { return aliveCount_; }
  const std::vector<double>& GetPopulations() const noexcept { return population_; }
  const std::vector<int32_t>& GetMinFirstInt() const noexcept { return minFirstInt_; }
  const std::vector<int32_t>& GetMinLastInt() const noexcept { return minLastInt_; }

 private:
  // Age-adjusted prevalence with populations reads the standard population file: its set-up opens it, so that a
  // session without one is refused before any record is read.
  bool AdjustsToStandardPopulation() const noexcept;
  // The cells (or cohorts) the current person has counted in, from 0: each mark holds the number of the person who
  // made it, so that the next person, taking the next number, begins with none (all marks are wiped once the numbers
  // run out).
  struct PersonMarks {
    QmLineVector<uint32_t> marks;
    uint32_t person = 1;
    void Resize(int32_t count) {
      marks.assign(static_cast<size_t>(count), 0);
      person = 1;
    }
    bool Has(int32_t index) const { return marks[static_cast<size_t>(index)] == person; }
    void Mark(int32_t index) { marks[static_cast<size_t>(index)] = person; }
    void Clear() {
      if (++person == 0) {
        std::fill(marks.begin(), marks.end(), 0);
        person = 1;
      }
    }
  };
  // Where a case's monthly expected survival begins: the rate table's entry from the other rate variables, the age
  // in months and the calendar month code.
  struct RateStart {
    int32_t base = 0;
    int32_t age = 0;
    int32_t month = 0;
  };
  // A case of the Profile method's survival-cohort pass whose expected survival waits to be added in record order.
  struct ExpectedCase {
    int32_t firstCell = 0;
    int32_t followedMonths = 0;
    RateStart rates;
  };
  // What one worker of a case pass keeps for itself. The case's values: the calculation variables', the cohort
  // variables', the special case values and the person's, where the record source delivers them (the main lane) or
  // in a row of the worker's batch. The person of the previous case, its age at the prevalence date and the cells and
  // cohorts it counted in; a case's expected survival; the odometer over the cell variables' groups. What the cases
  // add: invalid records, cohort counts (the calculation's cohorts for the main lane), each prevalence cell's counts,
  // and the lost cases' cells with their probabilities in record order. A worker writes its lane at every case: the
  // lane and what it holds lie on cache lines of their own, so that no worker slows another down by writing a line
  // the other reads, wherever the allocations happen to lie.
  struct alignas(kQmCacheLine) CaseLane {
    int32_t* matrix = nullptr;
    int32_t* surv = nullptr;
    int32_t* cases = nullptr;
    int32_t* person = nullptr;
    QmLineVector<int32_t> prevPerson;
    // The first case of a run that is not the pass's first belongs to another person than the case before it.
    bool newRun = false;
    int16_t prevAge = 0;
    QmLineVector<double> rates;
    PersonMarks personCells;
    PersonMarks personCohorts;
    QmLineVector<const int32_t*> lists;
    QmLineVector<int32_t> positions;
    QmLineVector<int32_t> merged;
    // A merged cohort variable's groups of the record.
    QmLineVector<int32_t> survGroups;
    int32_t invalid = 0;
    PrevCohorts* cohorts = nullptr;
    std::unique_ptr<PrevCohorts> ownCohorts;
    // Per prevalence cell: the alive, dead and lost cases, the fewest cases at risk in the lost cases' first and last
    // months, and whether a lost case's last month had nobody at risk but a survival.
    QmLineVector<int32_t> alive, dead, lost, minFirst, minLast;
    QmLineVector<uint8_t> estimated;
    QmLineVector<int32_t> lostCells;
    QmLineVector<double> lostSurvival;
    // A worker's cases of the Profile method's survival-cohort pass, their expected survival not yet added.
    bool deferExpected = false;
    QmLineVector<ExpectedCase> expectedCases;
    // A worker's batch: the values of its cases row after row, each row laid out as the main lane's calculation
    // variables', cohort variables', case and person values one after another (from starts, rowValues in all); the
    // value slots the pass reads: the 32-bit target the record source delivers each to in the main lane, its place in
    // a row.
    QmLineVector<int32_t> rows;
    size_t rowValues = 0;
    QmLineVector<size_t> starts;
    QmLineVector<const void*> slotTargets;
    QmLineVector<size_t> slotPlaces;
    // The current batch's fields read straight from its records and columns the record source decodes, each with
    // its place in a row.
    QmLineVector<std::pair<CBFIntegerField, size_t>> batchFields;
    QmLineVector<std::pair<const int32_t*, size_t>> batchColumns;
    // Each row's record number (with a merged variable) and its case's cohort.
    QmLineVector<int32_t> rowRecords;
    QmLineVector<int32_t> rowCohorts;
  };

  void Init();
  void SetupPatientIDFields();
  void SetupVarRefArrays();
  void SetupCohortReference();
  void SetupPrevCells();
  void SetupCohortCells();
  void SetDimFactors();
  void SetupSelectionArray();
  void SetupMatrix();
  void WriteOutFinalMatrix(const char* sMatrixName);
  int32_t GetNumPrevPages() const noexcept;
  int32_t GetNumPages() const noexcept;
  void SetFieldNumbers();
  void SetAliveCode();
  void SetField(int32_t specialString, int32_t caseValue, size_t slot);
  // The main lane over the calculation's value slots, cells and cohorts (after the set-up stages).
  void BindMainLane();
  // A worker's lane for the survival-cohort pass or the prevalence pass, with cohort counts of its own, its value
  // slots those of the record source's registered fields.
  std::unique_ptr<CaseLane> MakeWorkerLane(bool survivalPass) const;
  // The prevalence cells' counts of a lane, empty or not.
  void SizeCellCounts(CaseLane& lane) const;
  // Adds the lane's prevalence cell counts (and its cohorts' lost-case counts, unless they are the calculation's) to
  // the calculation's and empties them.
  void AddCellCounts(CaseLane& lane);
  // The person state a run takes over (the main lane's for the pass's first run) and hands back after the last.
  static void CopyPersonState(const CaseLane& from, CaseLane& to);
  // The case routines over a lane (prev_calc_cases.cpp).
  // Inline: a case's months are made in registers.
  static prev_dates::CaseMonths CurrentCaseMonths(const CaseLane& lane) noexcept {
    return prev_dates::MakeCaseMonths(lane.cases[kBeginYear], lane.cases[kBeginMonth], lane.cases[kEndYear],
                                      lane.cases[kEndMonth]);
  }
  // The cohort variables' rows as cohorts (after the cohort cells are laid out), and the lane's case's cohort (the
  // record's for a merged cohort variable), -1 when it belongs to none.
  void SetupCohortRows();
  int32_t CaseCohort(CaseLane& lane, int32_t recordNumber) const;
  // A merged cohort variable's part of the record's cohort, its groups written into groups.
  int32_t MergedCohortPart(size_t v, int32_t recordNumber, QmLineVector<int32_t>& groups) const;
  // The cohort of the case of each of the first rows of the lane's batch.
  void SetRowCohorts(CaseLane& lane, int32_t rows) const;
  int32_t GetSurvCohortIndex(CaseLane& lane, int32_t recordNumber) const;
  bool IsSamePerson(const CaseLane& lane) const noexcept;
  void SetAgeAtPrevalence(CaseLane& lane) const;
  void ApplyPrevAge(CaseLane& lane) const noexcept;
  // Age-adjusted prevalence: the person counts in the cells of every standard age group of the cell's row, column
  // and page (the odometer stands at the cell's groups).
  void MarkStdAgeCells(CaseLane& lane, int32_t cell) const;
  // Inline: the survival-cohort pass adds every case of the cohorts. The Profile method's expected survival of the
  // case is added (or kept for later) by AddExpectedCase.
  void AddSurvivalCase(CaseLane& lane, int32_t cohort) {
    const prev_dates::CaseMonths months = CurrentCaseMonths(lane);
    lane.cohorts->AddCase(cohort, months, lane.cases[kVitalStatus] == aliveCode_);
    if (profile_) {
      AddExpectedCase(lane, cohort, months);
    }
  }
  void AddExpectedCase(CaseLane& lane, int32_t cohort, const prev_dates::CaseMonths& months);
  // The survival-cohort pass's and the prevalence pass's steps for the lane's case (of the cohort, of the record).
  void AddSurvivalRecord(CaseLane& lane, int32_t cohort);
  void AddPrevalenceRecord(CaseLane& lane, int32_t recordNumber) const;
  // The lane's case values at row of its batch.
  static void PointAtRow(CaseLane& lane, int32_t row) noexcept;
  // The steps for the cases of the first rows of the lane's batch, in order.
  void AddSurvivalRows(CaseLane& lane, int32_t rows);
  void AddPrevalenceRows(CaseLane& lane, int32_t rows) const;
  // Adds the lost cases' probabilities to their cells, in order, and empties the lists.
  void AddLostSurvival(QmLineVector<int32_t>& cells, QmLineVector<double>& survival);
  // visit(cell) for each prevalence cell the lane's case reaches (the record loop's steps 2 to 4 over the lane's
  // values and the merged variables' groups of the record); the odometer stands at the cell's groups meanwhile.
  template <class Visit>
  void VisitCaseCells(CaseLane& lane, int32_t recordNumber, Visit&& visit) const;
  // Each cell variable's rows as the offset of the row's one group, -1 for a row in no group and kSeveralGroups for
  // one in more (after the offsets are scaled); none with a merged or an age-adjustment variable.
  void SetupCellRows();
  // A case pass over the open data file's selected records on the worker threads: add(lane, record) for each, the
  // lanes made by MakeWorkerLane; progress every ceil(4 %) of the records, one job step. With lost cases, the runs'
  // lists are added to the cells in run order.
  void RunCasePass(const std::string& text, bool survivalPass);
  void SubsetCaseFile(int16_t fileIndex, int16_t fileCount);
  void CalculateSurvival(int16_t fileCount, int16_t fileIndex);
  // The group record sets of the merged cohort variables over the open file's selection (nothing without such a
  // variable); the groups of the record into each one's offset row; the sets freed.
  void CreateSurvFormatSets(const std::string& text, CBFFile& file);
  void FreeSurvMergedVarSets();
  void ProcessMatrixAnalysis(int16_t fileCount, int16_t fileIndex);
  // The selected records of the open data file, visit(record number) for each, with the pass's progress every
  // ceil(4 %) of the records; one job step.
  template <class Visit>
  void ForEachCase(const std::string& text, Visit&& visit) {
    UpdateProgress(text.c_str(), 0);
    const int32_t total = SelectedRecordCount();
    const int32_t every = std::max(1, (total * 4 + 99) / 100);
    int32_t read = 0;
    ForEachSelectedRecord([&](int32_t record) {
      visit(record);
      if (++read % every == 0) {
        UpdateProgress(text.c_str(), static_cast<int16_t>(static_cast<int64_t>(read) * 100 / total));
      }
    });
    UpdateProgress(text.c_str(), 100);
    progress_->AdvanceStep();
  }
  // The records in the open data file's selection.
  int32_t SelectedRecordCount() const;
  // A pass's progress text: text + " (file i of n)".
  static std::string FileText(const char* text, int16_t index, int16_t count);
  void SetupPopVarRefArrays();
  void SetPopFieldNumbers();
  void AccumulatePops(int16_t fileCount, int16_t fileIndex);
  // With an Age subset: whether it admits the case's age at the prevalence date (a same person's tumour keeps the
  // age).
  bool IsAgeAdmitted(CaseLane& lane, bool samePerson) const;
  // The case's monthly expected survival over count months from month fromMonth after diagnosis.
  void FillCaseRates(const CaseLane& lane, int32_t fromMonth, int32_t count, QmLineVector<double>& rates) const {
    FillRates(CaseRateStart(lane, fromMonth), count, rates);
  }
  RateStart CaseRateStart(const CaseLane& lane, int32_t fromMonth) const noexcept;
  void FillRates(const RateStart& start, int32_t count, QmLineVector<double>& rates) const;
  // The Profile method's survival-cohort pass: the runs' cases' expected survival added in record order, on up to
  // workers threads that each own some of the start years (PrevExpectedSurvival::AddCaseYears).
  void AddExpectedCases(const std::vector<QmLineVector<ExpectedCase>>& runs, int32_t workers);
  // The probability that the lost case is alive at the prevalence date (the cohorts are only read).
  double LostCaseSurvival(CaseLane& lane, int32_t firstCell, const prev_dates::CaseMonths& months) const;
  void CalcNumJobSteps();
  int32_t IntParameter(int32_t index) const { return static_cast<int32_t>(session_.GetParameter(index)); }
  bool IsCalcVariable(const TSessionVar& variable) const noexcept;

  // The session's settings.
  int32_t statistic_ = 0;
  bool stdPrevTable_ = false;
  bool detailedSurv_ = false;
  bool survSummary_ = false;
  bool survSelection_ = false;
  bool populations_ = false;
  bool allTumors_ = false;
  bool profile_ = false;
  int32_t popDivisor_ = 1;
  int16_t prevMonth_ = 0;
  int16_t prevYear_ = 0;
  int16_t durationYears_ = 0;
  int16_t numIntervals_ = 0;

  // The variables.
  int16_t numAgeGroups_ = 1;
  int16_t numStdAgeGroups_ = 1;
  int16_t numPriorGroups_ = 1;
  std::vector<int16_t> priorCuts_;
  bool ageAtPrev_ = false;
  bool priorVarPresent_ = false;
  std::unique_ptr<PrevAgeValues> ageValues_;
  int16_t numMatrixVars_ = 0;
  int16_t stdAgeVar_ = -1;
  int16_t priorVar_ = -1;
  int16_t ageVar_ = -1;
  bool popVarMerged_ = false;
  std::vector<int16_t> pageVarIndex_, colVarIndex_, rowVarIndex_;
  std::vector<int16_t> pageCalcVar_, colCalcVar_, rowCalcVar_;
  std::vector<std::unique_ptr<TCalcVar>> survVars_;
  std::vector<int32_t> survVarOffsets_;
  // Each cohort variable's rows as cohorts: the part of the cohort number each row's first group gives, -1 for a row
  // in no group (none for a merged variable).
  std::vector<std::vector<int32_t>> survCohortRows_;
  bool survMerged_ = false;
  bool survOther_ = false;
  std::vector<std::string> patientIdFields_;
  std::vector<int32_t> caseValues_;
  int16_t aliveCode_ = 0;
  std::vector<int32_t> personId_;
  CaseLane mainLane_;

  // The selections.
  std::string caseSelection_, popSelection_, stdPopSelection_;
  std::vector<bool> ageSet_;
  bool twoYearPop_ = false;
  std::vector<std::unique_ptr<QmSet>> subsets_;

  // The prevalence cells, and the cell variables' rows of one group (SetupCellRows).
  static constexpr int32_t kSeveralGroups = -2;
  std::vector<std::vector<int32_t>> cellRows_;
  int32_t numPrevCells_ = 1;
  std::vector<int32_t> aliveCount_, lostCount_, deadCount_;
  std::vector<double> lostSurv_, population_;
  std::vector<int32_t> minFirstInt_, minLastInt_;
  std::vector<int32_t> stdPopNums_, stdPopDens_;
  std::unique_ptr<QmSet> estLastInt_;

  // The result matrix of the run (set-up to writing) and the page builders.
  // The result matrix that takes the pages' templates, from the set-up to the end of the run.
  std::unique_ptr<VellMatrix3> matrix_;
  // The position of each variable of the calculation's session in the session it was given, for refusals.
  std::vector<size_t> positions_;
  std::unique_ptr<PrevMatrix> prevMatrix_;
  std::unique_ptr<SurvSumMatrix> sumMatrix_;
  std::unique_ptr<SurvLifeMatrix> lifeMatrix_;

  // The survival cohorts.
  int32_t numCohorts_ = 0;
  int32_t numCohortCells_ = 0;
  std::unique_ptr<PrevCohorts> cohorts_;
  std::unique_ptr<PrevExpectedSurvival> expected_;
  std::unique_ptr<SurvExpRates> expRates_;
};
