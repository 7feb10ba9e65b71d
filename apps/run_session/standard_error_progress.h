// A job's progress on the standard error: a line (its text as shown_text.h shows it, its line breaks made blanks)
// for every new text and every further tenth of the job (standard_streams.h: a line that would wait once a stop
// signal has come is dropped).
#pragma once

#include <cstdint>
#include <string>

#include "engine/calc/calc_progress.h"

namespace run_session {

class StandardErrorProgress : public TCalcProgressSink {
 public:
  void ShowProgress(const TJobProgress& progress) override;

 private:
  std::string shown_;
  int32_t tenth_ = 0;
};

}  // namespace run_session
