/*
 * Creates the main window's dialogs on the stack, runs them and reads their outcome before they
 * are destroyed. Callers go through GetShellDialogs, which answers the installed replacement or
 * else one shared default object.
 */
#include "client/shell/shell_dialogs.h"

#include "client/server/edit_user_dialog.h"
#include "client/server/login_dialog_support.h"
#include "client/server/session_login_dialog.h"
#include "client/shell/about_dialogs.h"
#include "client/shell/preferences_dialog.h"
#include "client/shell/server_version_dialog.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal_host.h"

namespace {

// Gives the pointer by reference, so that SetShellDialogs can assign through it.
TShellDialogs*& InstalledDialogs() {
  static TShellDialogs* dialogs = nullptr;
  return dialogs;
}

}  // namespace

int TShellDialogs::RunPreferences(TWindow* owner, bool childrenOpen, bool& updateSaved) {
  TPreferencesDialog dialog(owner, childrenOpen);
  const int result = dialog.Execute();
  // A path that is not empty is the sign of a saved update, whichever button ended the box.
  updateSaved = !dialog.GetUpdatePath().IsEmpty();
  return result;
}

int TShellDialogs::RunServerVersion(TWindow* owner, ServerCommInterface* server, int mode, bool& updateChosen) {
  TSvrVersionDlg dialog(owner, server, mode);
  const int result = dialog.Execute();
  updateChosen = result == IDOK && dialog.IsUpdateChosen();
  return result;
}

void TShellDialogs::RunAbout(TWindow* owner) {
  TAboutDlg(owner).Execute();
}

void TShellDialogs::RunCitations(TWindow* owner) {
  TCitationDlg(owner).Execute();
}

void TShellDialogs::RunEditUser(TWindow* owner) {
  TEditUserDialog(owner).Execute();
}

bool TShellDialogs::RunSessionLogin(TWindow* owner, TObDataLocation* location) {
  ServerComm* server = nullptr;
  if (location != nullptr) {
    // A null location skips this and runs the dialog with a null server, whereas a location that
    // yields no server ends here without a dialog.
    server = GetLocationServer(location);
    if (server == nullptr) {
      return false;
    }
  }
  return TSessionLoginDialog(owner, server).Execute() == IDOK;
}

bool TShellDialogs::VerifyUserDirectory(TWindow* owner) {
  return TPreferencesDialog::VerifyUserDirectory(owner, nullptr, false);
}

bool TShellDialogs::VerifyTempDirectory(TWindow* owner) {
  return TPreferencesDialog::VerifyTempDirectory(owner, nullptr);
}

TShellDialogs& GetShellDialogs() {
  static TShellDialogs own;
  return InstalledDialogs() != nullptr ? *InstalledDialogs() : own;
}

// The pointer is not owned: dialogs must live until it is replaced. Passing the answer to a later
// call puts the previous state back.
TShellDialogs* SetShellDialogs(TShellDialogs* dialogs) {
  TShellDialogs* previous = InstalledDialogs();
  InstalledDialogs() = dialogs;
  return previous;
}
