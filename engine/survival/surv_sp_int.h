// SurvSpInt: the special intervals of a survival session, ranges low-high of consecutive life-table intervals
// (1-based) read from the session's "Interval" text. A range from interval 1 gives the survival from the begin date
// to the end of interval high (a special interval); a later range the survival over low..high of the cases alive at
// the start of low (a conditional interval). Under the period method the bounds are years, read as the monthly
// intervals low x 12 - 11 to high x 12.
//
// Bookkeeping for the record pass and the expansions:
//   spIntOffsets  per interval j, the special intervals covering j, ascending, ended by -1
//   expOffsets    Hakulinen only (kHeterogeneity = 1 or 2): per interval j, the expanded position of j in each
//                 covering special interval (its spIntStart + j - low), parallel to spIntOffsets
//   spIntStart    Hakulinen only: the first expanded position of each special interval; the expanded positions
//                 number every interval of every range, range after range, from 1
//   condStats     per special interval the sum of Greenwood terms and the product of interval survivals
//   caseExpCum    Hakulinen only: one case's cumulative expected survival inside each special interval
//   periodAlive   period method only: the least and most alive at the start of each range
//   crudeExp      statistic 7 only: per range, length x cells sums of cumulative expected survival
// A range ending past the number of intervals is refused as an invalid one (nothing may index past the offset rows).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/survival/cohort_interval_row.h"
#include "engine/survival/expand_rows.h"

class QmFormatLine;
class TSession;
class VellMatrix2;

class SurvSpInt {
 public:
  // Sets up from the session and the interval text; raises "Invalid Number of Survival Intervals" for a count
  // below 1 and "Invalid Special Interval" for a range with a bound below 1, low above high or high past the count
  // (class "SurvSpInt").
  SurvSpInt(const TSession* session, const char* intervalText, int16_t nIntervals);
  SurvSpInt(const SurvSpInt&) = delete;
  SurvSpInt& operator=(const SurvSpInt&) = delete;
  ~SurvSpInt();

  void SetNumIntervals(int16_t n);
  int16_t GetNumIntervals() const noexcept { return nIntervals_; }
  int16_t GetNumSpInts() const noexcept { return nSpInts_; }
  int16_t GetNumExpanded() const noexcept { return nExpanded_; }
  // Bounds of special interval k (from 1), converted under the period method.
  int16_t GetSpIntLow(int16_t k) const { return Range(k).first; }
  int16_t GetSpIntHigh(int16_t k) const { return Range(k).second; }
  int16_t GetSpIntLength(int16_t k) const { return static_cast<int16_t>(GetSpIntHigh(k) - GetSpIntLow(k) + 1); }
  // The first expanded position of special interval k0 (from 0).
  int16_t GetSpIntStart(int16_t k0) const { return spIntStart_.at(static_cast<size_t>(k0)); }

  // Row iterations over the special intervals (expanded positions) covering interval row; one open at a time.
  bool NextExpandedOfRow(int16_t row) noexcept;
  int32_t GetSpIntOfRow(int16_t row) const noexcept;
  int32_t GetExpandedOfRow(int16_t row) const noexcept;

  void ResetCondStats() noexcept;
  // For each special interval covering interval row + 1: its Greenwood sum += term, its product *= p.
  void AddCondInterval(int16_t row, double term, double p) noexcept;
  double GetCondGreenwood(int16_t k) const { return condStats_.at(2 * static_cast<size_t>(k - 1)); }
  double GetCondSurvival(int16_t k) const { return condStats_.at(2 * static_cast<size_t>(k - 1) + 1); }

  void ResetCaseExpCum() noexcept;
  void MulCaseExpCum(int16_t k, double x) { caseExpCum_.at(static_cast<size_t>(k)) *= x; }
  double GetCaseExpCum(int16_t k) const { return caseExpCum_.at(static_cast<size_t>(k)); }

  void ResetPeriodAlive() noexcept;
  // -1 without the period arrays or for k0 outside 0 to the number of ranges - 1.
  int32_t GetPeriodMinAlive(int16_t k0) const noexcept;
  int32_t GetPeriodMaxAlive(int16_t k0) const noexcept;

  void AddToCrudeExp(int32_t cell, int16_t k, int32_t interval, double x);
  double GetCrudeExpCum(int32_t cell, int16_t k, int32_t pos) const;

