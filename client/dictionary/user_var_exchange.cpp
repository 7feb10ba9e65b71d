/*
 * Writes chosen user variables of a database to a file and applies the variables of such a file to
 * a database. Both directions start with the same dialog, which fills a local format dictionary
 * whose name is then used as the file to write or read. An import first checks the file as a
 * whole, then asks for each accepted definition whether it is wanted and applies it before looking
 * at the next. Rejections from the check and refusals by the database gather in one counter, which
 * is reported once at the end.
 */
#include "client/dictionary/user_var_exchange.h"

#include <memory>
#include <string>

#include "client/dictionary/user_var_export_dialog.h"
#include "client/jobs/progress_dialog.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/shell/repeat_warning.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/catalog/user_var_export.h"
#include "engine/catalog/user_var_import.h"
#include "engine/catalog/var_counter.h"
#include "engine/subset/dict_update.h"
#include "library/core/qm_exception.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_dict.h"
#include "library/io/qm_ini_file.h"
#include "platform/ui/cursor.h"

namespace {

// The report in the rejected-variable dialog, OK only.
constexpr int16_t kRejectedDialogReport = 7;

std::unique_ptr<TProgressDialog> StartProgress(TWindow* parent, const char* caption, const char* text) {
  auto progress = std::make_unique<TProgressDialog>(parent);
  progress->SetCaption(caption);
  progress->Start(true);
  progress->SetText(text);
  return progress;
}

// What the user answered for existing variables of another definition, for the rest of the import.
enum class TStanding { kAsk, kYesToAll, kNoToAll };

// Decides on and applies the definitions of one import. A single object must serve the whole loop,
// because a "to all" answer is kept in it; for each definition Wanted() comes first and supplies
// the existed flag that Apply() needs.
class TImport {
 public:
  TImport(TWindow* parent, TVELLDialog& owner, bool save) : parent_(parent), owner_(owner), save_(save) {}

  // Whether the definition is to be applied; existed tells whether it replaces a variable.
  bool Wanted(const UserVarStruct& definition, bool& existed) {
    TObRatebase* ratebase = owner_.Database->GetRatebase();
    // Event variables are looked up in the ratebase, others in the database itself. Without a
    // ratebase an event variable counts as new and is wanted without a question.
    const std::shared_ptr<QmFormat> existing =
        IsImportedEventVariable(definition) ? (ratebase != nullptr ? ratebase->GetFormat(definition.name) : nullptr)
                                            : owner_.Database->GetFormat(definition.name);
    existed = existing != nullptr;
    if (!existed) {
      return true;
    }
    // An identical format never leads to a question. It is applied again when saving to the
    // dictionary, but in a session-only import it is skipped unless the user has already answered
    // Yes to All.
    if (*existing == definition.format) {
      return save_ || standing_ == TStanding::kYesToAll;
    }
    if (standing_ != TStanding::kAsk) {
      return standing_ == TStanding::kYesToAll;
    }
    // The question box shows its text as it is: an "&" of the name is not doubled.
    const std::string text = "The variable, " + std::string(definition.name) +
                             ", already exists in the dictionary.\nDo you wish to overwrite it?";
    switch (TYesNoRepeatDlg(parent_, "Duplicate Variable Name with Different Definitions", text.c_str()).Execute()) {
      case kRepeatYes:
        return true;
      case kRepeatYesToAll:
        standing_ = TStanding::kYesToAll;
        return true;
      case kRepeatNoToAll:
        standing_ = TStanding::kNoToAll;
        return false;
      // A plain No, or any other way out of the box, skips this variable alone; the next conflict
      // asks again.
      default:
        return false;
    }
  }

  // Applies a definition as the dictionary's editors do; false when the database refused it.
  bool Apply(const UserVarStruct& definition, bool existed) {
    // The definition is const, so the request is built on local copies of its two formats.
    QmFormat format = definition.format;
    QmFormat statements = definition.mergedFormat;
    DictUpdateStruct request(format, statements);
    request.Action = existed ? DictUpdateStruct::kModify : DictUpdateStruct::kAdd;
    request.Name = definition.name;
    request.BaseName = definition.baseName;
    request.Description = definition.description;
    request.Kind = static_cast<uint32_t>(definition.variableKind);
    request.AddOther = definition.addOther ? 1 : 0;
    request.SaveToDictionary = save_ ? 1 : 0;
    // The special kind selects the category code. Only the SIR event and the ordinary user-defined
    // variable also bring a category text; the other two kinds leave that field as the request was
    // constructed.
    switch (definition.specialKind) {
      case UserVarStruct::kCauseOfDeath:
        request.CategoryCode = kSurvivalCategory;
        break;
      case UserVarStruct::kAgeAtPrevalence:
        request.CategoryCode = kAgeAtPrevalenceCategory;
        break;
      case UserVarStruct::kMpSirEvent:
        request.CategoryCode = kSirCategory;
        request.Category = definition.eventText;
        break;
      default:
        request.CategoryCode = kUserDefinedCategory;
        request.Category = definition.categoryName;
        break;
    }
    // When saving, the owner carries out the whole change and its result is passed on. The code
    // below handles an import for the session only, where an event variable goes to the ratebase
    // and always counts as applied.
    if (save_) {
      return owner_.ApplyUserVariableChange(request);
    }
    const UserVarStruct update = ToUserVarStruct(request);
    if (IsImportedEventVariable(definition)) {
      owner_.ApplyUserVariable(update, owner_.Database->GetRatebase());
      return true;
    }
    TVELLDialog::StoreSessionPages(owner_, TVELLDialog::DatabaseKey(*owner_.Database));
    return owner_.Database->UpdateUserVariable(&owner_, update);
  }

