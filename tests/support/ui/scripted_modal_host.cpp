/*
 * Plays a strict script of modal calls. The test queues expectations through the Expect methods,
 * which return the queued object so that the chained setters can refine it; each modal call then
 * goes through Take, which compares it with the front of the queue only and hands over ownership
 * on a match. A mismatch adds a test failure and the call gets a cancelling answer. Expectations
 * still queued at destruction are failures too. The host is installed for its lifetime, and hosts
 * must end in reverse order of creation, since each restores the one before.
 */
#include "tests/support/ui/scripted_modal_host.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "library/core/qm_ascii_case.h"
#include "platform/ui/dialog.h"
#include "platform/ui/qt/ui_runtime.h"

namespace {

// For kinds of call that have nothing to compare beyond the kind itself.
bool AnyExpectation(const TScriptedModalHost::TExpectation&) {
  return true;
}

}  // namespace

TScriptedModalHost::TExpectation& TScriptedModalHost::TExpectation::Answer(int answer) {
  answer_ = answer;
  return *this;
}

TScriptedModalHost::TExpectation& TScriptedModalHost::TExpectation::WithType(uint32_t type) {
  type_ = type;
  return *this;
}

TScriptedModalHost::TExpectation& TScriptedModalHost::TExpectation::Choose(std::vector<std::string> paths) {
  chosen_ = std::move(paths);
  // The later of Choose and Cancel wins; Cancel leaves the chosen paths in place but they are not
  // used.
  cancel_ = false;
  return *this;
}

TScriptedModalHost::TExpectation& TScriptedModalHost::TExpectation::Cancel() {
  cancel_ = true;
  return *this;
}

TScriptedModalHost::TExpectation& TScriptedModalHost::TExpectation::Inspect(
    std::function<void(const TOpenSaveData&)> inspect) {
  inspect_ = std::move(inspect);
  return *this;
}

TScriptedModalHost::TExpectation& TScriptedModalHost::TExpectation::Edit(std::function<void(TPageSetupData&)> edit) {
  edit_ = std::move(edit);
  return *this;
}

TScriptedModalHost::TExpectation& TScriptedModalHost::TExpectation::EditFont(
    std::function<void(TChooseFontData&)> edit) {
  editFont_ = std::move(edit);
  return *this;
}

std::string TScriptedModalHost::TExpectation::Describe() const {
  switch (kind_) {
    case TKind::kBox:
      return "message box \"" + caption_ + "\": \"" + text_ + "\"";
    case TKind::kDialog:
      return "dialog \"" + text_ + "\"";
    case TKind::kFileOpen:
      return "open file dialog";
    case TKind::kFileSave:
      return "save file dialog";
    case TKind::kFolder:
      return "folder dialog";
    case TKind::kPageSetup:
      return "page set-up dialog";
    case TKind::kFont:
      return "font dialog";
  }
  return "?";
}

TScriptedModalHost::TScriptedModalHost() : previous_(SetModalHost(this)) {}

TScriptedModalHost::~TScriptedModalHost() {
  // The previous host goes back first, then each leftover is reported.
  SetModalHost(previous_);
  for (const auto& expectation : expected_) {
    ADD_FAILURE() << "expected " << expectation->Describe() << ", which never came";
  }
}

TScriptedModalHost::TExpectation& TScriptedModalHost::Add(TExpectation::TKind kind) {
  auto expectation = std::make_unique<TExpectation>();
  expectation->kind_ = kind;
  // The reference stays good after the move and after later insertions: only the pointer moves,
  // the object keeps its place on the heap. It ends when Take's caller lets the expectation go.
  TExpectation& added = *expectation;
  if (insertAt_.has_value()) {
    expected_.insert(expected_.begin() + static_cast<std::ptrdiff_t>((*insertAt_)++), std::move(expectation));
  } else {
    expected_.push_back(std::move(expectation));
  }
  return added;
}

TScriptedModalHost::TExpectation& TScriptedModalHost::ExpectBox(const std::string& text, const std::string& caption) {
  TExpectation& box = Add(TExpectation::TKind::kBox);
  box.text_ = text;
  box.caption_ = caption;
  return box;
}

TScriptedModalHost::TExpectation& TScriptedModalHost::ExpectDialog(const std::string& templateName,
                                                                   std::function<void(TDialogDriver&)> script) {
  TExpectation& dialog = Add(TExpectation::TKind::kDialog);
  dialog.text_ = templateName;
  dialog.script_ = std::move(script);
  return dialog;
}

TScriptedModalHost::TExpectation& TScriptedModalHost::ExpectFileOpen() {
  return Add(TExpectation::TKind::kFileOpen);
}
TScriptedModalHost::TExpectation& TScriptedModalHost::ExpectFileSave() {
  return Add(TExpectation::TKind::kFileSave);
}
TScriptedModalHost::TExpectation& TScriptedModalHost::ExpectFolder() {
  return Add(TExpectation::TKind::kFolder);
}
TScriptedModalHost::TExpectation& TScriptedModalHost::ExpectPageSetup() {
  return Add(TExpectation::TKind::kPageSetup);
}
TScriptedModalHost::TExpectation& TScriptedModalHost::ExpectFont() {
  return Add(TExpectation::TKind::kFont);
}

std::unique_ptr<TScriptedModalHost::TExpectation> TScriptedModalHost::Take(
    TExpectation::TKind kind, const std::function<bool(const TExpectation&)>& matches, const std::string& asked) {
  if (expected_.empty() || expected_.front()->kind_ != kind || !matches(*expected_.front())) {
    ADD_FAILURE() << "unexpected " << asked << "; "
                  << (expected_.empty() ? std::string("nothing more was expected")
                                        : "expected " + expected_.front()->Describe());
    // The front stays queued after a mismatch, so an extra call fails once and the expected one
    // can still be met.
    return nullptr;
  }
  std::unique_ptr<TExpectation> taken = std::move(expected_.front());
  expected_.erase(expected_.begin());
  return taken;
}

