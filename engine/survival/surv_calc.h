// SurvCalc: the survival calculation (session kind 1; statistics 5 Relative, 6 Observed, 7 Crude Prob, 9
// Cause-specific and 10 Cause-specific Prob Survival). The job creates it with the session copy, calls Calculate once
// on its worker thread and deletes it; Calculate returns 0 or 55 (cancelled, also while the case files are subset)
// and lets every other failure pass as the library exception (class "SurvCalc" unless another object raised it).
//
// A run: set-up (surv_calc.cpp: calculation variables and the cell index, special intervals, the life pages, the
// foundation matrix, the summary and Z objects, the selection statements, the expected-rate table), the case files'
// fields registered with the record source, one subset per case file (surv_calc_selection.cpp, with the "Case
// Exclusion Counts" of every statement line), then the record pass (surv_calc_cases.cpp): each selected case is
// dated, checked, given its outcome, stop interval and cells on the worker threads (TCalc::WalkSelectedRecords).
// Without special intervals and the Hakulinen method each worker counts its cases by block and row, and with the
// expected rates the workers count them by start of expected survival and stop interval into one table they share;
// after the pass the counts are added and the Ederer II sums formed once per start on the worker threads, each row of
// the foundation matrix taking its terms in the order of the starts, so that no sum depends on the order of the
// records or the number of workers. Otherwise, and when the counts by start outgrow their budget (too many distinct
// starts and stops for it, surv_start_stripes.h: the passes then run again from the first file), each case is added
// interval by interval to its cohort's block of the foundation matrix in record order, so that every sum is the one a
// single thread makes: the workers decide the cases of short runs and form their terms, and the sums, cut into shares,
// take the cases in record order, each share on one thread at a time (surv_case_order.h). Last the result matrix is
// written (surv_calc_matrix.cpp): the matrix asks for page after page, and each life or Z page is computed from the
// foundation matrix just before it is written. With survival_parameters::kCaseListing the record pass writes a
// case-listing table of the usable cases instead (surv_calc_listing.cpp).
//
// Not yet computed, and refused at set-up: the special intervals under the period method.
//
// The foundation matrix (cohort_interval_row.h) holds NumPeriodCells + NumCohortCells blocks of R = NumIntervals +
// GetNumExpanded + 1 rows; a case of cell c (TCalc::GetCellIndex over the calculation variables, the first in session
// order varying slowest) goes to block NumPeriodCells + c. Every survival page reads it. BuildFoundationMatrix runs a
// session up to it, and GetFoundationRow, GetCohortMaxFollowUp and GetSpIntCumExpected read it back.
//
// The per-case values (CaseValues, GetNumCalcVars() + 1 entries): 0 vital status (recoded to the outcome 0 alive
// after the last interval, 1 died (of the cause), 2 died of other causes, 3 lost to follow-up, 4 withdrawn alive),
// 1 begin month (13 unknown), 2 begin year (years after 1800), 3 end month, 4 end year, 5 age, 6 and 7 month and year
// of the age-calculation date, 8 and 9 survival months and years, 10 on the other expected-rate variables.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/calc/calc.h"
#include "engine/matrix/vell_page_calculation.h"
#include "engine/survival/cohort_interval_row.h"
#include "engine/survival/surv_exp_rates.h"
#include "engine/survival/surv_life_page.h"
#include "engine/survival/surv_sp_int.h"
#include "engine/survival/surv_stmts.h"
#include "engine/survival/surv_sum_rates.h"
#include "engine/survival/surv_z_values.h"
#include "library/core/qm_string.h"

struct CBFIntegerField;
class QmMatrixLabel;
class QmSet;
class TCalcWalk;
class TCaseListTable;
class VellMatrix3;

class SurvCalc : public TCalc, public VellPageCalculation {
 public:
  // Outcome codes of a case.
  static constexpr int32_t kAlive = 0;
  static constexpr int32_t kDied = 1;
  static constexpr int32_t kDiedOther = 2;
  static constexpr int32_t kLost = 3;
  static constexpr int32_t kWithdrawn = 4;
  // Internal exclusions, counted by number into the lines of type 4.
  static constexpr int32_t kInvalidVitalStatus = 0;
  static constexpr int32_t kInvalidDates = 1;
  static constexpr int32_t kUnknownCause = 2;
  static constexpr int32_t kAliveNoTime = 3;
  static constexpr int32_t kOtherNoTimeOrInvalidAge = 4;

  SurvCalc(const TSession* pSession, TCalcProgressSink* window);
  ~SurvCalc() override;

