/*
 * Compares life table blocks of the foundation matrix in pairs and writes the Z values, their
 * flags and a footnote to a page. SetupZValuePage has to come first: it builds the template whose
 * column count tells CalcZValuePage how many consecutive blocks belong to one page. CalcZValuePage
 * then calls CalcZValue for each pair above the diagonal, which walks both blocks interval by
 * interval. SetElement gathers flag widths and used flags across pages, and the widths reach the
 * column labels with page numPages_ - 1, so that page has to be computed last.
 */
#include "engine/survival/surv_z_values.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/calc/math_helpers.h"
#include "engine/calc/rate_cell.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/surv_calc_parameters.h"
#include "engine/survival/surv_conf_intervals.h"
#include "engine/survival/surv_expected.h"
#include "engine/survival/surv_sp_int.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_missing_value.h"
#include "library/core/qm_string.h"

namespace {

using namespace surv_calc;

constexpr const char* kClassName = "SurvZValues";
// Includes the bit of kZColumns, by which SetupZValuePage selects the columns for the number
// filter.
constexpr uint32_t kColumnFlags = 0x70;
// The Z value columns that take the number filter.
constexpr uint32_t kZColumns = 0x40;
constexpr uint16_t kZPage = 0x100;

}  // namespace

// Both pointers are kept without ownership and read again during the calculation, so the session
// and spInt have to outlive this object.
SurvZValues::SurvZValues(int16_t zInterval, const TSession* session, const SurvSpInt* spInt)
    : zInterval_(zInterval), session_(session), spInt_(spInt) {}

int32_t SurvZValues::IntParameter(int32_t index) const {
  return static_cast<int32_t>(session_->GetParameter(index));
}

int32_t SurvZValues::ComputeNumPages(const TSession& session) {
  if (session.GetParameter(survival_parameters::kZTestInterval) == 0) {
    return 0;
  }
  const bool period = session.GetParameter(survival_parameters::kPeriodMethod) != 0;
  int32_t pages = 1;
  int32_t previous = 1;
  bool counted = false;
  for (const auto& variable : session.GetVariables()) {
    if (variable->GetDimension() > TSessionVar::kPage) {
      continue;
    }
    if (period) {
      pages *= variable->GetNumFormats();
    } else {
      // Each variable multiplies in the size of the one before it, which leaves out the last, the
      // one compared within a page: sizes 3, 4 and 5 give 1 x 3 x 4 = 12 pages, and a single
      // variable gives 1. Under the period method every size counts.
      pages *= counted ? previous : 1;
      previous = variable->GetNumFormats();
      counted = true;
    }
  }
  return pages;
}

int32_t SurvZValues::GetNumCols() const {
  // Before SetupZValuePage this is 0, which leaves CalcZValuePage with an empty block range.
  return page_ != nullptr ? page_->GetNumColLabels() : 0;
}

void SurvZValues::SetupZValuePage(VellMatrix3& matrix, const QmNumberFilter& filter,
                                  const std::vector<int16_t>& calcVarIndexes, int32_t nCalcVars) try {
  page_ = matrix.NewPage(0, 0);
  // The checked at() calls make an nCalcVars of 0 throw instead of reading before the first index.
  const TSessionVar& compared =
      *session_->GetVariables().at(static_cast<size_t>(calcVarIndexes.at(static_cast<size_t>(nCalcVars - 1))));
  const int32_t values = compared.GetNumFormats();
  // Has to be sized before AddRows, whose diagonal cells go through SetElement and its checked
  // access to these widths.
  colFlagWidths_.assign(static_cast<size_t>(values), 0);
  page_->AddColLevel(0, "");
  page_->AddColLevel(1, "");
  page_->AddRowLevel(0, "");
  const int32_t months = IntParameter(survival_parameters::kMonthsPerInterval);
  // A Z interval of 5 reads "5 yr" with 12 months per interval and "15 mo" with 3.
  const std::string interval =
      months == 12 ? std::to_string(zInterval_) + " yr" : std::to_string(zInterval_ * months) + " mo";
  const TRateCell fill;
  unsigned char cell[VellMatrix2::kCellSize] = {};
  std::memcpy(cell, &fill.value, sizeof fill.value);
  for (int32_t c = 0; c < values; ++c) {
    QmMatrixLabel label;
    QmString text(compared.GetFormat(c)->GetLabel());
    text.Deblank();
    label.AddLabel(0, text.GetCString(), c, 0);
    label.AddLabel(1, interval.c_str(), c, 0);
    label.SetFlags(kColumnFlags);
    page_->AddCol(label, c, cell);
    page_->SetColFilter(filter, c);
  }
  AddRows(compared);
  // Taken from the page only now, when its columns and rows are complete, so that the shared label
  // set describes the whole table.
  QmTableDesc shared(*page_);
  shared.SetColFilterForFlag(filter, kZColumns);
  page_->SetSharedLabels(matrix.AddSharedLabel(shared), nullptr);
}
QM_TRAIL("SetupZValuePage(VellMatrix3 *pMatrix, QmNumberFilter *pFilters, short *pCalcVarIndexes, short nCalcVars)",
         kClassName)

