/*
 * Turns one cell's totals into the ratio, its limits, the excess risk and the means, with the
 * flags to show beside them. ComputeOEStatistics asks SIRConfidence for limits only when the
 * expected count is not zero, because Lower and Upper divide by it unchecked. Statistics without a
 * basis become the missing value or stay 0, depending on the statistic.
 */
#include "engine/sir/sir_oe_statistics.h"

#include <cmath>

#include "engine/calc/distributions.h"
#include "library/core/qm_missing_value.h"

namespace {

constexpr double kExcessRiskPer = 10000.0;

bool IsMissing(double value) noexcept {
  return QmIsMissingValue(value);
}

// Byar's limit (Breslow and Day): n / E x (1 - 1/(9n) + sign x z/(3 sqrt(n)))^3.
double Byar(double n, double expected, double signedZ) {
  // With n = 10, E = 5 and z = 1.96 the lower term is 0.782, its cube 0.479 and the limit 0.96.
  const double term = 1.0 - 1.0 / (9.0 * n) + signedZ / (3.0 * std::sqrt(n));
  return n / expected * term * term * term;
}

}  // namespace

SIRConfidence::SIRConfidence(double level, bool exact)
    : level_(level), exact_(exact), z_(InverseNormalTwoSided(level * 0.01)) {}

double SIRConfidence::Lower(int32_t observed, double expected) const {
  // Byar's formula would divide by zero for no events, and the chi-square would have 0 degrees of
  // freedom.
  if (observed == 0) {
    return 0.0;
  }
  if (exact_) {
    // At 95 % and 10 events this is the 0.025 quantile with 20 degrees of freedom; Upper takes
    // 0.975 with 22.
    const double q = InverseChiSquare((1.0 - level_ * 0.01) / 2.0, 2.0 * observed);
    return IsMissing(q) ? kMissingValue : q / (2.0 * expected);
  }
  if (IsMissing(z_)) {
    return kMissingValue;
  }
  const double lower = Byar(observed, expected, -z_);
  // For a single event a z above about 2.67 makes the term, and so its cube, negative.
  return lower < 0.0 ? 0.0 : lower;
}

double SIRConfidence::Upper(int32_t observed, double expected) const {
  if (exact_) {
    const double q = InverseChiSquare(1.0 - (1.0 - level_ * 0.01) / 2.0, 2.0 * (observed + 1.0));
    return IsMissing(q) ? kMissingValue : q / (2.0 * expected);
  }
  if (IsMissing(z_)) {
    return kMissingValue;
  }
  // The upper limit is that of one more event, which also keeps n above 0 when none was observed.
  return Byar(observed + 1.0, expected, z_);
}

SIROEStatistics ComputeOEStatistics(const SIROECell& cell, const SIRConfidence& confidence) {
  SIROEStatistics s;
  const int32_t o = cell.observed;
  const double e = cell.sums[1];
  s.observed = o;
  s.expected = e;
  s.expectedFlags =
      static_cast<uint16_t>((cell.closest ? kSIRClosestFlag : 0) | (cell.zeroReferent ? kSIRZeroReferentFlag : 0));
  const uint16_t zeroFlag = cell.zeroReferent ? kSIRZeroReferentFlag : 0;
  // With neither events nor expected events both branches are passed over: ratio and limits stay 0
  // and are not flagged as not calculated.
  if (e != 0.0) {
    s.ratio = o / e;
    s.lower = confidence.Lower(o, e);
    s.upper = confidence.Upper(o, e);
    // An interval of 0 to 0 would pass the upper test, so it is ruled out separately.
    s.excludesOne = !IsMissing(s.lower) && !IsMissing(s.upper) && (s.lower > 1.0 || s.upper < 1.0) &&
                    !(s.lower == 0.0 && s.upper == 0.0);
  } else if (o > 0) {
    // Events where none were expected: no ratio, rather than a ratio of 0 that reads as no excess.
    s.ratio = s.lower = s.upper = kMissingValue;
    s.ratioFlags = s.limitFlags = kSIRNotCalculatedFlag;
  }
  s.ratioFlags |= static_cast<uint16_t>((s.excludesOne ? kSIRExcludesOneFlag : 0) | zeroFlag);
  const double py = cell.sums[0];
  // 12 events against 7 expected in 20,000 person-years give 5 x 10,000 / 20,000 = 2.5.
  s.excessRisk = py != 0.0 ? (o - e) * kExcessRiskPer / py : 0.0;
  s.persons = cell.persons;
  s.personYears = py;
  // Without persons the mean person-years stay 0, while the mean age and date become missing, as 0
  // would read as a real age or date.
  if (cell.persons >= 1) {
    s.meanPersonYears = py / cell.persons;
    s.meanAgeAtExposure = cell.sums[2] / cell.persons;
    s.meanDateOfExposure = cell.sums[3] / cell.persons;
  } else {
    s.meanAgeAtExposure = s.meanDateOfExposure = kMissingValue;
  }
  if (o >= 1) {
    s.meanAgeAtEvent = cell.sums[4] / o;
    s.meanDateOfEvent = cell.sums[5] / o;
  } else {
    s.meanAgeAtEvent = s.meanDateOfEvent = kMissingValue;
  }
  return s;
}
