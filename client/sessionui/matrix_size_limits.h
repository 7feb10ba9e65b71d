// The size limits of a result matrix that the rate and frequency sessions share: 180,000,000 cells in all,
// 1,024,000 cells per page and 256,000 rows, columns or pages. A session beyond one is refused before the run.
#pragma once

#include <string>

class TSession;

// The refusal of the first limit the session's table exceeds ("" when it fits): its cells in all, its cells per
// page, then the last of rows, columns and pages that exceeds its limit. Equality passes.
std::string MatrixSizeRefusal(const TSession& session);

// A count with a comma every three digits ("%.20g"), and a limit likewise ("%ld"), as the size messages show them.
std::string MatrixCountText(double count);
std::string MatrixLimitText(double limit);