  // The separator row and a row per special interval after the interval rows of a life page.
  void AddRows(VellMatrix2& page, int16_t nCols);
  // The label text of special interval k's page row: "< 60 mo (spec int)", "12-<60 mo (cond)", "< 5 yr (spec int)",
  // "2-<5 yr (cond)".
  std::string GetRowLabel(int16_t k) const;
  void SetBlankRow(VellMatrix2& page, int32_t row, int16_t nCols);
  // Writes a cell; keeps the column's largest count of flag characters and the OR of every flag word written.
  void SetElement(VellMatrix2& page, double value, uint16_t flags, int32_t row, int16_t col);
  // Column 0 of the separator and special rows (row < 0), or of one row, set to 0.
  void SuppressRows(VellMatrix2& page, int32_t row);
  // The special rows of one cohort's expansion (row nIntervals + k for special interval k, after the interval rows
  // are done): the conditional cumulative observed survival of the range with its Greenwood SE and limits and, when
  // relative, the expected survival of the range (Ederer I: each case's cumulative expected survival over the range
  // averaged over the cases alive at its start; or Hakulinen under survival_parameters::kHeterogeneity = 1 or 2) and
  // the conditional cumulative relative survival with its SE and limits. spIntBase is the block's first record +
  // nIntervals; lastInterval the cohort's last interval (from 1); maxPotential its largest potential follow-up (-1:
  // none).
  void ExpandSpInts(ExpandRows& rows, const CohortIntervalRow* foundation,
                    const std::vector<std::vector<double>>& spIntCumExpected, int32_t spIntBase, int16_t lastInterval,
                    bool relative, int32_t maxPotential);
  // Period method (surv_sp_int_period.cpp). After one contributing one-year table (its block's first record +
  // nIntervals at spIntBase, its months up to yearEnd = 12 x its year of follow-up, lastComputed its rows handled)
  // is expanded: for each range covering month yearEnd, the least and most alive at the range's start, and the
  // table's share of the range's expected survival: Ederer I, each month's expected survival inside the range into
  // spIntExpected (range k - 1, indexed by month); Hakulinen, the table's expanded sums added into periodSums
  // (indexed by expanded position).
  void GetPeriodOneTable(const CohortIntervalRow* foundation, const std::vector<std::vector<double>>& spIntCumExpected,
                         int32_t spIntBase, int16_t lastComputed, int16_t firstAllCensored,
                         std::vector<std::vector<double>>& spIntExpected, int16_t yearEnd,
                         std::span<CohortIntervalRow> periodSums);
  // The special rows of a period page from its period rows: the conditional cumulative observed survival of each
  // range whose first month has cases, and, when relative, its expected (Ederer I from spIntExpected, or Hakulinen
  // from periodSums) and relative survival. A range ending at the month whose cases were all censored
  // (allCensoredInterval) is not calculable.
  void ExpandPeriodConditional(ExpandRows& rows, const std::vector<std::vector<double>>& spIntExpected, bool relative,
                               int16_t allCensoredInterval);
  void ExpandPeriodHakulinenCond(ExpandRows& rows, std::span<const CohortIntervalRow> periodSums, bool relative,
                                 int16_t allCensoredInterval);
  // Copies the special rows of the expansion into the page (after its zeroth row when kZerothInterval is set); a range
  // without cases alive at its start keeps 0 in column 0 and nothing else. colFlagBits: the page's column widths.
  void ComputeSpInts(VellMatrix2& page, const ExpandRows& rows, int16_t lastInterval, bool relative,
                     int16_t* colFlagBits);
  uint16_t GetFlagsOr() const noexcept { return flagsOr_; }
  void ClearFlagsOr() noexcept { flagsOr_ = 0; }
  void SetColFlagBits(int16_t* colFlagBits) noexcept { colFlagBits_ = colFlagBits; }
  double GetZ() const noexcept { return z_; }

 private:
  void SetupIntrvls(const char* intervalText);
  void SetupHakulinenConditional();
  void InitOffsets(int16_t width);
  void SetupCIs();
  // The converted bounds of range k (from 1), checked.
  std::pair<int16_t, int16_t> CheckedRange(int16_t k) const;
  // The bounds of special interval k as set up; raises for a k without one.
  const std::pair<int16_t, int16_t>& Range(int16_t k) const;
  bool IsPeriodMethod() const noexcept;
  bool IsHakulinen() const noexcept;
  bool IsCrude() const noexcept;
  // The two expansions of ExpandSpInts (surv_sp_int_expand.cpp).
  struct RangeWalk;
  void ExpandAxtel(ExpandRows& rows, const CohortIntervalRow* foundation,
                   const std::vector<std::vector<double>>& spIntCumExpected, int32_t spIntBase, int16_t lastInterval,
                   bool relative);
  void ExpandHakulinen(ExpandRows& rows, const CohortIntervalRow* foundation, int32_t spIntBase, int16_t lastInterval,
                       bool relative, int32_t maxPotential);
  // Page row of the separator: after the intervals and the zeroth interval's row.
  int32_t SeparatorRow() const noexcept;

  const TSession* session_;
  int16_t nIntervals_ = 0;
  int16_t nSpInts_ = 0;
  int16_t nExpanded_ = 0;
  std::vector<int16_t> spIntStart_;
  int16_t iterPos_ = -1;
  std::vector<std::vector<int32_t>> spIntOffsets_;
  std::vector<std::vector<int32_t>> expOffsets_;
  std::vector<double> condStats_;
  std::vector<double> caseExpCum_;
  double z_ = 0;
  std::unique_ptr<QmFormatLine> intervals_;
  int16_t* colFlagBits_ = nullptr;
  std::vector<std::pair<int32_t, int32_t>> periodAlive_;
  std::vector<std::vector<double>> crudeExp_;
  // The converted bounds of each range, checked when set up.
  std::vector<std::pair<int16_t, int16_t>> ranges_;
  uint16_t flagsOr_ = 0;
};
