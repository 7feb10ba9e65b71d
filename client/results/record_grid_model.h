// The record-file grid's model, as far as it needs no window: the column layout kept in each field's user-flag word,
// the on-screen order of locked and scrolled columns, the rows' pixel rows, the wrapping of a column's header name,
// and the texts shown in cells, the title and the footnotes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QmField;

namespace record_grid {

// The field's user-flag word: the width in pixels (0: not yet sized), the alignment, the selection mark and the
// display mode.
inline constexpr uint32_t kWidthMask = 0xffff;
inline constexpr uint32_t kRightAligned = 0x10000;
inline constexpr uint32_t kCentred = 0x20000;
inline constexpr uint32_t kSelected = 0x40000;
inline constexpr uint32_t kUnformatted = 0x100000;
inline constexpr uint32_t kConverted = 0x200000;
inline constexpr uint32_t kDisplayBits = kUnformatted | kConverted;

enum TAlignment : int32_t { kLeft = 0, kCentre = 1, kRight = 2 };

int32_t FieldWidth(const QmField& field);
void SetFieldWidth(QmField& field, int32_t width);
TAlignment FieldAlignment(const QmField& field);
void SetFieldAlignment(QmField& field, TAlignment alignment);
bool IsFieldSelected(const QmField& field);
void SelectField(QmField& field, bool selected);
// 0 (formatted), kUnformatted or kConverted.
uint32_t FieldDisplayBits(const QmField& field);
void SetFieldDisplayBits(QmField& field, uint32_t bits);

// The column order rearranged for painting from the horizontal position scrolled: first the scrolled-away
// scrollable columns, then the locked ones, then the scrollable ones from the first visible on, which keep their
// positions of the column order.
std::vector<int32_t> OnScreenOrder(const std::vector<int32_t>& order, int32_t locked, int32_t scrolled);

// Rows below the header: row r's top edge, and the row at y, with the top row scrolled to and the row height.
struct TRowGeometry {
  int32_t headerHeight;
  int32_t rowHeight;
  int32_t top;

  int32_t RowTop(int32_t row) const { return (row - top - 1) * rowHeight + headerHeight; }
  int32_t RowAt(int32_t y) const { return (y - headerHeight - 1) / rowHeight + top + 1; }
};

// A column's header name wrapped into the width: the width, grown as the words and the lines allowed ask, and the
// lines used.
struct THeaderWrap {
  int32_t width;
  int32_t lines;
};
// Every word of the name widens the column to its width + 3 + the average bold character width; the words then
// go into lines joined by one blank, a new line when a line's width + 3 would exceed the column while fewer lines
// than allowed are used, else the column grows by the average bold character width and the wrapping starts again.
THeaderWrap WrapHeaderName(const std::string& name, int32_t width, int32_t allowedLines,
                           const std::function<int32_t(const std::string&)>& textWidth, int32_t averageBoldWidth);

// A cell's text as shown: 512 characters or more become the first 507 and "...", and "." a blank.
std::string CellText(const std::string& value);
// Part part of the listing's information text (parts separated by "<|": 0 the title, 1 the footnotes), with
// every "~" a line break (CR LF); empty when the part is missing.
std::string InformationPart(const std::string& information, int32_t part);

}  // namespace record_grid
