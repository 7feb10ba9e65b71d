// SurvSumRates: the cumulative summary tables of a survival session, one object for the cohort tables and one for
// the period tables of the period method. A session asks for them with survival_parameters::kCumulativeSummary and
// either summary intervals (its matrix-interval text, interval numbers; years under the period method, 0 the start
// of follow-up) or, with kSpecialInSummary, special intervals. A summary page holds, for every cohort (period cell) of
// a combination of the page variables, the cumulative statistics at those intervals side by side:
//   rows     the combinations of the row variables, with the intervals innermost when kSummaryDimension is 0 ("Row")
//   columns  the combinations of the column variables (and of the period estimate years), with the intervals
//            innermost when kSummaryDimension is 1 ("Column"), and per combination one column per statistic: "N" ("Min
//            N" and "Max N", the smallest and largest contributing cohort), the medians, observed, expected and
//            relative survival, their standard errors and confidence limits and the crude probabilities of death
//            (kCumObserved to kCumCrude, kSummaryIntervals and kSummaryMedian)
// Cells are computed while the result matrix is written (CalcSumRatePage), each from its own expansion (expand.h)
// with the rows beyond the last case filled; a cell under the minimum of cases shows "~", an interval the table did
// not reach "!".
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/survival/cohort_interval_row.h"
#include "engine/survival/surv_life_page.h"
#include "library/formats/qm_format_line.h"

class Expand;
class QmCalcProgress;
class QmMatrixLabel;
class SurvSpInt;
class TSession;
class TSessionVar;
class VellMatrix2;
class VellMatrix3;

class SurvSumRates {
 public:
  SurvSumRates(const TSession* session, QmCalcProgress* progress, SurvSpInt* spInt, bool isPeriod);
  SurvSumRates(const SurvSumRates&) = delete;
  SurvSumRates& operator=(const SurvSumRates&) = delete;
  ~SurvSumRates();

  // Whether the session asks for summary tables.
  static bool IsAskedFor(const TSession& session);
  // The summary pages of a session: the product of the numbers of values of its page variables when it asks for
  // summary tables, else 0.
  static int32_t ComputeNumPages(const TSession& session);
  // The statistic columns of a cell's interval block, without the case counts.
  static uint16_t ComputeNumStats(const TSession& session);

  // Refuses a table of 1,000 columns or more and of 56,000 rows or more.
  static void CheckTableSize(int32_t columns, int32_t rows);
  // Builds the page template (its label set shared by every page) in the matrix.
  void SetupSumRatePage(VellMatrix3& matrix, const SurvNumberFilters& filters);
  // The values of the page variables of page p into label, at levels from firstLevel on.
  void AddPageLabels(QmMatrixLabel& label, int32_t p, int16_t firstLevel) const;
  // Computes summary page p; the cells of page 0 start at foundation block first.
  void CalcSumRatePage(VellMatrix2& page, int32_t p, const CohortIntervalRow* foundation,
                       const std::vector<std::vector<double>>& spIntCumExpected, int32_t first);

  void SetOtherPresent(bool present) noexcept { otherPresent_ = present; }
  void SetNumPages(int32_t pages) noexcept { numPages_ = pages; }
  // The period cells of the foundation matrix: the period tables read them; the cohort tables' blocks follow them.
  void SetPeriodCells(int32_t cells, bool cohortTables);
  // The number of period estimate years and each one's first contributing year (not owned).
  void SetPeriodEstimates(int32_t count, const int32_t* groups);
  void SetCohortMaxFollowUp(const int32_t* maxFollowUp);

  bool IsPeriod() const noexcept { return isPeriod_; }
  bool IsSetUp() const noexcept { return expand_ != nullptr; }
  int32_t GetNumPages() const noexcept { return numPages_; }
  int32_t GetCellsPerPage() const noexcept { return cellsPerPage_; }
  int32_t GetNumStats() const noexcept { return numStats_; }
  int32_t GetNumColCells() const noexcept { return numColCells_; }
  VellMatrix2* GetPage() const noexcept { return page_.get(); }
  int32_t GetNumSummaryIntervals() const noexcept { return summaryIntervals_.GetNumRanges(); }
  // The last summary interval (in months under the period method), -1 without summary intervals.
  int16_t GetLastSummaryInterval() const;
  // The summary range of interval i, -1 when i is no summary interval.
  int16_t GetSummaryIndex(int32_t i) const noexcept;

 private:
  // A statistic column after the case counts and medians: its kind, its work column in the expansion rows of
  // statistics 5, 6, 7 and 9 and in those of statistic 10, whether it is the relative survival, and whether the
  // session's statistic computes it.
  struct StatColumn {
    enum Kind { kSurvival, kError, kLimit, kCrude } kind;
    int32_t column;
    int32_t codColumn;
    bool relative;
    bool computed;
  };
  struct ColumnText {
    const char* text;
    uint32_t flags;
  };
  void SetupTableVariables();
  void SetupSumRates();
  void SetupStatColumns();
  void AddColumns();
  void AddRows();
  // body(c) for every combination c, with progress every 4 percent; stops when the run is cancelled.
  template <class Body>
  void ForEachCombination(int32_t combos, const char* text, const char* done, Body body);
  void AddColumnStats(QmMatrixLabel& label, int16_t level);
  std::vector<ColumnText> StatTexts() const;
  // The labels of combination c of vars (strides), at levels from 0.
  void AddComboLabels(QmMatrixLabel& label, const std::vector<TSessionVar*>& vars, const std::vector<int32_t>& strides,
                      int32_t c, bool trim) const;
  bool CalcRates(std::vector<double>& values, std::vector<uint16_t>& flags, int32_t block,
                 const CohortIntervalRow* foundation, const std::vector<std::vector<double>>& spIntCumExpected,
                 bool& notCalculable);
  int32_t GetZeroIntervalStats(std::vector<double>& values, std::vector<uint16_t>& flags, int32_t pos,
                               int32_t cases) const;
  void SetElement(VellMatrix2& page, double value, uint16_t flags, int32_t row, int32_t col);
  void SetColFlagWidth(VellMatrix2& page) const;
  void SetFootnote(VellMatrix2& page, bool notEnough, bool notCalculable) const;
  int32_t IntParameter(int32_t index) const;
  int32_t NumCountColumns() const noexcept { return isPeriod_ ? 2 : 1; }
  int32_t NumMedianColumns() const;

  const TSession* session_;
  QmCalcProgress* progress_;
  SurvSpInt* spInt_;
  bool isPeriod_;
  QmFormatLine summaryIntervals_;
  int32_t numPages_ = 0;
  int32_t periodCells_ = 0;
  TSessionVar* intervalVar_ = nullptr;
  int32_t numPeriodEstimates_ = 0;
  std::vector<int16_t> colFlagWidths_;
  std::vector<int16_t> summaryIndex_;
  std::unique_ptr<Expand> expand_;
  std::unique_ptr<VellMatrix2> page_;
  int32_t numColCells_ = 0;
  int32_t numSpIntervals_ = 0;
  uint16_t flagsOr_ = 0;
  int32_t numStats_ = 0;
  int32_t cellsPerPage_ = 0;
  bool otherPresent_ = false;
  std::vector<int32_t> colStrides_;
  std::vector<int32_t> rowStrides_;
  std::vector<TSessionVar*> pageVars_;
  std::vector<TSessionVar*> rowVars_;
  std::vector<TSessionVar*> colVars_;
  std::vector<StatColumn> statColumns_;
  // The positions in a block of the columns the statistic does not compute: missing, without a flag, everywhere.
  std::vector<int32_t> notComputed_;
};
