// The check of a result matrix's size limits before a run, as the kinds with a table of rows, columns and pages make
// it: a table beyond a limit is refused on the Table tab, naming where the session places the variables of the
// dimensions that make the size refused.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/prerun/pre_run_checks.h"
#include "engine/session/session_var.h"

// The dimensions of a table's rows, columns and pages, in that order.
using TTableAxes = std::array<int32_t, 3>;
inline constexpr TTableAxes kTableAxes = {TSessionVar::kRow, TSessionVar::kColumn, TSessionVar::kPage};

// Where the session places the variables of the axes whose size makes the figure a refusal names ("cells",
// "cells per page", "rows", "columns" or "pages"), in the session's order.
std::vector<TSessionPlace> MatrixSizePlaces(const TSession& session, const char* what, const TTableAxes& axes);

// False (after the refusal) when the session's table on the axes exceeds a limit of engine/calc/matrix_size_limits.h.
bool CheckMatrixSize(const TSession& session, TPreRunAnswers& answers, const TTableAxes& axes = kTableAxes);
