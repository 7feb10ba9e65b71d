/*
 * Chains a table of its own to that of TComboBox, so that a pick reaches CbnSelChange. SendMessage
 * is synchronous: the window has handled the command before the pick's handler returns.
 */
#include "client/shell/combo_box_gadget.h"

#include "platform/ui/dialog_template.h"
#include "platform/ui/win_values.h"

TComboBoxAsGadget::TComboBoxAsGadget(TWindow* parent, int id, int width, int height, TWindow* notify)
    : TComboBox(parent, id, kComboBox | kDropDownList | kVScroll, "", TRect{0, 0, width, height}),
      notify_(notify),
      table_(TComboBox::Table(), {Notify(id, CBN_SELCHANGE, &TComboBoxAsGadget::CbnSelChange)}) {}

void TComboBoxAsGadget::CbnSelChange() {
  if (notify_ != nullptr) {
    notify_->SendMessage(WM_COMMAND, static_cast<WPARAM>(Attr.Id), 0);
  }
}
