// CohortIntervalRow: one life-table interval of one cohort, the unit of the survival foundation matrix and of the
// record pass's per-case work rows. Rows are addressed by interval number: row 0 unused, rows 1 to the number of
// intervals the life-table intervals, then the special rows (one per special interval, or one per expanded position
// under the Hakulinen method). Only row 1 and the special rows count cases entering; the outcomes count where a
// case's follow-up stops.
//
// exp, statistics 5 and 7 only (m: a case's expected survival over interval k, h: its cumulative expected survival
// from the begin date to the start of k):
//   Ederer II (no heterogeneity adjustment): exp[0] sums m over the cases followed into k, exp[1] sums h x m over
//     all cases of the cohort; a special row sums in exp[0] and exp[1] the product of m over all intervals of the
//     cases entering it (its work row starts each case at exp[1] = 1, so for statistics 6, 9 and 10 the matrix's
//     special rows hold the cases entering in exp[1]).
//   Hakulinen (over each case's potential follow-up to the study cut-off; the interval holding the cut-off is partial
//     and uses sqrt(m), the survival over half the interval): exp[2] += h; complete: exp[1] += h(1 - m) and, when
//     followed, exp[5] += 1 - m; partial: exp[3] += h sqrt(m), exp[0] += h(1 - sqrt(m)) and, when followed,
//     exp[7] += sqrt(m), exp[4] += 1 - sqrt(m); followed: exp[6] = 1. exp[8] and exp[9] stay 0.
#pragma once

#include <cstdint>

struct CohortIntervalRow {
  int32_t nEntered = 0;
  int32_t nDied = 0;
  int32_t nDiedOther = 0;
  int32_t nLost = 0;
  int32_t nWithdrawn = 0;
  double exp[10] = {};
};
