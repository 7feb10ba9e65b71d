/*
 * Computes a grid's column settings, layouts, scroll positions, header wrapping and texts without
 * drawing anything. Column settings live only in the field's flag word, where the setters swap
 * their own bits through SetBits and leave the others alone. The layout functions take a
 * TColumnLayout and return a new one, so a change takes effect only when the caller stores the
 * result. Scrolling and wrapping work on pixel widths that the caller supplies. BuildCopyText
 * fetches cells through a callback, row by row, and lets the progress object stop it.
 */
#include "client/results/record_grid_model.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "engine/calc/number_text.h"
#include "library/core/qm_progress.h"
#include "library/core/qm_string.h"
#include "library/drivers/cbf_rec.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "platform/ui/text_layout.h"

namespace record_grid {

namespace {

// A value of 511 characters still passes whole. One of 512 is cut to 507 and three dots, 510 in
// all.
constexpr size_t kCellTextLimit = 512;
constexpr size_t kCellTextKept = 507;

// Bits outside the mask are dropped, so a value too large for its part cannot spill into the
// neighbouring settings.
void SetBits(QmField& field, uint32_t mask, uint32_t bits) {
  field.SetFlags((field.GetFlags(true) & ~mask) | (bits & mask), true);
}

// Runs of blanks give no empty words, and a name of blanks only gives an empty list.
std::vector<std::string> Words(const std::string& name) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < name.size()) {
    const size_t blank = name.find(' ', start);
    const size_t end = blank == std::string::npos ? name.size() : blank;
    if (end > start) {
      words.push_back(name.substr(start, end - start));
    }
    start = end + 1;
  }
  return words;
}

// The lines the words take in the width, or 0 when they need more than allowed.
int32_t LinesIn(const std::vector<std::string>& words, int32_t width, int32_t allowedLines,
                const std::function<int32_t(const std::string&)>& textWidth) {
  // Counting starts at 1, so even an empty word list takes one line and 0 stays free to mean
  // failure.
  int32_t lines = 1;
  std::string line;
  for (const std::string& word : words) {
    const std::string longer = line.empty() ? word : line + " " + word;
    // The first word is accepted unmeasured; WrapHeaderName has already made the width large
    // enough for any single word.
    if (line.empty() || textWidth(longer) + 3 <= width) {
      line = longer;
    } else if (lines < allowedLines) {
      ++lines;
      line = word;
    } else {
      return 0;
    }
  }
  return lines;
}

}  // namespace

int32_t FieldWidth(const QmField& field) {
  return static_cast<int32_t>(field.GetFlags(true) & kWidthMask);
}

// Only the low 16 bits are kept: 70000 would be stored as 4464.
void SetFieldWidth(QmField& field, int32_t width) {
  SetBits(field, kWidthMask, static_cast<uint32_t>(width));
}

// The right bit wins if both bits are set; neither bit set means left.
TAlignment FieldAlignment(const QmField& field) {
  const uint32_t flags = field.GetFlags(true);
  if ((flags & kRightAligned) != 0) {
    return kRight;
  }
  return (flags & kCentred) != 0 ? kCentre : kLeft;
}

// Both alignment bits are cleared before one is set, so the two are never left on together.
void SetFieldAlignment(QmField& field, TAlignment alignment) {
  SetBits(field, kRightAligned | kCentred, alignment == kRight ? kRightAligned : alignment == kCentre ? kCentred : 0);
}

bool IsFieldSelected(const QmField& field) {
  return (field.GetFlags(true) & kSelected) != 0;
}

void SelectField(QmField& field, bool selected) {
  SetBits(field, kSelected, selected ? kSelected : 0);
}

uint32_t FieldDisplayBits(const QmField& field) {
  return field.GetFlags(true) & kDisplayBits;
}

void SetFieldDisplayBits(QmField& field, uint32_t bits) {
  SetBits(field, kDisplayBits, bits);
}

// With order {5, 6, 7, 8, 9}, 2 locked and 1 scrolled the result is {7, 5, 6, 8, 9}: 8 and 9 keep
// their places. The clamps keep the three ranges inside the order, whatever counts come in.
std::vector<int32_t> OnScreenOrder(const std::vector<int32_t>& order, int32_t locked, int32_t scrolled) {
  const auto count = static_cast<int32_t>(order.size());
  locked = std::clamp(locked, 0, count);
  scrolled = std::clamp(scrolled, 0, count - locked);
  std::vector<int32_t> onScreen;
  onScreen.reserve(order.size());
  onScreen.insert(onScreen.end(), order.begin() + locked, order.begin() + locked + scrolled);
  onScreen.insert(onScreen.end(), order.begin(), order.begin() + locked);
  onScreen.insert(onScreen.end(), order.begin() + locked + scrolled, order.end());
  return onScreen;
}

