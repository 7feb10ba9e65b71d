/*
 * Measures the session's table on three axes, has the size limits judge the figures, and turns a
 * refusal into an alert. The limit check also hands back the word for the figure that failed, and
 * that word selects the axes whose variables the alert points to.
 */
#include "engine/prerun/matrix_size_check.h"

#include <algorithm>
#include <string>

#include "engine/calc/matrix_size_limits.h"
#include "engine/prerun/pre_run_boxes.h"
#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"

namespace {

// The axes whose sizes make the figure a refusal names.
std::vector<int32_t> DimensionsOf(const std::string& what, const TTableAxes& axes) {
  if (what == "rows") {
    return {axes[0]};
  }
  if (what == "columns") {
    return {axes[1]};
  }
  if (what == "pages") {
    return {axes[2]};
  }
  if (what == "cells per page") {
    return {axes[0], axes[1]};
  }
  // Any other word, such as "cells", means the whole table, so all three axes count.
  return {axes.begin(), axes.end()};
}

}  // namespace

std::vector<TSessionPlace> MatrixSizePlaces(const TSession& session, const char* what, const TTableAxes& axes) {
  const std::vector<int32_t> dimensions = DimensionsOf(what, axes);
  std::vector<TSessionPlace> places;
  for (const auto& variable : session.GetVariables()) {
    if (std::ranges::find(dimensions, variable->GetDimension()) != dimensions.end()) {
      places.push_back(pre_run::VariablePlace(session, *variable, session_text::kVariableKeys.dimension));
    }
  }
  return places;
}

bool CheckMatrixSize(const TSession& session, TPreRunAnswers& answers, const TTableAxes& axes) {
  // The sizes are held as doubles because their product can pass 32 bits: 2000 x 2000 x 2000 is
  // 8,000,000,000.
  const double rows = session.GetDimensionSize(axes[0]);
  const double columns = session.GetDimensionSize(axes[1]);
  const double pages = session.GetDimensionSize(axes[2]);
  // Read only after a refusal, since DimensionsOf takes a std::string, which must not be built
  // from null.
  const char* what = nullptr;
  const std::string refusal = MatrixFiguresRefusal(rows * columns * pages, rows, columns, pages, &what);
  if (refusal.empty()) {
    return true;
  }
  return pre_run::Refused(answers, pre_run::Box(TPreRunBox::TForm::kAlert, TRefusedSetting::kTable, refusal,
                                                MatrixSizePlaces(session, what, axes)));
}
