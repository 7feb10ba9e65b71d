// TChooseFontDialog: the font dialog, run through the modal host (tests script it with ExpectFont). It starts from
// the data's LOGFONTA (with CF_INITTOLOGFONTSTRUCT) and, when the user confirms, leaves the chosen font there, its
// height negative (the character height in pixels of the screen) and its size in tenths of a point in PointSize.
// The faces offered are the program's (Arial, Courier New, Times New Roman), which every build shows alike.
#pragma once

#include <cstdint>

#include "platform/ui/font.h"
#include "platform/ui/ui_types.h"

class TWindow;

constexpr uint32_t CF_SCREENFONTS = 0x00000001;
constexpr uint32_t CF_PRINTERFONTS = 0x00000002;
constexpr uint32_t CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr uint32_t CF_ANSIONLY = 0x00000400;
constexpr uint32_t CF_LIMITSIZE = 0x00002000;  // sizes from SizeMin to SizeMax points only
constexpr uint32_t CF_FORCEFONTEXIST = 0x00010000;

struct TChooseFontData {
  uint32_t Flags = 0;
  LOGFONTA LogFont;
  int PointSize = 0;  // tenths of a point, set when the user confirms
  int SizeMin = 0;
  int SizeMax = 0;
};

class TChooseFontDialog {
 public:
  TChooseFontDialog(TWindow* parent, TChooseFontData& data) : parent_(parent), data_(data) {}

  // IDOK when a font was chosen, IDCANCEL otherwise.
  int Execute();

 private:
  TWindow* parent_;
  TChooseFontData& data_;
};
