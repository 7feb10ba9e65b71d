/*
 * Tests a session's table against the total, per-page and single-dimension limits in that order
 * and words the first refusal. Sizes are multiplied as doubles, so huge tables do not overflow an
 * integer before they are compared.
 */
#include "client/sessionui/matrix_size_limits.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "engine/calc/number_text.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "library/core/qm_string.h"

namespace {

constexpr double kMaxCells = 180000000;
constexpr double kMaxPageCells = 1024000;
constexpr double kMaxDimension = 256000;

std::string Refusal(const std::string& count, const char* what, double limit) {
  return "ALERT:\n\nThe resulting matrix would contain " + count + " " + what + ".\n\nThe maximum allowed is " +
         MatrixLimitText(limit) + ".";
}

}  // namespace

std::string MatrixCountText(double count) {
  char buffer[64];
  // Twenty significant digits keep a large whole count out of exponent notation: 180000001 prints
  // in full and becomes "180,000,001".
  std::snprintf(buffer, sizeof buffer, "%.20g", count);
  QmString text(buffer);
  return InsertThousandSep(text).GetCString();
}

std::string MatrixLimitText(double limit) {
  char buffer[32];
  // The limits fit even a 32-bit long, the largest being 180,000,000.
  std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(limit));
  QmString text(buffer);
  return InsertThousandSep(text).GetCString();
}

std::string MatrixSizeRefusal(const TSession& session) {
  const double rows = session.GetDimensionSize(TSessionVar::kRow);
  const double columns = session.GetDimensionSize(TSessionVar::kColumn);
  const double pages = session.GetDimensionSize(TSessionVar::kPage);
  if (rows * columns * pages > kMaxCells) {
    return Refusal(MatrixCountText(rows * columns * pages), "cells", kMaxCells);
  }
  // Can fail although the total passes: 600 rows by 2,000 columns by 10 pages is 12,000,000 cells,
  // but 1,200,000 per page.
  if (rows * columns > kMaxPageCells) {
    return Refusal(MatrixCountText(rows * columns), "cells per page", kMaxPageCells);
  }
  std::optional<std::pair<double, const char*>> largest;
  // Catches long, thin tables: 300,000 rows by 1 column by 2 pages passes both products but has
  // too many rows.
  for (const auto& [count, word] : {std::pair{rows, "rows"}, std::pair{columns, "columns"}, std::pair{pages, "pages"}}) {
    if (count > kMaxDimension) {
      largest = std::pair{count, word};
    }
  }
  return largest ? Refusal(MatrixCountText(largest->first), largest->second, kMaxDimension) : std::string();
}
