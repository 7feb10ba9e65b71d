// TJobSink: what a job tells the window it runs for. Progress records are sent (the worker waits until the window
// has shown them); a server job's submission adds its notices (server_job_sink.h); the worker's last act is
// JobEnded with the completion code, after which it touches nothing of the window.
#pragma once

#include <cstdint>

#include "client/server/server_job_sink.h"

class TJobSink : public TServerJobSink {
 public:
  virtual void JobEnded(int32_t code) = 0;
};
