// TScenarioHost: the modal host of tests that drive the whole program through a user's session. Where
// TScriptedModalHost holds one strict order of expected calls, a scenario says as it goes how the user answers each
// kind of box and dialog: standing answers, used every time one fits, until replaced or forgotten. Every call is
// recorded, so that the scenario can check what was asked and when. Each box and common dialog shows a stand-in
// window of its own, owned as the real one would be, which takes the activation while it is answered; a dialog is
// made for real and worked by its script. Either runs a modal loop, in which the program idles, before the user
// answers, as the real ones do. A call that no answer fits fails the test and is answered Cancel (No, or OK, where
// the box has no Cancel).
//
//   TScenarioHost ui;
//   ui.AnswerBox("has been modified", IDNO);
//   ui.OnDialog("ExportBox", [](TDialogDriver& d) { d.SetText(101, "/tmp/x.txt"); d.Click(IDOK); });
//   ui.OnSaveFile([](const TOpenSaveData&) { return std::string("/tmp/result.vim"); });
//   ui.OnPrint([](TPrintDialogData& d) { d.OutputFile = "/tmp/result.pdf"; });
//   ui.OnFont([](TChooseFontData& d) { d.LogFont.lfWeight = 700; });
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/file_dialog_data.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/modal_host.h"
#include "platform/ui/print_dialog.h"
#include "platform/ui/printer.h"
#include "tests/support/ui/dialog_driver.h"

class TScenarioHost : public TModalHost {
 public:
  // One call of the program.
  struct TAsked {
    std::string kind;     // "box", "dialog", "open", "save", "folder", "page setup", "font", "print", "pop-up menu"
    std::string text;     // a box's text, a dialog's template name
    std::string caption;  // a box's or a dialog's caption
  };

  TScenarioHost();
  ~TScenarioHost() override;
  TScenarioHost(const TScenarioHost&) = delete;
  TScenarioHost& operator=(const TScenarioHost&) = delete;

  // A box whose text contains part is answered with answer (IDYES, IDNO ...); the latest answer that fits is used.
  // meanwhile, when given, runs while the box is up, before the user answers it (what else happens then).
  void AnswerBox(const std::string& part, int answer, std::function<void()> meanwhile = nullptr);
  void ForgetBox(const std::string& part);
  // The dialog of that template is worked by the script each time it opens; a dialog still open when the script
  // returns fails the test and is cancelled.
  void OnDialog(const std::string& templateName, std::function<void(TDialogDriver&)> script);
  // The save dialog: choose answers the path chosen, empty to cancel. Null forgets it.
  void OnSaveFile(std::function<std::string(const TOpenSaveData&)> choose);
  // The print dialog: the user's choices are made in the record, then printing is confirmed. Null forgets it.
  void OnPrint(std::function<void(TPrintDialogData&)> edit);
  // The font dialog likewise: the font is chosen in the record, then confirmed. Null forgets it.
  void OnFont(std::function<void(TChooseFontData&)> edit);
  // After the scenario has failed: every call is answered Cancel (No, OK) without a failure.
  void GiveUp() { givingUp_ = true; }
  // Called while a box (its caption and text), a common dialog (its title) or a dialog (its template name) is open,
  // for pictures of the screen.
  void OnShown(std::function<void(const std::string&)> shown) { shown_ = std::move(shown); }

  const std::vector<TAsked>& Asked() const { return asked_; }
  // The calls since the last Take, in order.
  std::vector<TAsked> TakeAsked();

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
  // Records the call; fails the test unless the scenario answers it (or gives up).
  void Record(const std::string& kind, const std::string& text, const std::string& caption, bool answered);
  // Shows a box owned by owner, titled caption, showing text with the buttons and icon of the MB_ type, until it has
  // the activation and the program idled; then closes it.
  void StandIn(TWindow* owner, const std::string& caption, const std::string& text, uint32_t type,
               const std::function<void()>& meanwhile = nullptr);

  struct TBoxAnswer {
    std::string part;
    int answer;
    std::function<void()> meanwhile;
  };
  std::vector<TBoxAnswer> boxes_;
  std::map<std::string, std::function<void(TDialogDriver&)>> dialogs_;
  std::function<std::string(const TOpenSaveData&)> save_;
  std::function<void(TPrintDialogData&)> print_;
  std::function<void(TChooseFontData&)> font_;
  std::function<void(const std::string&)> shown_;
  std::vector<TAsked> asked_;
  size_t taken_ = 0;
  bool givingUp_ = false;
  TModalHost* previous_;
};
