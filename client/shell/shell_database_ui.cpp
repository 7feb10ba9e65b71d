/*
 * Turns the database's requests for boxes into the program's own and hands the user's answers
 * back. Each call settles the owner window first, then runs the box to its end before it returns.
 */
#include "client/shell/shell_database_ui.h"

#include "client/shell/rejected_var_dialog.h"
#include "client/shell/repeat_warning.h"
#include "platform/ui/application.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/modal_host.h"

namespace {

// The owner of a box: the given window, else the application's main window.
TWindow* Owner(TWindow* parent) {
  if (parent != nullptr) {
    return parent;
  }
  // Without an application the box simply has no owner.
  const TApplication* application = TApplication::Current();
  return application != nullptr ? application->GetMainWindow() : nullptr;
}

uint32_t IconFlag(TBoxIcon icon) {
  switch (icon) {
    case TBoxIcon::kQuestion:
      return MB_ICONQUESTION;
    case TBoxIcon::kStop:
      return MB_ICONSTOP;
    case TBoxIcon::kInformation:
      return MB_ICONINFORMATION;
    default:
      return MB_ICONEXCLAMATION;
  }
}

}  // namespace

int32_t TShellDatabaseUI::ShowMessageBox(TWindow* parent, const char* text, const char* caption, TBoxButtons buttons,
                                         TBoxIcon icon) {
  const uint32_t type = (buttons == TBoxButtons::kYesNo ? MB_YESNO : MB_OK) | IconFlag(icon);
  const int answer = MessageBox(Owner(parent), text != nullptr ? text : "", caption != nullptr ? caption : "", type);
  if (answer == IDYES) {
    return kBoxYes;
  }
  // A Yes/No box answers kBoxNo for whatever is not IDYES, a failed call included; an OK box
  // answers kBoxOk in the same way.
  return buttons == TBoxButtons::kYesNo ? kBoxNo : kBoxOk;
}

int32_t TShellDatabaseUI::ShowWarningRepeat(TWindow* parent, const char* caption, const char* text,
                                            const char* helpText, int32_t setting, bool flag) {
  // The number becomes a yes or no here: 1 gives true, while 0 and 2 alike give false.
  return TWarningRepeatDlg(Owner(parent), caption, text, helpText, setting == 1, flag).Execute();
}

int32_t TShellDatabaseUI::ShowRejectedVariables(TWindow* parent, TVarCounter& counter, const char* caption, bool ask,
                                                bool offerCancel) {
  return TRejectedVarDialog(Owner(parent), counter, caption, ask, offerCancel).Execute();
}
