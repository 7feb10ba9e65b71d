// The boxes of the engine's checks and completions of a session shown over a window of the session dialog, each in
// its form (an alert, a stop, a question, a warning with or without its do-not-show-again check). A page that
// stores what the engine completes shows its refusals so; the dialog's checks before a run add the tab of each box
// and the mends of a Yes.
#pragma once

#include "engine/prerun/pre_run_checks.h"

class TWindow;

class TWindowPreRunAnswers : public TPreRunAnswers {
 public:
  explicit TWindowPreRunAnswers(TWindow& window) : window_(window) {}

  void Refuse(const TPreRunBox& box) override { ShowBox(box); }
  bool Ask(const TPreRunBox& box) override { return ShowBox(box); }
  void Tell(const TPreRunBox& box) override { ShowBox(box); }

 protected:
  // Shows the box over the window; true for Yes or OK.
  bool ShowBox(const TPreRunBox& box);

 private:
  TWindow& window_;
};
