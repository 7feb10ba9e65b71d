#include "apps/run_session/server_session_run.h"

#include <cstdlib>
#include <string>

#include "apps/run_session/cancellable_run.h"
#include "apps/run_session/pre_run_answers.h"
#include "apps/run_session/server_database.h"
#include "apps/run_session/session_run.h"
#include "apps/run_session/standard_error_progress.h"
#include "apps/run_session/standard_streams.h"
#include "apps/run_session/stop_signals.h"
#include "apps/run_session/temporary_file.h"
#include "client/jobs/job_sink.h"
#include "client/jobs/server_job.h"
#include "engine/calc/calc.h"
#include "engine/catalog/ob_database.h"
#include "engine/prefs/preferences.h"
#include "engine/prerun/run_copy.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"

namespace run_session {

namespace {

constexpr const char* kClassName = "RunSessionOnServer";

// The job's window on the command line: progress on the standard error, messages on the standard output.
class CommandLineJobSink : public TJobSink {
 public:
  void ShowProgress(const TJobProgress& progress) override { progress_.ShowProgress(progress); }
  void ReceivingMatrix() override {}
  void ShowMessage(const char* text, const char* caption) override {
    WriteNotice(std::string(caption) + "\n\n" + text + "\n");
  }
  // The worker's last act: its code is there once the worker has ended.
  void JobEnded(int32_t code) override { code_ = code; }
  int32_t GetCode() const noexcept { return code_; }

 private:
  StandardErrorProgress progress_;
  int32_t code_ = -1;
};

// The exit status of a job the server ended with a result code of its own: a calculation's result code as it is,
// as a run here ends; any other (256 would read as 0, 257 as 1) the error status.
int32_t ServerResultStatus(int32_t code) {
  const bool calculationCode = code == TCalc::kMemory || (code >= TCalc::kInvalidSearch && code <= TCalc::kSizeLimit);
  return calculationCode ? code : 1;
}

// The job of the run copy, submitted through the location's client.
int32_t RunJob(const RunSessionCommand& command, const TSession& session, ServerComm& server) {
  CommandLineJobSink sink;
  TServerJob job(sink, command.session.c_str(), session, server, command.offline);
  if (command.offline) {
    const int32_t code = RunCancellable([&] { return job.ExecuteOffline(); }, [&] { job.Cancel(); });
    if (code == TJob::kNothingToShow) {
      sink.ShowMessage(
          "Your session has been submitted to run offline.\n\nYou will be notified by e-mail upon completion.",
          "Execute Offline");
      return 0;
    }
    return code;
  }
  const int32_t code = RunCancellable(
      [&] {
        job.Start();
        job.Join();
        return sink.GetCode();
      },
      [&] { job.Cancel(); });
  job.Join();
  const TemporaryFile output(job.GetOutputName().GetCString());
  // A stop signal ends the waits for the server: what they raised is the stop's.
  StopIfRequested();
  switch (code) {
    case TJob::kSuccess:
      return ShowSessionResult(command, output.Name().c_str(), job.GetSession());
    case TJob::kLibraryException:
      throw QmException(job.GetFailure());
    case TJob::kOtherException: {
      // The standard exception's own text, when it had one, follows.
      const std::string& text = job.GetOtherFailure();
      QmException::Throw((std::string("Unknown (non-Qm) exception") + (text.empty() ? "" : ": " + text)).c_str(),
                         kClassName);
    }
    case TJob::kCancelled:
      WriteCancelled();
      return code;
    case TJob::kNothingToShow:
      return code;
    default:
      PrintMessage("run-session: the server ended the job with the result code %d\n", code);
      return ServerResultStatus(code);
  }
}

}  // namespace

int32_t RunSessionOnServer(const RunSessionCommand& command, TSession& session) try {
  ServerLogin login{command.server, command.user, ""};
  if (login.user.empty()) {
    QmString user;
    login.user = TPreferences().GetRemoteLastUser(user).GetCString();
  }
  const char* password = std::getenv(kServerPasswordVariable);
  login.password = password != nullptr ? password : "";
  int32_t code = 0;
  OpenServerDatabase(session, login, [&](TObDatabase& database, ServerComm& server) {
    PreRunAnswers answers;
    database.ClearLocationFlags();
    MakeRunCopyOrRaise(session, database, answers, TRunPlace::kServer, TSessionForm::kSaved);
    answers.StateNotes();
    server.SetFlags(database.GetLocationFlags());
    code = RunJob(command, session, server);
  });
  return code;
}
QM_TRAIL("RunSessionOnServer()", kClassName)

}  // namespace run_session