  int32_t Calculate(const char* sMatrixName) override;
  // The text of a result code.
  static const char* GetErrorText(int32_t code, QmString& text);
  // Whether a run of the session reads the expected-rate table: relative survival and crude probabilities of death in
  // the presence of other causes.
  static bool ReadsExpectedRates(const TSession& session);

  // The result matrix (surv_calc_matrix.cpp). Pages in order: the period summary or the summary pages (one per
  // combination of the page variables), the period life pages (one per period cell and estimate year), the life
  // pages (one per cohort, the first calculation variable varying slowest), then the Z value pages.
  static int32_t GetNumPages(const TSession* session);
  VellMatrix2* GetFinalPage(uint32_t pageNumber) override;
  void GetExpandedPage(VellMatrix2& page, uint32_t pageNumber) override;

  // Set-up, field registration, subsets and the record pass into the foundation matrix: the part of Calculate that
  // comes before the result matrix (not for a case listing). 0, or 55 when cancelled.
  int32_t BuildFoundationMatrix();
  int32_t GetNumBlocks() const noexcept { return numPeriodCells_ + numCohortCells_; }
  int32_t GetRowsPerBlock() const noexcept;
  const CohortIntervalRow& GetFoundationRow(int32_t block, int32_t row) const;
  // Hakulinen only: the largest potential follow-up of a cohort's cases in whole intervals.
  int32_t GetCohortMaxFollowUp(int32_t cohort) const;
  // Special interval k (from 1): entry block x R + j.
  double GetSpIntCumExpected(int16_t k, int32_t entry) const;
  const SurvStmts& GetStmts() const { return *stmts_; }
  const SurvSpInt& GetSpInt() const { return *spInt_; }
  int32_t GetNumCohortCells() const noexcept { return numCohortCells_; }
  int32_t GetNumPeriodCells() const noexcept { return numPeriodCells_; }
  int16_t GetNumIntervals() const noexcept { return numIntervals_; }
  int16_t GetMonthsPerInterval() const noexcept { return monthsPerInterval_; }
  bool GetSeparateAgeDate() const noexcept { return separateAgeDate_; }
  int32_t GetTotalSelected() const noexcept { return totalSelected_; }
  const QmString& GetKnownVitalStatusStmt() const noexcept { return knownVitalStatusStmt_; }
  const SurvStmtLine* GetDeadLine() const noexcept { return deadLine_.get(); }
  const SurvStmtLine* GetDeadOtherLine() const noexcept { return deadOtherLine_.get(); }
  const SurvStmtLine* GetUnknownCODLine() const noexcept { return unknownCODLine_.get(); }
  // The "Case Exclusion Counts" report appended to text.
  void WriteExclCounts(QmString& text) const;

  // Counting (each from the session): the other expected-rate variables, the per-case values, the standard
  // selections switched on.
  int16_t GetNumOtherExpRateVars() const;
  int16_t GetNumCalcVars() const;
  int16_t GetNumStdSelections() const;
  // Sets the progress object's number of job steps; returns the number of Setup's own counted steps.
  int16_t CalcNumJobSteps(bool pageVarMerged);

  // The record pass's routines for one case whose values stand in the case values (surv_case_step.cpp); public
  // for the tests of the date and interval rules.
  int32_t* GetCaseValues() noexcept { return caseValues_.data(); }
  bool RecodeDates();
  bool CalculateSurvival();
  bool GetCensoredAtCutoff() const noexcept { return censoredAtCutoff_; }
  int32_t GetPotentialFollowUp() const noexcept { return PotentialFollowUp(caseValues_.data()); }

