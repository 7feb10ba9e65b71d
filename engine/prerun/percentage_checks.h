// The pre-run check of a table's percentages, shared by the frequency and MP-SIR kinds: row percentages are taken
// over the column variables and column percentages over the row variables, which must exist and must not hold
// overlapping groupings; merged ones may, so the user is asked to verify them.
#pragma once

#include <cstdint>

#include "engine/prerun/pre_run_checks.h"

// What differs between the session kinds.
struct TPercentageAxes {
  int32_t rowPercentages;   // the parameter value of row percentages (any other non-zero value is column ones)
  int32_t columnDimension;  // the dimension of the variables row percentages are taken over
  int32_t rowDimension;     // the dimension of the variables column percentages are taken over
  // What stands between "<t>" and "<v>" in the report of overlapping groupings: a space or a line break.
  const char* overlapBreak;
};

// parameter: the session's percentage parameter (0: none), which a Yes to turning percentages off sets to 0 (a mend
// the Statistic page shows). False when the run may not go on.
bool CheckPercentages(TSession& session, int32_t parameter, const TPercentageAxes& axes, TPreRunAnswers& answers);
