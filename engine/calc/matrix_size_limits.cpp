#include "engine/calc/matrix_size_limits.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "engine/calc/number_text.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "library/core/qm_string.h"

std::string MatrixCountText(double count) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.20g", count);
  QmString text(buffer);
  return InsertThousandSep(text).GetCString();
}

std::string MatrixLimitText(double limit) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(limit));
  QmString text(buffer);
  return InsertThousandSep(text).GetCString();
}

std::string MatrixLimitRefusal(double count, const char* what, double limit) {
  return "ALERT:\n\nThe resulting matrix would contain " + MatrixCountText(count) + " " + what +
         ".\n\nThe maximum allowed is " + MatrixLimitText(limit) + ".";
}

std::string MatrixSizeRefusal(const TSession& session, bool alternate) {
  const double rows = session.GetDimensionSize(alternate ? TSessionVar::kAltRow : TSessionVar::kRow);
  const double columns = session.GetDimensionSize(alternate ? TSessionVar::kAltColumn : TSessionVar::kColumn);
  const double pages = session.GetDimensionSize(alternate ? TSessionVar::kAltPage : TSessionVar::kPage);
  return MatrixFiguresRefusal(rows * columns * pages, rows, columns, pages);
}

std::string MatrixFiguresRefusal(double cells, double rows, double columns, double pages, const char** what) {
  struct TExceeded {
    double count;
    const char* word;
    double limit;
  };
  std::optional<TExceeded> exceeded;
  if (cells > kMaxMatrixCells) {
    exceeded = TExceeded{cells, "cells", kMaxMatrixCells};
  } else if (rows * columns > kMaxMatrixPageCells) {
    exceeded = TExceeded{rows * columns, "cells per page", kMaxMatrixPageCells};
  } else {
    for (const auto& [count, word] :
         {std::pair{rows, "rows"}, std::pair{columns, "columns"}, std::pair{pages, "pages"}}) {
      if (count > kMaxMatrixDimension) {
        exceeded = TExceeded{count, word, kMaxMatrixDimension};
      }
    }
  }
  if (what != nullptr) {
    *what = exceeded ? exceeded->word : nullptr;
  }
  if (!exceeded) {
    return std::string();
  }
  return MatrixLimitRefusal(exceeded->count, exceeded->word, exceeded->limit);
}