  // How the last run's counts by start of expected survival went (surv_start_stripes.h), for the tests of the rare
  // paths: the workers' own tables that spilled into the shared ones, whether the sums merged the tables' starts by
  // key (surv_start_sums.cpp), whether the counts outgrew their budget, so that the pass added the cases in record
  // order instead, and the bytes counted where the counts have a budget (StartCounts::Bytes; 0 where the box of
  // starts bounds them, StartStripes::MostBytes).
  struct StartTrace {
    int32_t spilled = 0;
    bool mergedByKey = false;
    bool outgrown = false;
    size_t bytes = 0;
  };
  const StartTrace& GetStartTrace() const noexcept { return startTrace_; }
  // The bytes of a worker's own counts by start at which they spill into the shared ones (0: the usual); tests set
  // fewer to reach the spill and the merge by key on small databases.
  void SetOwnCountBytes(size_t bytes) noexcept { ownCountBytes_ = bytes; }
  // The budget of the counts by start, the bytes they may take before they outgrow it (0: the usual,
  // StartStripes::MostBytes); tests set one to reach the counts that outgrow, or that never do, on small databases.
  void SetMostCountedBytes(size_t bytes) noexcept { mostCountedBytes_ = bytes; }
  // Keeps every start's counts whole, a count of every stop interval, without a budget; the benchmarks compare the
  // usual counts with them.
  void SetWholeCounts(bool whole) noexcept { wholeCounts_ = whole; }
  // Gives each parcel in which a worker hands its cases to a stripe of the counts by start one case, and the worker
  // no spare parcel (surv_start_stripes.h); tests set it to reach workers that count the parcels posted to other
  // workers' stripes.
  void SetSingleCaseParcels(bool single) noexcept { singleCaseParcels_ = single; }
  // The bytes of the terms of a unit of the cases added in record order and of the starts' terms kept (CaseOrder and
  // StartTerms, surv_case_order.h; 0: the usual); tests set fewer to reach units of one case and cases whose terms are
  // formed for each case alone on small databases.
  void SetOrderTermBytes(size_t unitBytes, size_t startBytes) noexcept {
    unitTermBytes_ = unitBytes;
    startTermBytes_ = startBytes;
  }

  // The rules of one case and their loop over a batch's columns, public for that loop (surv_case_verdicts.cpp) and
  // its test. A case's bits in the dead, dead-of-other-causes and unknown-cause sets.
  static constexpr uint8_t kInDeadSet = 1;
  static constexpr uint8_t kInDeadOtherSet = 2;
  static constexpr uint8_t kInUnknownCODSet = 4;
  // The fields of one case its rules read and complete (surv_case_rules.h).
  struct CaseFields;
  // The rules of one case, in their order: the dates, the survival time, the outcome and the age, over the settings
  // they read (surv_case_rules.h). Each answers the internal exclusion the case falls under, or kTaken.
  static constexpr int32_t kTaken = -1;
  struct CaseRules;
  // The rules over a batch's columns (surv_case_verdicts.cpp): the columns of the rows' sets (bits kInDeadSet ...),
  // begin month and year, end month and year, age and age-calculation month and year in; each row's verdict (the
  // stop interval << 3 | the outcome of a case taken, else minus its exclusion), age, month and year its expected
  // rates start from and potential follow-up out (these four all null when not wanted).
  struct RowColumns {
    const uint8_t* sets;
    const int32_t* beginMonth;
    const int32_t* beginYear;
    const int32_t* endMonth;
    const int32_t* endYear;
    const int32_t* age;
    const int32_t* ageMonth;
    const int32_t* ageYear;
  };
  struct RowVerdicts {
    int32_t* verdict;
    int32_t* age;
    int32_t* ageMonth;
    int32_t* ageYear;
    int32_t* potential;
  };
  static constexpr int32_t kOutcomeBits = 3;
  static void DecideRows(const CaseRules& rules, int32_t count, const RowColumns& in, const RowVerdicts& out) noexcept;
  // A row's cell while its calculation variables' values each lie in one group, else kNoCell.
  static constexpr int32_t kNoCell = -1;
  // Adds each row's offset of its value's one group (table[value], kNoCell outside the table) to its cell.
  static void AddCellOffsets(int32_t count, const int32_t* values, const int32_t* table, uint32_t size,
                             int32_t* cells) noexcept;
  // The outcome codes a lane counts (kAlive to kWithdrawn), and the place of its count of the cases of a cell that
  // stop in a row of its block with an outcome.
  static constexpr int32_t kCountedOutcomes = 5;
  static constexpr int32_t CountPlace(int32_t cell, int32_t row, int32_t outcome, int32_t blockRows) noexcept {
    return (cell * blockRows + row) * kCountedOutcomes + outcome;
  }
  // The bit field's value in each of count records of length bytes.
  static void ReadBitColumn(int32_t count, const uint8_t* records, size_t length, const CBFIntegerField& field,
                            int32_t* column) noexcept;
  // Each row's place of its count from its verdict and cell, -1 for a row excluded or without one cell.
  static void FindCountPlaces(int32_t count, const int32_t* verdicts, const int32_t* cells, int32_t blockRows,
                              int32_t* places) noexcept;
  // Where a case's expected survival starts (StartCounts, surv_expected_starts.cpp): its cell, the other variables'
  // part of its rate offset, its age capped at the table's largest age and its calendar time (the year code capped at
  // 255 annually, else the calendar month capped at 3060). The box holds the starts of every cell whose other
  // variables' part lies in the rate table and whose age and calendar time are not negative, numbered without a gap: a
  // part is a multiple of year groups x ages (surv_exp_rates.h), so part + age x year groups numbers the pairs of part
  // and age in steps of year groups, and the calendar times fill those steps when each number takes ceil(times / year
  // groups) places. The box is empty when it would hold more than kMostPlaces starts.
  class StartBox {
   public:
    StartBox(int32_t cells, const SurvExpRates& rates, bool annual);