// Order {0, 1, 2, 3} with 1 and 3 selected becomes {1, 3, 0, 2} with 2 locked. Unlocking keeps
// that order and does not move the columns back. With nothing selected the order stays and nothing
// is locked.
TColumnLayout ToggleLock(const TColumnLayout& layout, const TFieldTest& isSelected) {
  if (layout.locked > 0) {
    return {layout.order, 0};
  }
  TColumnLayout locked;
  std::copy_if(layout.order.begin(), layout.order.end(), std::back_inserter(locked.order), isSelected);
  // The count must be taken between the two copies, while the order holds only the selected
  // columns.
  locked.locked = static_cast<int32_t>(locked.order.size());
  std::copy_if(layout.order.begin(), layout.order.end(), std::back_inserter(locked.order),
               [&isSelected](int32_t field) { return !isSelected(field); });
  return locked;
}

TColumnLayout HideColumns(const TColumnLayout& layout, const TFieldTest& isSelected) {
  TColumnLayout shown;
  for (size_t position = 0; position < layout.order.size(); ++position) {
    const int32_t field = layout.order[position];
    if (!isSelected(field)) {
      shown.order.push_back(field);
      // The position in the old order decides: hiding 2 from {4, 2, 7} with 2 locked leaves {4, 7}
      // with 1 locked.
      shown.locked += static_cast<int32_t>(position) < layout.locked ? 1 : 0;
    }
  }
  return shown;
}

// Order {2, 0} with 1 locked, 4 fields and position 0 gives {1, 3, 2, 0} with 3 locked. Each
// insertion inside the block lengthens it, so the next position still lies inside.
TColumnLayout ShowAllFields(const TColumnLayout& layout, int32_t fieldCount, int32_t position) {
  TColumnLayout shown = layout;
  int32_t at = std::clamp(position, 0, static_cast<int32_t>(layout.order.size()));
  for (int32_t field = 0; field < fieldCount; ++field) {
    if (std::find(layout.order.begin(), layout.order.end(), field) == layout.order.end()) {
      shown = InsertField(shown, at++, field);
    }
  }
  return shown;
}

TColumnLayout InsertField(const TColumnLayout& layout, int32_t position, int32_t field) {
  TColumnLayout shown = layout;
  const int32_t at = std::clamp(position, 0, static_cast<int32_t>(layout.order.size()));
  shown.order.insert(shown.order.begin() + at, field);
  // A position equal to the locked count lies just behind the block, so the new column stays
  // unlocked.
  shown.locked += at < layout.locked ? 1 : 0;
  return shown;
}

// At 10 pixels a character and an average of 8, "Birth year" in width 40 first widens to 50 + 3 +
// 8 = 61. With two lines allowed that is the result. With one line the text needs 103, so the
// width grows in steps of 8 to 109.
THeaderWrap WrapHeaderName(const std::string& name, int32_t width, int32_t allowedLines,
                           const std::function<int32_t(const std::string&)>& textWidth, int32_t averageBoldWidth) {
  const std::vector<std::string> words = Words(name);
  for (const std::string& word : words) {
    width = std::max(width, textWidth(word) + 3 + averageBoldWidth);
  }
  allowedLines = std::max(allowedLines, 1);
  // A step of 0 would repeat the same failed wrapping forever. With at least 1 the loop ends, at
  // the latest when the whole name fits on one line.
  const int32_t step = std::max(averageBoldWidth, 1);
  for (;;) {
    const int32_t lines = LinesIn(words, width, allowedLines, textWidth);
    if (lines > 0) {
      return {width, lines};
    }
    width += step;
  }
}

// Anchor 3, moving from 5 to 2, gives {5, 4, 2}: 5 and 4 are left on the way back, 2 is reached on
// the other side. The anchor itself never flips, and no movement gives an empty list.
std::vector<int32_t> DragToggles(int32_t anchor, int32_t from, int32_t to) {
  std::vector<int32_t> toggled;
  const int32_t step = to > from ? 1 : -1;
  for (int32_t at = from; at != to; at += step) {
    const int32_t next = at + step;
    toggled.push_back(std::abs(next - anchor) > std::abs(at - anchor) ? next : at);
  }
  return toggled;
}

// Widths {100, 80, 60} between 50 and 200: 60 and 80 fit from the right, 100 does not, so the
// range is 3 - 2 = 1.
int32_t HorizontalRange(const std::vector<int32_t>& widths, int32_t fixedRight, int32_t clientRight) {
  const auto count = static_cast<int32_t>(widths.size());
  int32_t edge = clientRight;
  int32_t fitting = 0;
  for (auto width = widths.rbegin(); width != widths.rend(); ++width) {
    edge -= *width;
    if (edge < fixedRight) {
      break;
    }
    ++fitting;
  }
  // Tested before the case of nothing fitting, so that an empty list gives 0 and not -1.
  if (fitting == count) {
    return 0;
  }
  return fitting == 0 ? count - 1 : count - fitting;
}

