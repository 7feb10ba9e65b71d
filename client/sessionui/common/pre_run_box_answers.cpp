/*
 * Turns the form of a box into a message box or a warning dialog and reduces the user's answer to
 * one bool, which Ask passes on while Refuse and Tell drop it.
 */
#include "client/sessionui/common/pre_run_box_answers.h"

#include "client/shell/repeat_warning.h"
#include "platform/ui/window.h"

bool TWindowPreRunAnswers::ShowBox(const TPreRunBox& box) {
  using TForm = TPreRunBox::TForm;
  // The pointer borrows the box's string, so it holds only as long as the box does.
  const char* help = box.helpTopic.empty() ? nullptr : box.helpTopic.c_str();
  switch (box.form) {
    case TForm::kAlert:
      window_.MessageBox(box.text, box.caption, MB_OK | MB_ICONEXCLAMATION);
      return true;
    case TForm::kStop:
      window_.MessageBox(box.text, box.caption, MB_OK | MB_ICONSTOP);
      return true;
    case TForm::kQuestion:
      return window_.MessageBox(box.text, box.caption, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
    case TForm::kReportQuestion:
      return window_.MessageBox(box.text, box.caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
    case TForm::kWarning:
      return TWarningRepeatDlg(&window_, box.caption.c_str(), box.text.c_str(), help, false, box.cancel).Execute() ==
             IDOK;
    case TForm::kRepeatWarning:
      return ShowRepeatWarning(&window_, box.warningName.c_str(), box.caption.c_str(), box.text.c_str(), help,
                               box.cancel);
  }
  // A form without a case shows nothing and counts as No.
  return false;
}
