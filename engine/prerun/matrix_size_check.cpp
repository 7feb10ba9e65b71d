#include "engine/prerun/matrix_size_check.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/calc/matrix_size_limits.h"
#include "engine/prerun/pre_run_boxes.h"
#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/session_var.h"

namespace {

// The dimensions whose sizes make the figure a refusal names.
std::vector<int32_t> DimensionsOf(const char* what) {
  if (std::strcmp(what, "rows") == 0) {
    return {TSessionVar::kRow};
  }
  if (std::strcmp(what, "columns") == 0) {
    return {TSessionVar::kColumn};
  }
  if (std::strcmp(what, "pages") == 0) {
    return {TSessionVar::kPage};
  }
  if (std::strcmp(what, "cells per page") == 0) {
    return {TSessionVar::kRow, TSessionVar::kColumn};
  }
  return {TSessionVar::kRow, TSessionVar::kColumn, TSessionVar::kPage};
}

}  // namespace

bool CheckMatrixSize(const TSession& session, TPreRunAnswers& answers) {
  const double rows = session.GetDimensionSize(TSessionVar::kRow);
  const double columns = session.GetDimensionSize(TSessionVar::kColumn);
  const double pages = session.GetDimensionSize(TSessionVar::kPage);
  const char* what = nullptr;
  const std::string refusal = MatrixFiguresRefusal(rows * columns * pages, rows, columns, pages, &what);
  if (refusal.empty()) {
    return true;
  }
  std::vector<TSessionPlace> places;
  const std::vector<int32_t> dimensions = DimensionsOf(what);
  for (const auto& variable : session.GetVariables()) {
    for (const int32_t dimension : dimensions) {
      if (variable->GetDimension() == dimension) {
        places.push_back(pre_run::VariablePlace(session, *variable, session_text::kVariableKeys.dimension));
      }
    }
  }
  return pre_run::Refused(answers, pre_run::Box(TPreRunBox::TForm::kAlert, TRefusedSetting::kTable, refusal, places));
}
