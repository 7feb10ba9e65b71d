/*
 * Disables three edit commands through a response table, and reports key presses in a value edit
 * to its parent window.
 */
#include "client/dictionary/statement_edits.h"

const TResponseTable& TROEdit::Table() {
  static const TResponseTableFor<TROEdit> table(
      TNoEscapeEdit::Table(),
      {CommandEnabler(CM_EDITUNDO, &TROEdit::CeDisable), CommandEnabler(CM_EDITCUT, &TROEdit::CeDisable),
       CommandEnabler(CM_EDITPASTE, &TROEdit::CeDisable)});
  return table;
}

TValueEdit::TValueEdit(TWindow* parent, int resourceId) : TEdit(parent, resourceId) {
  // The constant counts the terminating zero, so 13959 characters can be entered.
  LimitText(kValueEditLimit - 1);
}

void TValueEdit::EvKeyDown(uint32_t, uint32_t, uint32_t) {
  DefaultProcessing();
  if (GetParent() != nullptr) {
    GetParent()->SendMessage(WM_VALUEEDITKEY);
  }
}