    int32_t Age(int32_t age) const noexcept { return std::min(age, maxAge_); }
    int32_t Time(int32_t year, int32_t month) const noexcept {
      return std::min(year * yearTimes_ + (month - 1) * monthTimes_, lastTime_);
    }
    bool Empty() const noexcept { return cells_ == 0; }
    // The same starts, none of them in the box.
    StartBox Unboxed() const noexcept {
      StartBox box = *this;
      box.cells_ = 0;
      return box;
    }
    size_t Size() const noexcept { return size_t{cells_} * bases_ * timeSteps_; }
    // The start's place in the box, -1 outside it.
    int32_t PlaceOf(int32_t cell, int32_t base, int32_t age, int32_t time) const noexcept {
      const auto c = static_cast<uint32_t>(cell);
      const auto b = static_cast<uint32_t>(base);
      const auto a = static_cast<uint32_t>(age);
      const auto t = static_cast<uint32_t>(time);
      const bool inside = (c < cells_) & (b < bases_) & (a < ages_) & (t < times_);
      return inside ? static_cast<int32_t>((c * bases_ + b + a * yearGroups_) * timeSteps_ + t) : -1;
    }
    // The cell, other variables' part, age and calendar time of the start at a place in the box.
    std::array<int32_t, 4> StartAt(int32_t place) const noexcept;

   private:
    static constexpr int64_t kMostPlaces = int64_t{1} << 21;

    int32_t maxAge_;
    int32_t yearTimes_;
    int32_t monthTimes_;
    int32_t lastTime_;
    uint32_t cells_ = 0;
    uint32_t bases_ = 0;
    uint32_t ages_ = 0;
    uint32_t times_ = 0;
    uint32_t yearGroups_ = 0;
    uint32_t timeSteps_ = 0;
  };
  // The columns of the rows' starts: each row's place of its count (-1: none), its cell, the other variables' part of
  // its rate offset, its age and the month and year of its age-calculation date.
  struct StartColumns {
    const int32_t* countPlaces;
    const int32_t* cells;
    const int32_t* bases;
    const int32_t* ages;
    const int32_t* ageMonths;
    const int32_t* ageYears;
  };
  // Each row's place of its start in the box, -1 for a row without a count place or whose start lies outside it.
  static void FindStartPlaces(int32_t count, const StartColumns& in, const StartBox& box, int32_t* places) noexcept;

 private:
  // Set-up (surv_calc.cpp).
  void init();
  void SetupPeriodEstimates();
  // Setup, and the record source of the case files with the fields the record pass reads.
  void PrepareRun() override;
  void Setup();
  void SetupVarRefArrays();
  void SetupCohortReference();
  void SetupSpecialIntervals();
  void SetupSurvExpRates();
  void SetupLifePage();
  void SetupFilters(SurvNumberFilters& filters) const;

  // The result matrix (surv_calc_matrix.cpp).
  void SetSummaryRates();
  void SetupZStats();
  void WriteOutFinalMatrix(const char* sMatrixName);
  void SetTitle();
  // The page family of a page number, and the page's number within it.
  struct PageFamily;
  PageFamily FindFamily(uint32_t pageNumber) const;
  void GetSumRatePage(VellMatrix2& page, int32_t k, SurvSumRates& rates, int32_t first);
  void GetPeriodLifePage(VellMatrix2& page, int32_t k);
  void GetLifePage(VellMatrix2& page, int32_t k);
  void GetZValuePage(VellMatrix2& page, int32_t k);
  // Adds to label, at the levels from firstLevel on, the value labels of the first count calculation variables at
  // cohort (decomposed by the variables' strides).
  void AddPageLabels(QmMatrixLabel& label, int32_t cohort, int32_t count, int16_t firstLevel) const;
  // The label of period page a: "Period " and the estimate with one period cell; else the values of the table
  // variables and the estimate year.
  void AddPeriodPageLabels(QmMatrixLabel& label, int32_t a, int32_t count) const;
  // The whole run: set-up, fields, subsets and the record pass, then the matrix (none: stops after the record pass)
  // or the listing.
  int32_t RunRecordPass(const char* sMatrixName);
  int32_t RunCaseListing(const char* sMatrixName);
  void SetFieldNumbers();
  void SetField(int32_t specialString, int32_t caseValueIndex, size_t slot);
  void ReportSetupStep(int16_t& done, int16_t steps);
  bool IsCaseListingRun() const;
  bool IsPeriodMethod() const;
  bool IsHakulinen() const noexcept { return hakulinen_; }
  bool UsesExpectedRates() const noexcept { return expected_; }
  int32_t IntParameter(int32_t index) const { return static_cast<int32_t>(session_.GetParameter(index)); }
  // The calculation variables the record loop goes over: none in a case listing without merged variables.
  int16_t CellVarCount() const noexcept;
  // The subsets of the run before the record pass, with the record source in place; a cancel sets result to 55.
  void CreateRunSubsets(int32_t& result);

