// The modal host of the running program: Qt's dialogs, each run in a modal loop of our own so that an exception
// raised by a handler meanwhile ends it.
#pragma once

#include "platform/ui/modal_host.h"

class TQtModalHost : public TModalHost {
 public:
  int ExecuteDialog(TDialog& dialog) override;
  int MessageBox(TWindow* owner, const std::string& text, const std::string& caption, uint32_t type) override;
  bool OpenFileDialog(TWindow* owner, TOpenSaveData& data) override;
  bool SaveFileDialog(TWindow* owner, TOpenSaveData& data) override;
  bool BrowseForFolder(TWindow* owner, const std::string& title, std::string& path) override;
  bool PageSetupDialog(TWindow* owner, TPageSetupData& data) override;
  bool ChooseFontDialog(TWindow* owner, TChooseFontData& data) override;
};
