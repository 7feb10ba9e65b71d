// The two edits of the selection statements: TROEdit, a session page's read-only box that shows a subset's entered
// statement (Escape does nothing in it, and the edit commands Undo, Cut and Paste are unavailable), and
// TValueEdit, the statement editor's box for typed values and ranges, which tells its parent (message 150) after
// every key so that the editor rebuilds its line only for what the user typed. Both stand for an edit of their
// dialog's template.
#pragma once

#include "client/shell/small_edits.h"

// The edit commands that a page's selection box refuses.
constexpr uint32_t CM_EDITUNDO = 24321;
constexpr uint32_t CM_EDITCUT = 24322;
constexpr uint32_t CM_EDITPASTE = 24324;
// Sent by a value edit to its parent after each key.
constexpr uint32_t WM_VALUEEDITKEY = 150;
// The text limit of the value edit, the terminating zero counted.
constexpr int kValueEditLimit = 13960;

class TROEdit : public TNoEscapeEdit {
 public:
  using TNoEscapeEdit::TNoEscapeEdit;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 private:
  void CeDisable(TCommandEnabler& enabler) { enabler.Enable(false); }
};

class TValueEdit : public TEdit {
 public:
  TValueEdit(TWindow* parent, int resourceId);

 protected:
  void EvKeyDown(uint32_t key, uint32_t repeatCount, uint32_t flags) override;
};