  // Selection and exclusion counts (surv_calc_selection.cpp).
  void SetupCaseSelectionArray();
  void SetupOtherExpRateVarStmt();
  void SetupInternalExclusions();
  void SetupVitalStatusSelection();
  void CreateSubsets();
  void SubsetCaseFile(int16_t fileIndex, int16_t fileCount);
  // Runs a statement on the file's current selection; the number of records left.
  int32_t RunStatement(QmFile& file, const char* statement, const std::string& title, QmFile* related);

  // The record pass (surv_calc_cases.cpp).
  // A case the record pass has taken: its cell, outcome and stop interval, and where its expected survival starts
  // (the expected-rate offset of its other variables, its age and the month and year of the age-calculation date)
  // and its potential follow-up in months.
  struct DecidedCase {
    int32_t cell;
    int32_t base;
    int32_t age;
    int32_t ageMonth;
    int32_t ageYear;
    int32_t potential;
    int16_t stop;
    int16_t outcome;
  };
  // The work of one case whose values stand at values (in the case values' order): whether its end was censored at
  // the study cut-off, and the internal exclusions it counted.
  struct CaseState;
  // What one worker of the record pass keeps for itself (surv_case_lane.h).
  struct CaseLane;
  // The order in which the workers' cases are added to the foundation matrix: record order (surv_case_order.h).
  class CaseOrder;
  // A share of the foundation matrix's sums, which one thread at a time adds the cases to in record order: the
  // interval rows firstRow to lastRow and the special intervals firstSpecial to lastSpecial (each from 1; a share
  // may hold none of either: first above last) of the cohorts c with c % cellGroups == cellGroup. The row share of
  // interval 1 also counts the cases entering and keeps the cohorts' largest follow-up.
  struct SumShare {
    int16_t firstRow;
    int16_t lastRow;
    int16_t firstSpecial;
    int16_t lastSpecial;
    int32_t cellGroup;
    int32_t cellGroups;

