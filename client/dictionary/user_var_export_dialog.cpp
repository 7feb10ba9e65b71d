/*
 * Fills one list box with variable names and copies the formats of the selected ones into the
 * caller's dictionary. For an export the names come from the database when the dialog opens; for
 * an import they come from own_, which CmBrowse and CmOtherDatabase load through LoadFile.
 * UpdateOk keeps OK disabled while nothing is selected. CmOk settles the file name, has
 * CheckExportFile test it for an export, and closes the dialog only after Transfer succeeds, so a
 * refused name or a stopped transfer brings the user back to the choices already made.
 */
#include "client/dictionary/user_var_export_dialog.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "client/jobs/progress_dialog.h"
#include "client/sessionui/common/missing_database_dialog.h"
#include "client/shell/help_topics.h"
#include "client/shell/qel_app.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/variable_flags.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_file_name.h"
#include "library/io/qm_io_interface.h"

namespace {

constexpr const char* kExtension = ".fmx";
constexpr const char* kNoFileName = "No filename specified";

bool HasExtension(const std::string& name) {
  return std::filesystem::path(name).has_extension();
}

}  // namespace

TUserVarExportDialog::TUserVarExportDialog(TWindow* parent, TObDatabase& database, QmFormatDict& formats, int mode,
                                           const std::string& templateName)
    : TDialog(parent, templateName),
      fileName_(this, kFileNameId),
      variables_(this, kVariablesId),
      own_(nullptr, false, 'I'),
      formats_(formats),
      database_(database),
      mode_(mode),
      ok_(this, IDOK),
      otherDatabase_(this, kOtherDatabaseId),
      save_(this, kSaveId) {}

const TResponseTable& TUserVarExportDialog::Table() {
  using D = TUserVarExportDialog;
  static const TResponseTableFor<D> table(
      TDialog::Table(), {Notify(kFileNameId, EN_KILLFOCUS, &D::FileNameKilledFocus), Command(kBrowseId, &D::CmBrowse),
                         Command(kOtherDatabaseId, &D::CmOtherDatabase), Command(kSelectAllId, &D::CmSelectAll),
                         Command(kSelectNoneId, &D::CmSelectNone), Command(kHelpId, &D::CmHelp),
                         Notify(kVariablesId, LBN_SELCHANGE, &D::UpdateOk)});
  return table;
}

bool TUserVarExportDialog::EvInitDialog(HWND focus) {
  const bool result = TDialog::EvInitDialog(focus);
  fileName_.LimitText(255);
  if (Exporting()) {
    save_.ShowWindow(SW_HIDE);
    otherDatabase_.ShowWindow(SW_HIDE);
    fileName_.SetText(QmFileName("export.fmx").GetFullPath().GetCString());
    // Data fields take the numbers below GetNumDataFields, so the loop starts behind them.
    // Calculated and hidden variables are not listed and so cannot be exported.
    for (uint16_t n = database_.GetNumDataFields(); n < database_.GetNumVariables(); ++n) {
      const QmField& field = database_.GetFieldByNumber(n);
      if (!database_.IsCalculatedVar(field.GetName()) && (field.GetFlags(false) & kFieldHidden) == 0) {
        variables_.AddString(field.GetName().GetCString());
      }
    }
    fileName_.SetFocus();
  } else {
    SetCaption("Import Variable Definitions");
    const bool writable = database_.IsUserFileWritable();
    save_.SetCheck(writable ? BF_CHECKED : BF_UNCHECKED);
    save_.EnableWindow(writable);
    // Typing must not make the name differ from the file whose variables are listed, so in import
    // mode it is set by CmBrowse and CmOtherDatabase alone.
    fileName_.EnableWindow(false);
  }
  UpdateOk();
  // By the Win32 convention false keeps the focus just given to the file name, where true would
  // let the dialog manager set its own.
  return Exporting() ? false : result;
}

