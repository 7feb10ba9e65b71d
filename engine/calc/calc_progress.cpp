#include "engine/calc/calc_progress.h"

#include <algorithm>
#include <cstring>

bool QmCalcProgress::SetPercentComplete(int16_t percent) {
  Update(nullptr, percent);
  return ShouldContinue();
}

void QmCalcProgress::Update(const char* text, int16_t percent) {
  if (text != nullptr && std::strncmp(text, record_.text, TJobProgress::kTextSize - 1) != 0) {
    const size_t length = std::min(std::strlen(text), static_cast<size_t>(TJobProgress::kTextSize - 1));
    std::memcpy(record_.text, text, length);
    record_.text[length] = '\0';
  }
  record_.stepPercent = percent;
  // The steps are set before the first update; a calculation that set none reports the step percentage.
  // The last report of a run comes with every step counted and may add its step percentage: never beyond 100.
  const int32_t steps = std::max<int32_t>(stepCount_, 1);
  record_.overallPercent = static_cast<int16_t>(std::clamp((int32_t{currentStep_} * 100 + percent) / steps, 0, 100));
  if (sink_ != nullptr) {
    sink_->ShowProgress(record_);
  }
}