    bool Takes(int32_t cell) const noexcept { return cellGroups == 1 || cell % cellGroups == cellGroup; }
  };
  // The sums cut into at most most shares: the cohorts into groups (where groups allows), as many as the shares, and
  // then each group's rows and special intervals into parts of about equal work, in order.
  std::vector<SumShare> ShareSums(int32_t most, bool groups) const;
  // The number of terms of a case's expected survival its sums take (surv_case_sums.cpp), none without the expected
  // rates; where special interval i's (from 1) begin among them.
  size_t CaseTermCount() const noexcept;
  size_t SpecialTermsAt(int16_t i) const noexcept;
  // The terms of each case, CaseTermCount apiece: over every interval (Ederer II), or up to the partial interval of
  // its potential follow-up (Hakulinen).
  void FormCaseTerms(std::span<const DecidedCase> cases, double* terms) const;
  // The terms of a start of expected survival (StartCursor) over every interval.
  void FormStartTerms(int32_t base, int32_t age, int32_t time, double* terms) const;
  // After the record pass: the crude probabilities' sums of cumulative expected survival inside the special
  // intervals, the same as the foundation's.
  void AddCrudeSums();
  // What a share adds to: its interval rows' sums of expected survival (ShareRowSums), and the foundation matrix's
  // other rows and the special intervals' cumulative expected survival, the calculation's or (with several shares,
  // so that no two threads write the same lines) copies of the share's own.
  struct ShareTarget {
    CohortIntervalRow* matrix;
    double* rowSums;
    std::vector<std::vector<double>>& cumulative;
  };
  // What a share needs to form the terms of its intervals itself for the cases whose start's terms are not kept:
  // room for a case's terms (in FormCaseTerms's places; only the share's are formed) and for m of every interval, and
  // of each case the cumulative product before the share's first row, which the share before it formed (null: the
  // share begins at interval 1), and the product through its last row, for the share after it (null: none).
  struct ShareForming {
    double* terms;
    double* m;
    const double* before;
    double* through;
  };
  // Adds the cases, in their order, to the share's sums; terms[i] the terms of cases[i] as FormCaseTerms gives them,
  // or null: the share forms the terms of its rows and special intervals.
  void AddCasesToShare(const SumShare& share, const ShareTarget& target, std::span<const DecidedCase> cases,
                       const double* const* terms, const ShareForming& forming);
  // The terms of a case that a share adds (its rows' and special intervals'), into forming.terms as FormCaseTerms
  // places them, from the case's cumulative product before the share's first row: its product through the last.
  double FormShareTerms(const SumShare& share, const DecidedCase& c, double before, const ShareForming& forming) const;
  // Copies the share's rows and cumulative expected survival of every block of its cohorts from its copies into the
  // calculation's.
  void CopyShareSums(const SumShare& share, std::span<const CohortIntervalRow> matrix,
                     const std::vector<std::vector<double>>& cumulative);
  // The sums of expected survival of the share's interval rows of every block, taken from the foundation matrix and
  // put back into it: of each block each sum's array over the rows (surv_case_sums.cpp), the method's sums (kinds)
  // one after another.
  std::vector<double> ShareRowSums(const SumShare& share) const;
  void PutShareRowSums(const SumShare& share, std::span<const double> sums);
  size_t RowSumKinds() const noexcept;
  size_t RowSumWidth(const SumShare& share) const noexcept;
  // Calls visit(first row, block) for each block of the share's cohorts.
  template <class Visit>
  void ForEachShareBlock(const SumShare& share, Visit&& visit) const;
  // The terms of the starts the cases of the pass meet (surv_case_order.h).
  class StartTerms;
  // AddCasesToShare's loop for the sums of a method of expected survival: none, Ederer II, Hakulinen.
  static constexpr int32_t kNoExpectedSums = 0;
  static constexpr int32_t kEdererSums = 1;
  static constexpr int32_t kHakulinenSums = 2;
  template <int32_t kSums>
  void AddShareCases(const SumShare& share, const ShareTarget& target, std::span<const DecidedCase> cases,
                     const double* const* terms, const ShareForming& forming);
  CaseRules Rules() const noexcept;
  // The bits of the record in the dead, dead-of-other-causes and unknown-cause sets (none outside them).
  uint8_t SetsOf(int32_t record) const noexcept;
  bool RecodeDates(CaseState& state) const;
  bool CalculateSurvival(CaseState& state, int32_t record) const;
  // Stores the case's fields in its values and counts its exclusion; whether the case is taken.
  static bool Keep(CaseState& state, const CaseFields& f, int32_t excluded);
  int32_t PotentialFollowUp(const int32_t* values) const noexcept;
  // Outcome, dates, exclusions and stop interval of the case of that record; false when it is excluded.
  bool DecideCase(CaseState& state, int32_t record, int16_t& stopInterval) const;
  DecidedCase Decided(const int32_t* values, int16_t stopInterval) const noexcept;
  void AddExclusions(const CaseState& state);
  void SetupTmpCohortMatrix();
  void ProcessCaseFiles();
  void ProcessSelectCases(int16_t fileCount, int16_t fileIndex);
  // The record pass over the open file's selected cases on the worker threads into the foundation matrix (its counts by
  // start into the run's, starts_).
  void RunCasePass(const std::string& text);
  void PrepareLane(CaseLane& lane) const;
  void ReadLaneColumns(CaseLane& lane, TCalcWalk& walk, int32_t count) const;
  // The rules over the batch's rows (with or without the ages and potential follow-up), and each row's cell where its
  // values each lie in one group.
  void DecideLaneRows(CaseLane& lane, TCalcWalk& walk, int32_t count, bool ages) const;
  // Puts each case of the batch the rules take into the lane's cases, once for each of its cells.
  void DecideLaneCases(CaseLane& lane, TCalcWalk& walk, int32_t count) const;
  // The same for a batch row: its exclusion counted, or its case handed to take for each of its cells.
  template <class Take>
  void TakeLaneRow(CaseLane& lane, TCalcWalk& walk, size_t row, Take&& take) const;
  // Counts each case of the batch the rules take at its block's stop row under its outcome in the lane's counts and,
  // with starts, puts it with its start and stop interval in the lane's cases taken: their number. Placed, a row of
  // one cell whose start lies in the box takes its start's place in the lane's start places instead.
  size_t CountLaneCases(CaseLane& lane, TCalcWalk& walk, int32_t count, const StartBox* starts, bool placed) const;
  // Counts of cases by start of expected survival and stop interval (surv_start_counts.h).
  class StartCounts;
  // Whether each lane can keep counts of its own for every block and row (else the cases go through CaseOrder).
  bool LaneCountsFit() const noexcept;
  // The counts by start the workers share (surv_start_stripes.h), and their end, where they are defined.
  class StartStripes;
  struct StartStripesEnd {
    void operator()(StartStripes* starts) const noexcept;
  };
  // Adds the lanes' counts of outcomes to the foundation matrix.
  void AddLaneSums(std::vector<std::unique_ptr<CaseLane>>& lanes);
  // The record passes over every case file. The counts by start that outgrow their memory end the passes early, and
  // the passes are run again from the start adding each case in record order (false: they were).
  bool RunCaseFiles();
  // Adds the Ederer II sums of the run's counts by start (the tables StartStripes::Settle left) to the foundation
  // matrix.
  void AddStartSums(std::vector<const StartCounts*> tables);
  // The Ederer II sums of the counts by start, formed on the workers (surv_start_sums.cpp).
  class StartSums;
  // The cells of the case of a batch row whose calculation variables' values do not each lie in one group, by its
  // lists of groups, into the lane's case cells: false when it falls in no cell.
  bool FindLaneCaseCells(CaseLane& lane, int32_t row, int32_t record) const;
  // A case's expected-survival sums of each interval into its work rows (a case listing's, with the expected rates).
  void AddCase(const DecidedCase& c);
  // The intervals of a case's Hakulinen sums: the complete ones of its potential follow-up, the partial one after.
  int32_t HakulinenComplete(const DecidedCase& c) const noexcept;
  int32_t HakulinenIntervals(const DecidedCase& c) const noexcept;
  // The lookup state of one case's expected rates: the other variables' part of the offset, the age and the year
  // code (annual) or the age and calendar months (monthly); monthly, the whole years of the rate looked up last and
  // that rate, which serves the months until one of them changes.
  struct RateCursor {
    int64_t base;
    int32_t age;
    int32_t time;
    int32_t rateAge = -1;
    int32_t rateYear = -1;
    double rate = 0;
  };
  // The expected survival over interval k of a case, and of a start of expected survival as the starts' counts key
  // it (the other variables' part of the rate offset, the age capped at the table's largest and the calendar time,
  // StartBox); the lookup state steps on.
  RateCursor StartRates(const DecidedCase& c) const;
  RateCursor StartCursor(int32_t base, int32_t age, int32_t time) const noexcept;
  double NextAnnual(RateCursor& cursor) const;
  double NextNonAnnual(RateCursor& cursor) const;
  // Calls each(first, end, m) for the intervals from the cursor's start in order, in runs of one expected survival m.
  template <class Each>
  void ForEachExpected(RateCursor cursor, size_t intervals, Each&& each) const;
  // The cursor moved on by so many intervals, as stepping through them leaves it but for its last rate.
  RateCursor CursorAfter(RateCursor cursor, size_t intervals) const noexcept;
  // The expected survival m of the first intervals from the cursor's start.
  void ExpectedRates(RateCursor cursor, size_t intervals, double* m) const;
  // The same and their cumulative products, the first the product before them (before) times its m: the last.
  double ExpectedTerms(RateCursor cursor, size_t intervals, double before, double* m, double* product) const;
  // The starts whose cumulative products are formed side by side.
  static constexpr size_t kTermRows = 4;
  // The same of each of at most kTermRows cursors, side by side: cursor i's m at m + i x stride, its cumulative
  // product of interval k at products[k x cursors + i].
  void ExpectedTerms(std::span<const RateCursor> cursors, size_t intervals, double* m, size_t stride,
                     double* products) const;
  // A case's or a start's terms of the first intervals from the cursor's start (surv_case_sums.cpp).
  void FormTerms(RateCursor cursor, size_t intervals, double* terms) const;
  // Hakulinen: the terms of intervals from to to - 1 (from 0) from their m and cumulative products, which stand
  // where sqrt(m) and h(1 - m) go, and the product before them.
  void FormHakulinenRows(size_t from, size_t to, double before, double* terms) const noexcept;
  // The terms of special interval i over its intervals up to intervals, from m of every interval (m[k - 1] that of
  // interval k).
  void FormSpecialTerms(int16_t i, const double* m, size_t intervals, double* terms) const noexcept;
  void RunDeadSets(QmFile& file, QmSet& subset);