void SurvZValues::AddRows(const TSessionVar& compared) try {
  const TRateCell fill;
  unsigned char cell[VellMatrix2::kCellSize] = {};
  std::memcpy(cell, &fill.value, sizeof fill.value);
  for (int32_t r = 0; r < compared.GetNumFormats(); ++r) {
    QmMatrixLabel label;
    label.AddLabel(0, compared.GetFormat(r)->GetLabel(), r, 0);
    page_->AddRow(label, r, cell);
    // The diagonal is set here, in the template, because CalcZValuePage writes only the cells
    // above and below it.
    SetElement(*page_, kMissingValue, 0, r, r);
  }
}
QM_TRAIL("AddRows(QmMatrix2 *pPage, TSessionVar *pVar)", kClassName)

void SurvZValues::SetElement(VellMatrix2& page, double value, uint16_t flags, int32_t row, int32_t col) {
  TRateCell{value, flags}.Write(page, row, col);
  // Keeps the largest number of flags that a cell of this column has carried on the pages so far.
  int16_t& width = colFlagWidths_.at(static_cast<size_t>(col));
  width = std::max<int16_t>(width, static_cast<int16_t>(CountFlagBits(flags)));
  flagsUsed_ |= flags;
}

void SurvZValues::CalcZValuePage(VellMatrix2& page, int32_t zPage, const CohortIntervalRow* foundation,
                                 int32_t firstBlock) try {
  const int32_t columns = GetNumCols();
  // Relies on the compared variable varying fastest in the foundation matrix: with 4 values and
  // firstBlock 0, Z page 2 takes blocks 8 to 11.
  const int32_t first = firstBlock + zPage * columns;
  const int32_t last = first + columns - 1;
  page.SetFlags(kZPage);
  bool notEnoughIntervals = false;
  bool notCalculated = false;
  for (int32_t i = first; i <= last; ++i) {
    for (int32_t j = i + 1; j <= last; ++j) {
      uint16_t flags = 0;
      const double z = CalcZValue(i, j, flags, foundation);
      notEnoughIntervals = notEnoughIntervals || flags == surv_flags::kNoCasesLeft;
      notCalculated = notCalculated || flags == surv_flags::kNotCalculable;
      SetElement(page, z, flags, i - first, j - first);
      SetElement(page, kMissingValue, 0, j - first, i - first);
    }
  }
  SetFootnote(page, notEnoughIntervals, notCalculated);
  if (zPage == numPages_ - 1) {
    SetColFlagWidth(page);
  }
}
QM_TRAIL("CalcZValuePage(QmMatrix2 *pPage, long lZPage, CohortIntervalRow *pTmpCohortMatrix, long lFirstPage)",
         kClassName)

