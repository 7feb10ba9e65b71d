#include "engine/calc/rate_statistics.h"

#include <algorithm>
#include <cmath>

#include "engine/calc/distributions.h"
#include "library/core/qm_exception.h"

namespace {

long double Square(long double x) noexcept {
  return x * x;
}

// The chi-square quantile q(p; df) times factor, or missing when the quantile is.
double ScaledChiSquare(double p, long double df, long double factor) {
  const double q = InverseChiSquare(p, static_cast<double>(df));
  return QmIsMissingValue(q) ? kMissingValue : static_cast<double>(q * factor);
}

}  // namespace

int32_t RateScale(double parameter30) noexcept {
  const auto scale = static_cast<int32_t>(parameter30);
  return scale == 0 ? 100000 : scale;
}

// Crude rate R = d / n x k of d cases in a population n at scale k, with the standard error sqrt(d) x k / n and
// the exact Poisson limits in their chi-square form (Garwood 1936):
//   lower = q(alpha / 2; 2d) / 2 x k / n,   upper = q(1 - alpha / 2; 2 (d + 1)) / 2 x k / n,
// q(p; f) the chi-square quantile. A count of 0 has lower limit 0 and no standard error; a negative count (from
// summary files) has neither standard error nor lower limit. The ratio inputs are x = 1 / n, V = d / n^2 and
// x2 = 1 / n^2 (Fay 1999). A population that is not positive leaves every value missing.
TRateStatistics CalcCrudeRate(double count, double population, const TRateOptions& options) {
  TRateStatistics cell;
  if (!(population > 0)) {
    return cell;
  }
  const long double d = count;
  const long double n = population;
  const long double scale = options.scale;
  cell.rate = static_cast<double>(d / n * scale);
  cell.ratioX = static_cast<double>(1 / n);
  cell.ratioX2 = static_cast<double>(Square(1 / n));
  cell.ratioV = static_cast<double>(d / Square(n));
  if (d > 0) {
    cell.standardError = static_cast<double>(std::sqrt(d) * scale / n);
  }
  if (options.limits) {
    if (d > 0) {
      cell.lower = ScaledChiSquare(options.alpha / 2, 2 * d, 0.5L * scale / n);
    } else if (d == 0) {
      cell.lower = 0;
    }
    cell.upper = ScaledChiSquare(1 - options.alpha / 2, 2 * (d + 1), 0.5L * scale / n);
  }
  return cell;
}

// Direct age adjustment, one age group g of the cell at a time, with its count d_g and population n_g: the weight
// w_g = s_g / S (standard population of the group over the cell's standard-population denominator) and the weight
// ratio u_g = w_g / n_g. An age group with cases but no population counts its cases as population (n_g = d_g); a
// negative population with cases makes the cell not calculable.
void TAgeAdjustedRate::AddAgeGroup(double count, double population, int64_t standard, int64_t denominator) try {
  const long double d = count;
  long double n = population;
  count_ += d;
  population_ += n;
  if (n == 0 && d > 0) {
    n = d;
    populationSetToCount_ = true;
  }
  if (n > 0) {
    if (denominator == 0) {
      QmException::Throw("Standard population denominator = 0", "CalcAARates");
    }
    const long double ratio = static_cast<long double>(standard) / denominator / n;
    rate_ += d * ratio;
    largestRatio_ = std::max(largestRatio_, ratio);
    ratioSum_ += ratio;
    ratioSquareSum_ += Square(ratio);
    ++usedGroups_;
    variance_ += d * Square(ratio);
  } else if (d > 0) {
    notCalculable_ = true;
  }
}
QM_TRAIL("AddAgeGroup()", "TAgeAdjustedRate")

// The age-adjusted rate R = sum d_g u_g with variance V = sum d_g u_g^2 and standard error sqrt(V), scaled by k.
// Gamma limits of Fay and Feuer (1997), q(p; f) the chi-square quantile:
//   lower = V / (2R) x q(alpha / 2; 2 R^2 / V),
//   upper = (V + x2) / (2 (R + x)) x q(1 - alpha / 2; 2 (R + x)^2 / (V + x2)),
// with x = max u_g and x2 = x^2, or in the modification of Tiwari, Clegg and Zou (2006) x = mean u_g and
// x2 = mean u_g^2 over the age groups with population. A rate of 0 has lower limit 0 and no standard error. When
// V + x2 or R + x is not positive (every used age group has standard weight 0, or negative summary counts) the upper
// limit is missing. A cell whose total population is not positive, or that is not calculable, has every value
// missing.
TRateStatistics TAgeAdjustedRate::Finish(const TRateOptions& options) const {
  TRateStatistics cell;
  const long double scale = options.scale;
  long double x = largestRatio_;
  long double x2 = Square(largestRatio_);
  if (options.modifiedGamma) {
    x = usedGroups_ > 0 ? ratioSum_ / usedGroups_ : 0;
    x2 = usedGroups_ > 0 ? ratioSquareSum_ / usedGroups_ : 0;
  }
  cell.ratioX = static_cast<double>(x);
  cell.ratioV = static_cast<double>(variance_);
  cell.ratioX2 = static_cast<double>(x2);
  cell.populationSetToCount = populationSetToCount_;
  if (!(population_ > 0) || notCalculable_) {
    return cell;
  }
  const long double rate = rate_;
  const long double variance = variance_;
  if (rate > 0) {
    if (variance > 0) {
      cell.standardError = static_cast<double>(std::sqrt(variance) * scale);
    }
    if (options.limits && variance > 0) {
      cell.lower = ScaledChiSquare(options.alpha / 2, 2 * Square(rate) / variance, variance / (2 * rate) * scale);
    }
  } else if (options.limits) {
    cell.lower = 0;
  }
  if (options.limits && variance + x2 > 0 && rate + x > 0) {
    cell.upper = ScaledChiSquare(1 - options.alpha / 2, 2 * Square(rate + x) / (variance + x2),
                                 (variance + x2) / (2 * (rate + x)) * scale);
  }
  cell.rate = static_cast<double>(rate * scale);
  return cell;
}
