// The session dialog's side of the checks before a run: the copy that runs made by the engine, and the engine's checks
// of the kind and of the database's variable rules, each box shown in the dialog with its tab.
#include <string>

#include "client/sessionui/common/flag_scope.h"
#include "client/sessionui/common/pre_run_box_answers.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/shell/exception_dialog.h"
#include "engine/catalog/ob_database.h"
#include "engine/prerun/pre_run_checks.h"
#include "engine/prerun/run_copy.h"
#include "library/core/qm_exception.h"
#include "platform/ui/cursor.h"

namespace {

// The boxes of the checks shown on the dialog, each with the kind's tab of the setting it is about.
class TDialogPreRunAnswers : public TWindowPreRunAnswers {
 public:
  explicit TDialogPreRunAnswers(TVELLDialog& dialog) : TWindowPreRunAnswers(dialog), dialog_(dialog) {}

  void Refuse(const TPreRunBox& box) override { Show(box); }
  bool Ask(const TPreRunBox& box) override {
    const bool yes = Show(box);
    if (yes) {
      dialog_.ApplyPreRunMend(box.mend);
    }
    return yes;
  }
  void Tell(const TPreRunBox& box) override {
    Show(box);
    dialog_.ApplyPreRunMend(box.mend);
  }

 private:
  // Shows the box, selecting its tab before or after it; true for Yes or OK.
  bool Show(const TPreRunBox& box) {
    if (!box.settingAfterBox) {
      SelectTab(box);
    }
    const bool yes = ShowBox(box);
    if (box.settingAfterBox) {
      SelectTab(box);
    }
    return yes;
  }

  void SelectTab(const TPreRunBox& box) {
    if (const int tab = dialog_.RefusalTabs().TabOf(box.setting); tab >= 0) {
      dialog_.SelectPage(tab);
    }
  }

  TVELLDialog& dialog_;
};

}  // namespace

bool TVELLDialog::ParseNumberList(const std::string& text, int32_t& largest, bool& charactersValid) {
  return ::ParseNumberList(text, largest, charactersValid);
}

bool TVELLDialog::VerifySession() {
  const TWaitCursor wait;
  try {
    TDialogPreRunAnswers answers(*this);
    return CheckKindBeforeRun(Session, *Database, answers);
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

bool TVELLDialog::CheckDatabaseRequirements() try {
  TDialogPreRunAnswers answers(*this);
  return ::CheckDatabaseRequirements(Session, *Database, answers);
}
QM_TRAIL("CheckDatabaseRequirements()", "TVELLDialog")

bool TVELLDialog::StoreForRun() {
  {
    const TFlagScope running(storingForRun_);
    if (!StorePages(true)) {
      return false;
    }
  }
  const TWaitCursor wait;
  TDialogPreRunAnswers answers(*this);
  return MakeRunCopy(Session, *Database, answers, Database->IsLocal() ? TRunPlace::kHere : TRunPlace::kServer,
                     TSessionForm::kStoredByPages);
}
