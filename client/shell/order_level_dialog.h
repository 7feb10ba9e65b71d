// "Set Variable Order" ("OrderBox"): lists the row or column levels of a result table and lets the user move them
// up and down; after OK the caller's order holds, in the new list order, each level's original position, then -1.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/list_box.h"
#include "platform/ui/win_values.h"

class QmTableDesc;

class TOrderLevelDialog : public TDialog {
 public:
  static constexpr int kListId = 100;
  static constexpr int kMoveUpId = 101;
  static constexpr int kMoveDownId = 102;
  static constexpr int kHelpId = IDHELP;

  // Lists levelCount levels of the table's row levels (rows) or column levels; a level without a text shows as
  // "(Level i)". order is written only on OK: levelCount + 1 entries.
  TOrderLevelDialog(TWindow* parent, const QmTableDesc& table, std::vector<int16_t>& order, int levelCount, bool rows);

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void CmOk() override;

 private:
  void CmHelp();
  void CmMoveUp() { Move(-1); }
  void CmMoveDown() { Move(1); }
  void Move(int step);
  // Move Up when the selected level is not the first, Move Down when it is not the last.
  void UpdateButtons();

  TListBox list_;
  TButton moveUp_;
  TButton moveDown_;
  const QmTableDesc& table_;
  std::vector<int16_t>& order_;
  int levelCount_;
  bool rows_;
};