// Called after selections made from code as well, because a Win32 list box sends LBN_SELCHANGE for
// the user's changes and not for SetSel.
void TUserVarExportDialog::UpdateOk() {
  ok_.EnableWindow(variables_.GetSelCount() > 0);
}

// Completes a bare name: "vars" becomes "vars.fmx", while "vars.txt" stays. CmOk calls it too,
// since OK can be pressed from the keyboard with the focus still in the edit.
void TUserVarExportDialog::FileNameKilledFocus() {
  const std::string name = fileName_.GetText();
  if (Exporting() && !name.empty() && !HasExtension(name)) {
    fileName_.SetText(name + kExtension);
  }
}

void TUserVarExportDialog::CmBrowse() {
  TQelApp& application = *GetQelApp();
  TOpenSaveData& data = application.GetDialogData();
  data.Title = Exporting() ? "Export Variable Definitions" : "Import Variable Definitions";
  application.SetFileFilter("Dictionary Export/Import File (*.fmx)|*.fmx|");
  data.FilterIndex = 1;
  data.DefExt = "fmx";
  data.FileName = fileName_.GetText();
  // The dialog data belongs to the application, so its flags are put back whether or not a file
  // was chosen. The overwrite prompt is off because CheckExportFile asks that question on OK.
  const uint32_t flags = data.Flags;
  data.Flags &= ~OFN_OVERWRITEPROMPT;
  const bool chosen = application.SaveFileDialog(this);
  data.Flags = flags;
  if (!chosen) {
    return;
  }
  fileName_.SetText(data.FileName);
  if (Exporting()) {
    fileName_.SetFocus();
    return;
  }
  ClearImport();
  LoadFile(data.FileName.c_str());
}

void TUserVarExportDialog::CmOtherDatabase() {
  TObData& catalogue = database_.GetCatalogue();
  const QmString current = UserFormatFileOf(database_.GetSection());
  TMissingDatabaseDialog chooser(this, catalogue, nullptr, current.GetCString());
  if (chooser.Execute() == IDOK) {
    // Cancelling the chooser keeps the earlier import. Once a database is chosen the old list goes
    // first, so a missing section or an empty file name leaves nothing selected and the final
    // UpdateOk disables OK.
    ClearImport();
    QmIniSection* section = catalogue.GetSectionByID(chooser.GetChosenID(), kDatabaseList);
    if (section != nullptr && section->GetNumLines() > 0) {
      // Another database's key names a file in the user's variables folder only: a name with a folder part is
      // refused as the database's own opening refuses it.
      const QmString file = UserFormatFileOf(*section);
      fileName_.SetText(file.GetCString());
      if (!file.IsEmpty()) {
        LoadFile(file);
      }
    }
  }
  UpdateOk();
}

// Empties the list and own_ together: in an import Transfer looks up each selected name in own_,
// so the two must stay in step.
void TUserVarExportDialog::ClearImport() {
  own_.UnloadAllFormats();
  variables_.ClearList();
}

void TUserVarExportDialog::LoadFile(const QmString& fileName) {
  try {
    own_.SetName(fileName);
    own_.LoadAllFormats(true);
    for (int32_t i = 0; i < own_.GetNumLoadedFormats(); ++i) {
      QmString alert;
      const char* name = own_.GetFormatName(i);
      if (database_.ValidateVariableName(name, alert, false)) {
        variables_.AddString(name);
      }
    }
  } catch (const QmException&) {
    MessageBox("Invalid Dictionary Import File", "Import", MB_OK | MB_ICONEXCLAMATION);
  }
  // Selects every row present, which is why both callers run ClearImport first. If loading failed
  // before a name was listed, the loop does nothing and UpdateOk leaves OK disabled.
  for (int i = 0; i < variables_.GetCount(); ++i) {
    variables_.SetSel(i, true);
  }
  UpdateOk();
}

void TUserVarExportDialog::CmSelectAll() {
  for (int i = 0; i < variables_.GetCount(); ++i) {
    variables_.SetSel(i, true);
  }
  UpdateOk();
}

