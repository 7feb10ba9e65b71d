// Progress reporting and cancellation. Every long library operation reports to a QmProgressInterface passed by
// reference: ResetPosition, a range and the status texts at the start; the position after each unit of work with
// ShouldContinue polled between units (false: the operation raises its own cancellation); the position set to the
// maximum and OperationSucceeded at the end, or OperationFailed when an exception leaves the operation.
// A sub-operation reports through a QmSubProgress over its share (subrange) of the parent's range.
#pragma once

#include <cstdint>

#include "library/core/qm_exception.h"

class QmProgressInterface {
 public:
  virtual ~QmProgressInterface() = default;

  // What a caller passes on to a sub-operation.
  virtual QmProgressInterface& GetInterface() { return *this; }
  virtual const QmProgressInterface& GetInterface() const { return *this; }
  virtual void ExtraActionA() = 0;
  // The interface that reports the current subrange; handed back by ReleaseSubProgressInterface.
  virtual QmProgressInterface& AcquireSubProgressInterface() = 0;
  virtual void ShowPercent(int16_t percent) = 0;
  virtual void ShowAmount(int32_t amount) = 0;
  virtual int32_t ExtraQueryA() = 0;
  virtual bool IsCanceled() = 0;
  // The cancellation poll: false once the user has asked to cancel.
  virtual bool ShouldContinue() = 0;
  virtual int32_t GetMaximum() = 0;
  virtual int32_t GetMinimum() = 0;
  virtual int32_t GetPercent() = 0;
  virtual int32_t GetPosition() = 0;
  virtual int32_t GetStep() = 0;
  virtual int32_t GetSubrangeMaximum() = 0;
  virtual int32_t GetSubrangeMinimum() = 0;
  virtual int32_t ExtraQueryB() = 0;
  virtual void OperationFailed() = 0;
  virtual void OperationSucceeded() = 0;
  virtual void ExtraActionB() = 0;
  virtual void ReleaseSubProgressInterface(QmProgressInterface& subProgress) = 0;
  virtual void ResetPosition() = 0;
  virtual void ExtraSetting(int32_t first, int32_t second, int32_t third, bool flag) = 0;
  // The main status text, on the given line.
  virtual void SetMessage(const char* text, int16_t line) = 0;
  virtual void SetMessage(const char* text) = 0;
  virtual void SetMaximum(int32_t maximum) = 0;
  virtual void SetMinimum(int32_t minimum) = 0;
  // The second status text (the file or field concerned).
  virtual void SetDetail(const char* text) = 0;
  // Shows a percentage and returns the continue flag.
  virtual bool SetPercentComplete(int16_t percent) = 0;
  virtual void SetPosition(int32_t position) = 0;
  // Sets both bounds in the order that never has the minimum at or above the maximum on the way.
  virtual void SetRange(int32_t minimum, int32_t maximum);
  virtual void ExtraValueA(int32_t value) = 0;
  // Like SetRange, for the subrange.
  virtual void SetSubrange(int32_t minimum, int32_t maximum);
  virtual void ExtraFlag(bool flag) = 0;
  virtual void SetSubrangeMaximum(int32_t maximum) = 0;
  virtual void SetSubrangeMinimum(int32_t minimum) = 0;
  virtual void ExtraValueB(int32_t value) = 0;
  virtual void StepBy(int32_t amount) = 0;
  virtual void StepIt() = 0;
};

// A progress that ignores everything and never asks to cancel. It hands out itself as the sub-progress interface,
// so a sub-operation reports on the same object.
class QmNullProgress : public QmProgressInterface {
 public:
  constexpr QmNullProgress() = default;
  ~QmNullProgress() override = default;

  void ExtraActionA() override {}
  QmProgressInterface& AcquireSubProgressInterface() override { return *this; }
  void ShowPercent(int16_t) override {}
  void ShowAmount(int32_t) override {}
  int32_t ExtraQueryA() override { return 0; }
  bool IsCanceled() override { return false; }
  bool ShouldContinue() override { return true; }
  int32_t GetMaximum() override { return GetMinimum() + 1; }
  int32_t GetMinimum() override { return 0; }
  int32_t GetPercent() override { return 0; }
  int32_t GetPosition() override { return GetSubrangeMinimum(); }
  int32_t GetStep() override { return 1; }
  int32_t GetSubrangeMaximum() override { return GetSubrangeMinimum() + 1; }
  int32_t GetSubrangeMinimum() override { return 0; }
  int32_t ExtraQueryB() override { return 0; }
  void OperationFailed() override {}
  void OperationSucceeded() override {}
  void ExtraActionB() override {}
  void ReleaseSubProgressInterface(QmProgressInterface&) override {}
  void ResetPosition() override {}
  void ExtraSetting(int32_t, int32_t, int32_t, bool) override {}
  void SetMessage(const char*, int16_t) override {}
  void SetMessage(const char*) override {}
  void SetMaximum(int32_t) override {}
  void SetMinimum(int32_t) override {}
  void SetDetail(const char*) override {}
  bool SetPercentComplete(int16_t) override { return true; }
  void SetPosition(int32_t) override {}
  void ExtraValueA(int32_t) override {}
  void ExtraFlag(bool) override {}
  void SetSubrangeMaximum(int32_t) override {}
  void SetSubrangeMinimum(int32_t) override {}
  void ExtraValueB(int32_t) override {}
  void StepBy(int32_t) override {}
  void StepIt() override {}
};

