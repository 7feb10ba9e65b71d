/*
 * Turns the special interval text of a survival session into checked ranges, keeps the running
 * sums that belong to them and lays out their rows below the interval rows of a life page. Set-up
 * builds, for each life-table interval, a list of the ranges covering it, so that adding an
 * interval's terms reaches those ranges without searching them all. The accumulators are members
 * that outlive a single pass, so their reset methods have to run before terms of a new pass are
 * added. AddRows appends the special rows blank, and ComputeSpInts later fills them through
 * SetElement.
 */
#include "engine/survival/surv_sp_int.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/calc/distributions.h"
#include "engine/calc/math_helpers.h"
#include "engine/calc/rate_cell.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/surv_calc_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_missing_value.h"
#include "library/formats/qm_format_line.h"

namespace {

using surv_calc::kContributingYears;
using surv_calc::kCrudeProbSurvival;

constexpr const char* kClassName = "SurvSpInt";
// Label flags of the separator and special rows.
constexpr uint32_t kSpecialRowFlags = 0xB0;

}  // namespace

SurvSpInt::SurvSpInt(const TSession* session, const char* intervalText, int16_t nIntervals) try : session_(session) {
  // The count comes first because SetupIntrvls sizes its lists by it and CheckedRange measures
  // each range against it.
  SetNumIntervals(nIntervals);
  SetupIntrvls(intervalText);
  SetupCIs();
}
QM_TRAIL("SurvSpInt(TSession *pSession, const char *sIntervals, short nIntervals)", kClassName)

SurvSpInt::~SurvSpInt() = default;

void SurvSpInt::SetNumIntervals(int16_t n) try {
  if (n <= 0) {
    QmException::Throw("Invalid Number of Survival Intervals", kClassName);
  }
  nIntervals_ = n;
}
QM_TRAIL("SetNumIntervals(short n)", kClassName)

bool SurvSpInt::IsCrude() const noexcept {
  return static_cast<int32_t>(session_->GetParameter(session_parameters::kStatistic)) == kCrudeProbSurvival;
}

bool SurvSpInt::IsHakulinen() const noexcept {
  const double mode = session_->GetParameter(survival_parameters::kHeterogeneity);
  return mode == 1 || mode == 2;
}

bool SurvSpInt::IsPeriodMethod() const noexcept {
  return session_->GetParameter(survival_parameters::kPeriodMethod) != 0;
}

void SurvSpInt::SetupIntrvls(const char* intervalText) try {
  intervals_ = std::make_unique<QmFormatLine>(nullptr, nullptr, 'I');
  if (intervalText != nullptr && *intervalText != '\0') {
    intervals_->SetValue(intervalText, 'I');
  }
  if (IsHakulinen()) {
    SetupHakulinenConditional();
  } else {
    // Range numbers are held in 16 bits, so the count is capped. Without Hakulinen there are no
    // expanded positions, and the expanded count is simply the number of ranges.
    nSpInts_ = static_cast<int16_t>(std::min<int32_t>(intervals_->GetNumRanges(), INT16_MAX));
    nExpanded_ = nSpInts_;
  }
  if (nSpInts_ == 0) {
    // Even without ranges each interval gets a row holding only -1, so AddCondInterval can still
    // index it and stops at once.
    InitOffsets(1);
  } else {
    InitOffsets(nSpInts_);
    condStats_.assign(2 * static_cast<size_t>(nSpInts_), 0.0);
  }
  // Ranges may overlap. With 1-3 and 2-5 over five intervals, row 1 becomes {1, -1, -1}, row 2 {1,
  // 2, -1} and row 4 {2, -1, -1}. A range enters a row at most once and each row has one slot more
  // than there are ranges, so a free slot is always found and a closing -1 remains.
  for (int16_t k = 1; k <= nSpInts_; ++k) {
    const auto [low, high] = CheckedRange(k);
    ranges_.emplace_back(low, high);
    for (int32_t j = low; j <= high; ++j) {
      std::vector<int32_t>& row = spIntOffsets_[static_cast<size_t>(j)];
      *std::find(row.begin(), row.end(), -1) = k;
    }
  }
  if (IsPeriodMethod()) {
    periodAlive_.assign(static_cast<size_t>(nSpInts_), {-1, -1});
  }
  if (IsCrude()) {
    // One cell per combination of the formats of the variables up to the page dimension; the
    // period method multiplies this by the contributing years, counted as 1 when that variable is
    // absent.
    int64_t cells = 1;
    for (const auto& variable : session_->GetVariables()) {
      if (variable->GetDimension() <= TSessionVar::kPage) {
        cells *= variable->GetNumFormats();
      }
    }
    if (IsPeriodMethod()) {
      const TSessionVar* contributing = session_->GetVariable(kContributingYears);
      cells *= contributing != nullptr ? contributing->GetNumFormats() : 1;
    }
    // GetSpIntLength reads ranges_, so this must follow the loop that fills it.
    crudeExp_.resize(static_cast<size_t>(nSpInts_));
    for (int16_t k = 1; k <= nSpInts_; ++k) {
      crudeExp_[static_cast<size_t>(k - 1)].assign(static_cast<size_t>(GetSpIntLength(k) * cells), 0.0);
    }
  }
}
QM_TRAIL("SetupIntrvls(const char *sIntervals)", kClassName)

