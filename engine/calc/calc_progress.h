// QmCalcProgress: the progress reporter of a local calculation. It carries progress from the job's worker thread to
// the job window and the cancel request back. Progress goes in numbered job steps: the calculation sets the number
// of steps before its first report, reports a step percentage, and advances the current step after each step; the
// overall percentage is (current step x 100 + step percentage) / number of steps, in integers. Every update is sent
// synchronously to the job window's progress sink, which shows the job progress record before the worker goes on.
//
// Searches and sorts report through it as a library progress object: its percent setter is an update without text
// that answers the continue test, its texts are not shown, and its continue test is false once the job is cancelled.
// The cancel flag is the one value the GUI thread and the worker share; it is atomic.
#pragma once

#include <atomic>
#include <cstdint>

#include "library/core/qm_progress.h"

// The job progress record: a text of at most 101 characters and the step and overall percentages.
struct TJobProgress {
  static constexpr int32_t kTextSize = 102;
  char text[kTextSize] = {};
  int16_t stepPercent = 0;
  int16_t overallPercent = 0;
};

// The job window's side: receives each update while the worker waits.
class TCalcProgressSink {
 public:
  virtual ~TCalcProgressSink() = default;
  virtual void ShowProgress(const TJobProgress& progress) = 0;
};

class QmCalcProgress : public QmNullProgress {
 public:
  // Progress goes to the sink (not owned), or nowhere with none.
  explicit QmCalcProgress(TCalcProgressSink* sink = nullptr) noexcept : sink_(sink) {}
  QmCalcProgress(const QmCalcProgress&) = delete;
  QmCalcProgress& operator=(const QmCalcProgress&) = delete;
  ~QmCalcProgress() override = default;

  void SetSink(TCalcProgressSink* sink) noexcept { sink_ = sink; }
  // Called from the job window's thread.
  void Cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
  bool IsCancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }

  bool IsCanceled() override { return IsCancelled(); }
  bool ShouldContinue() override { return !IsCancelled(); }
  // An update without text; answers the continue test.
  bool SetPercentComplete(int16_t percent) override;

  // A text that differs from the stored one replaces it (cut to 101 characters); the step percentage is stored, the
  // overall one computed, and the record sent to the sink. A null text keeps the stored one.
  void Update(const char* text, int16_t percent);

  int16_t GetNumSteps() const noexcept { return stepCount_; }
  void SetNumSteps(int16_t steps) noexcept { stepCount_ = steps; }
  int16_t GetCurrentStep() const noexcept { return currentStep_; }
  void SetCurrentStep(int16_t step) noexcept { currentStep_ = step; }
  void AdvanceStep() noexcept { ++currentStep_; }
  const TJobProgress& GetRecord() const noexcept { return record_; }

 private:
  TCalcProgressSink* sink_;
  std::atomic<bool> cancelled_{false};
  TJobProgress record_;
  int16_t stepCount_ = 0;
  int16_t currentStep_ = 0;
};
