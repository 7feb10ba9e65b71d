#include "engine/values/cell_count.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"

namespace {

// A dimension size, or a product of them, as a whole count: truncated toward zero and held to 0 .. 2^31 - 1, so that
// no size converts out of range.
int64_t WholeCount(double size) noexcept {
  if (!(size > 0)) {
    return 0;
  }
  return static_cast<int64_t>(std::min(std::trunc(size), static_cast<double>(std::numeric_limits<int32_t>::max())));
}

}  // namespace

int32_t ComputeCellCount(const TSession& session) noexcept {
  int64_t count = 0;
  try {
    if (session.GetParameter(prevalence_parameters::kStandardPrevalenceTable) != 0) {
      count += WholeCount(session.GetDimensionSize(TSessionVar::kColumn) *
                          (session.GetDimensionSize(TSessionVar::kRow) * session.GetDimensionSize(TSessionVar::kPage)));
    }
    if (session.GetParameter(prevalence_parameters::kSurvivalSummary) != 0 ||
        session.GetParameter(prevalence_parameters::kDetailedSurvival) != 0) {
      count += WholeCount(session.GetDimensionSize(TSessionVar::kNotApplicable));
    }
  } catch (...) {
    // The count of what could be sized stands.
  }
  return static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
}
