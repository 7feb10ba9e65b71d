// THeaderFooter: the line above or below a matrix window's table that shows its header or footer text: a sunken
// static without word wrap or "&" mnemonics, made at 0,0 in 10 by 10 pixels for its owner to size.
#pragma once

#include "platform/ui/static_control.h"

class THeaderFooter : public TStatic {
 public:
  static constexpr int kInitialSize = 10;

  THeaderFooter(TWindow* parent, int id);
};
