// TComboBoxAsGadget: a drop-down list for a tool bar whose pick works like a menu command: the notify window
// receives the command of the combo box's id.
#pragma once

#include "platform/ui/combo_box.h"
#include "platform/ui/response_table.h"

class TComboBoxAsGadget : public TComboBox {
 public:
  // A list without an edit field at 0,0 of the given size; notify may be null (a pick then sends nothing).
  TComboBoxAsGadget(TWindow* parent, int id, int width, int height, TWindow* notify);

  const TResponseTable& GetResponseTable() const override { return table_; }

 private:
  // The control's own selection change: WM_COMMAND with the control's id, code 0 and no control handle.
  void CbnSelChange();

  TWindow* notify_;
  // The notification arrives with the control's own id, so the table is made for it.
  TResponseTable table_;
};