int TScriptedModalHost::ExecuteDialog(TDialog& dialog) {
  const std::string name = dialog.GetTemplate().name;
  // Taken before the dialog is created, so a box raised during creation is compared with the
  // expectation after this one. Template names match without regard to case.
  std::unique_ptr<TExpectation> expectation = Take(
      TExpectation::TKind::kDialog, [&name](const TExpectation& e) { return EqualsNoCase(e.text_, name); },
      "dialog \"" + name + "\"");
  if (expectation == nullptr) {
    return IDCANCEL;
  }
  // Works on return and on an exception from the script alike: it restores the insertion point
  // that held before this dialog, which matters when dialogs nest, and closes the window if it is
  // still open.
  struct TCleanUp {
    TScriptedModalHost& host;
    TDialog& dialog;
    std::optional<size_t> outer;
    ~TCleanUp() {
      host.insertAt_ = outer;
      if (dialog.IsWindow()) {
        dialog.Destroy(IDCANCEL);
      }
    }
  } cleanUp{*this, dialog, insertAt_};
  dialog.CreateModal();
  if (QWidget* widget = dialog.GetWidget()) {
    widget->show();
  }
  ui_runtime::PumpWaitingMessages();
  insertAt_ = 0;
  TDialogDriver driver(dialog);
  expectation->script_(driver);
  // The script has to end the dialog; one left open fails the test and is cancelled.
  if (dialog.IsWindow()) {
    ADD_FAILURE() << "dialog \"" << name << "\" was still open when its script returned";
    dialog.Destroy(IDCANCEL);
  }
  return dialog.GetModalResult();
}

int TScriptedModalHost::MessageBox(TWindow*, const std::string& text, const std::string& caption, uint32_t type) {
  std::unique_ptr<TExpectation> box = Take(
      TExpectation::TKind::kBox, [&](const TExpectation& e) { return e.text_ == text && e.caption_ == caption; },
      "message box \"" + caption + "\": \"" + text + "\"");
  if (box == nullptr) {
    return IDCANCEL;
  }
  // A wrong type fails the test but the scripted answer is still given, so the session goes on as
  // planned.
  if (box->type_.has_value()) {
    EXPECT_EQ(*box->type_, type) << "type of the message box \"" << text << "\"";
  }
  return box->answer_;
}

bool TScriptedModalHost::AnswerFileDialog(TExpectation::TKind kind, TOpenSaveData& data) {
  std::unique_ptr<TExpectation> dialog =
      Take(kind, AnyExpectation, kind == TExpectation::TKind::kFileOpen ? "open file dialog" : "save file dialog");
  if (dialog == nullptr) {
    return false;
  }
  // inspect_ sees the data as the program filled it in, before Error is cleared or a selection
  // made, and also runs for a cancelled dialog.
  if (dialog->inspect_) {
    dialog->inspect_(data);
  }
  data.Error = 0;
  if (dialog->cancel_) {
    return false;
  }
  // Two or more paths need OFN_ALLOWMULTISELECT; without it the test fails and the dialog returns
  // false with no selection made.
  if (dialog->chosen_.size() > 1 && (data.Flags & OFN_ALLOWMULTISELECT) == 0) {
    ADD_FAILURE() << "several files chosen in a dialog that allows one";
    return false;
  }
  return data.SetSelection(dialog->chosen_);
}

bool TScriptedModalHost::OpenFileDialog(TWindow*, TOpenSaveData& data) {
  return AnswerFileDialog(TExpectation::TKind::kFileOpen, data);
}

bool TScriptedModalHost::SaveFileDialog(TWindow*, TOpenSaveData& data) {
  return AnswerFileDialog(TExpectation::TKind::kFileSave, data);
}

bool TScriptedModalHost::BrowseForFolder(TWindow*, const std::string&, std::string& path) {
  std::unique_ptr<TExpectation> dialog = Take(TExpectation::TKind::kFolder, AnyExpectation, "folder dialog");
  // Only the first chosen path is used; with none, or when cancelled, path keeps its value.
  if (dialog == nullptr || dialog->cancel_ || dialog->chosen_.empty()) {
    return false;
  }
  path = dialog->chosen_.front();
  return true;
}

bool TScriptedModalHost::PageSetupDialog(TWindow*, TPageSetupData& data) {
  std::unique_ptr<TExpectation> dialog = Take(TExpectation::TKind::kPageSetup, AnyExpectation, "page set-up dialog");
  // Unlike the font dialog, a cancelled page set-up never runs its edit.
  if (dialog == nullptr || dialog->cancel_) {
    return false;
  }
  if (dialog->edit_) {
    dialog->edit_(data);
  }
  return true;
}

bool TScriptedModalHost::ChooseFontDialog(TWindow*, TChooseFontData& data) {
  std::unique_ptr<TExpectation> dialog = Take(TExpectation::TKind::kFont, AnyExpectation, "font dialog");
  if (dialog == nullptr) {
    return false;
  }
  // The edit works on a copy and runs even for a cancelled dialog, where the copy is dropped and
  // the program finds its record unchanged.
  TChooseFontData chosen = data;
  if (dialog->editFont_) {
    dialog->editFont_(chosen);
  }
  if (dialog->cancel_) {
    return false;
  }
  data = chosen;
  return true;
}
