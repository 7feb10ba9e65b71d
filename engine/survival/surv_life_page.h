// The life pages of a survival result: one page per life table, the intervals as rows (after an optional zeroth
// interval, "Time 0"), then the special intervals' rows (surv_sp_int.h), and the counts and statistics of the
// session's statistic as columns, each with its cell flag word and a footnote of medians and the legend.
//
// TSurvBaseLifePage holds what cohort and period life pages share: the page template (two column and two row label
// levels; column labels flagged 0x30 and by column group: 0x40 at risk, 0x80 deaths, 0x100 lost, 0x200 withdrawn,
// 0x400 actuarially adjusted count, 0x800 observed, 0x1000 expected, 0x2000 relative, 0x200000 standard errors,
// 0x400000 confidence limits, 0x2 the withdrawn, adjusted and limit columns), its shared heading set with the number
// filters, the zeroth interval, the cells and their per-column flag widths, page suppression and the footnotes.
// SurvLifePage is the cohort life page (one per cohort of the session's table variables); the period life page of
// the period method derives from the same base: one page per period cell and estimate year, its months joined from
// the contributing cohorts (expand.h).
//
// Columns: statistic 5 (Relative Survival) 23, statistics 6 (Observed) and 9 (Cause-specific) 13:
//    0 "Alive at"/"Start"  1 " "/"Died"  2 "Lost to "/"Follow-up"  3 " "/"Withdrawn"  4 "Adjusted"/"Alive"
//    5, 6 "Observed" ("Cause-Specific") "Interval", "Cum"
//   statistic 5: 7, 8 "Expected"; 9, 10 "Relative"; 11, 12 "SE Obs"; 13, 14 "Obs Int CIs"; 15, 16 "Obs Cum CIs";
//                17, 18 "SE Rel"; 19, 20 "Rel Int CIs"; 21, 22 "Rel Cum CIs"
//   statistics 6, 9: 7, 8 "SE Obs" ("SE Cause-Specific"); 9, 10 and 11, 12 the interval and cumulative limits
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/survival/cohort_interval_row.h"
#include "engine/survival/expand.h"
#include "library/formats/qm_number_filter.h"

class QmCalcProgress;
class SurvSpInt;
class TSession;
class VellMatrix2;
class VellMatrix3;

// The six number filters of survival pages: 0 counts, 1 statistics, 2 the default, 3 adjusted counts, 4 and 5 the
// summary tables' (filled by the calculation's set-up).
using SurvNumberFilters = std::array<QmNumberFilter, 6>;

class TSurvBaseLifePage {
 public:
  // The page kinds of the descriptor flags.
  static constexpr uint16_t kCohortPage = 64;
  static constexpr uint16_t kPeriodPage = 512;

  TSurvBaseLifePage(const TSession* session, SurvSpInt* spInt);
  TSurvBaseLifePage(const TSurvBaseLifePage&) = delete;
  TSurvBaseLifePage& operator=(const TSurvBaseLifePage&) = delete;
  virtual ~TSurvBaseLifePage();

  // Builds the page template in the matrix, with its shared heading set and the filters by column group.
  void SetupLifePage(VellMatrix3& matrix, const SurvNumberFilters& filters);
  // Computes the page of foundation block into page (the template the matrix lends).
  virtual void CalcPage(VellMatrix2& page, int32_t block, SurvSpInt& spInt, const CohortIntervalRow* foundation,
                        const std::vector<std::vector<double>>& spIntCumExpected) = 0;

  VellMatrix2* GetPage() const noexcept { return page_.get(); }
  int32_t GetNumCells() const noexcept { return numCells_; }
  void SetNumCells(int32_t cells) noexcept { numCells_ = cells; }
  int32_t GetNumPages() const noexcept { return numPages_; }
  void SetNumPages(int32_t pages) noexcept { numPages_ = pages; }
  void SetOtherPresent(bool present) noexcept { otherPresent_ = present; }
  // The calculation's progress, whose cancel ends the making of the interval rows with QmOperationCanceled (a
  // session may ask for very many).
  void SetProgress(const QmCalcProgress* progress) noexcept { progress_ = progress; }
  int32_t GetNumColumns() const noexcept { return static_cast<int32_t>(flagWidths_.size()); }
  Expand& GetExpand() noexcept { return expand_; }

