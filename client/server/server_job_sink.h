// What a server job's submission tells the job it runs for (the job window, or a command-line run): the progress
// records (sent: the submission waits until they are shown), the notice that the result is about to be received
// (finish offline is then no longer possible), and a message box owned by the job's window. All of them are called
// on the thread that runs the submission.
#pragma once

#include "engine/calc/calc_progress.h"

class TServerJobSink : public TCalcProgressSink {
 public:
  virtual void ReceivingMatrix() = 0;
  // A message with an exclamation icon and an OK button.
  virtual void ShowMessage(const char* text, const char* caption) = 0;
};