// A stratified score test (per interval, the score of the logit of the second page's relative survival ratio at the
// common ratio's maximum-likelihood estimate, and its efficient information, summed over the intervals).
double SurvZValues::CalcZValue(int32_t pageOne, int32_t pageTwo, uint16_t& flags,
                               const CohortIntervalRow* foundation) const try {
  // Without expected survival (observed or cause-specific survival) there is no relative survival ratio to test: the
  // pair is shown as not calculated, where a Z of 0 would read as a test that found no difference.
  const int32_t statistic = IntParameter(session_parameters::kStatistic);
  if (statistic != kRelativeSurvival && statistic != kCrudeProbSurvival) {
    flags = surv_flags::kNotCalculable;
    return kMissingValue;
  }
  double z = kMissingValue;
  double u = 0;
  double v = 0;
  bool ok = true;
  const int32_t intervals = IntParameter(survival_parameters::kIntervalCount);
  const int32_t minimum = IntParameter(survival_parameters::kSuppressUnderMinimum) != 0
                              ? IntParameter(survival_parameters::kMinimumCases)
                              : 0;
  const bool kaplanMeier = IntParameter(survival_parameters::kKaplanMeier) != 0;
  const int32_t method = IntParameter(survival_parameters::kHeterogeneity);
  // Blocks lie back to back, each with a row 0, the intervals and the expanded special intervals:
  // 10 intervals and 2 expanded rows make 13, so block 3 starts at row 39. A different layout of
  // the foundation would shift every read below.
  const auto rowsPerBlock = static_cast<size_t>(intervals + 1 + spInt_->GetNumExpanded());
  const CohortIntervalRow* one = foundation + static_cast<size_t>(pageOne) * rowsPerBlock;
  const CohortIntervalRow* two = foundation + static_cast<size_t>(pageTwo) * rowsPerBlock;
  int32_t n1 = one[1].nEntered;
  int32_t n2 = two[1].nEntered;
  // Applies only when both pages have cases. An empty page skips the loop instead and ends with
  // the flag for no cases left.
  if (n1 > 0 && n2 > 0 && (n1 < minimum || n2 < minimum)) {
    flags = surv_flags::kBelowMinimum;
    ok = false;
  }
  int32_t k = 1;
  for (; k <= zInterval_ && n1 >= 1 && n2 >= 1 && ok; ++k) {
    const CohortIntervalRow& r1 = one[k];
    const CohortIntervalRow& r2 = two[k];
    // The actuarial estimate counts those lost or withdrawn as at risk for half the interval: 100
    // at risk with 10 of them leave an effective 95. Kaplan-Meier keeps the full 100.
    const double neff1 = kaplanMeier ? n1 : n1 - (r1.nLost + r1.nWithdrawn) * 0.5;
    const double neff2 = kaplanMeier ? n2 : n2 - (r2.nLost + r2.nWithdrawn) * 0.5;
    if (k == zInterval_ &&
        ((r1.nDied == 0 && n1 == r1.nLost + r1.nWithdrawn) || (r2.nDied == 0 && n2 == r2.nLost + r2.nWithdrawn))) {
      z = kMissingValue;
      flags = surv_flags::kNotCalculable;
      // Still advances k past the Z interval, so the check after the loop does not replace this
      // flag with the one for no cases left.
      continue;
    }
    const auto expected = [method](const CohortIntervalRow& row, int32_t atRisk) {
      if (method == kHakulinenExact || method == kHakulinenSimplified) {
        return HakulinenSurvival(row.exp, method);
      }
      // Without a Hakulinen method, exp[0] is averaged over those at risk at the start of the
      // interval: a sum of 90 over 100 people gives 0.9.
      return atRisk != 0 ? row.exp[0] / atRisk : 0.0;
    };
    const double q1 = expected(r1, n1);
    const double q2 = expected(r2, n2);
    if (q1 == 0 || q2 == 0) {
      z = 0;
      continue;
    }
    // Comes after the effective numbers and expected survivals, which need the counts at the start
    // of the interval. The reduced counts carry over to the next interval and end the loop once
    // either page is empty.
    n1 -= r1.nLost + r1.nWithdrawn + r1.nDied;
    n2 -= r2.nLost + r2.nWithdrawn + r2.nDied;
    // Brown's (1983) comparison of relative survival rates: the common ratio R of the interval by maximum likelihood,
    // then its contributions to the score U and the information V (surv_z_values.h).
    const double d1 = r1.nDied;
    const double d2 = r2.nDied;
    const double s = neff1 + neff2;
    // For example, 100 effective cases on each page, both expected survivals 0.9 and 20 and 10
    // deaths give s = 200, a = 162, b = -333 and c = 170.
    const double a = s * q1 * q2;
    const double b = d2 * q1 + d1 * q2 - (q1 + q2) * s;
    const double c = s - (d1 + d2);
    const double g = b * b - 4 * a * c;
    double ratio = 0;
    if (g >= 0) {
      const double r1Root = a != 0 ? (-b - std::sqrt(g)) / (2 * a) : 0;
      const double r2Root = a != 0 ? (-b + std::sqrt(g)) / (2 * a) : 0;
      const double qMax = q1 > q2 ? q1 : q2;
      // The smaller root is used unless it exceeds 1 / qMax, beyond which the ratio times the
      // larger expected survival would pass 1. In the example g = 729 and the roots are 0.944 and
      // 1.111, so the ratio is 0.944, the pooled survival 0.85 divided by 0.9.
      ratio = qMax != 0 && 1 / qMax < r1Root ? r2Root : r1Root;
    } else {
      // Without a real root, the turning point of the quadratic stands in for it.
      ratio = a != 0 ? -b / (2 * a) : 0;
    }
    // At the cap both the weight and the information term are 0, so such an interval adds nothing
    // to the test.
    ratio = std::min(ratio, 1.0);
    // (A weight whose divisor 1 - R q2 is 0 is 0 as well: with R = 1 its numerator is 0.)
    const double survivors = 1 - ratio * q2;
    const double weight = ratio * q2 == 0 || survivors == 0 ? 0 : (1 - ratio) / survivors;
    // Expected minus observed deaths of the second page: 0.15 x 100 - 10 = 5 in the example. With
    // a weight of 0.370 this adds 1.85 to u, while v grows by 0.874.
    const double excess = survivors * neff2 - d2;
    const double den = neff1 * q1 * survivors + neff2 * q2 * (1 - ratio * q1);
    const double vk = den == 0 ? 0 : neff1 * neff2 * q1 * q2 * ratio * (1 - ratio) * (1 - ratio) / den;
    u += excess * weight;
    v += vk;
    if (k == zInterval_) {
      // The example alone gives 1.85 / sqrt(0.874), about 1.98. When no interval added
      // information, z is 0 rather than a division by zero.
      z = v == 0 ? 0 : u / std::sqrt(std::fabs(v));
    }
  }
  // The loop stopped early because a page ran out of cases: with a Z interval of 5 and a page
  // emptied in interval 3, k is 4. A pair under the minimum also stops early but keeps its own
  // flag, hence the test of ok.
  if (ok && k <= zInterval_) {
    z = kMissingValue;
    flags = surv_flags::kNoCasesLeft;
  }
  return z;
}
QM_TRAIL("CalcZValue(long lPageOne, long lPageTwo, short *pFlag, CohortIntervalRow *pTmpCohortMatrix)", kClassName)

