// TUserVarExportDialog ("ExportUserVarBox"): chooses which user-defined variables travel and through which
// variable-definition file (".fmx"). In export mode it lists the database's user-defined and merged variables; in
// import mode the variables of a chosen file, or of another database's user-format file. On OK the caller's format
// dictionary is bound to the chosen file and holds copies of the chosen variables' formats, in list order (by
// name); the caller then writes or reads the whole file.
//
// Export's OK asks before an existing file is overwritten but leaves it in place: the caller's writer replaces it
// whole at the end, so that a failure or a stop never leaves a partial file.
#pragma once

#include <string>

#include "library/core/qm_string.h"
#include "library/formats/qm_format_dict.h"
#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"
#include "platform/ui/list_box.h"
#include "platform/ui/win_values.h"

class TObDatabase;

class TUserVarExportDialog : public TDialog {
 public:
  static constexpr int kFileNameId = 200;
  static constexpr int kBrowseId = 201;
  static constexpr int kOtherDatabaseId = 202;
  static constexpr int kVariablesId = 205;
  static constexpr int kSelectAllId = 206;
  static constexpr int kSelectNoneId = 207;
  // "&Save To Dictionary", and the result of an import to be saved there as well.
  static constexpr int kSaveId = 120;
  static constexpr int kHelpId = IDHELP;
  static constexpr int kImportMode = 0;
  static constexpr int kExportMode = 1;
  // More selected variables than these show a progress dialog while they are handed over.
  static constexpr int kExportProgressAbove = 20;
  static constexpr int kImportProgressAbove = 5;

  TUserVarExportDialog(TWindow* parent, TObDatabase& database, QmFormatDict& formats, int mode,
                       const std::string& templateName = "ExportUserVarBox");

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void CmOk() override;

 private:
  bool Exporting() const noexcept { return mode_ == kExportMode; }
  void FileNameKilledFocus();
  void CmBrowse();
  void CmOtherDatabase();
  void CmSelectAll();
  void CmSelectNone();
  void CmHelp();
  void UpdateOk();
  // Binds the own dictionary to the file and lists its variables, all selected.
  void LoadFile(const QmString& fileName);
  void ClearImport();
  // Export's checks of the chosen file name; false stops OK.
  bool CheckExportFile(const std::string& fileName);
  // Copies the selected variables' formats into the caller's dictionary; false when cancelled.
  bool Transfer(const std::string& fileName);

  TEdit fileName_;
  TListBox variables_;
  QmFormatDict own_;
  QmFormatDict& formats_;
  TObDatabase& database_;
  int mode_;
  TButton ok_;
  TButton otherDatabase_;
  TCheckBox save_;
};