void SurvSpInt::SetupHakulinenConditional() try {
  nSpInts_ = static_cast<int16_t>(std::min<int32_t>(intervals_->GetNumRanges(), INT16_MAX));
  spIntStart_.assign(static_cast<size_t>(nSpInts_), 0);
  expOffsets_.assign(static_cast<size_t>(nIntervals_) + 1, std::vector<int32_t>(static_cast<size_t>(nSpInts_) + 1, -1));
  // Indexed by the range number itself, from 1; slot 0 stays unused.
  caseExpCum_.assign(static_cast<size_t>(nSpInts_) + 1, 1.0);
  int32_t expanded = 0;
  // With ranges 1-3 and 2-5 the starts are 1 and 4 and the total is 7. Interval 2 then holds the
  // positions {2, 4, -1}: 1 + 2 - 1 in the first range and 4 + 2 - 2 in the second.
  for (int16_t k = 1; k <= nSpInts_; ++k) {
    const auto [low, high] = CheckedRange(k);
    const int32_t start = expanded + 1;
    spIntStart_[static_cast<size_t>(k - 1)] = static_cast<int16_t>(start);
    expanded += high - low + 1;
    // Overlapping ranges count a shared interval once each, so the total can pass the 16-bit limit
    // although every single range is valid.
    if (expanded > INT16_MAX) {
      QmException::Throw("Invalid Special Interval", kClassName);
    }
    for (int32_t j = low; j <= high; ++j) {
      std::vector<int32_t>& row = expOffsets_[static_cast<size_t>(j)];
      *std::find(row.begin(), row.end(), -1) = start + j - low;
    }
  }
  nExpanded_ = static_cast<int16_t>(expanded);
}
QM_TRAIL("SetupHakulinenConditional()", kClassName)

void SurvSpInt::InitOffsets(int16_t width) {
  // Row 0 is allocated but not filled, since intervals count from 1; the extra column keeps room
  // for the closing -1.
  spIntOffsets_.assign(static_cast<size_t>(nIntervals_) + 1, std::vector<int32_t>(static_cast<size_t>(width) + 1, -1));
}

void SurvSpInt::SetupCIs() {
  // The session holds the level in percent, so 95 is passed on as 0.95.
  z_ = InverseNormalTwoSided(session_->GetParameter(survival_parameters::kConfidenceLevel) * 0.01);
}

// Decision: a range ending past the number of intervals is refused here too, not only by the session dialog.
std::pair<int16_t, int16_t> SurvSpInt::CheckedRange(int16_t k) const try {
  int32_t low = 0;
  int32_t high = 0;
  intervals_->GetRange(k - 1).GetLow(&low, 'I');
  intervals_->GetRange(k - 1).GetHigh(&high, 'I');
  // The period bounds are years, and the integer division drops an incomplete last year: 66
  // monthly intervals allow years up to 5. The converted high bound therefore stays within the
  // interval count, and the casts below cannot overflow. A range 2-3 becomes 13 to 36.
  if (low < 1 || high < 1 || low > high || high > (IsPeriodMethod() ? nIntervals_ / 12 : nIntervals_)) {
    QmException::Throw("Invalid Special Interval", kClassName);
  }
  if (IsPeriodMethod()) {
    return {static_cast<int16_t>(low * 12 - 11), static_cast<int16_t>(high * 12)};
  }
  return {static_cast<int16_t>(low), static_cast<int16_t>(high)};
}
QM_TRAIL("CheckedRange()", kClassName)