int32_t PageRight(const std::vector<int32_t>& widths, int32_t h, int32_t fixedRight, int32_t clientRight) {
  int32_t edge = fixedRight;
  for (int32_t p = h; p < static_cast<int32_t>(widths.size()); ++p) {
    edge += widths[static_cast<size_t>(p)];
    if (edge > clientRight) {
      // When the first visible column alone is wider than the space, returning p would leave the
      // position where it is.
      return p == h ? h + 1 : p;
    }
  }
  return h;
}

// Widths {100, 80, 60} between 50 and 200 from h = 2: 50 + 60 + 80 = 190 fits, another 100 does
// not, so the result is 1.
int32_t PageLeft(const std::vector<int32_t>& widths, int32_t h, int32_t fixedRight, int32_t clientRight) {
  if (h <= 0 || widths.empty()) {
    return 0;
  }
  // A position past the end is taken as the last column, which keeps the index below valid.
  h = std::min(h, static_cast<int32_t>(widths.size()) - 1);
  int32_t edge = fixedRight + widths[static_cast<size_t>(h)];
  while (h > 0) {
    edge += widths[static_cast<size_t>(h - 1)];
    if (edge > clientRight) {
      break;
    }
    --h;
  }
  return h;
}

uint32_t AlignmentFormat(TAlignment alignment) {
  switch (alignment) {
    case kCentre:
      return DT_CENTER;
    case kRight:
      return DT_RIGHT;
    default:
      return DT_LEFT;
  }
}

std::string CellText(const std::string& value) {
  if (value.size() >= kCellTextLimit) {
    return value.substr(0, kCellTextKept) + "...";
  }
  // Only a value that is exactly "." turns blank; "0.5" is left as it is.
  return value == "." ? " " : value;
}

// From "Cases<|a~b" part 0 is "Cases" and part 1 is "a", a line break and "b". Without any
// separator part 0 is the whole text.
std::string InformationPart(const std::string& information, int32_t part) {
  size_t start = 0;
  for (int32_t i = 0; i < part; ++i) {
    const size_t separator = information.find("<|", start);
    if (separator == std::string::npos) {
      return "";
    }
    start = separator + 2;
  }
  const size_t end = information.find("<|", start);
  const std::string text = information.substr(start, end == std::string::npos ? std::string::npos : end - start);
  std::string shown;
  for (const char c : text) {
    shown += c == '~' ? std::string("\r\n") : std::string(1, c);
  }
  return shown;
}

bool BuildCopyText(const std::vector<std::string>& names, int32_t rows, bool rowsSelected,
                   const std::function<std::string(int32_t row, size_t column)>& cell, char separator,
                   QmProgressInterface& progress, std::string& text) {
  QmString rowsText;
  FormatThousandSep(rows, rowsText);
  const std::string columns = std::to_string(names.size());
  progress.SetMessage(
      (rowsSelected ? "Copying " + std::string(rowsText.GetCString()) + " rows" : "Copying " + columns + " columns")
          .c_str());
  // The names and the rows go through the same function, so separators and line ends agree
  // throughout.
  const auto line = [&](const std::function<std::string(size_t)>& item) {
    for (size_t c = 0; c < names.size(); ++c) {
      if (c > 0) {
        text += separator;
      }
      text += item(c);
    }
    text += "\r\n";
  };
  text.clear();
  line([&names](size_t c) { return names[c]; });
  // With 0 rows the text is the line of names alone, and the division by rows below is never
  // reached.
  for (int32_t k = 0; k < rows; ++k) {
    const int32_t row = k + 1;
    if (row >= 2000 && row % 1000 == 0) {
      QmString rowText;
      FormatThousandSep(row, rowText);
      progress.SetMessage(
          ("Copying " + columns + " columns (row " + rowText.GetCString() + " of " + rowsText.GetCString() + ")")
              .c_str());
    }
    // The product is formed in 64 bits because row * 100 passes the 32-bit limit from 21,474,837
    // rows on; the percentage itself is at most 100.
    if (!progress.SetPercentComplete(static_cast<int16_t>(int64_t{row} * 100 / rows))) {
      // The stop comes before row k is added, so the text then ends with the last complete line.
      return false;
    }
    line([&cell, k](size_t c) { return cell(k, c); });
  }
  progress.SetMessage((std::string(rowsText.GetCString()) + " rows copied").c_str());
  return true;
}

bool HasUserBitFields(const QmFile& file) {
  // The cast gives null both for a missing record and for one of another type, so one test covers
  // the two.
  const auto* record = dynamic_cast<const CBFRec*>(file.GetCurrentRecord());
  return record != nullptr && record->GetUserBitFields() != nullptr && !record->GetUserBitFields()->empty();
}

}  // namespace record_grid
