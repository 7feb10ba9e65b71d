#include "apps/run_session/pre_run_answers.h"

#include <string>

#include "apps/run_session/standard_streams.h"
#include "library/core/qm_exception.h"

namespace run_session {

namespace {

bool IsWarning(const TPreRunBox& box) {
  return box.form == TPreRunBox::TForm::kWarning || box.form == TPreRunBox::TForm::kRepeatWarning;
}

}  // namespace

void PreRunAnswers::Refuse(const TPreRunBox& box) {
  QmException::Throw(PreRunLine(box).c_str(), "RunSession");
}

bool PreRunAnswers::Ask(const TPreRunBox& box) {
  WriteMessage(std::string("run-session: ") + (IsWarning(box) ? "warning: " : "answered Yes: ") + PreRunLine(box) +
               "\n");
  return true;
}

void PreRunAnswers::Tell(const TPreRunBox& box) {
  WriteMessage(std::string("run-session: ") + (IsWarning(box) ? "warning: " : "") + PreRunLine(box) + "\n");
}

}  // namespace run_session
