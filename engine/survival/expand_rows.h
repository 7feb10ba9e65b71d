// The expansion rows of one life table (Expand, expand.h): per row 44 values and their cell flag words. Row r (from
// 0) holds interval r + 1 for r below the number of intervals n; row n separates the special intervals, which
// follow in rows n + 1 on (surv_sp_int.h). Columns of statistics 5, 6 and 9 (7 adds its crude probabilities from 23
// on):
//    0 alive at the start        1 died             2 lost to follow-up    3 withdrawn alive    4 effective at risk
//    5, 6 observed interval, cumulative          7, 8 expected interval, cumulative (5 and 7 only)
//    9, 10 relative interval, cumulative (5 and 7 only)
//   11, 12 standard errors of 5 and 6            13, 14 and 15, 16 confidence limits of 5 and of 6
//   17, 18 standard errors of 9 and 10           19, 20 and 21, 22 confidence limits of 9 and of 10
// Values are proportions until the percentages are taken; the missing value -1e30 stands with kNotCalculable or
// kNoCasesLeft.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace expand_column {

inline constexpr int32_t kAlive = 0;
inline constexpr int32_t kDied = 1;
inline constexpr int32_t kLost = 2;
inline constexpr int32_t kWithdrawn = 3;
inline constexpr int32_t kEffective = 4;
inline constexpr int32_t kIntervalObserved = 5;
inline constexpr int32_t kCumObserved = 6;
inline constexpr int32_t kIntervalExpected = 7;
inline constexpr int32_t kCumExpected = 8;
inline constexpr int32_t kIntervalRelative = 9;
inline constexpr int32_t kCumRelative = 10;
inline constexpr int32_t kSeIntervalObserved = 11;
inline constexpr int32_t kSeCumObserved = 12;
inline constexpr int32_t kIntervalObservedLower = 13;
inline constexpr int32_t kIntervalObservedUpper = 14;
inline constexpr int32_t kCumObservedLower = 15;
inline constexpr int32_t kCumObservedUpper = 16;
inline constexpr int32_t kSeIntervalRelative = 17;
inline constexpr int32_t kSeCumRelative = 18;
inline constexpr int32_t kIntervalRelativeLower = 19;
inline constexpr int32_t kIntervalRelativeUpper = 20;
inline constexpr int32_t kCumRelativeLower = 21;
inline constexpr int32_t kCumRelativeUpper = 22;
// The observed survival of a row with its standard errors and confidence limits (5, 6 and 11 to 16), and the expected
// and relative survival with the relative survival's standard errors and limits (7 to 10 and 17 to 22).
inline constexpr std::array<int32_t, 8> kObservedStatistics = {
    kIntervalObserved,      kCumObserved,           kSeIntervalObserved, kSeCumObserved,
    kIntervalObservedLower, kIntervalObservedUpper, kCumObservedLower,   kCumObservedUpper};
inline constexpr std::array<int32_t, 10> kRelativeStatistics = {
    kIntervalExpected, kCumExpected,           kIntervalRelative,      kCumRelative,      kSeIntervalRelative,
    kSeCumRelative,    kIntervalRelativeLower, kIntervalRelativeUpper, kCumRelativeLower, kCumRelativeUpper};
// Statistic 7: 1 - the cumulative observed survival, then for the cancer (24 on) and for other causes (34 on) the
// interval (conditional) and unconditional crude probabilities, their standard errors, the cumulative value, its
// standard error, and the confidence limits of the unconditional and of the cumulative value.
inline constexpr int32_t kAllCausesDead = 23;
inline constexpr int32_t kCancerInterval = 24;
inline constexpr int32_t kOtherInterval = 34;
// Offsets from kCancerInterval or kOtherInterval.
inline constexpr int32_t kCrudeUnconditional = 1;
inline constexpr int32_t kCrudeSeInterval = 2;
inline constexpr int32_t kCrudeSeUnconditional = 3;
inline constexpr int32_t kCrudeCumulative = 4;
inline constexpr int32_t kCrudeSeCumulative = 5;
inline constexpr int32_t kCrudeUnconditionalLower = 6;
inline constexpr int32_t kCrudeCumulativeLower = 8;
inline constexpr int32_t kCount = 44;

}  // namespace expand_column

// The expansion row of statistic 10 (crude probabilities from recorded causes of death): 0 alive at the start, 1 died
// of the specified cause, 2 died of other causes, 3 lost, 4 withdrawn, 5 effective at risk, 6 and 7 interval and
// cumulative observed survival, 8 and 9 their standard errors, 10 to 13 their confidence limits, 14 the cumulative
// probability of death from all causes; then per cause the conditional and unconditional interval probabilities,
// their standard errors and the cumulative probability with its standard error and the confidence limits of the
// unconditional and of the cumulative value:
//   specified cause  15, 16 values   17, 18 SEs   23 cumulative, 24 its SE   25, 26 and 27, 28 limits
//   other causes     19, 20 values   21, 22 SEs   29 cumulative, 30 its SE   31, 32 and 33, 34 limits
namespace cod_column {

inline constexpr int32_t kAlive = 0;
inline constexpr int32_t kCauseDied = 1;
inline constexpr int32_t kOtherDied = 2;
inline constexpr int32_t kLost = 3;
inline constexpr int32_t kWithdrawn = 4;
inline constexpr int32_t kEffective = 5;
inline constexpr int32_t kIntervalObserved = 6;
inline constexpr int32_t kCumObserved = 7;
inline constexpr int32_t kSeIntervalObserved = 8;
inline constexpr int32_t kSeCumObserved = 9;
inline constexpr int32_t kIntervalObservedLower = 10;
inline constexpr int32_t kCumObservedLower = 12;
inline constexpr int32_t kAllCausesDead = 14;
inline constexpr int32_t kCauseInterval = 15;
inline constexpr int32_t kCauseUnconditional = 16;
inline constexpr int32_t kSeCauseInterval = 17;
inline constexpr int32_t kSeCauseUnconditional = 18;
inline constexpr int32_t kOtherInterval = 19;
inline constexpr int32_t kOtherUnconditional = 20;
inline constexpr int32_t kSeOtherInterval = 21;
inline constexpr int32_t kSeOtherUnconditional = 22;
inline constexpr int32_t kCauseCumulative = 23;
inline constexpr int32_t kSeCauseCumulative = 24;
inline constexpr int32_t kCauseUnconditionalLower = 25;
inline constexpr int32_t kCauseCumulativeLower = 27;
inline constexpr int32_t kOtherCumulative = 29;
inline constexpr int32_t kSeOtherCumulative = 30;
inline constexpr int32_t kOtherUnconditionalLower = 31;
inline constexpr int32_t kOtherCumulativeLower = 33;
inline constexpr int32_t kCount = 35;

}  // namespace cod_column

struct ExpandRows {
  std::vector<std::array<double, expand_column::kCount>> values;
  std::vector<std::array<uint16_t, expand_column::kCount>> flags;

  void Set(int32_t row, int32_t col, double value, uint16_t flag) {
    values[static_cast<size_t>(row)][static_cast<size_t>(col)] = value;
    flags[static_cast<size_t>(row)][static_cast<size_t>(col)] = flag;
  }
  double Value(int32_t row, int32_t col) const { return values[static_cast<size_t>(row)][static_cast<size_t>(col)]; }
  uint16_t Flag(int32_t row, int32_t col) const { return flags[static_cast<size_t>(row)][static_cast<size_t>(col)]; }
};
