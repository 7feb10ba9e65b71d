// The interval expected survival that the Hakulinen method gives from one group of four foundation sums (the record
// pass's exp[0] to exp[3], or exp[4] to exp[7]; cohort_interval_row.h), written A, B, C, D in record order: over the
// cases whose potential follow-up reaches the interval, C sums the cumulative expected survival h to its start, B
// sums h (1 - m) over those followed through it, and A and D sum h (1 - sqrt(m)) and h sqrt(m) over those whose
// potential follow-up ends inside it (m is a case's expected survival over the interval). Hakulinen (1982).
//   exact (method 1)       s = D + A, r = C - D - B - A, den = C - s/2; q = ((sqrt(4 den (D/2 + r) + A^2/4) - A/2)
//                          / (2 den))^2, the root of the likelihood of the grouped expected deaths;
//   simplified (method 2)  den = C - D/2; q = 1 - (B + A) / den, the actuarial form.
// 0 when den is 0.
#pragma once

#include <cstdint>

inline constexpr int32_t kHakulinenExact = 1;
inline constexpr int32_t kHakulinenSimplified = 2;

double HakulinenSurvival(const double* sums, int32_t method) noexcept;
