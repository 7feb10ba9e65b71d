/*
 * Keeps the text, byte count and percentages of the current operation and pushes them to a job or
 * to a dialog. SetProgress and AddBytes both lead to ShowProgress, the one place that notices a
 * cancel, so a cancel takes effect only when something is shown. SetStatusText starts a new byte
 * count and shows nothing.
 */
#include "client/server/serv_comm_progress.h"

#include <algorithm>
#include <cstring>

#include "engine/calc/calc_progress.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"

namespace {

// The longest text a progress record shows.
constexpr size_t kShownText = 99;

}  // namespace

ServCommProgress::ServCommProgress(TCalcProgressSink& job, const std::atomic<int32_t>& state)
    : job_(&job), state_(&state) {
  SetProgress("", 0, 0);
}

ServCommProgress::ServCommProgress(QmProgressInterface& dialog) : dialog_(&dialog) {
  SetProgress("", 0, 0);
}

void ServCommProgress::SetStatusText(const char* text, int32_t byteTotal) {
  text_ = std::string(text != nullptr ? text : "").substr(0, kShownText);
  byteTotal_ = byteTotal;
  byteCount_ = 0;
  lastShown_ = 0;
}

void ServCommProgress::SetProgress(const char* text, int32_t current, int32_t overall) {
  // Without a text the earlier one stays and the byte count runs on; a new text restarts the count
  // with the same total.
  if (text != nullptr && *text != '\0') {
    SetStatusText(text, byteTotal_);
  }
  current_ = static_cast<int16_t>(current);
  overall_ = static_cast<int16_t>(overall);
  ShowProgress();
}

void ServCommProgress::AddBytes(int32_t count) {
  byteCount_ += count;
  current_ = TransferPercent(byteCount_, byteTotal_);
  // Percentages of 3, 5 and 9 in turn show only the 5: the 3 is too near 0, and the 9 is just 4
  // above the 5.
  if (current_ - lastShown_ >= 5) {
    lastShown_ = current_;
    ShowProgress();
  }
}

void ServCommProgress::ShowProgress() {
  bool cancelled = false;
  if (dialog_ != nullptr) {
    dialog_->SetMessage(text_.c_str(), 0);
    dialog_->SetPercentComplete(current_);
    cancelled = !dialog_->ShouldContinue();
  } else {
    TJobProgress record;
    std::memcpy(record.text, text_.data(), std::min(text_.size(), kShownText));
    record.stepPercent = current_;
    record.overallPercent = overall_;
    job_->ShowProgress(record);
    cancelled = state_->load() == kCancel;
  }
  if (cancelled) {
    throw QmOperationCanceled("Operation Cancelled", "ServCommProgress::ShowProgress()");
  }
}