 protected:
  // Adds the interval rows to the template.
  virtual void AddRows() = 0;
  void AddCol(const char* upper, const char* lower, int32_t position, uint32_t flags);
  // The interval rows of the template: the zeroth row (survival_parameters::kZerothInterval), then intervals rows of
  // months months each (monthly texts, or yearly).
  void AddIntervalRows(int32_t intervals, int32_t months, bool monthly);
  // Row 0 as time 0: everybody alive, survival 1 (100), no deaths, no standard errors or limits; the number at risk
  // from the cohort or the period rows.
  void CreateZeroInterval(VellMatrix2& page, bool relative, bool period);
  // The expansion's first last cohort or period rows into the page (after the zeroth row when the session has it),
  // the rows after them cleared, the special rows; a page not shown gets none of them.
  void FillPage(VellMatrix2& page, bool shown, bool period, int16_t last, SurvSpInt& spInt);
  // Writes a cell; keeps the column's flag width and the flags used (NoteFlags).
  void SetElement(VellMatrix2& page, double value, uint16_t flags, int32_t row, int32_t col);
  void NoteFlags(uint16_t flags, int32_t col);
  // The flag widths into the column labels' types.
  void SetColFlagWidth(VellMatrix2& page);
  // False, with the page's footnote, when the page has no cases or fewer than the minimum.
  bool SupressPage(VellMatrix2& page, int32_t cases);
  // Column 0 of the interval rows from row on up to the first that holds 0.
  void SupressRows(VellMatrix2& page, int32_t row);
  // Every cell of the page missing, and column 0 of every row 0.
  void ClearPage(VellMatrix2& page);
  void SetMedianFootnote(std::string& text, bool observedNotReached, double observed, bool relativeNotReached,
                         double relative, int16_t lastInterval) const;
  void SetFlagFootnote(std::string& text) const;
  // Special string 36 (the session's footnote) in front of text, as the page's footnote.
  void SetPageFootnote(VellMatrix2& page, const std::string& text) const;
  int32_t IntParameter(int32_t index) const;
  bool IsRelative() const noexcept;

  const TSession* session_;
  SurvSpInt* spInt_;
  Expand expand_;
  std::unique_ptr<VellMatrix2> page_;
  std::vector<int16_t> flagWidths_;
  int32_t numCells_ = 0;
  int32_t numPages_ = 0;
  uint16_t usedFlags_ = 0;
  bool lastAllCensored_ = false;
  bool otherPresent_ = false;
  const QmCalcProgress* progress_ = nullptr;
  // The cells of a page row put together (ClearPage, FillPage).
  std::vector<unsigned char> rowCells_;
};

class SurvLifePage : public TSurvBaseLifePage {
 public:
  SurvLifePage(const TSession* session, SurvSpInt* spInt);

  // The cohort life pages a session shows: the product of the numbers of values of its row, column and page
  // variables when survival_parameters::kStandardLifeTable is set, else 0.
  static int32_t ComputeNumPages(const TSession& session);

  void CalcPage(VellMatrix2& page, int32_t block, SurvSpInt& spInt, const CohortIntervalRow* foundation,
                const std::vector<std::vector<double>>& spIntCumExpected) override;
  // The foundation block of the first cohort (after the period cells).
  void SetNumPeriodCells(int32_t cells) noexcept {
    numPeriodCells_ = cells;
    expand_.SetNumPeriodBlocks(cells);
  }
  void SetCohortMaxFollowUp(const int32_t* maxFollowUp) noexcept { expand_.SetCohortMaxFollowUp(maxFollowUp); }

 protected:
  void AddRows() override;

 private:
  int32_t numPeriodCells_ = 0;
};

class SurvPeriodLifePage : public TSurvBaseLifePage {
 public:
  SurvPeriodLifePage(const TSession* session, SurvSpInt* spInt);

  // The period life pages a session shows: under the period method with survival_parameters::kStandardLifeTable, the
  // estimate years (1 without the variable) times the product of the numbers of values of its row, column and page
  // variables; else 0.
  static int32_t ComputeNumPages(const TSession& session);

  // block is the page's index among the period pages.
  void CalcPage(VellMatrix2& page, int32_t block, SurvSpInt& spInt, const CohortIntervalRow* foundation,
                const std::vector<std::vector<double>>& spIntCumExpected) override;
  // The period cells; the cohort blocks follow them.
  void SetNumCells(int32_t cells) noexcept;
  // The number of estimate years and each one's first contributing year among the contributing years (not owned).
  void SetPeriodYears(int32_t years, const int32_t* groups) noexcept;

 protected:
  void AddRows() override;

 private:
  int32_t numPeriodEstimateYears_ = 1;
};
