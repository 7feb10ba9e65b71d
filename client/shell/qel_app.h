// TQelApp: the application base with what every window of the program shares: the application printer, the open
// and save dialogs with their one record and the folder the next one starts in, the recently opened files, the
// frame's tool bar and status bar, and the count of file batches a second start is handing over.
#pragma once

#include <memory>
#include <string>

#include "client/shell/recent_files.h"
#include "platform/ui/application.h"
#include "platform/ui/file_dialog_data.h"
#include "platform/ui/gadgets.h"
#include "platform/ui/printer.h"

class TQelApp : public TApplication, public TRegRecentFiles {
 public:
  // The application named name, its recent files kept under keyName (at most maxFiles of them).
  TQelApp(const std::string& name, const char* keyName, int maxFiles);
  ~TQelApp() override;

  TPrinter& GetPrinter() { return *printer_; }
  // Set while a printout runs.
  int Printing = 0;
  // Above 0 while a second start's files are being opened: the session pages then ask nothing the user of the
  // other start cannot answer.
  int RemoteOpenCount = 0;
  // The frame's bars (set when the frame is decorated; null before).
  TDockableControlBar* ToolBar = nullptr;
  TStatusBar* StatusBar = nullptr;

  // The record the open and save dialogs share: the caller sets its filter, flags, default extension and file
  // name first.
  TOpenSaveData& GetDialogData() { return dialogData_; }
  // Run the dialog owned by owner, starting in InitialDir when it is set; a dialog that succeeds empties
  // InitialDir, so that the next starts where the user left.
  bool OpenFileDialog(TWindow* owner);
  bool SaveFileDialog(TWindow* owner);
  // A filter "Text Files (*.txt)|*.txt|"; zero bytes separate the parts as "|" does.
  void SetFileFilter(const std::string& filter);
  void SetInitialDir(const std::string& folder) { initialDir_ = folder; }
  const std::string& GetInitialDir() const noexcept { return initialDir_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 private:
  bool RunFileDialog(TWindow* owner, bool save);

  std::string initialDir_;
  std::unique_ptr<TPrinter> printer_;
  TOpenSaveData dialogData_;
};

// The application object, or null while there is none of this kind.
TQelApp* GetQelApp();

// The application's Printing flag, set while it lives.
class TPrintingFlag {
 public:
  explicit TPrintingFlag(TQelApp& app) : app_(app) { app_.Printing = 1; }
  ~TPrintingFlag() { app_.Printing = 0; }
  TPrintingFlag(const TPrintingFlag&) = delete;
  TPrintingFlag& operator=(const TPrintingFlag&) = delete;

 private:
  TQelApp& app_;
};
