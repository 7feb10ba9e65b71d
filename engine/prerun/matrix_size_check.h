// The check of a result matrix's size limits before a run, as the kinds with a table of rows, columns and pages make
// it: a table beyond a limit is refused on the Table tab, naming where the session places the variables of the
// dimensions that make the size refused.
#pragma once

#include "engine/prerun/pre_run_checks.h"

// False (after the refusal) when the session's table exceeds a limit of engine/calc/matrix_size_limits.h.
bool CheckMatrixSize(const TSession& session, TPreRunAnswers& answers);
