// The dialogs of the main window: preferences, server-version mismatch, about, citations, user information and
// server login, with the preferences' two folder checks. The shell runs them through TShellDialogs. The
// server-version, About and citation boxes are the shell's own; for the others, until the parts that supply them
// install theirs, placeholders run the dialogs by their template names (so that tests script them already) and the
// folder checks work as the preferences dialog's do.
#pragma once

class ServerCommInterface;
class TObDataLocation;
class TWindow;

class TShellDialogs {
 public:
  virtual ~TShellDialogs() = default;

  // "PreferencesBox", locked while childrenOpen. Answers IDOK or IDCANCEL; updateSaved: OK left a downloaded
  // update to be installed, so the program ends.
  virtual int RunPreferences(TWindow* owner, bool childrenOpen, bool& updateSaved);
  // The server-version box (TSvrVersionDlg) for the server: mode 0 "SvrVersionBox" (with the update choice), 1
  // "SvrVersionNetworkCancelBox" (without), 2 and 3 the others. Answers IDOK or IDCANCEL; updateChosen: the user
  // chose the update.
  virtual int RunServerVersion(TWindow* owner, ServerCommInterface* server, int mode, bool& updateChosen);
  virtual void RunAbout(TWindow* owner);
  virtual void RunCitations(TWindow* owner);
  virtual void RunEditUser(TWindow* owner);
  // "SessionLoginBox" for the location, or for none (the user picks the server): true when the user logged on.
  virtual bool RunSessionLogin(TWindow* owner, TObDataLocation* location);

  // The folder checks of the preferences, on the stored "DataUser" and "DataTemp" folders: a folder is made when
  // missing; one that cannot be made, or a temporary folder the user cannot write in, fails with an alert; a user
  // folder the user cannot write in only warns.
  virtual bool VerifyUserDirectory(TWindow* owner);
  virtual bool VerifyTempDirectory(TWindow* owner);
};

// The installed dialogs, by default the placeholders.
TShellDialogs& GetShellDialogs();
// Installs dialogs (null: the placeholders) and answers the ones replaced (null for the placeholders).
TShellDialogs* SetShellDialogs(TShellDialogs* dialogs);
