// How DrawText lays text out in a rectangle: mnemonic prefixes, line breaks, word breaks, tab stops and
// alignment, as the system's DrawText does, over a measure of text widths. TDC::DrawText draws the result.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_types.h"

// DrawText format flags.
constexpr uint32_t DT_TOP = 0x0;
constexpr uint32_t DT_LEFT = 0x0;
constexpr uint32_t DT_CENTER = 0x1;
constexpr uint32_t DT_RIGHT = 0x2;
constexpr uint32_t DT_VCENTER = 0x4;      // with DT_SINGLELINE
constexpr uint32_t DT_BOTTOM = 0x8;       // with DT_SINGLELINE
constexpr uint32_t DT_WORDBREAK = 0x10;   // break lines between words that would pass the right edge
constexpr uint32_t DT_SINGLELINE = 0x20;  // one line: carriage returns and line feeds do not break it
constexpr uint32_t DT_EXPANDTABS = 0x40;  // tab stops every 8 average character widths
constexpr uint32_t DT_NOCLIP = 0x100;
constexpr uint32_t DT_CALCRECT = 0x400;  // measure only: the rectangle's right and bottom become the text's
constexpr uint32_t DT_NOPREFIX = 0x800;  // "&" is shown as it is
// As a multi-line edit: a word longer than the line breaks between characters, and a last line that does not fit
// whole is not shown.
constexpr uint32_t DT_EDITCONTROL = 0x2000;

struct TTextMeasure {
  std::function<int(std::string_view)> width;
  int lineHeight = 0;
  int averageCharWidth = 0;
};

// A run of text on a line, at x pixels from the line's start; underline lists the byte offsets (in text) of the
// characters that a prefix "&" marked.
struct TTextRun {
  std::string text;
  int x = 0;
  std::vector<size_t> underline;
};

struct TTextLine {
  std::vector<TTextRun> runs;
  TPoint origin;  // top left of the line
  int width = 0;
};

struct TTextLayout {
  std::vector<TTextLine> lines;  // the lines to draw (DT_EDITCONTROL drops a last line that does not fit)
  int height = 0;                // of all lines
  int width = 0;                 // of the widest line
};

// Without DT_NOPREFIX, "&" marks the next character and takes no room, and "&&" stands for one "&".
TTextLayout LayOutText(const std::string& text, const TRect& rect, uint32_t format, const TTextMeasure& measure);
