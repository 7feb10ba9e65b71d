/*
 * Runs a session's calculation inside the program. The window's thread and the worker share the
 * calculation pointer, so each method takes the mutex to touch it, but the long run itself holds
 * no lock and Cancel can get in.
 */
#include "client/jobs/local_job.h"

#include "client/jobs/job_sink.h"
#include "engine/calc/calc.h"
#include "engine/calculations/session_calculations.h"

TLocalJob::TLocalJob(TJobSink& sink, const char* title, const TSession& session) : TJob(sink, title, session, false) {}

TLocalJob::~TLocalJob() {
  EndWorker();
}

void TLocalJob::Cancel() {
  const std::lock_guard lock(mutex_);
  cancelRequested_.store(true);
  if (calc_ != nullptr) {
    calc_->Cancel();
  }
}

void TLocalJob::CreateCalc() {
  std::unique_ptr<TCalc> calc = CreateSessionCalc(GetSession(), &GetSink());
  const std::lock_guard lock(mutex_);
  calc_ = std::move(calc);
  if (cancelRequested_.load()) {
    calc_->Cancel();
  }
}

void TLocalJob::DeleteCalc() {
  // Declared outside the locked block, so the calculation is destroyed after the mutex is
  // released.
  std::unique_ptr<TCalc> calc;
  {
    const std::lock_guard lock(mutex_);
    calc = std::move(calc_);
  }
}

int32_t TLocalJob::Calculate() {
  TCalc* calc = nullptr;
  {
    const std::lock_guard lock(mutex_);
    calc = calc_.get();
  }
  return calc != nullptr ? calc->Calculate(OutputName()) : kNothingToShow;
}