  // The case listing (surv_calc_listing.cpp).
  void DefineCaseListFields();
  void OpenCaseListFile();
  void WriteMergedFields(int32_t recordNumber);
  void WriteCaseListRecord(int16_t stopInterval);
  void ExpandHakulinenIndividual(int16_t stopInterval);
  void FinishCaseList();
  std::string CaseListInformation() const;

  // The result matrix that takes the pages' templates, or for a case listing its table, from the set-up to the end
  // of the run.
  std::unique_ptr<VellMatrix3> matrix_;
  std::unique_ptr<TCaseListTable> caseListTable_;
  std::vector<CohortIntervalRow> tmpCohortMatrix_;
  std::vector<std::vector<double>> spIntCumExpected_;
  // A case listing's work rows of the current case (AddCase), rows 1 to the number of intervals.
  std::vector<CohortIntervalRow> caseRows_;
  // The counts by start of the run's record passes, kept from file to file and summed once after the last.
  std::unique_ptr<StartStripes, StartStripesEnd> starts_;
  StartTrace startTrace_;
  size_t ownCountBytes_ = 0;
  size_t mostCountedBytes_ = 0;
  bool wholeCounts_ = false;
  bool singleCaseParcels_ = false;
  // The internal exclusions the record passes counted, added to the statement lines once the last pass is done.
  std::array<int32_t, kOtherNoTimeOrInvalidAge + 1> passExclusions_{};
  size_t unitTermBytes_ = 0;
  size_t startTermBytes_ = 0;
  std::unique_ptr<SurvStmts> stmts_;
  std::vector<int32_t> caseValues_;
  int32_t totalSelected_ = 0;
  int32_t numCohortCells_ = 0;
  int32_t numPeriodCells_ = 0;
  std::vector<int32_t> cohortMaxFollowUp_;
  std::vector<int32_t> periodMultipliers_;
  int32_t numContribYears_ = 0;
  std::vector<int16_t> calcVarSessionIndex_;
  bool separateAgeDate_ = false;
  bool censoredAtCutoff_ = false;
  int16_t monthsPerInterval_ = 0;
  int16_t numIntervals_ = 0;
  std::unique_ptr<SurvLifePage> lifePage_;
  std::unique_ptr<SurvPeriodLifePage> periodLifePage_;
  std::unique_ptr<SurvSpInt> spInt_;
  std::unique_ptr<SurvExpRates> expRates_;
  std::unique_ptr<SurvSumRates> sumRates_;
  std::unique_ptr<SurvSumRates> periodSumRates_;
  std::unique_ptr<SurvZValues> zValues_;
  QmString knownVitalStatusStmt_;
  std::unique_ptr<SurvStmtLine> unknownCODLine_;
  std::unique_ptr<SurvStmtLine> deadLine_;
  std::unique_ptr<SurvStmtLine> deadOtherLine_;
  std::vector<std::unique_ptr<QmSet>> caseSubsets_;
  std::unique_ptr<QmSet> deadSet_;
  std::unique_ptr<QmSet> deadOtherSet_;
  std::unique_ptr<QmSet> unknownCODSet_;
  TSessionVar* periodEstimateVar_ = nullptr;
  std::vector<int16_t> stdLifeTableVarIndex_;
  int32_t numPeriodEstimateYears_ = 0;
  int32_t numCalcVars_ = 0;
  std::vector<int32_t> periodEstimateGroups_;
  // Values of the case-listing variables copied from fields no other slot reads.
  std::vector<int32_t> listingValues_;
  // Cases that fell in no cell of the calculation variables.
  int32_t recordsWithoutCell_ = 0;
  // The records of the current file in the dead, dead-of-other-causes and unknown-cause sets, a byte per record
  // (bits kInDeadSet, kInDeadOtherSet, kInUnknownCODSet), so that the record pass tests each case once.
  std::vector<uint8_t> caseSets_;
  // The terms of a case listing's case (AddCase).
  std::vector<double> rateWork_;
  // The session's settings the record pass reads for every case, taken once: the statistic, whether it needs the
  // expected rates, the Hakulinen method, the study cut-off and the lost-to-follow-up date (year codes), parameters
  // 41 and 42.
  int32_t statistic_ = 0;
  bool expected_ = false;
  bool hakulinen_ = false;
  int32_t cutoffYear_ = 0;
  int32_t cutoffMonth_ = 0;
  int16_t lostYear_ = 0;
  int16_t lostMonth_ = 0;
  bool excludeUnknownCause_ = false;
  bool censorUnknownCause_ = false;
};
