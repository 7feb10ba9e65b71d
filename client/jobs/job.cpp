/*
 * Runs one calculation on a worker thread and reports its end as a single completion code. Start
 * creates the calculation and the thread; Run turns an exception from Calculate into a code,
 * deletes the calculation, clears the running flag and only then tells the sink. CalcDone later
 * turns that code into a status text, a log entry or the removal of the output file.
 */
#include "client/jobs/job.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>

#include "client/jobs/exception_log.h"
#include "client/jobs/job_sink.h"
#include "engine/fileutil/temporary_files.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session_parameters.h"

namespace {

// The number the next job takes.
std::atomic<uint32_t> nextJobNumber{1};

// The longest text a progress record shows.
constexpr size_t kShownText = 99;

// The calling thread's nice value raised by the increment (Linux keeps a nice value per thread).
void LowerThreadPriority(int increment) {
  const pid_t thread = gettid();
  // getpriority may return -1 as a real nice value, so only errno, cleared beforehand, tells an
  // error apart.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
  if (errno == 0) {
    // 19 is the weakest priority: with an increment of 10, a nice value of 0 becomes 10 and 12
    // becomes 19.
    setpriority(PRIO_PROCESS, static_cast<id_t>(thread), std::min(nice + increment, 19));
  }
}

}  // namespace

TJob::TJob(TJobSink& sink, const char* title, const TSession& session, bool offersFinishOffline)
    : sink_(sink),
      title_(title != nullptr ? title : ""),
      session_(session),
      offersFinishOffline_(offersFinishOffline) {}

TJob::~TJob() {
  Join();
}

void TJob::Start() {
  jobNumber_ = nextJobNumber.fetch_add(1);
  CreateCalc();
  // Set before the thread exists: a quick worker could otherwise clear the flag first, and the job
  // would look running for ever.
  running_.store(true);
  try {
    worker_ = std::thread(&TJob::Run, this);
  } catch (...) {
    running_.store(false);
    DeleteCalc();
    throw;
  }
}

bool TJob::Stop(int32_t mode) {
  // Read once, so the answer describes the state before the request; after false the worker may
  // still be busy.
  const bool running = IsRunning();
  if (running) {
    if (mode == 2) {
      FinishOffline();
    } else {
      Cancel();
    }
  }
  return !running;
}

void TJob::Join() {
  // A thread cannot join itself, so a call from the worker returns at once, as does one before
  // Start.
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) {
    worker_.join();
  }
}

// Has to be called from the derived destructor: by the time ~TJob runs, the derived Cancel can no
// longer be reached.
void TJob::EndWorker() noexcept {
  if (IsRunning()) {
    Cancel();
  }
  Join();
}

void TJob::Run() noexcept {
  if (TPreferences().GetPriority() < 0) {
    LowerThreadPriority(kBelowNormalNice);
  }
  const time_t start = std::time(nullptr);
  const auto elapsed = [start] { return std::difftime(std::time(nullptr), start); };
  int32_t code = kSuccess;
  try {
    GetSystemTempFileName(outputName_, "Mtx");
    code = Calculate();
    session_.SetParameter(session_parameters::kElapsedSeconds, elapsed());
    session_.SetParameter(session_parameters::kExecutionStart, static_cast<double>(start));
  } catch (const QmException& e) {
    session_.SetParameter(session_parameters::kElapsedSeconds, elapsed());
    failure_ = e;
    code = kLibraryException;
  } catch (const std::exception& e) {
    session_.SetParameter(session_parameters::kElapsedSeconds, elapsed());
    otherFailure_ = e.what();
    code = kOtherException;
  } catch (...) {
    session_.SetParameter(session_parameters::kElapsedSeconds, elapsed());
    code = kOtherException;
  }
  try {
    DeleteCalc();
  } catch (...) {
    // The run's code stands.
  }
  // Cleared before JobEnded, so that a sink reacting to it already finds IsRunning false.
  running_.store(false);
  try {
    sink_.JobEnded(code);
  } catch (...) {
    // Nothing is left to tell.
  }
}

void TJob::SetStatus(const char* text, int32_t current, int32_t overall) {
  TJobProgress record;
  if (text != nullptr) {
    std::memcpy(record.text, text, strnlen(text, kShownText));
  }
  record.stepPercent = static_cast<int16_t>(current);
  record.overallPercent = static_cast<int16_t>(overall);
  sink_.ShowProgress(record);
}

std::string TJob::ErrorText(const QmException& failure) {
  return std::string("ERROR: ") + failure.GetErrorMessage();
}

void TJob::CalcDone(int32_t code) {
  const auto deleteOutput = [this] {
    if (!outputName_.IsEmpty()) {
      // With an error code, a file that cannot be removed raises no exception.
      std::error_code ignored;
      std::filesystem::remove(outputName_.GetCString(), ignored);
    }
  };
  switch (code) {
    case kSuccess:
      break;
    case kLibraryException:
      SetStatus(ErrorText(failure_).c_str(), kKeepPercent, kKeepPercent);
      WriteExceptionLog(failure_);
      break;
    case kOtherException:
      SetStatus("ERROR:  Unknown (non-Qm) exception", kKeepPercent, kKeepPercent);
      break;
    case kCancelled:
      SetStatus(kCancelledText, kKeepPercent, kKeepPercent);
      deleteOutput();
      break;
    default:
      deleteOutput();
      break;
  }
}