 private:
  TWindow* parent_;
  TVELLDialog& owner_;
  bool save_;
  TStanding standing_ = TStanding::kAsk;
};

}  // namespace

// Returns true only when the file was written; cancelling the dialog and an unfinished export both
// give false.
bool ExportUserVariableFile(TWindow* parent, TObDatabase& database) try {
  QmFormatDict formats(nullptr, false, 'I');
  if (TUserVarExportDialog(parent, database, formats, TUserVarExportDialog::kExportMode).Execute() != IDOK) {
    return false;
  }
  TWaitCursor wait;
  const int32_t count = formats.GetNumLoadedFormats();
  std::unique_ptr<TProgressDialog> progress;
  if (count > TUserVarExportDialog::kExportProgressAbove) {
    progress = StartProgress(parent, "Variable Export", "Saving variable definitions");
  }
  // The callback's result tells the export whether to go on. A small export has no progress window
  // and so cannot be stopped here; otherwise index 3 of 12 shows 25 percent and the window is
  // asked whether to continue.
  const bool written = ExportUserVariables(database, formats, formats.GetName(), [&](int32_t index, int32_t total) {
    if (progress == nullptr) {
      return true;
    }
    progress->SetPercent(index * 100 / total);
    return progress->ShouldContinue();
  });
  if (!written) {
    formats.UnloadAllFormats();
  }
  return written;
}
QM_TRAIL("ExportUserVariableFile()", "TDictionaryDialog")

bool ImportUserVariableFile(TWindow* parent, TVELLDialog& owner) try {
  // Returns false only when the dialog is cancelled. True means that the import ran, even if some
  // or all variables were rejected.
  QmFormatDict formats(nullptr, false, 'I');
  const int result =
      TUserVarExportDialog(parent, *owner.Database, formats, TUserVarExportDialog::kImportMode).Execute();
  if (result == IDCANCEL) {
    return false;
  }
  const int32_t count = formats.GetNumLoadedFormats();
  std::unique_ptr<TProgressDialog> progress;
  if (count > TUserVarExportDialog::kImportProgressAbove) {
    progress = StartProgress(parent, "Variable Import", "Updating dictionary");
    // The loop below never asks the window whether to continue, so its Cancel button is disabled.
    if (TWindow* cancel = progress->ChildWithId(IDCANCEL)) {
      cancel->EnableWindow(false);
    }
  }
  TWaitCursor wait;
  QmIniFile document(formats.GetName(), true, false, kCatalogIniOpenMode);
  const TImportCheck check = CheckImportedVariables(document, formats, *owner.Database, owner.Session.GetSessionType());
  TVarCounter counter;
  check.AddRejections(counter);
  // The button that closed the dialog decides between saving to the dictionary and changing the
  // session only.
  TImport import(parent, owner, result == TUserVarExportDialog::kSaveId);
  int32_t index = 0;
  for (const UserVarStruct& definition : check.accepted) {
    if (progress != nullptr) {
      // The index advances for skipped definitions too, and integer division rounds down: the
      // third definition of 40 loaded formats shows 2 * 100 / 40 = 5 percent.
      progress->SetPercent(index++ * 100 / count);
    }
    bool existed = false;
    // A variable the user declines is not a rejection; only one that was wanted and then refused
    // is counted.
    if (import.Wanted(definition, existed) && !import.Apply(definition, existed)) {
      counter.AddVariableInfo(definition.name, "", "", "not added to database", nullptr, false);
    }
  }
  // The progress window is closed before the report opens, since the work is over.
  progress.reset();
  if (counter.GetNumRejected() > 0) {
    counter.Heading() =
        "<F> <v> <w> not imported. <I> <b> probably associated with a different database or referent rate file.";
    counter.ReportRejected(parent, "Invalid Import Variable Definitions", kRejectedDialogReport, false);
  }
  return true;
}
QM_TRAIL("ImportUserVariableFile()", "TDictionaryDialog")
