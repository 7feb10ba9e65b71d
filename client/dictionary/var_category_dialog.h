// "User Variable Categories" ("ObCategoryBox"): adds, renames and deletes the user's categories of the session
// dialog's database and moves its user-defined variables between them. Every change stays in the dialog until OK,
// which replaces the database's categories, writes the "Categories" lines of the variables saved in the user's
// dictionary (under the dictionary's lock) and brings the change to every open session dialog of the database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/shell/resize_dialog.h"
#include "library/core/qm_string.h"
#include "platform/ui/button.h"
#include "platform/ui/list_box.h"
#include "platform/ui/list_window.h"
#include "platform/ui/static_control.h"
#include "platform/ui/win_values.h"

class TVELLDialog;

class TVarCategoryDialog : public TResizeDialog {
 public:
  static constexpr int kCategoriesId = 101;
  static constexpr int kAddId = 102;
  static constexpr int kRenameId = 103;
  static constexpr int kDeleteId = 104;
  static constexpr int kCategoryVariablesId = 105;
  static constexpr int kAvailableVariablesId = 107;
  static constexpr int kMoveInId = 109;
  static constexpr int kMoveOutId = 110;
  static constexpr int kHelpId = IDHELP;
  // Posted to open the edit of a row's name (a new, renamed or refused one) once the list has finished with an
  // earlier edit; wParam the row.
  static constexpr uint32_t kEditMessage = WM_USER + 53;
  // Posted after an accepted name to show the sorted list; wParam the row to select.
  static constexpr uint32_t kRefillMessage = WM_USER + 54;
  // The longest category name.
  static constexpr int kMaxNameLength = 41;

  TVarCategoryDialog(TWindow* parent, TVELLDialog& session);

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;
  void EvGetMinMaxInfo(TMinMaxInfo& info) override;
  void CmOk() override;

 private:
  // A user variable of the database: its variable number and its category position (0: the default category).
  struct TUserVariable {
    uint16_t number;
    int16_t position;
  };

  void CmAdd();
  void CmRename();
  void CmDelete();
  void CmMoveIn();
  void CmMoveOut();
  void CmHelp();
  void UpdateButtons();
  void LvnItemChanged(TLwNotify& notify);
  bool LvnBeginLabelEdit(TLwDispInfoNotify& info);
  bool LvnEndLabelEdit(TLwDispInfoNotify& info);
  void LvnKeyDown(TLwKeyDownNotify& key);
  TResult EvEdit(WPARAM wParam, LPARAM lParam);
  TResult EvRefill(WPARAM wParam, LPARAM lParam);

  // The selected category position, -1 when none.
  int Selected() const;
  void FillCategories(int select);
  void RefreshVariables();
  // The problem of a trimmed new name for position (empty when it is accepted); the name may be cut.
  std::string NameProblem(std::string& name, int position);
  // Moves the name at position from to its sorted place and renumbers the variables; answers the new position.
  int Resort(int from);

  TListWindow categories_;
  TListBox categoryVariables_;
  TListBox availableVariables_;
  TButton add_;
  TButton rename_;
  TButton delete_;
  TButton moveIn_;
  TButton moveOut_;
  TButton ok_;
  TButton cancel_;
  TButton help_;
  TStatic categoriesLabel_;
  TStatic categoryVariablesLabel_;
  TStatic availableVariablesLabel_;
  TVELLDialog& session_;
  // Entry 0 is the default category (a blank and its name, so that it sorts first); the others in byte order.
  std::vector<QmString> names_;
  std::vector<TUserVariable> variables_;
  bool systemSelected_ = false;
  bool updateLatch_ = true;
  uint16_t untitled_ = 0;
  TSize buttonSize_;
};
