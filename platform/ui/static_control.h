// TStatic: a label, and the base of the edits: a control whose text the program sets and reads.
#pragma once

#include <string>

#include "platform/ui/control.h"

class TStatic : public TControl {
 public:
  using TControl::TControl;

  void SetText(const std::string& text);
  std::string GetText() const;
  int GetTextLen() const { return static_cast<int>(GetText().size()); }
  void Clear() { SetText({}); }
  // The height in pixels the label's text takes wrapped into the label's width, as a label of more than one line
  // shows it (a label that does not wrap: the height of its lines); 0 for an edit or without a window.
  int GetWrappedHeight() const;
};