const std::pair<int16_t, int16_t>& SurvSpInt::Range(int16_t k) const try {
  if (k < 1 || static_cast<size_t>(k) > ranges_.size()) {
    QmException::ThrowFormatted("Special interval %d does not exist", kClassName, k);
  }
  return ranges_[static_cast<size_t>(k - 1)];
}
QM_TRAIL("Range(short k)", kClassName)

bool SurvSpInt::NextExpandedOfRow(int16_t row) noexcept {
  // The position starts at -1 and returns there only when the closing -1 is met, so a loop must
  // run to its end before another row is walked. The lists read here exist only under Hakulinen.
  const std::vector<int32_t>& list = expOffsets_[static_cast<size_t>(row)];
  if (list[static_cast<size_t>(iterPos_ + 1)] == -1) {
    iterPos_ = -1;
    return false;
  }
  ++iterPos_;
  return true;
}

int32_t SurvSpInt::GetSpIntOfRow(int16_t row) const noexcept {
  // Uses the position set by NextExpandedOfRow and is valid only after that returned true. Both
  // lists are filled in ascending range order, so one position finds the range here and its
  // expanded position in GetExpandedOfRow.
  return spIntOffsets_[static_cast<size_t>(row)][static_cast<size_t>(iterPos_)];
}

int32_t SurvSpInt::GetExpandedOfRow(int16_t row) const noexcept {
  return expOffsets_[static_cast<size_t>(row)][static_cast<size_t>(iterPos_)];
}

void SurvSpInt::ResetCondStats() noexcept {
  // Each range has a pair, the sum at the even index and the product at the odd one. Set-up leaves
  // both at 0, so without this reset the product would stay 0 whatever is multiplied in.
  for (size_t i = 0; i < condStats_.size(); i += 2) {
    condStats_[i] = 0.0;
    condStats_[i + 1] = 1.0;
  }
}

void SurvSpInt::AddCondInterval(int16_t row, double term, double p) noexcept {
  // The row counts from 0 and the lists from interval 1. With ranges 1-3 and 2-5, row 1 is
  // interval 2 and updates both ranges, while row 3 updates the second alone.
  for (const int32_t k : spIntOffsets_[static_cast<size_t>(row) + 1]) {
    if (k == -1) {
      break;
    }
    condStats_[2 * static_cast<size_t>(k - 1)] += term;
    condStats_[2 * static_cast<size_t>(k - 1) + 1] *= p;
  }
}

void SurvSpInt::ResetCaseExpCum() noexcept {
  std::fill(caseExpCum_.begin(), caseExpCum_.end(), 1.0);
}

void SurvSpInt::ResetPeriodAlive() noexcept {
  // The opening values for a minimum and a maximum search: a very large least and a zero greatest.
  std::fill(periodAlive_.begin(), periodAlive_.end(), std::pair<int32_t, int32_t>{2000000000, 0});
}

int32_t SurvSpInt::GetPeriodMinAlive(int16_t k0) const noexcept {
  return k0 < 0 || k0 >= static_cast<int32_t>(periodAlive_.size()) ? -1 : periodAlive_[static_cast<size_t>(k0)].first;
}

int32_t SurvSpInt::GetPeriodMaxAlive(int16_t k0) const noexcept {
  return k0 < 0 || k0 >= static_cast<int32_t>(periodAlive_.size()) ? -1 : periodAlive_[static_cast<size_t>(k0)].second;
}

void SurvSpInt::AddToCrudeExp(int32_t cell, int16_t k, int32_t interval, double x) {
  // Cells lie one after another, each as long as the range. For range 2-5, cell 1 and interval 3
  // the index is 1 x 4 + 3 - 2 = 5, which GetCrudeExpCum reads as position 1 of cell 1. The
  // interval must lie within the range: the bounds check covers the whole array, not the single
  // cell.
  crudeExp_.at(static_cast<size_t>(k - 1))
      .at(static_cast<size_t>(cell) * static_cast<size_t>(GetSpIntLength(k)) + static_cast<size_t>(interval) -
          static_cast<size_t>(GetSpIntLow(k))) += x;
}

double SurvSpInt::GetCrudeExpCum(int32_t cell, int16_t k, int32_t pos) const {
  return crudeExp_.at(static_cast<size_t>(k - 1))
      .at(static_cast<size_t>(cell) * static_cast<size_t>(GetSpIntLength(k)) + static_cast<size_t>(pos));
}

int32_t SurvSpInt::SeparatorRow() const noexcept {
  // Page rows count from 0, so with 60 intervals the separator is row 60, or 61 after a zeroth
  // row. Expansion rows have no such shift; there range k stands at nIntervals_ + k.
  return nIntervals_ + (session_->GetParameter(survival_parameters::kZerothInterval) != 0 ? 1 : 0);
}

