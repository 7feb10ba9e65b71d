// TJob: one execution of a session, owned by its job window: a copy of the session, one worker thread, the name of
// the temporary output file. A local job computes the session in this process (TLocalJob), a server job submits it
// to the remote server and receives the result (TServerJob).
//
// The window (GUI thread) constructs the job, Starts it, may Stop it (cancel, or for a server job finish offline)
// and, once the sink was told JobEnded, calls CalcDone with the code and reads the session, the output name and the
// failure. Completion codes: 0 the output file holds the result; 1 nothing to show (a server job left on the
// server); 10 a library exception ended the run (GetFailure); 12 any other exception (GetOtherFailure); 55 cancelled;
// any other a calculation's or the server's result code, whose text the job has already shown.
//
// Threads: the worker runs the calculation and writes the session's session_parameters::kElapsedSeconds and
// kExecutionStart, the output name and the failure before it tells the sink JobEnded; the window reads them after that.
// Cancel and FinishOffline may come from any thread at any moment: each job keeps its own request (an atomic state or
// cancel flag) and reaches its calculation only under a lock, never after the worker has deleted it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"

class TJobSink;

class TJob {
 public:
  // Completion codes besides the calculations' and the server's own.
  static constexpr int32_t kSuccess = 0;
  static constexpr int32_t kNothingToShow = 1;
  static constexpr int32_t kLibraryException = 10;
  static constexpr int32_t kOtherException = 12;
  static constexpr int32_t kCancelled = 55;
  // What a cancelled job shows, whatever its kind.
  static constexpr const char* kCancelledText = "Job cancelled";
  // The nice value the worker adds to its own for the "Priority" preference's below normal.
  static constexpr int kBelowNormalNice = 10;

  TJob(const TJob&) = delete;
  TJob& operator=(const TJob&) = delete;
  // Waits for the worker (a derived job cancels it first).
  virtual ~TJob();

  // 0 until Start, then the job's number: 1 for the first job of the program, counting on.
  uint32_t GetJobNumber() const noexcept { return jobNumber_; }
  const std::string& GetTitle() const noexcept { return title_; }
  // The job's own session; after the run it holds the run time in seconds (session_parameters::kElapsedSeconds) and,
  // after a run without exception, the start time in calendar seconds (session_parameters::kExecutionStart).
  const TSession& GetSession() const noexcept { return session_; }
  const QmString& GetOutputName() const noexcept { return outputName_; }
  const QmException& GetFailure() const noexcept { return failure_; }
  // The what() of the standard exception that ended the run with code 12; empty for any other exception.
  const std::string& GetOtherFailure() const noexcept { return otherFailure_; }
  bool OffersFinishOffline() const noexcept { return offersFinishOffline_; }

  // Numbers the job, creates its calculation and starts the worker, which runs at the preferred priority
  // ("Priority" 0: below normal; any other value normal, since above normal needs a privilege). An exception of the
  // calculation's constructor passes on and nothing is started.
  void Start();
  // Mode 2 asks a running job to finish offline, any other mode to cancel; true when it was not running.
  bool Stop(int32_t mode);
  bool IsRunning() const noexcept { return running_.load(); }
  // Waits until the worker has ended.
  void Join();
  virtual void Cancel() = 0;
  virtual void FinishOffline() {}

  // A percentage of SetStatus that leaves the bar where it is.
  static constexpr int32_t kKeepPercent = -1;
  // A progress record to the sink: the text cut to its first 99 characters, the two percentages.
  void SetStatus(const char* text, int32_t current, int32_t overall);
  // What tells a library exception that ended a job: "ERROR: " and its message, whole.
  static std::string ErrorText(const QmException& failure);
  // The end of a run that needs no window: a library exception is shown ("ERROR: " and its message) and written to
  // the exception log; any other exception is shown; a cancelled job shows "Job cancelled"; the bars stay where the
  // run stopped; the output file is deleted after a cancel, a result code or nothing to show.
  void CalcDone(int32_t code);

 protected:
  TJob(TJobSink& sink, const char* title, const TSession& session, bool offersFinishOffline);

  virtual void CreateCalc() = 0;
  virtual void DeleteCalc() = 0;
  // The run's work on the worker thread; its completion code.
  virtual int32_t Calculate() = 0;
  // Cancels a running worker and waits for it: the first act of every derived job's destructor.
  void EndWorker() noexcept;

  TJobSink& GetSink() noexcept { return sink_; }
  QmString& OutputName() noexcept { return outputName_; }

 private:
  // The worker's body.
  void Run() noexcept;

  TJobSink& sink_;
  const std::string title_;
  TSession session_;
  const bool offersFinishOffline_;
  uint32_t jobNumber_ = 0;
  QmString outputName_;
  QmException failure_;
  std::string otherFailure_;
  std::atomic<bool> running_{false};
  std::thread worker_;
};
