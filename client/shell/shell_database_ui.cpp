#include "client/shell/shell_database_ui.h"

#include "client/shell/repeat_warning.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/modal_host.h"

namespace {

// The owner of a box: the given window, else the application's main window.
TWindow* Owner(TWindow* parent) {
  if (parent != nullptr) {
    return parent;
  }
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

// The rejected-variable dialog until the dictionary part supplies it: the box by its template name, its Cancel
// shown only when offered.
class TRejectedVarPlaceholder : public TDialog {
 public:
  TRejectedVarPlaceholder(TWindow* parent, const char* caption, bool offerCancel)
      : TDialog(parent, "RejectedVarBox"), cancel_(this, IDCANCEL), offerCancel_(offerCancel) {
    if (caption != nullptr && *caption != '\0') {
      SetCaption(caption);
    }
  }

 protected:
  bool EvInitDialog(HWND focus) override {
    const bool result = TDialog::EvInitDialog(focus);
    cancel_.ShowWindow(offerCancel_ ? SW_SHOW : SW_HIDE);
    return result;
  }

 private:
  TButton cancel_;
  bool offerCancel_;
};

}  // namespace

int32_t TShellDatabaseUI::ShowMessageBox(TWindow* parent, const char* text, const char* caption, TBoxButtons buttons,
                                         TBoxIcon icon) {
  const uint32_t type = (buttons == TBoxButtons::kYesNo ? MB_YESNO : MB_OK) | IconFlag(icon);
  const int answer = MessageBox(Owner(parent), text != nullptr ? text : "", caption != nullptr ? caption : "", type);
  if (answer == IDYES) {
    return kBoxYes;
  }
  return buttons == TBoxButtons::kYesNo ? kBoxNo : kBoxOk;
}

int32_t TShellDatabaseUI::ShowWarningRepeat(TWindow* parent, const char* caption, const char* text,
                                            const char* helpText, int32_t setting, bool flag) {
  return TWarningRepeatDlg(Owner(parent), caption, text, helpText, setting == 1, flag).Execute();
}

int32_t TShellDatabaseUI::ShowRejectedVariables(TWindow* parent, TVarCounter&, const char* caption, bool,
                                                bool secondFlag) {
  return TRejectedVarPlaceholder(Owner(parent), caption, secondFlag).Execute();
}