// In months unless the intervals are 12 months long outside the period method; f months per interval.
std::string SurvSpInt::GetRowLabel(int16_t k) const {
  const int32_t months = static_cast<int32_t>(session_->GetParameter(survival_parameters::kMonthsPerInterval));
  const bool period = IsPeriodMethod();
  int32_t low = 0;
  int32_t high = 0;
  // These are the bounds as entered, not the converted ones of Range, so the period years are
  // turned into months below. Years 2-5 give 13 and 60 and the label "12-<60 mo (cond)"; intervals
  // 5-8 of 3 months give "12-<24 mo (cond)".
  intervals_->GetRange(k - 1).GetLow(&low, 'I');
  intervals_->GetRange(k - 1).GetHigh(&high, 'I');
  if (months == 12 && !period) {
    return low == 1 ? "< " + std::to_string(high) + " yr (spec int)"
                    : std::to_string(low - 1) + "-<" + std::to_string(high) + " yr (cond)";
  }
  const int32_t factor = period ? 1 : months;
  if (period) {
    low = low * 12 - 11;
    high *= 12;
  }
  return low == 1 ? "< " + std::to_string(high * factor) + " mo (spec int)"
                  : std::to_string((low - 1) * factor) + "-<" + std::to_string(high * factor) + " mo (cond)";
}

void SurvSpInt::AddRows(VellMatrix2& page, int16_t nCols) try {
  if (nSpInts_ == 0) {
    return;
  }
  // The column widths are those of a page that ComputeSpInts hands over; a template being built has none yet.
  colFlagBits_ = nullptr;
  unsigned char blank[VellMatrix2::kCellSize] = {};
  // The cell begins with the missing value and its remaining bytes stay zero.
  std::memcpy(blank, &kMissingValue, sizeof kMissingValue);
  const int32_t separator = SeparatorRow();
  QmMatrixLabel label;
  label.AddLabel(0, "  ", 0, 0);
  label.AddLabel(1, " ", 0, 0);
  label.SetFlags(kSpecialRowFlags);
  page.AddRow(label, separator, blank);
  SetBlankRow(page, separator, nCols);
  for (int16_t k = 1; k <= nSpInts_; ++k) {
    QmMatrixLabel special;
    special.AddLabel(0, std::to_string(nIntervals_ + k).c_str(), 0, 0);
    special.AddLabel(1, GetRowLabel(k).c_str(), 0, 0);
    special.SetFlags(kSpecialRowFlags);
    page.AddRow(special, separator + k, blank);
    SetBlankRow(page, separator + k, nCols);
  }
}
QM_TRAIL("AddRows(VellMatrix2 *pPage, short nCols)", kClassName)

void SurvSpInt::SetBlankRow(VellMatrix2& page, int32_t row, int16_t nCols) try {
  for (int16_t col = 0; col < nCols; ++col) {
    SetElement(page, kMissingValue, 0, row, col);
  }
}
QM_TRAIL("SetBlankRow(VellMatrix2 *pPage, long lRow, short nCols)", kClassName)

void SurvSpInt::SetElement(VellMatrix2& page, double value, uint16_t flags, int32_t row, int16_t col) try {
  TRateCell{value, flags}.Write(page, row, col);
  // Widths are tracked only while a page's array is set; the flag union below grows in either case
  // until ClearFlagsOr.
  if (colFlagBits_ != nullptr) {
    colFlagBits_[col] = std::max<int16_t>(colFlagBits_[col], static_cast<int16_t>(CountFlagBits(flags)));
  }
  flagsOr_ |= flags;
}
QM_TRAIL("SetElement(QmTable *pTable, double dValue, short nFlags, long lRow, short nCol)", kClassName)

void SurvSpInt::SuppressRows(VellMatrix2& page, int32_t row) try {
  // A zero in column 0, where the number alive otherwise stands, marks the row as having no cases.
  // It is written directly, so neither the column widths nor the flag union change.
  if (row >= 0) {
    TRateCell{0.0, 0}.Write(page, row, 0);
    return;
  }
  const int32_t separator = SeparatorRow();
  for (int32_t r = separator; r <= separator + nSpInts_; ++r) {
    TRateCell{0.0, 0}.Write(page, r, 0);
  }
}
QM_TRAIL("SuppressRows(QmTable *pTable, long lRow)", kClassName)
