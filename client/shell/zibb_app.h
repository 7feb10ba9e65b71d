// TZibbApp: the program's application object. It builds the main window (splash, help, MDI client, frame with its
// tool bar and status bar), opens the files named on the command line, registers the file types with the desktop,
// and answers what reaches the frame from outside: dropped files, the files of a second start (handed over by the
// instance listener as the begin/file/end messages a second start sends), and the recent-files menu. While it lives,
// the server dialogs show their warnings through the program's ShowRepeatWarning.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/server/repeat_warning.h"
#include "client/shell/qel_app.h"
#include "engine/prefs/preferences.h"

class TInstanceListener;
class TOb_SplashWin;
class TOrbaluxMDIFrame;
class TZibbMDIClient;

class TZibbApp : public TQelApp {
 public:
  // The application named "Orbalux", its recent files (6) under keyName; files: the command line's files;
  // listener (may be null): the instance listener whose events the frame takes once it exists. Starts the
  // in-house library.
  TZibbApp(const char* keyName, std::vector<std::string> files, TInstanceListener* listener);
  ~TZibbApp() override;

  void InitMainWindow() override;
  // The frame is made and shown, then the command-line files open, the file types are registered, and the
  // files a second start handed over meanwhile follow.
  void InitInstance() override;

  TZibbMDIClient* GetMDIClient() const { return client_; }
  TOrbaluxMDIFrame* GetFrame() const;
  // Ends the program once start-up is over (a quit message); the command-line files are then not opened.
  void Quit();
  bool IsQuitting() const noexcept { return quitting_; }
  // The frame is going: a second start from now on finds nobody listening.
  void StopForwarding();
  // What a second start handed over while a session window was being opened, and was kept waiting, follows now.
  void ResumeForwarding();

  void OpenCommandLineFiles();
  void RegisterFileTypes();
  void EvDropFiles(TDropInfo& dropInfo) override;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  void CreateDecorations(TOrbaluxMDIFrame& frame);

 private:
  TResult EvCopyData(WPARAM wParam, LPARAM lParam);
  TResult EvRemoteOpen(WPARAM wParam, LPARAM lParam);
  TResult EvRecentFile(WPARAM wParam, LPARAM lParam);
  TResult EvForwarded(WPARAM wParam, LPARAM lParam);
  void AttachForwarding();

  std::vector<std::string> files_;
  TInstanceListener* listener_;
  TZibbMDIClient* client_ = nullptr;
  std::unique_ptr<TOb_SplashWin> splash_;
  // The frame's placement from the preferences, used when it is not maximised.
  TWindowPlacement placement_;
  bool quitting_ = false;
  // A second start's records wait for the end of a session window's opening.
  bool forwardingHeld_ = false;
  // The server dialogs' warning before the program's was installed.
  TRepeatWarning previousWarning_ = nullptr;
};

// The program's application object, or null while there is none.
TZibbApp* GetZibbApp();
