/*
 * Turns questions and notices into finished lines held in notes_, which go out together, either
 * ahead of a refusal or when StateNotes is called.
 */
#include "apps/run_session/pre_run_answers.h"

#include "apps/run_session/standard_streams.h"

namespace run_session {

namespace {

bool IsWarning(const TPreRunBox& box) {
  return box.form == TPreRunBox::TForm::kWarning || box.form == TPreRunBox::TForm::kRepeatWarning;
}

}  // namespace

void PreRunAnswers::Refuse(const TPreRunBox& box) {
  // The notes go first because the refusal raises, and they would otherwise stay unstated.
  StateNotes();
  TUnwatchedAnswers::Refuse(box);
}

bool PreRunAnswers::Ask(const TPreRunBox& box) {
  notes_.push_back(std::string("run-session: ") + (IsWarning(box) ? "warning: " : "answered Yes: ") + PreRunLine(box) +
                   "\n");
  return true;
}

void PreRunAnswers::Tell(const TPreRunBox& box) {
  notes_.push_back("run-session: warning: " + PreRunLine(box) + "\n");
}

void PreRunAnswers::StateNotes() {
  for (const std::string& note : notes_) {
    WriteMessage(note);
  }
  // Emptied so that a second call repeats nothing.
  notes_.clear();
}

}  // namespace run_session
