#include "client/jobs/server_job.h"

#include <filesystem>

#include "client/jobs/job_sink.h"
#include "client/server/serv_comm_progress.h"

TServerJob::TServerJob(TJobSink& sink, const char* title, const TSession& session, const ServerComm& server,
                       bool offline)
    : TJob(sink, title, session, true), state_(offline ? ServCommProgress::kFinishOffline : ServCommProgress::kRun) {
  server_.CopyForJob(server, session);
}

TServerJob::~TServerJob() {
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
    std::filesystem::remove(output.GetCString(), ignored);
    output.Clear();
  }
  return server_.SubmitSession(GetSession(), output, GetSink(), state_);
}
