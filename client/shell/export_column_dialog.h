// "Edit Export Column Names" ("ExportColumnNameBox"): for the export that keeps a result matrix's columns, proposes
// a short name for every value of every table variable, lets the user rename them and the delimiter between them,
// and shows the output column names they make. After OK the caller exports with GetFormats(): the "(General Info)"
// format (its line 0 labelled with the delimiter), then one value-to-name format per variable.
#pragma once

#include <cstdint>
#include <string>

#include "client/shell/resize_dialog.h"
#include "engine/export/column_name_set.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit.h"
#include "platform/ui/list_box.h"
#include "platform/ui/list_window.h"
#include "platform/ui/static_control.h"
#include "platform/ui/win_values.h"

class TSession;
class VellMatrix3;

class TExportColumnDlg : public TResizeDialog {
 public:
  static constexpr int kOutputNamesId = 100;
  static constexpr int kOutputHeadingId = 101;
  static constexpr int kDelimiterHeadingId = 102;
  static constexpr int kDelimiterId = 103;
  static constexpr int kVariableHeadingId = 104;
  static constexpr int kVariableId = 105;
  static constexpr int kOriginalHeadingId = 106;
  static constexpr int kOriginalNamesId = 107;
  static constexpr int kShortHeadingId = 108;
  static constexpr int kShortNamesId = 109;
  static constexpr int kRenameId = 110;
  static constexpr int kHelpId = IDHELP;

  // The least size, in pixels before the screen scale.
  static constexpr int kMinimumWidth = 536;
  static constexpr int kMinimumHeight = 336;

  TExportColumnDlg(TWindow* parent, VellMatrix3& matrix, const TSession& session);

  const TColumnNameSet& GetFormats() const { return formats_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void CmOk() override;
  void EvSize(uint32_t sizeType, const TSize& size) override;
  void EvGetMinMaxInfo(TMinMaxInfo& info) override;

 private:
  void CmHelp();
  void CmRename();
  void ShowEntry();
  void RebuildOutputNames();
  void OriginalsChanged();
  void ShortNameChanged(TLwNotify& notify);
  bool ShortNameEdited(TLwDispInfoNotify& info);
  // Refuses the name with its message and edits the row again once the ended edit has closed.
  void RefuseName(int row, const std::string& text, const char* caption);
  TResult EvEditAgain(WPARAM row, LPARAM);
  // Selects the output names that use value position of combo entry.
  void SelectOutputNames(int entry, int position);
  bool IsColumnEntry(int entry) const { return entry >= 0 && entry < columnVariables_; }

  TListBox outputNames_;
  TStatic outputHeading_;
  TStatic delimiterHeading_;
  TEdit delimiter_;
  TComboBox variables_;
  TStatic originalHeading_;
  TListBox originalNames_;
  TStatic shortHeading_;
  TListWindow shortNames_;
  TButton rename_;
  TButton ok_;
  TButton cancel_;
  TButton help_;
  VellMatrix3& matrix_;
  const TSession& session_;
  // Set while a selection of one of the lists 107 and 109 is copied to the other.
  bool syncing_ = false;
  int32_t longNames_ = 0;
  int32_t columnVariables_ = 0;
  TColumnNameSet formats_;
  TColumnNameOriginals originals_;
};
