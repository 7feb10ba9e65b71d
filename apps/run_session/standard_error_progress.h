// A job's progress on the standard error: a line (its text as shown_text.h shows it, its line breaks made blanks)
// for every new text and every further tenth of the job (standard_streams.h: a line that would wait once a stop
// signal has come is dropped).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/calc/calc_progress.h"

namespace run_session {

class StandardErrorProgress : public TCalcProgressSink {
 public:
  void ShowProgress(const TJobProgress& progress) override;
  // The lines of the progress from now on are held back until Release writes them, or Drop lets them go: the check
  // of a session for its run is the calculation's own set-up, and a session it refuses at once ends in one line. A
  // set-up that goes on for longer than a second shows its lines from then on, as any long work does.
  void Hold() noexcept {
    held_ = true;
    heldSince_ = std::chrono::steady_clock::now();
  }
  void Release();
  void Drop() noexcept;

 private:
  std::string shown_;
  int32_t tenth_ = 0;
  bool held_ = false;
  std::chrono::steady_clock::time_point heldSince_;
  std::vector<std::string> heldLines_;
};

}  // namespace run_session
