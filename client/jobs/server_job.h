// TServerJob: a job submitted to the remote server (ServerComm::SubmitSession) on a copy of its data location's
// server client, which receives the result. The copy is made with the job, on the GUI thread, and holds what the
// submission needs of the data location (the files of its cache checksums), never the location itself. Its state
// word is the job's request to the submission: run, cancel or finish offline; a job made offline starts at finish
// offline ("Execute Offline": ExecuteOffline runs the submission on the calling thread, which uploads the session
// and leaves the job to the server).
#pragma once

#include <atomic>
#include <cstdint>

#include "client/jobs/job.h"
#include "client/server/server_comm.h"

class TServerJob final : public TJob {
 public:
  TServerJob(TJobSink& sink, const char* title, const TSession& session, const ServerComm& server, bool offline);
  ~TServerJob() override;

  void Cancel() override;
  void FinishOffline() override;
  // The submission of a job made offline, without a worker; its result (1 once the server holds the job).
  int32_t ExecuteOffline();

 protected:
  void CreateCalc() override {}
  void DeleteCalc() override {}
  // Deletes the empty output file the worker made: the submission names the received result instead. A server's
  // result code 10 or 12, the job's own codes of an exception, raises QmOrbaluxException naming the code.
  int32_t Calculate() override;

 private:
  ServerComm server_;
  std::atomic<int32_t> state_;
};