void TUserVarExportDialog::CmSelectNone() {
  for (int i = 0; i < variables_.GetCount(); ++i) {
    variables_.SetSel(i, false);
  }
  UpdateOk();
}

void TUserVarExportDialog::CmHelp() {
  ShowHelpTopic(this, Exporting() ? "Export_Variables" : "Import_Variables");
}

bool TUserVarExportDialog::CheckExportFile(const std::string& fileName) {
  std::error_code error;
  if (std::filesystem::exists(fileName, error)) {
    const std::string question = "The file: " + fileName + " already exists.\n\nDo you want to overwrite it?";
    if (MessageBox(question, "Export", MB_YESNO | MB_ICONQUESTION) != IDYES) {
      // With the name cleared, the next OK finds it empty and opens the file dialog from CmOk.
      fileName_.SetText("");
      return false;
    }
    if (!std::filesystem::is_regular_file(fileName, error) ||
        (std::filesystem::status(fileName, error).permissions() & std::filesystem::perms::owner_write) ==
            std::filesystem::perms::none) {
      MessageBox("Could not overwrite the file: " + fileName, "Export", MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
  }
  // The file is written beside its place and renamed over it: its folder must take a new file.
  try {
    // The path is made absolute first so that a bare "vars.fmx" still has a folder to probe, the
    // current one.
    const std::filesystem::path folder = std::filesystem::absolute(fileName).parent_path();
    QmString probe;
    QmIOInterface::GetTempFileName(probe, (folder.string() + "/").c_str(), "fmx");
    QmIOInterface::Delete(probe);
  } catch (const QmException& exception) {
    MessageBox(exception.GetErrorMessage(), "Export", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

bool TUserVarExportDialog::Transfer(const std::string& fileName) {
  formats_.SetName(fileName.c_str());
  formats_.UnloadAllFormats();
  const std::vector<int> selected = variables_.GetSelIndexes();
  const auto count = static_cast<int>(selected.size());
  std::unique_ptr<TProgressDialog> progress;
  // With the limits 20 and 5, exporting 21 variables or importing 6 shows the progress dialog. Up
  // to the limit the pointer stays null and the transfer cannot be stopped.
  if (count > (Exporting() ? kExportProgressAbove : kImportProgressAbove)) {
    progress = std::make_unique<TProgressDialog>(this);
    progress->SetCaption(Exporting() ? "Variable Export" : "Variable Import");
    progress->Start(false);
    progress->SetText("Retrieving variable definitions");
  }
  for (int entry = 0; entry < count; ++entry) {
    if (progress != nullptr) {
      progress->SetPercent(entry * 100 / count);
      if (!progress->ShouldContinue()) {
        // A stop empties the caller's dictionary again, so it does not keep part of the selection;
        // CmOk then leaves the dialog open.
        formats_.UnloadAllFormats();
        return false;
      }
    }
    const std::string name = variables_.GetString(selected[static_cast<size_t>(entry)]);
    const std::shared_ptr<QmFormat> format =
        Exporting() ? database_.GetFormat(name.c_str()) : own_.GetFormat(name.c_str(), 'I');
    if (format != nullptr) {
      formats_.AddFormat(*format);
    }
  }
  return true;
}

void TUserVarExportDialog::CmOk() {
  if (!Exporting()) {
    const std::string name = fileName_.GetText();
    if (name.empty()) {
      MessageBox(kNoFileName, "Filename", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    if (Transfer(name)) {
      CloseWindow(save_.GetCheck() == BF_CHECKED ? kSaveId : IDOK);
    }
    return;
  }
  FileNameKilledFocus();
  // CmBrowse returns nothing: its choice arrives through the edit, which is therefore read again
  // below and is still empty after a cancel.
  if (fileName_.GetText().empty()) {
    CmBrowse();
  }
  const std::string name = fileName_.GetText();
  if (name.empty()) {
    MessageBox(kNoFileName, "Filename", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (CheckExportFile(name) && Transfer(name)) {
    CloseWindow(IDOK);
  }
}
