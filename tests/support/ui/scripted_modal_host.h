// TScriptedModalHost: answers the program's modal dialogs, message boxes and common dialogs from a script, so
// that nothing in a test ever waits for a user. While it lives it is the modal host. Each call must match the
// next expectation, in order; a call that does not fails the test and answers Cancel; expectations still waiting
// when the host ends fail the test. Expectations made inside a dialog's script come before those made earlier.
//
//   TScriptedModalHost ui;
//   ui.ExpectBox("ALERT:\n\nFile not found.", "/x/missing.vi").Answer(IDOK);
//   ui.ExpectDialog("PreferencesBox", [](TDialogDriver& d) { d.SetText(110, "/data"); d.Click(IDOK); });
//   ui.ExpectFileOpen().Choose({"/d/a.vi", "/d/b.vim"});
//   ui.ExpectFont().EditFont([](TChooseFontData& f) { EXPECT_EQ(f.Flags, 0x12443u); SetLogFontFace(f.LogFont, "Arial");
//   }); ui.ExpectPrint().EditPrint([](TPrintDialogData& d) { d.Flags |= PD_PAGENUMS; d.FromPage = 2; d.ToPage = 3; });
//   ui.ExpectPopupMenu().InspectMenu([](TMenu& m, const TPoint& at) { EXPECT_FALSE(m.IsEnabled(1));
//   }).ChooseCommand(5253);
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/file_dialog_data.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/modal_host.h"
#include "platform/ui/print_dialog.h"
#include "platform/ui/printer.h"
#include "tests/support/ui/dialog_driver.h"

class TScriptedModalHost : public TModalHost {
 public:
  // One expected call and how to answer it; the methods that do not fit its kind are not used.
  class TExpectation {
   public:
    // A box: the answer (IDOK unless set) and, when given, the exact MB_ type it must be asked with.
    TExpectation& Answer(int answer);
    TExpectation& WithType(uint32_t type);
    // A file or folder dialog: what the user chooses (a folder dialog takes the first), or Cancel.
    TExpectation& Choose(std::vector<std::string> paths);
    TExpectation& Cancel();
    // Sees the record the program filled before the dialog opens.
    TExpectation& Inspect(std::function<void(const TOpenSaveData&)> inspect);
    // A page set-up dialog: changes the settings and confirms.
    TExpectation& Edit(std::function<void(TPageSetupData&)> edit);
    // A font dialog: sees what the program asked (flags, sizes, the starting font), chooses a font in the record
    // and confirms (unless Cancel).
    TExpectation& EditFont(std::function<void(TChooseFontData&)> edit);
    // A print dialog: sees the record the printer filled, changes it and confirms (unless Cancel).
    TExpectation& EditPrint(std::function<void(TPrintDialogData&)> edit);
    // A pop-up menu: sees its items with their states (in the menu's TMenu form) and the screen point.
    TExpectation& InspectMenu(std::function<void(TMenu&, const TPoint&)> inspect);
    // A pop-up menu: the user chooses the command item with the id (in the menu or a sub-menu); a missing or
    // disabled item fails the test and nothing is chosen. Without it (or with Cancel) the menu is dismissed.
    TExpectation& ChooseCommand(uint32_t id);

   private:
    friend class TScriptedModalHost;
    enum class TKind { kBox, kDialog, kFileOpen, kFileSave, kFolder, kPageSetup, kFont, kPrint, kPopupMenu };

    std::string Describe() const;

    TKind kind_ = TKind::kBox;
    std::string text_;     // a box's text or a dialog's template name
    std::string caption_;  // a box's caption
    std::optional<uint32_t> type_;
    int answer_ = IDOK;
    std::function<void(TDialogDriver&)> script_;
    bool cancel_ = false;
    std::vector<std::string> chosen_;
    std::function<void(const TOpenSaveData&)> inspect_;
    std::function<void(TPageSetupData&)> edit_;
    std::function<void(TChooseFontData&)> editFont_;
    std::function<void(TPrintDialogData&)> editPrint_;
    std::function<void(TMenu&, const TPoint&)> inspectMenu_;
    uint32_t command_ = 0;
  };

  TScriptedModalHost();
  ~TScriptedModalHost() override;
  TScriptedModalHost(const TScriptedModalHost&) = delete;
  TScriptedModalHost& operator=(const TScriptedModalHost&) = delete;

  TExpectation& ExpectBox(const std::string& text, const std::string& caption);
  // The dialog is made for real (SetupWindow, EvInitDialog) and the script works it; a dialog still open when the
  // script returns fails the test and is cancelled.
  TExpectation& ExpectDialog(const std::string& templateName, std::function<void(TDialogDriver&)> script);
  TExpectation& ExpectFileOpen();
  TExpectation& ExpectFileSave();
  TExpectation& ExpectFolder();
  TExpectation& ExpectPageSetup();
  TExpectation& ExpectFont();
  TExpectation& ExpectPrint();
  TExpectation& ExpectPopupMenu();
  // Every expectation has been met.
  bool Done() const { return expected_.empty(); }

  int ExecuteDialog(TDialog& dialog) override;
  int MessageBox(TWindow* owner, const std::string& text, const std::string& caption, uint32_t type) override;
  bool OpenFileDialog(TWindow* owner, TOpenSaveData& data) override;
  bool SaveFileDialog(TWindow* owner, TOpenSaveData& data) override;
  bool BrowseForFolder(TWindow* owner, const std::string& title, std::string& path) override;
  bool PageSetupDialog(TWindow* owner, TPageSetupData& data) override;
  bool ChooseFontDialog(TWindow* owner, TChooseFontData& data) override;
  bool PrintDialog(TWindow* owner, TPrintDialogData& data) override;
  uint32_t TrackPopupMenu(TWindow* owner, TPopupMenu& menu, const TPoint& point, uint32_t flags) override;

 private:
  TExpectation& Add(TExpectation::TKind kind);
  // The next expectation when it is of that kind and matches; null and a test failure naming what was asked
  // otherwise.
  std::unique_ptr<TExpectation> Take(TExpectation::TKind kind, const std::function<bool(const TExpectation&)>& matches,
                                     const std::string& asked);
  bool AnswerFileDialog(TExpectation::TKind kind, TOpenSaveData& data);

  std::vector<std::unique_ptr<TExpectation>> expected_;
  // While a dialog's script runs, new expectations go here instead of at the end.
  std::optional<size_t> insertAt_;
  TModalHost* previous_;
};
