// QmProgress: the library's progress interface over a range, with the defaults every progress of the program's
// windows starts from; QmSaveProgress: the adapter that shows a library operation's progress (the writing of a result
// file, an export) in a progress dialog, whose Cancel reaches the operation through ShouldContinue and the answer of
// SetPercentComplete.
//
// A position maps to the percent (position - minimum) x 100 / (maximum - minimum), an amount to amount x 100 /
// (maximum - minimum), each truncated toward zero and worked in 64 bits, so the whole 32-bit range that
// QmSaveProgress sets does not overflow. The range always keeps its minimum below its maximum. The position is the
// last one set (0 at first).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "library/core/qm_progress.h"

class TProgressDialog;

class QmProgress : public QmProgressInterface {
 public:
  QmProgress() = default;

  void ExtraActionA() override {}
  QmProgressInterface& AcquireSubProgressInterface() override { return *this; }
  // ShowPercent is the derived class's.
  void ShowAmount(int32_t amount) override;
  int32_t ExtraQueryA() override { return 0; }
  bool IsCanceled() override { return !ShouldContinue(); }
  bool ShouldContinue() override { return true; }
  int32_t GetMaximum() override { return maximum_; }
  int32_t GetMinimum() override { return minimum_; }
  int32_t GetPercent() override;
  int32_t GetPosition() override { return position_; }
  int32_t GetStep() override { return 0; }
  int32_t GetSubrangeMaximum() override { return GetMaximum(); }
  int32_t GetSubrangeMinimum() override { return GetMinimum(); }
  int32_t ExtraQueryB() override { return 0; }
  void OperationFailed() override {}
  void OperationSucceeded() override {}
  void ExtraActionB() override {}
  void ReleaseSubProgressInterface(QmProgressInterface&) override {}
  void ResetPosition() override { SetPosition(GetMinimum()); }
  void ExtraSetting(int32_t, int32_t, int32_t, bool) override {}
  // SetMessage(text, line) is the derived class's.
  void SetMessage(const char* text) override { SetMessage(text, 0); }
  using QmProgressInterface::SetMessage;
  // A maximum not above the minimum (a minimum not below the maximum) is refused.
  void SetMaximum(int32_t maximum) override;
  void SetMinimum(int32_t minimum) override;
  void SetDetail(const char*) override {}
  // SetPercentComplete is the derived class's.
  void SetPosition(int32_t position) override;
  void ExtraValueA(int32_t) override {}
  void ExtraFlag(bool) override {}
  void SetSubrangeMaximum(int32_t) override {}
  void SetSubrangeMinimum(int32_t) override {}
  void ExtraValueB(int32_t) override {}
  void StepBy(int32_t amount) override;
  void StepIt() override { StepBy(GetStep()); }

 private:
  // value x 100 / (maximum - minimum), held to the 16-bit range of a percent.
  int16_t Percent(int64_t value) const;

  int32_t minimum_ = 0;
  int32_t maximum_ = 100;
  int32_t position_ = 0;
};

class QmSaveProgress : public QmProgress {
 public:
  // The range is the whole 32-bit range. The dialog is not owned. With an interval, SetPercentComplete passes to the
  // dialog (moving it and handling waiting messages) only once the interval has passed since it last did, and the
  // first time: an operation that reports very often stays fast, and the dialog still moves and answers. In between
  // it answers the dialog's last answer.
  explicit QmSaveProgress(TProgressDialog& dialog, std::chrono::milliseconds interval = {});

  void ShowPercent(int16_t) override {}
  bool ShouldContinue() override;
  // The text goes to the dialog; the line is not used.
  void SetMessage(const char* text, int16_t line) override;
  using QmProgress::SetMessage;
  // The dialog's percent, then whether it goes on.
  bool SetPercentComplete(int16_t percent) override;

 private:
  TProgressDialog& dialog_;
  std::chrono::milliseconds interval_;
  std::optional<std::chrono::steady_clock::time_point> passed_;
  bool continues_ = true;
};
