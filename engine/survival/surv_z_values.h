// SurvZValues: the Z value pages of a survival result. With a Z-test interval (survival_parameters::kZTestInterval)
// each page takes one combination of the values of every calculation variable but the last and compares, two by two,
// the life pages that differ only in the last one (the compared variable): one row and one column per value, the Z
// value of the pair (r, c) above the diagonal, -1e30 below and on it.
//
// The Z statistic tests whether two cohorts share one relative survival ratio R over intervals 1 to the Z-test
// interval, after C. C. Brown, "The statistical comparison of relative survival rates", Biometrics 39 (1983)
// 941-948. In interval k, with n_i the effective numbers at risk, d_i the deaths and q_i the interval expected
// survival of page i, deaths are binomial with survival R q_i; the common R maximises the likelihood, the root of
//   A R^2 + B R + C = 0,  A = s q1 q2,  B = d2 q1 + d1 q2 - (q1 + q2) s,  C = s - (d1 + d2),  s = n1 + n2,
// capped at 1. Summed over the intervals, U = sum of w (e2 - d2) with the expected deaths e2 = (1 - R q2) n2 of the
// second page and the weight w = (1 - R) / (1 - R q2), V = sum of n1 n2 q1 q2 R (1 - R)^2 / (n1 q1 (1 - R q2) +
// n2 q2 (1 - R q1)), the score of the logit of R on the second page and its efficient information (a stratified score
// test of one common ratio); Z = U / sqrt(|V|), positive when the second page had fewer deaths than the common ratio
// predicts. Flags: "~" a page with fewer cases than the minimum, "!" a page without cases before the interval, "+"
// nobody died and everybody left at the interval itself, or a statistic without expected survival (every pair).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/survival/cohort_interval_row.h"
#include "engine/survival/surv_life_page.h"

class SurvSpInt;
class TSession;
class TSessionVar;
class VellMatrix2;
class VellMatrix3;

class SurvZValues {
 public:
  SurvZValues(int16_t zInterval, const TSession* session, const SurvSpInt* spInt);

  // The Z pages of a session: 0 without a Z-test interval, else the product of the numbers of values of its row,
  // column and page variables but the last.
  static int32_t ComputeNumPages(const TSession& session);

  // The page template in the matrix, compared variable calcVarIndexes[nCalcVars - 1] (indexes of session variables),
  // with its shared heading set; filter is the Z values' number filter.
  void SetupZValuePage(VellMatrix3& matrix, const QmNumberFilter& filter, const std::vector<int16_t>& calcVarIndexes,
                       int32_t nCalcVars);
  // Fills Z page zPage (from 0): the blocks firstBlock + zPage x (the number of values) onwards.
  void CalcZValuePage(VellMatrix2& page, int32_t zPage, const CohortIntervalRow* foundation, int32_t firstBlock);
  // The Z value of two foundation blocks, with its flag word.
  double CalcZValue(int32_t pageOne, int32_t pageTwo, uint16_t& flags, const CohortIntervalRow* foundation) const;

  int32_t GetNumPages() const noexcept { return numPages_; }
  void SetNumPages(int32_t pages) noexcept { numPages_ = pages; }
  void SetOtherAtRunTime(bool other) noexcept { otherAtRunTime_ = other; }
  VellMatrix2* GetPage() const noexcept { return page_.get(); }
  int32_t GetNumCols() const;

 private:
  void AddRows(const TSessionVar& compared);
  void SetElement(VellMatrix2& page, double value, uint16_t flags, int32_t row, int32_t col);
  void SetFootnote(VellMatrix2& page, bool notEnoughIntervals, bool notCalculated);
  void SetColFlagWidth(VellMatrix2& page);
  int32_t IntParameter(int32_t index) const;

  int32_t numPages_ = 0;
  int32_t zInterval_;
  std::vector<int16_t> colFlagWidths_;
  const TSession* session_;
  const SurvSpInt* spInt_;
  std::unique_ptr<VellMatrix2> page_;
  bool otherAtRunTime_ = false;
  uint16_t flagsUsed_ = 0;
};
