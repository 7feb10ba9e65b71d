// "Find Variable" ("FindVarBox"): finds a variable of the opened database by part of its name or of one of its
// value labels. After OK the caller reads the chosen variable's name and category number and selects it in its
// own variable tree.
#pragma once

#include <cstdint>

#include "client/shell/multi_column_list.h"
#include "client/shell/resize_dialog.h"
#include "library/core/qm_string.h"
#include "platform/ui/button.h"
#include "platform/ui/edit.h"
#include "platform/ui/static_control.h"
#include "platform/ui/win_values.h"

class TObDatabase;
struct TLwNotify;

class TFindVarDialog : public TResizeDialog {
 public:
  static constexpr int kSearchId = 100;
  static constexpr int kResultsId = 101;
  static constexpr int kCaptionId = 102;
  static constexpr int kHelpId = IDHELP;
  // The search text's limit, the terminating zero counted.
  static constexpr int kSearchLimit = 41;
  // Posted by a double click on a row: choose.
  static constexpr uint32_t kChooseMessage = WM_USER + 52;

  TFindVarDialog(TWindow* parent, TObDatabase& database);

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

  const QmString& GetFieldName() const noexcept { return chosenName_; }
  // 0 until a variable is chosen; -1 for a field without a category.
  int16_t GetCategoryNumber() const noexcept { return chosenCategory_; }

 protected:
  bool EvInitDialog(HWND focus) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;
  void EvGetMinMaxInfo(TMinMaxInfo& info) override;
  void CmOk() override;

 private:
  void CmHelp();
  void Search();
  void UpdateOk();
  TResult EvRowClicked(WPARAM wParam, LPARAM lParam);
  void LvnDoubleClick();
  TResult EvChoose(WPARAM wParam, LPARAM lParam);
  void LvnColumnClick(TLwNotify& notify);
  void LvnItemChanged(TLwNotify& notify);

  TMultiColumnList results_;
  TEdit search_;
  TStatic caption_;
  TButton ok_;
  TButton cancel_;
  TButton help_;
  TObDatabase& database_;
  QmString chosenName_;
  int16_t chosenCategory_ = 0;
  // The size of the template's OK button, which every button takes.
  TSize buttonSize_;
};
