// The answers of run-session to the program's checks before a run: a refusal ends the run in one line naming where
// the session holds what it refuses, a question is answered Yes (the session mended as the program's Yes mends it)
// and a notice goes on; both are stated on the standard error in one line.
#pragma once

#include "engine/prerun/pre_run_checks.h"

namespace run_session {

class PreRunAnswers : public TPreRunAnswers {
 public:
  // Raises the box's line as the library's exception.
  void Refuse(const TPreRunBox& box) override;
  // "run-session: answered Yes: <line>" for a question, "run-session: warning: <line>" for a warning; true.
  bool Ask(const TPreRunBox& box) override;
  // "run-session: <line>", or as a warning for a warning's box.
  void Tell(const TPreRunBox& box) override;
};

}  // namespace run_session
