// TLocalJob: a job computed in this process by the calculation of its session's kind (CreateSessionCalc). The
// calculation is made on the window's thread when the job starts and deleted by the worker after the run; a cancel
// reaches it under the job's lock, and a cancel that comes before the calculation exists is kept for it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "client/jobs/job.h"

class TCalc;

class TLocalJob final : public TJob {
 public:
  TLocalJob(TJobSink& sink, const char* title, const TSession& session);
  ~TLocalJob() override;

  void Cancel() override;

 protected:
  void CreateCalc() override;
  void DeleteCalc() override;
  // The calculation's result code; 1 when there is none.
  int32_t Calculate() override;

 private:
  std::mutex mutex_;
  std::unique_ptr<TCalc> calc_;
  std::atomic<bool> cancelRequested_{false};
};
