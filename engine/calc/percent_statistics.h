// Row and column percents of a frequency: the counts of one line (a column of rows for column percents, a row of
// column groups for row percents), its Total cell last, give each count's percent of the total and the cumulative
// percent down the line. A line that holds a count below the minimum (or a suppressed count) has every percent
// suppressed, its Total included.
#pragma once

#include <span>

#include "engine/calc/rate_cell.h"

// counts: the line's count cells as the matrix holds them, the Total cell last (0 until written). The Total cell
// receives the line's total (or the missing value with 0x400 when a short count was met and the line has more than
// one cell); percents and cumulative (each as long as counts) receive the percent and cumulative percent cells.
// Returns whether a short count was met; flags notes a missing percent ("~").
bool CalcLinePercents(std::span<TRateCell> counts, std::span<TRateCell> percents, std::span<TRateCell> cumulative,
                      TRateCellFlags& flags);
