// The size limits of a result matrix that the session kinds share: 180,000,000 cells in all,
// 1,024,000 cells per page and 256,000 rows, columns or pages. A session beyond one is refused before the run.
#pragma once

#include <string>

class TSession;

// The refusal of the first limit the session's table exceeds ("" when it fits): its cells in all, its cells per
// page, then the last of rows, columns and pages that exceeds its limit. Equality passes. With alternate the
// table is that of the Alt Row, Alt Column and Alt Page dimensions.
std::string MatrixSizeRefusal(const TSession& session, bool alternate = false);
// The same over figures given: the cells in all, and the rows, columns and pages; what, when given, receives the
// word of the limit exceeded ("cells", "cells per page", "rows", "columns" or "pages"; null when all fit).
std::string MatrixFiguresRefusal(double cells, double rows, double columns, double pages, const char** what = nullptr);

// The limits, and the refusal of one: "The resulting matrix would contain <count> <what>." with the count and the
// limit given thousands separators.
inline constexpr double kMaxMatrixCells = 180000000;
inline constexpr double kMaxMatrixPageCells = 1024000;
inline constexpr double kMaxMatrixDimension = 256000;
std::string MatrixLimitRefusal(double count, const char* what, double limit);
// A count or a limit with a comma every three digits, as the size messages show them.
std::string MatrixCountText(double count);
std::string MatrixLimitText(double limit);
