// The three pieces every survival table shares for its standard errors and confidence limits (cohort and special
// rows alike): the cell flags they set, the log(-log) confidence interval of a survival proportion, and the
// percentage scaling of a value that may be missing.
//
// Standard errors are Greenwood's (1926): for interval i with deaths d and effective number at risk n (n = N under
// Kaplan-Meier, N - (lost + withdrawn)/2 actuarially), g_i = d / ((n - d) n), 0 when that product is 0; the SE of an
// interval proportion p_i is sqrt(g_i) p_i and of a cumulative P_i sqrt(g_1 + ... + g_i) P_i. Relative survival
// treats expected survival as fixed and takes the same terms.
#pragma once

#include <cstdint>

namespace surv_flags {

// Cell flag words of survival tables (the footnote character each shows).
inline constexpr uint16_t kBelowMinimum = 0x40;     // "~" a compared page has fewer cases than the minimum
inline constexpr uint16_t kOverOne = 0x80;          // "*" relative survival above 1.0 set to 1.0
inline constexpr uint16_t kHeld = 0x100;            // "#" cumulative relative survival held at an earlier value
inline constexpr uint16_t kNoCasesLeft = 0x200;     // "!" not enough intervals
inline constexpr uint16_t kSeOverLimit = 0x400;     // "^" standard error above the session's percentage
inline constexpr uint16_t kNotCalculable = 0x800;   // "+" the statistic could not be calculated
inline constexpr uint16_t kTooWide = 0x1000;        // "@" the interval is wider than the width limit
inline constexpr uint16_t kCrudeAdjusted = 0x2000;  // "&"

}  // namespace surv_flags

// The width limit of every caller, in standard errors.
inline constexpr double kConfidenceWidthLimit = 5.0;

// The two-sided confidence limits of a proportion p with standard error se on the log(-log) scale (Kalbfleisch and
// Prentice): t = |se / (p ln p)|, lower = p^exp(z t), upper = p^exp(-z t). Not calculable (both limits missing with
// kNotCalculable) when p is 0 or 1, or at or above 1 when strict (relative survival), or when p ln p is 0 (a
// negative p included: its logarithm is taken as 0). Limits more than widthLimit standard errors apart keep their
// values and both get kTooWide. Without strict, a p above 1 gives a lower limit above p and an upper one below it.
void ComputeConfIntervals(double& lower, double& upper, uint16_t& lowerFlags, uint16_t& upperFlags, double p, double se,
                          double z, double widthLimit, bool strict) noexcept;

// x times factor, unless x is the missing value, which stays.
double ScaleUnlessMissing(double x, int32_t factor) noexcept;
