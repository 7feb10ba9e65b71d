/*
 * Passes a server warning to the function installed at the moment of the call, or to a dialog of
 * its own when there is none. The dialog reports the tick through its result code, and the
 * function that runs it turns that code into a stored preference and a yes or no. The installed
 * function is one value for the whole process, so code that replaces it for a time must put back
 * the one it was given in return.
 */
#include "client/server/repeat_warning.h"

#include <cstring>
#include <string>

#include "engine/prefs/preferences.h"
#include "platform/ui/button.h"
#include "platform/ui/dialog.h"

namespace {

constexpr int kMessage = 22010;
constexpr int kDoNotShow = 22009;
constexpr int kLink = 9;

// The stand-in box: OK with the check box ticked ends with 22009.
class TWarningBoxStandIn : public TDialog {
 public:
  // Message and link are only kept here, because the controls that show them exist once the dialog
  // window is made; EvInitDialog fills them in.
  TWarningBoxStandIn(TWindow* parent, const char* caption, std::string message, const char* link, bool showCancel)
      : TDialog(parent, "WarningRepeatBox"),
        message_(std::move(message)),
        link_(link != nullptr ? link : ""),
        showCancel_(showCancel),
        doNotShow_(this, kDoNotShow) {
    SetCaption(caption != nullptr ? caption : "");
  }

 protected:
  bool EvInitDialog(HWND focus) override {
    const bool result = TDialog::EvInitDialog(focus);
    SetDlgItemText(kMessage, message_);
    SetDlgItemText(kLink, link_);
    if (link_.empty()) {
      if (TWindow* link = ChildWithId(kLink)) {
        link->ShowWindow(SW_HIDE);
      }
    }
    if (!showCancel_) {
      if (TWindow* cancel = ChildWithId(IDCANCEL)) {
        cancel->ShowWindow(SW_HIDE);
      }
    }
    return result;
  }
  // The tick must be read before Destroy takes the controls away. It travels out as 22009 instead
  // of IDOK.
  void CmOk() override { Destroy(doNotShow_.GetCheck() == BF_CHECKED ? kDoNotShow : IDOK); }

 private:
  std::string message_;
  std::string link_;
  bool showCancel_;
  TCheckBox doNotShow_;
};

bool ShowWarningStandIn(TWindow* parent, const char* name, const char* caption, const char* message, const char* link,
                        bool showCancel) {
  const TPreferences preferences;
  if (!preferences.GetWarning(name)) {
    return true;
  }
  // Only the first 12 characters count, so "Server Login Message" also goes without the heading,
  // while a null caption gets it.
  const bool serverLogin = caption != nullptr && std::strncmp(caption, "Server Login", 12) == 0;
  std::string text = serverLogin ? "" : "WARNING!\n\n";
  text += message != nullptr ? message : "";
  TWarningBoxStandIn box(parent, caption, text, link, showCancel);
  const int result = box.Execute();
  if (result == kDoNotShow) {
    preferences.SetWarning(name, false);
  }
  // IDOK and 22009 both mean going on.
  return result != IDCANCEL;
}

// A local static is ready at its first use, even when another static object's constructor installs
// the warning.
TRepeatWarning& Installed() {
  static TRepeatWarning warning = nullptr;
  return warning;
}

}  // namespace

TRepeatWarning SetRepeatWarning(TRepeatWarning warning) {
  const TRepeatWarning previous = Installed();
  Installed() = warning;
  return previous;
}

bool ShowServerWarning(TWindow* parent, const char* name, const char* caption, const char* message, const char* link,
                       bool showCancel) {
  const TRepeatWarning warning = Installed() != nullptr ? Installed() : &ShowWarningStandIn;
  return warning(parent, name, caption, message, link, showCancel);
}