void SurvZValues::SetFootnote(VellMatrix2& page, bool notEnoughIntervals, bool notCalculated) try {
  std::string text;
  const auto line = [&text](const char* added) {
    if (!text.empty()) {
      // Breaks go between lines only, so the first one directly follows the session's footnote
      // text.
      text += "\r\n";
    }
    text += added;
  };
  const int32_t statistic = IntParameter(session_parameters::kStatistic);
  const int32_t method = IntParameter(survival_parameters::kHeterogeneity);
  if ((statistic == kRelativeSurvival || statistic == kCrudeProbSurvival) && method == 0) {
    line("\tNo adjustment for heterogeneity.");
  } else if (method == kHakulinenExact) {
    line("\tExact method of adjustment for heterogeneity.");
  } else if (method == kHakulinenSimplified) {
    line("\tSimplified method of adjustment for heterogeneity.");
  }
  if (otherAtRunTime_) {
    line("\t[OTHER] is calculated at run time.\r\n");
  }
  const int32_t minimum = IntParameter(survival_parameters::kSuppressUnderMinimum) != 0
                              ? IntParameter(survival_parameters::kMinimumCases)
                              : 0;
  // Depends on the setting alone, so the line appears even when no pair of this page was
  // suppressed.
  if (minimum > 0) {
    line(("  ~\tZ value not displayed due to less than " + std::to_string(minimum) + " cases.").c_str());
  }
  if (notEnoughIntervals) {
    line("  !\tNot enough intervals to produce Z statistic.");
  }
  // flagsUsed_ spans pages, so once a page has carried this flag, the pages computed after it show
  // the line too.
  if (notCalculated || (flagsUsed_ & surv_flags::kNotCalculable) != 0) {
    line("  +\tStatistic could not be calculated.");
  }
  page.SetFootnote((std::string(session_->GetSpecialString(kFootnote)) + text).c_str());
}
QM_TRAIL("SetFootnote(QmMatrix2 *pPage, bool bNotEnoughIntervals, bool bNotCalculated)", kClassName)

void SurvZValues::SetColFlagWidth(VellMatrix2& page) {
  for (int32_t col = 0; col < page.GetNumColLabels(); ++col) {
    // The label's type field carries the column's flag width.
    page.GetColLabel(col)->SetType(static_cast<uint16_t>(colFlagWidths_[static_cast<size_t>(col)]));
  }
}
