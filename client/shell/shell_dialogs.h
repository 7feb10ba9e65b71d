// The dialogs of the main window: preferences, server-version mismatch, about, citations, user information and
// server login, with the preferences' two folder checks. The shell runs them through TShellDialogs. The
// preferences, server-version, About and citation boxes are the shell's own, the user information and login
// dialogs the server account's; tests install their own to stand in for any of them.
#pragma once

class ServerCommInterface;
class TObDataLocation;
class TWindow;

class TShellDialogs {
 public:
  virtual ~TShellDialogs() = default;

  // "PreferencesBox" (TPreferencesDialog), locked while childrenOpen. Answers IDOK or IDCANCEL; updateSaved: the
  // box downloaded and saved an update to be installed, so the program ends.
  virtual int RunPreferences(TWindow* owner, bool childrenOpen, bool& updateSaved);
  // The server-version box (TSvrVersionDlg) for the server: mode 0 "SvrVersionBox" (with the update choice), 1
  // "SvrVersionNetworkCancelBox" (without), 2 and 3 the others. Answers IDOK or IDCANCEL; updateChosen: the user
  // chose the update.
  virtual int RunServerVersion(TWindow* owner, ServerCommInterface* server, int mode, bool& updateChosen);
  virtual void RunAbout(TWindow* owner);
  virtual void RunCitations(TWindow* owner);
  // "EditUserBox".
  virtual void RunEditUser(TWindow* owner);
  // "SessionLoginBox" for the location's server, or for none (the user picks the server): true when the user logged
  // on; false at once for a location without a server client.
  virtual bool RunSessionLogin(TWindow* owner, TObDataLocation* location);

  // The folder checks of the preferences, on the stored "DataUser" and "DataTemp" folders: a folder is made when
  // missing; one that cannot be made, or a temporary folder the user cannot write in, fails with an alert; a user
  // folder the user cannot write in only warns.
  virtual bool VerifyUserDirectory(TWindow* owner);
  virtual bool VerifyTempDirectory(TWindow* owner);
};

// The installed dialogs, by default the shell's own.
TShellDialogs& GetShellDialogs();
// Installs dialogs (null: the shell's own) and answers the ones replaced (null for the shell's own).
TShellDialogs* SetShellDialogs(TShellDialogs* dialogs);
