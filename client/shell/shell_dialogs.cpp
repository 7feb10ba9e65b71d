#include "client/shell/shell_dialogs.h"

#include <sys/stat.h>

#include <string>

#include "client/server/edit_user_dialog.h"
#include "client/server/login_dialog_support.h"
#include "client/server/session_login_dialog.h"
#include "client/shell/about_dialogs.h"
#include "client/shell/server_version_dialog.h"
#include "engine/prefs/preferences.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_io_interface.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal_host.h"

namespace {

constexpr const char* kUserCaption = "User-Defined Variables Location";
constexpr const char* kTempCaption = "Temporary Files Location";

// Whether a component of the path, between separators of either kind, is "." or "..".
bool HasDotComponent(const std::string& folder) {
  for (size_t start = 0;;) {
    const size_t end = folder.find_first_of("/\\", start);
    const std::string part = folder.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "." || part == "..") {
      return true;
    }
    if (end == std::string::npos) {
      return false;
    }
    start = end + 1;
  }
}

// A folder is made when missing; false when a component is "." or ".." or it still does not exist.
bool MakeFolder(const std::string& folder) {
  if (folder.empty() || HasDotComponent(folder)) {
    return false;
  }
  if (!QmIOInterface::Exists(folder.c_str())) {
    ::mkdir(folder.c_str(), 0777);
  }
  struct stat status {};
  return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Whether a file can be made in the folder (it is removed again).
bool CanWriteIn(const std::string& folder) {
  try {
    QmString probe;
    QmIOInterface::GetTempFileName(probe, folder.c_str(), "tmp");
    QmIOInterface::Delete(probe.GetCString());
    return true;
  } catch (const QmException&) {
    return false;
  }
}

bool InvalidFolder(TWindow* owner, const char* caption) {
  MessageBox(owner, "ALERT:\n\nInvalid path - the directory could not be created.", caption,
             MB_ICONEXCLAMATION | MB_OK);
  return false;
}

TShellDialogs*& InstalledDialogs() {
  static TShellDialogs* dialogs = nullptr;
  return dialogs;
}

}  // namespace

int TShellDialogs::RunPreferences(TWindow* owner, bool, bool& updateSaved) {
  updateSaved = false;
  return TDialog(owner, "PreferencesBox").Execute();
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
    server = GetLocationServer(location);
    if (server == nullptr) {
      return false;
    }
  }
  return TSessionLoginDialog(owner, server).Execute() == IDOK;
}

bool TShellDialogs::VerifyUserDirectory(TWindow* owner) {
  QmString folder;
  TPreferences().GetDataUser(folder, true);
  if (!MakeFolder(folder.GetCString())) {
    return InvalidFolder(owner, kUserCaption);
  }
  if (!CanWriteIn(folder.GetCString())) {
    MessageBox(owner,
               "ALERT:\n\nYou do not have write access to the user directory.\nYou must change your user directory in "
               "the preferences\nif you wish to add new user variable definitions.",
               kUserCaption, MB_ICONEXCLAMATION | MB_OK);
  }
  return true;
}

bool TShellDialogs::VerifyTempDirectory(TWindow* owner) {
  QmString folder;
  TPreferences().GetDataTemp(folder);
  if (!MakeFolder(folder.GetCString())) {
    return InvalidFolder(owner, kTempCaption);
  }
  if (!CanWriteIn(folder.GetCString())) {
    MessageBox(owner, "ALERT:\n\nInvalid path - directory requires write access.", kTempCaption,
               MB_ICONEXCLAMATION | MB_OK);
    return false;
  }
  return true;
}

TShellDialogs& GetShellDialogs() {
  static TShellDialogs placeholders;
  return InstalledDialogs() != nullptr ? *InstalledDialogs() : placeholders;
}

TShellDialogs* SetShellDialogs(TShellDialogs* dialogs) {
  TShellDialogs* previous = InstalledDialogs();
  InstalledDialogs() = dialogs;
  return previous;
}
