// The answers of run-session to the program's checks before a run: a refusal ends the run in one line naming where
// the session holds what it refuses, a question is answered Yes (the session mended as the program's Yes mends it)
// and a warning or notice goes on; each is stated on the standard error in one line. The questions and notices are
// held until the run's set-up has accepted the copy that runs, so that a value the set-up refuses is the run's one
// line, as a value the database cannot hold is.
#pragma once

#include <string>
#include <vector>

#include "engine/prerun/pre_run_checks.h"

namespace run_session {

class PreRunAnswers : public TUnwatchedAnswers {
 public:
  // The notes held so far stated, then the box's line raised as the library's exception.
  void Refuse(const TPreRunBox& box) override;
  // Holds "run-session: answered Yes: <line>" for a question, "run-session: warning: <line>" for a warning; true.
  bool Ask(const TPreRunBox& box) override;
  // Holds "run-session: warning: <line>", for every notice as for a warning.
  void Tell(const TPreRunBox& box) override;
  // States the notes held, in their order, once the set-up accepted the copy that runs (or a server took it).
  void StateNotes();

 private:
  std::vector<std::string> notes_;
};

}  // namespace run_session
