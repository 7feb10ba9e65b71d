// The record-file grid's model, as far as it needs no window: the column layout kept in each field's user-flag word,
// the on-screen order of locked and scrolled columns, the rows' pixel rows, the wrapping of a column's header name,
// and the texts shown in cells, the title and the footnotes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QmField;
class QmFile;
class QmProgressInterface;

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

// The shown columns (field numbers, leftmost first) and how many of the first are locked.
struct TColumnLayout {
  std::vector<int32_t> order;
  int32_t locked = 0;

  bool operator==(const TColumnLayout&) const = default;
};
using TFieldTest = std::function<bool(int32_t field)>;

// Locked columns unlock; otherwise the selected ones, in their order, move to the front and lock.
TColumnLayout ToggleLock(const TColumnLayout& layout, const TFieldTest& isSelected);
// The selected columns leave the order (and the locked block).
TColumnLayout HideColumns(const TColumnLayout& layout, const TFieldTest& isSelected);
// Every field of fieldCount not shown comes in at the position, in field order; inside the locked block (a position
// before its end) they are locked too.
TColumnLayout ShowAllFields(const TColumnLayout& layout, int32_t fieldCount, int32_t position);
// One field comes in at the position, the rest shifting right; inside the locked block it is locked too.
TColumnLayout InsertField(const TColumnLayout& layout, int32_t position, int32_t field);

// A drag selection moving from one column (row) to another: the ones whose mark flips, in order. Each step away
// from the anchor flips the one reached, each step back towards it the one left.
std::vector<int32_t> DragToggles(int32_t anchor, int32_t from, int32_t to);

// Horizontal scrolling over the scrollable columns' widths (leftmost first), the right edge fixed of the row header
// and the locked columns, and the client's right edge.
// The largest useful horizontal position: the columns less those at the end that fit right of the fixed part; 0
// when all fit, and one less than the columns when not even the last fits.
int32_t HorizontalRange(const std::vector<int32_t>& widths, int32_t fixedRight, int32_t clientRight);
// A page right from position h: the column whose right edge passes the client's edge becomes the first visible
// one (the one after it when it is the first itself); h when the columns end first.
int32_t PageRight(const std::vector<int32_t>& widths, int32_t h, int32_t fixedRight, int32_t clientRight);
// A page left from position h: the position moves left over each column that still fits beside the first visible
// one, down to 0.
int32_t PageLeft(const std::vector<int32_t>& widths, int32_t h, int32_t fixedRight, int32_t clientRight);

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

// The DrawText flag of an alignment.
uint32_t AlignmentFormat(TAlignment alignment);

// A cell's text as shown: 512 characters or more become the first 507 and "...", and "." a blank.
std::string CellText(const std::string& value);
// Part part of the listing's information text (parts separated by "<|": 0 the title, 1 the footnotes), with
// every "~" a line break (CR LF); empty when the part is missing.
std::string InformationPart(const std::string& information, int32_t part);

// The text a copy puts on the clipboard: the names, then a line of cells for each row (cell(k, c): the text of
// column c in the k-th row copied, from 0), cells separated by separator and every line ended by CR LF. The
// progress is told "Copying N rows" (rowsSelected) or "Copying C columns", a percentage each row and, from row
// 2,000 on at every thousandth, "Copying C columns (row R of N)"; at the end "N rows copied". False when the
// progress asks to stop (the text is then incomplete).
bool BuildCopyText(const std::vector<std::string>& names, int32_t rows, bool rowsSelected,
                   const std::function<std::string(int32_t row, size_t column)>& cell, char separator,
                   QmProgressInterface& progress, std::string& text);

// Whether the file's current record is a CBF record with user bit fields (the first of them marks a person's rows).
bool HasUserBitFields(const QmFile& file);

}  // namespace record_grid
