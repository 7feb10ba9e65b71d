// The modal seam: every modal dialog, message box and common dialog of the program runs through one host. The
// default host shows Qt's; tests install a scripted one that answers them (tests/support/ui).
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/win_values.h"

class TDialog;
class TWindow;
struct TChooseFontData;
struct TOpenSaveData;
struct TPageSetupData;

class TModalHost {
 public:
  virtual ~TModalHost() = default;

  // Makes the dialog modal (TDialog::CreateModal), lets the user work in it and answers the code it ended with.
  virtual int ExecuteDialog(TDialog& dialog) = 0;
  // type: MB_ buttons, icon and default button; answers IDOK, IDCANCEL, IDYES ...
  virtual int MessageBox(TWindow* owner, const std::string& text, const std::string& caption, uint32_t type) = 0;
  // True when files were chosen; the data holds them (see TOpenSaveData).
  virtual bool OpenFileDialog(TWindow* owner, TOpenSaveData& data) = 0;
  virtual bool SaveFileDialog(TWindow* owner, TOpenSaveData& data) = 0;
  // path: the folder shown first; on true the chosen folder.
  virtual bool BrowseForFolder(TWindow* owner, const std::string& title, std::string& path) = 0;
  virtual bool PageSetupDialog(TWindow* owner, TPageSetupData& data) = 0;
  // True when a font was chosen; the data holds it (see TChooseFontDialog).
  virtual bool ChooseFontDialog(TWindow* owner, TChooseFontData& data) = 0;
};

// Installs host (null: the default) and answers the host it replaced (null when that was the default).
TModalHost* SetModalHost(TModalHost* host);
TModalHost& GetModalHost();

// From any thread: a box asked for on a worker thread is shown by the GUI thread while the worker waits. Answers
// IDCANCEL when the window system has gone.
int MessageBox(TWindow* owner, const std::string& text, const std::string& caption, uint32_t type = MB_OK);
// The system beep; every message box icon (MB_OK, MB_ICONEXCLAMATION ...) sounds the same here.
void MessageBeep(uint32_t type);