// The process-wide null progress that callers pass when nobody watches. It has no state, exists from before the
// first use of the library to the end of the process, and may be used from any thread at once.
extern QmNullProgress QmDefaultProgress;

// A sub-operation's share of a parent progress, for exactly the duration of the sub-operation: construction sets
// the parent's subrange and acquires its sub-progress interface, destruction releases it. Everything it is told
// goes unchanged to the acquired interface; mapping the sub-operation's positions onto the subrange is the
// parent's business. It must not outlive its parent.
class QmSubProgress : public QmProgressInterface {
 public:
  QmSubProgress(QmProgressInterface& parent, int32_t subrangeMinimum, int32_t subrangeMaximum);
  QmSubProgress(const QmSubProgress&) = delete;
  QmSubProgress& operator=(const QmSubProgress&) = delete;
  // Releases the acquired interface. A destructor cannot pass an exception on, so a failure to release is dropped
  // (progress operations raise nothing by contract).
  ~QmSubProgress() override;

  QmProgressInterface& GetInterface() override { return *this; }
  const QmProgressInterface& GetInterface() const override { return *this; }
  void ExtraActionA() override { acquired_->ExtraActionA(); }
  QmProgressInterface& AcquireSubProgressInterface() override { return acquired_->AcquireSubProgressInterface(); }
  void ShowPercent(int16_t percent) override { acquired_->ShowPercent(percent); }
  void ShowAmount(int32_t amount) override { acquired_->ShowAmount(amount); }
  int32_t ExtraQueryA() override { return acquired_->ExtraQueryA(); }
  bool IsCanceled() override { return acquired_->IsCanceled(); }
  bool ShouldContinue() override { return acquired_->ShouldContinue(); }
  int32_t GetMaximum() override { return acquired_->GetMaximum(); }
  int32_t GetMinimum() override { return acquired_->GetMinimum(); }
  int32_t GetPercent() override { return acquired_->GetPercent(); }
  int32_t GetPosition() override { return acquired_->GetPosition(); }
  int32_t GetStep() override { return acquired_->GetStep(); }
  int32_t GetSubrangeMaximum() override { return acquired_->GetSubrangeMaximum(); }
  int32_t GetSubrangeMinimum() override { return acquired_->GetSubrangeMinimum(); }
  int32_t ExtraQueryB() override { return acquired_->ExtraQueryB(); }
  void OperationFailed() override { acquired_->OperationFailed(); }
  void OperationSucceeded() override { acquired_->OperationSucceeded(); }
  void ExtraActionB() override { acquired_->ExtraActionB(); }
  void ReleaseSubProgressInterface(QmProgressInterface& subProgress) override {
    acquired_->ReleaseSubProgressInterface(subProgress);
  }
  void ResetPosition() override { acquired_->ResetPosition(); }
  void ExtraSetting(int32_t first, int32_t second, int32_t third, bool flag) override {
    acquired_->ExtraSetting(first, second, third, flag);
  }
  void SetMessage(const char* text, int16_t line) override { acquired_->SetMessage(text, line); }
  void SetMessage(const char* text) override { acquired_->SetMessage(text); }
  void SetMaximum(int32_t maximum) override { acquired_->SetMaximum(maximum); }
  void SetMinimum(int32_t minimum) override { acquired_->SetMinimum(minimum); }
  void SetDetail(const char* text) override { acquired_->SetDetail(text); }
  bool SetPercentComplete(int16_t percent) override { return acquired_->SetPercentComplete(percent); }
  void SetPosition(int32_t position) override { acquired_->SetPosition(position); }
  void ExtraValueA(int32_t value) override { acquired_->ExtraValueA(value); }
  void ExtraFlag(bool flag) override { acquired_->ExtraFlag(flag); }
  void SetSubrangeMaximum(int32_t maximum) override { acquired_->SetSubrangeMaximum(maximum); }
  void SetSubrangeMinimum(int32_t minimum) override { acquired_->SetSubrangeMinimum(minimum); }
  void ExtraValueB(int32_t value) override { acquired_->ExtraValueB(value); }
  void StepBy(int32_t amount) override { acquired_->StepBy(amount); }
  void StepIt() override { acquired_->StepIt(); }

 private:
  QmProgressInterface* acquired_ = nullptr;
  QmProgressInterface* parent_ = nullptr;
};

// Format the arguments into a text of at most min(maxLength, 1023) characters and pass it to the progress's
// one-argument SetMessage, or SetDetail.
void QmSetProgressMessage(QmProgressInterface& progress, int32_t maxLength, const char* format, ...)
    QM_PRINTF_FORMAT(3, 4);
void QmSetProgressDetail(QmProgressInterface& progress, int32_t maxLength, const char* format, ...)
    QM_PRINTF_FORMAT(3, 4);
