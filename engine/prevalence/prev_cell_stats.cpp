/*
 * Turns counts and populations into percents, standard errors and confidence limits, without
 * keeping any state. CountStatistics gives the limits of a bare count, and CrudePrevalence
 * rescales them to percent. AgeAdjustedPrevalence instead sums weighted groups and derives its own
 * limits. Percent results start out missing, so an early return reports a missing percent.
 */
#include "engine/prevalence/prev_cell_stats.h"

#include <algorithm>
#include <cmath>

#include "engine/calc/distributions.h"

namespace {

// scale x the chi-square quantile, or the missing value when the quantile is.
double Scaled(double scale, double p, double df) {
  const double quantile = InverseChiSquare(p, df);
  // Scaling the missing value would make it unrecognisable: half of -1e30 no longer equals
  // kMissingValue.
  return quantile == kMissingValue ? kMissingValue : scale * quantile;
}

}  // namespace

PrevCountStats CountStatistics(double count, double halfAlpha) {
  PrevCountStats stats;
  stats.standardError = std::sqrt(count);
  // A count of 0 would give 0 degrees of freedom, so its lower limit is set directly. For a count
  // of 10 and halfAlpha 0.025 the limits are about 4.80 and 18.39.
  stats.lower = count > 0 ? Scaled(0.5, halfAlpha, 2 * count) : 0.0;
  stats.upper = Scaled(0.5, 1 - halfAlpha, 2 * (count + 1));
  return stats;
}

PrevPercent CrudePrevalence(double count, double population, double halfAlpha) {
  PrevPercent result;
  // Written as a negation so that a NaN population is also missing.
  if (!(population > 0)) {
    return result;
  }
  const PrevCountStats limits = CountStatistics(count, halfAlpha);
  const double scale = 100 / population;
  result.missing = false;
  result.percent = scale * count;
  result.standardError = scale * limits.standardError;
  result.lower = limits.lower == kMissingValue ? kMissingValue : scale * limits.lower;
  result.upper = limits.upper == kMissingValue ? kMissingValue : scale * limits.upper;
  return result;
}

PrevPercent AgeAdjustedPrevalence(const PrevAgeGroup* groups, int32_t count, double userAgeStandard, double halfAlpha) {
  PrevPercent result;
  double rate = 0.0;
  double variance = 0.0;
  double largest = 0.0;
  double population = 0.0;
  bool missing = false;
  for (int32_t l = 0; l < count; ++l) {
    const PrevAgeGroup& group = groups[l];
    population += group.population;
    if (group.population > 0 && !missing) {
      if (userAgeStandard > 0) {
        // With a standard population of 200 out of 1000 and a population of 5000, the factor is
        // 0.00004; 10 cases then add 0.0004 to the rate, or 0.04 percent.
        const double factor = group.standardPopulation / userAgeStandard / group.population;
        variance += factor * factor * group.count;
        largest = std::max(largest, factor);
        rate += group.count * factor;
      } else {
        missing = true;
      }
    } else if (group.count > 0) {
      missing = true;
    }
  }
  if (missing || population == 0) {
    return result;
  }
  result.missing = false;
  result.percent = 100 * rate;
  result.standardError = 100 * std::sqrt(variance);
  result.lower = variance > 0 ? Scaled(100 * variance / (2 * rate), halfAlpha, 2 * rate * rate / variance) : 0.0;
  // The largest factor stands for one further case, so the upper limit stays above 0 when there
  // are no cases. It is missing only if no factor is above 0.
  const double upperVariance = variance + largest * largest;
  result.upper = upperVariance > 0 ? Scaled(100 * upperVariance / (2 * (rate + largest)), 1 - halfAlpha,
                                            2 * (rate + largest) * (rate + largest) / upperVariance)
                                   : kMissingValue;
  return result;
}
