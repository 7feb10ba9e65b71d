/*
 * Runs a session on a server client copied when the job is made. state_ carries requests to the
 * submission: Cancel and FinishOffline only store a value there, and Calculate hands the atomic
 * itself to SubmitSession.
 */
#include "client/jobs/server_job.h"

#include <filesystem>

#include "client/jobs/job_sink.h"
#include "client/server/serv_comm_progress.h"
#include "library/core/qm_orbalux_exception.h"

TServerJob::TServerJob(TJobSink& sink, const char* title, const TSession& session, const ServerComm& server,
                       bool offline)
    : TJob(sink, title, session, true), state_(offline ? ServCommProgress::kFinishOffline : ServCommProgress::kRun) {
  server_.CopyForJob(server, session);
}

TServerJob::~TServerJob() {
  // Called here, while server_ and state_ still exist: Calculate uses both, and they are gone
  // before the base destructor runs.
  EndWorker();
}

void TServerJob::Cancel() {
  state_.store(ServCommProgress::kCancel);
}

void TServerJob::FinishOffline() {
  state_.store(ServCommProgress::kFinishOffline);
}

int32_t TServerJob::ExecuteOffline() {
  return Calculate();
}

int32_t TServerJob::Calculate() {
  QmString& output = OutputName();
  if (!output.IsEmpty()) {
    std::error_code ignored;
    // With the error_code overload a file that is missing or locked raises nothing and the
    // submission goes on.
    std::filesystem::remove(output.GetCString(), ignored);
    output.Clear();
  }
  const int32_t code = server_.SubmitSession(GetSession(), output, GetSink(), state_);
  // The server's codes that the job takes for an exception of its own would end it without a word of what failed.
  if (code == kLibraryException || code == kOtherException) {
    QmOrbaluxException::ThrowFormatted("The server ended the job with the result code %d", "TServerJob", code, code);
  }
  return code;
}
