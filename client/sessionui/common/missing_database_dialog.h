// TMissingDatabaseDialog: "Select Database", where the user picks one database of a list when a session cannot keep
// the one it names (missing mode: a copy of the Data page's list), when the session's database links to related
// databases (linked mode: the links of its section), or when the dictionary imports another database's user
// variables (import mode: the databases whose user-variable file holds definitions). After OK the caller reads
// the chosen ID.
#pragma once

#include <cstdint>

#include "client/sessionui/common/database_list.h"
#include "client/shell/resize_dialog.h"
#include "client/shell/shell_windows.h"
#include "library/core/qm_string.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/button.h"
#include "platform/ui/static_control.h"
#include "platform/ui/win_values.h"

class TObData;

class TMissingDatabaseDialog : public TResizeDialog {
 public:
  // The user cancelled the choice of a replacement: the session's opening ends without a word.
  using eOpenCancelled = TShellWindows::xOpenCancelled;

  static constexpr int kMessageId = 101;
  static constexpr int kListId = 102;
  static constexpr int kNameId = 103;
  static constexpr int kHelpId = IDHELP;

  // Missing mode with a source list (text: the missing database's line), import mode without one (text: the path
  // of the current user-variable file, which is left out).
  TMissingDatabaseDialog(TWindow* parent, TObData& catalogue, TDatabaseList* source, const char* text);
  // Linked mode: the links of the session database's section; preselected is the ID chosen at first.
  TMissingDatabaseDialog(TWindow* parent, TObData& catalogue, const QmIniSection& linking, int32_t preselected);

  int32_t GetChosenID() const noexcept { return chosenId_; }
  TDatabaseList& GetList() noexcept { return list_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;
  void EvGetMinMaxInfo(TMinMaxInfo& info) override;

 private:
  void FillLinked(int32_t width);
  void FillMissing(int32_t width);
  void FillImport();
  void CmHelp();
  TResult EvRowClicked(WPARAM wParam, LPARAM lParam);
  void ColumnClicked(TLwNotify& notify);
  void ItemChanged(TLwNotify& notify);
  // The ID column of the row, as the chosen ID; a row that cannot be read changes nothing.
  void ChooseRow(int row);

  TObData& catalogue_;
  TDatabaseList* source_ = nullptr;
  TStatic message_;
  TDatabaseList list_;
  TStatic name_;
  TButton ok_;
  TButton cancel_;
  TButton help_;
  QmIniSection linking_;
  QmString text_;
  bool linked_ = false;
  int32_t chosenId_ = 0;
};
