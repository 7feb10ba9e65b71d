// A modal host for benchmarks: every dialog ends with one answer, every message box with OK (its text kept), and
// no file, folder, page, font or print dialog is chosen.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/modal_host.h"

namespace bench_ui {

class TAnsweringHost : public TModalHost {
 public:
  explicit TAnsweringHost(int dialogAnswer = IDCANCEL) : dialogAnswer_(dialogAnswer) {}

  int ExecuteDialog(TDialog&) override { return dialogAnswer_; }
  int MessageBox(TWindow*, const std::string& text, const std::string&, uint32_t) override {
    shown = text;
    return IDOK;
  }
  bool OpenFileDialog(TWindow*, TOpenSaveData&) override { return false; }
  bool SaveFileDialog(TWindow*, TOpenSaveData&) override { return false; }
  bool BrowseForFolder(TWindow*, const std::string&, std::string&) override { return false; }
  bool PageSetupDialog(TWindow*, TPageSetupData&) override { return false; }
  bool ChooseFontDialog(TWindow*, TChooseFontData&) override { return false; }
  bool PrintDialog(TWindow*, TPrintDialogData&) override { return false; }
  uint32_t TrackPopupMenu(TWindow*, TPopupMenu&, const TPoint&, uint32_t) override { return 0; }

  // The text of the last message box.
  std::string shown;

 private:
  int dialogAnswer_;
};

}  // namespace bench_ui
