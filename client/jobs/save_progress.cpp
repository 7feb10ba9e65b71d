/*
 * Turns positions and steps into percents and hands them to a progress dialog. StepBy leads to
 * SetPosition, which leads to SetPercentComplete, where QmSaveProgress moves the dialog and learns
 * of a cancel.
 */
#include "client/jobs/save_progress.h"

#include <algorithm>
#include <limits>

#include "client/jobs/progress_dialog.h"

void QmProgress::ShowAmount(int32_t amount) {
  ShowPercent(Percent(amount));
}

int32_t QmProgress::GetPercent() {
  return Percent(static_cast<int64_t>(GetPosition()) - GetMinimum());
}

void QmProgress::SetMaximum(int32_t maximum) {
  if (maximum > minimum_) {
    maximum_ = maximum;
  }
}

void QmProgress::SetMinimum(int32_t minimum) {
  if (minimum < maximum_) {
    minimum_ = minimum;
  }
}

void QmProgress::SetPosition(int32_t position) {
  position_ = position;
  SetPercentComplete(Percent(static_cast<int64_t>(position) - GetMinimum()));
}

void QmProgress::StepBy(int32_t amount) {
  // Added in 64 bits and then held to the 32-bit range: a step of 1 from 2147483647 stays there
  // instead of wrapping.
  const int64_t position = static_cast<int64_t>(GetPosition()) + amount;
  SetPosition(static_cast<int32_t>(
      std::clamp<int64_t>(position, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
}

int16_t QmProgress::Percent(int64_t value) const {
  // At least 1, as the setters keep the maximum above the minimum, so the division is defined. In
  // a range of 0 to 200, 50 gives 5000 / 200 = 25.
  const int64_t span = static_cast<int64_t>(maximum_) - minimum_;
  return static_cast<int16_t>(std::clamp<int64_t>(value * 100 / span, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

QmSaveProgress::QmSaveProgress(TProgressDialog& dialog, std::chrono::milliseconds interval)
    : dialog_(dialog), interval_(interval) {
  SetRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

bool QmSaveProgress::ShouldContinue() {
  return dialog_.ShouldContinue();
}

void QmSaveProgress::SetMessage(const char* text, int16_t) {
  dialog_.SetText(text);
}

bool QmSaveProgress::SetPercentComplete(int16_t percent) {
  if (interval_.count() > 0) {
    const auto now = std::chrono::steady_clock::now();
    // With an interval of 100 ms, reports at 0, 40 and 110 ms reach the dialog at 0 and 110.
    if (passed_.has_value() && now - *passed_ < interval_) {
      return continues_;
    }
    passed_ = now;
  }
  dialog_.SetPercent(percent);
  continues_ = dialog_.ShouldContinue();
  return continues_;
}
