/*
 * Lays out the labels of a table page as pixel slots, one axis for columns and one for rows, with
 * mostly shared code steered by a columns flag. SetupRows and SetupCols give unsized labels
 * default sizes and count visible and locked ones; ResetOffsetArrays then maps visible numbers to
 * page indexes, which Label relies on. LayoutSlots fills the slot records from the scroll position
 * or print start. The rectangle, hit-test and range queries read those records, so they need a
 * layout made after the last change.
 */
#include "client/results/matrix_grid_layout.h"

#include <algorithm>
#include <new>
#include <string>

#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/qm_table_desc.h"
#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClass = "TDataMtx";
constexpr int32_t kMeasuredRows = 1000;
constexpr int kWidestCharacters = 30;
constexpr int kLineCharacters = 16;
constexpr int kSurvivalCharacters = 12;
constexpr int kLabelMargin = 10;

// Keeps a computed size at 1 or more, since a stored size below 1 counts as not set yet and would
// be computed again.
int16_t ClampSize(int size) {
  return static_cast<int16_t>(std::clamp(size, 1, static_cast<int>(TMatrixGridLayout::kLargestSize)));
}

// The length of the longest space-separated word.
int32_t LongestWord(const std::string& text) {
  int32_t longest = 0;
  int32_t current = 0;
  for (const char c : text) {
    current = c == ' ' ? 0 : current + 1;
    longest = std::max(longest, current);
  }
  return longest;
}

}  // namespace

const char* LevelText(const QmMatrixLabel& label, int16_t level) {
  return level < label.GetNumLabels() ? label.GetLabel(level) : "";
}

TMatrixGridLayout::TMatrixGridLayout(QmTableDesc& page, const TGridMeasure& measure, bool survival)
    : page_(&page), measure_(measure), survival_(survival) {}

int16_t TMatrixGridLayout::GetDefaultRowHeight() const {
  return ClampSize(measure_.TextHeight() + 3);
}

int16_t TMatrixGridLayout::LevelCount(bool columns) const {
  return (columns ? page_->GetColLevels() : page_->GetRowLevels())->GetNumLabels();
}

int16_t TMatrixGridLayout::LevelSize(bool columns, int16_t level) const {
  return (columns ? page_->GetColLevels() : page_->GetRowLevels())->GetPixelSize(level);
}

// Sizes already stored in the page stay; only those below 1 get a default. A row's height sits in
// size 0 of its label. The header width is the sum of the level widths, so levels of 40 and 60
// give 100.
void TMatrixGridLayout::SetupRows() {
  QmMatrixLabel& levels = *page_->GetRowLevels();
  int width = 0;
  for (int16_t level = 0; level < levels.GetNumLabels(); ++level) {
    if (levels.GetPixelSize(level) < 1) {
      levels.SetPixelSize(GetDefaultRowWidth(level), level);
    }
    width += levels.GetPixelSize(level);
  }
  rows_.headerSize = ClampSize(width);
  const int32_t count = page_->GetNumRowLabels();
  rows_.records.assign(static_cast<size_t>(count) + 1, TMtxSlot{});
  rows_.visible = 0;
  rows_.locked = 0;
  const int16_t height = GetDefaultRowHeight();
  for (int32_t r = 0; r < count; ++r) {
    QmMatrixLabel& label = *page_->GetRowLabel(r);
    if (label.GetNumLabels() > 0 && label.GetPixelSize(0) < 1) {
      label.SetPixelSize(height, 0);
    }
    rows_.visible += (label.GetFlags() & kLabelHidden) == 0 ? 1 : 0;
    rows_.locked += (label.GetFlags() & kLabelLocked) != 0 ? 1 : 0;
  }
  rows_.locked = std::min(rows_.locked, rows_.visible);
}

void TMatrixGridLayout::SetupCols() {
  QmMatrixLabel& levels = *page_->GetColLevels();
  int height = 0;
  for (int16_t level = 0; level < levels.GetNumLabels(); ++level) {
    if (levels.GetPixelSize(level) < 1) {
      // CountColLevelLines has to run before the default column width is taken: it rewrites
      // labels, gives some their own width, and its line count sets the level height that the
      // width calculation divides by. Three lines of 17 pixels make a level of 51.
      levels.SetPixelSize(ClampSize(GetDefaultRowHeight() * CountColLevelLines(level)), level);
    }
    height += levels.GetPixelSize(level);
  }
  cols_.headerSize = ClampSize(height);
  const int32_t count = page_->GetNumColLabels();
  cols_.records.assign(static_cast<size_t>(count) + 1, TMtxSlot{});
  cols_.visible = 0;
  cols_.locked = 0;
  const int16_t width = GetDefaultColumnWidth();
  for (int32_t c = 0; c < count; ++c) {
    QmMatrixLabel& label = *page_->GetColLabel(c);
    if (label.GetNumLabels() > 0 && label.GetPixelSize(0) < 1) {
      label.SetPixelSize(width, 0);
    }
    cols_.visible += (label.GetFlags() & kLabelHidden) == 0 ? 1 : 0;
    cols_.locked += (label.GetFlags() & kLabelLocked) != 0 ? 1 : 0;
  }
  cols_.locked = std::min(cols_.locked, cols_.visible);
}

// Joins labels split by '~' with spaces and answers the largest number of pieces. The rewrite
// removes the marks, so a second pass over the same labels would answer 1; the stored level height
// keeps the result.
int16_t TMatrixGridLayout::CountColLevelLines(int16_t level) {
  const int average = measure_.AverageWidth(true);
  int16_t lines = 1;
  for (int32_t c = 0; c < page_->GetNumColLabels(); ++c) {
    QmMatrixLabel& label = *page_->GetColLabel(c);
    const std::string text = LevelText(label, level);
    if (text.find('~') == std::string::npos) {
      continue;
    }
    std::string joined;
    int16_t pieces = 0;
    int widest = 0;
    size_t start = 0;
    while (true) {
      const size_t end = text.find('~', start);
      const std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      joined += (pieces > 0 ? " " : "") + piece;
      widest = std::max(widest, measure_.TextWidth(piece, true));
      ++pieces;
      if (end == std::string::npos) {
        break;
      }
      start = end + 1;
    }
    label.SetLabel(joined.c_str(), level);
    // The widest piece plus margin is kept between 16 and 30 average characters: with an average
    // of 6, a piece of 70 gives 80, raised to 96. Preset here, the width is not replaced in
    // SetupCols.
    label.SetPixelSize(
        ClampSize(std::clamp(widest + kLabelMargin, kLineCharacters * average, kWidestCharacters * average)), 0);
    lines = std::max(lines, pieces);
  }
  return lines;
}

// Works from the outer level inwards and answers the width of the innermost one, each level
// starting again from the minimum. Needs the level heights set, since they give the number of
// lines.
int16_t TMatrixGridLayout::GetDefaultColumnWidth() const {
  const int average = measure_.AverageWidth(true);
  const int unit = GetDefaultRowHeight();
  const int minimum = (survival_ ? kSurvivalCharacters : kLineCharacters) * average + 3;
  const int widest = kWidestCharacters * average;
  int width = minimum;
  int previous = 0;
  for (int16_t level = 0; level < LevelCount(true); ++level) {
    const int lines = LevelSize(true, level) / unit;
    width = minimum;
    int labels = 0;
    int32_t last = 0;
    for (int32_t c = 0; c < page_->GetNumColLabels(); ++c) {
      const QmMatrixLabel& label = *page_->GetColLabel(c);
      if (level >= label.GetNumLabels()) {
        continue;
      }
      const int32_t index = label.GetIndex(level);
      // An index lower than the last one means the inner labels begin again under the next outer
      // label, so one run is enough to measure; an index equal to the last one is the same label
      // and is skipped.
      if (labels > 0 && index < last) {
        break;
      }
      if (labels == 0 || index > last) {
        const std::string text = label.GetLabel(level);
        const auto length = static_cast<int32_t>(text.size());
        // On several lines a label needs about its share of the characters but no less than its
        // longest word: 24 characters on 2 lines with a longest word of 9 measure the first 12.
        const int32_t characters = lines < 2 ? length : std::max(length / lines, LongestWord(text));
        const int measured =
            measure_.TextWidth(std::string_view(text).substr(0, static_cast<size_t>(characters)), true);
        width = std::max(width, std::min(measured + kLabelMargin, widest));
        ++labels;
      }
      last = index;
    }
    // An inner level takes at least its share of the outer level's width; a level without labels keeps it whole.
    if (previous != 0 && width * labels < previous) {
      // Outer width 200 over three inner labels of 50: 150 is less than 200, so each gets 200 / 3
      // = 66.
      width = labels > 0 ? previous / labels : previous;
    }
    previous = width;
  }
  return ClampSize(width);
}

// Measures the first 1000 rows at most, so a longer label further down does not widen the level;
// the text width is capped at 30 average characters and the level gets at least 2.
int16_t TMatrixGridLayout::GetDefaultRowWidth(int16_t level) const {
  const int average = measure_.AverageWidth(true);
  int width = 2 * average;
  const int32_t rows = std::min(page_->GetNumRowLabels(), kMeasuredRows);
  for (int32_t r = 0; r < rows; ++r) {
    const QmMatrixLabel& label = *page_->GetRowLabel(r);
    if (level < label.GetNumLabels()) {
      width = std::max(
          width, std::min(measure_.TextWidth(label.GetLabel(level), true) + kLabelMargin, kWidestCharacters * average));
    }
  }
  return ClampSize(width);
}

// Lists the page indexes of labels not hidden, ended by kNone: with label 1 of four hidden the
// list is 0, 2, 3, kNone. Has to run after a hidden flag changes, or visible numbers lead to the
// wrong labels.
void TMatrixGridLayout::ResetOffsetArrays() {
  try {
    for (const bool columns : {true, false}) {
      TGridAxis& axis = columns ? cols_ : rows_;
      const int32_t count = columns ? page_->GetNumColLabels() : page_->GetNumRowLabels();
      axis.offsets.clear();
      axis.offsets.reserve(static_cast<size_t>(axis.visible) + 1);
      for (int32_t i = 0; i < count; ++i) {
        const QmMatrixLabel& label = columns ? *page_->GetColLabel(i) : *page_->GetRowLabel(i);
        if ((label.GetFlags() & kLabelHidden) == 0) {
          axis.offsets.push_back(i);
        }
      }
      axis.offsets.push_back(TMtxSlot::kNone);
    }
  } catch (const std::bad_alloc&) {
    // Both lists are dropped together, after which Label rejects a number instead of reading a
    // half-built list.
    cols_.offsets = {};
    rows_.offsets = {};
    QmException::Throw("Out of memory in ResetOffsetArrays()", kClass);
  }
}

// Turns a visible number into a label. The list length is checked besides the visible count
// because the lists can be empty while the count is not.
QmMatrixLabel* TMatrixGridLayout::Label(bool columns, int32_t visible) const {
  const TGridAxis& axis = columns ? cols_ : rows_;
  if (visible < 0 || visible >= axis.visible || static_cast<size_t>(visible) >= axis.offsets.size()) {
    QmException::ThrowFormatted(
        columns ? "Invalid parameter in GetColLabel(), lCol = %ld" : "Invalid parameter in GetRowLabel(), lRow = %ld",
        kClass, static_cast<long>(visible));
  }
  const int32_t index = axis.offsets[static_cast<size_t>(visible)];
  try {
    return columns ? page_->GetColLabel(index) : page_->GetRowLabel(index);
  } catch (QmException& exception) {
    const std::string detail = std::to_string(visible);
    exception.AddCallpath(columns ? "GetColLabel() for" : "GetRowLabel() for", kClass, detail.c_str());
    throw;
  }
}

QmMatrixLabel* TMatrixGridLayout::GetColLabel(int32_t col) const {
  return Label(true, col);
}

QmMatrixLabel* TMatrixGridLayout::GetRowLabel(int32_t row) const {
  return Label(false, row);
}

int16_t TMatrixGridLayout::GetColWidth(int32_t col) const {
  const QmMatrixLabel& label = *GetColLabel(col);
  return label.GetNumLabels() > 0 ? label.GetPixelSize(0) : 0;
}

int16_t TMatrixGridLayout::GetRowHeight(int32_t row) const {
  const QmMatrixLabel& label = *GetRowLabel(row);
  return label.GetNumLabels() > 0 ? label.GetPixelSize(0) : 0;
}

TSize TMatrixGridLayout::GetExtent() const {
  // One pixel past the far edges: an area ending on the last far edge still leaves a scroll range of one.
  int width = rows_.headerSize + 1;
  for (int32_t c = 0; c < cols_.visible && width < kLargestSize; ++c) {
    width += GetColWidth(c);
  }
  int height = cols_.headerSize + 1;
  for (int32_t r = 0; r < rows_.visible && height < kLargestSize; ++r) {
    height += GetRowHeight(r);
  }
  return {std::min(width, static_cast<int>(kLargestSize)), std::min(height, static_cast<int>(kLargestSize))};
}

int16_t TMatrixGridLayout::GetLockColWidth() const {
  int width = 0;
  for (int32_t c = 0; c < cols_.locked; ++c) {
    width += GetColWidth(c);
  }
  return static_cast<int16_t>(std::min(width, static_cast<int>(kLargestSize)));
}

int16_t TMatrixGridLayout::GetLockRowHeight() const {
  int height = 0;
  for (int32_t r = 0; r < rows_.locked; ++r) {
    height += GetRowHeight(r);
  }
  return static_cast<int16_t>(std::min(height, static_cast<int>(kLargestSize)));
}

void TMatrixGridLayout::LayoutSlots(const TRect& area) {
  LayoutAxis(cols_, true, rows_.headerSize, area.right);
  LayoutAxis(rows_, false, cols_.headerSize, area.bottom);
}

// Places slots from start on until the area is full. Edges are inclusive last pixels: a start of
// 50 with widths 30 and 40 gives far edges 79 and 119. Locked slots ignore the scroll position;
// printing treats no slot as locked and begins at printFirst.
void TMatrixGridLayout::LayoutAxis(TGridAxis& axis, bool columns, int16_t start, int area) {
  int edge = start - 1;
  axis.lastStartingSlot = 0;
  const int32_t offset = printing_ ? axis.printFirst : axis.scroll;
  const int32_t locked = printing_ ? 0 : axis.locked;
  int32_t count = 0;
  for (size_t i = 0; i < axis.records.size(); ++i) {
    TMtxSlot& slot = axis.records[i];
    slot = TMtxSlot{};
    const auto position = static_cast<int32_t>(i);
    if (position < locked) {
      slot.index = position;
    } else if (position + offset < axis.visible) {
      slot.index = position + offset;
    } else {
      break;
    }
    const QmMatrixLabel& label = *Label(columns, slot.index);
    const int left = edge;
    if (edge < area) {
      axis.lastStartingSlot = position;
      edge = std::min(edge + (label.GetNumLabels() > 0 ? label.GetPixelSize(0) : 0), static_cast<int>(kLargestSize));
    }
    slot.farEdge = static_cast<int16_t>(edge);
    slot.justification = label.GetAlignment();
    slot.justifyPriority = label.GetAlignmentPriority();
    ++count;
    if (left >= area) {
      break;
    }
  }
  if (static_cast<size_t>(count) < axis.records.size()) {
    axis.records[static_cast<size_t>(count)] = TMtxSlot{};
  }

  // Runs of equal labels at the outer levels; the innermost level and levels past the slots' eight never merge.
  const int16_t merging = std::min<int16_t>(static_cast<int16_t>(LevelCount(columns) - 1), TMtxSlot::kLevels);
  for (int16_t level = 0; level < merging; ++level) {
    for (int32_t i = 1; i <= axis.lastStartingSlot && i < count; ++i) {
      TMtxSlot& slot = axis.records[static_cast<size_t>(i)];
      const TMtxSlot& neighbour = axis.records[static_cast<size_t>(i) - 1];
      // A run does not cross the border between locked and scrolling slots, and in print a slot
      // that does not fit whole stays out of it.
      if (i == locked || (printing_ && slot.farEdge >= area)) {
        continue;
      }
      // Labels merge at a level only when the outer levels merged with the neighbour too, so equal
      // inner texts under different outer labels stay apart.
      bool outer = true;
      for (int16_t l = 0; l < level && outer; ++l) {
        outer = slot.span[static_cast<size_t>(l)] < 0;
      }
      if (!outer || std::string_view(LevelText(*Label(columns, slot.index), level)) !=
                        LevelText(*Label(columns, neighbour.index), level)) {
        continue;
      }
      // A negative span is the distance back to the run's first slot, whose positive span counts
      // the followers: three equal labels end with 2, -1, -2.
      const int16_t back = std::min<int16_t>(neighbour.span[static_cast<size_t>(level)], 0);
      slot.span[static_cast<size_t>(level)] = static_cast<int16_t>(back - 1);
      ++axis.records[static_cast<size_t>(i + back - 1)].span[static_cast<size_t>(level)];
    }
  }

  if (!printing_) {
    axis.used = static_cast<int16_t>(std::min(edge, area));
    return;
  }
  // In print only whole slots count as used; if even the first does not fit, used stays just
  // before the start.
  axis.used = static_cast<int16_t>(start - 1);
  for (int32_t i = 0; i < count; ++i) {
    if (axis.records[static_cast<size_t>(i)].farEdge < area) {
      axis.used = axis.records[static_cast<size_t>(i)].farEdge;
    }
  }
}

void TMatrixGridLayout::LevelEdges(bool columns, int16_t level, int& from, int& to) const {
  from = 0;
  for (int16_t l = 0; l < level; ++l) {
    from += LevelSize(columns, l);
  }
  to = from + LevelSize(columns, level);
}

// Reads the spans LayoutAxis left: for spans 2, -1, -2, slot 2 gives first 2 - 2 = 0 and last 0 +
// 2 = 2. A level outside the stored range gives the slot alone.
void TMatrixGridLayout::RunOf(const TGridAxis& axis, int32_t slot, int16_t level, int32_t& first, int32_t& last) {
  first = slot;
  last = slot;
  if (level < 0 || level >= TMtxSlot::kLevels) {
    return;
  }
  const int16_t span = axis.records[static_cast<size_t>(slot)].span[static_cast<size_t>(level)];
  first = span < 0 ? slot + span : slot;
  last = first + std::max<int16_t>(axis.records[static_cast<size_t>(first)].span[static_cast<size_t>(level)], 0);
}

// Negative slots name header levels, -1 being the innermost. A header cell covers its whole merged
// run, a data cell one slot. Answers 0 with rect filled, 16 for a column slot out of range and 19
// for a row slot, both leaving rect untouched.
int TMatrixGridLayout::GetCellRect(int32_t rowSlot, int32_t colSlot, TRect& rect) const {
  if (colSlot < -TMtxSlot::kLevels || colSlot >= cols_.visible || colSlot < -LevelCount(false)) {
    return 16;
  }
  if (rowSlot < -TMtxSlot::kLevels || rowSlot >= rows_.visible || rowSlot < -LevelCount(true)) {
    return 19;
  }
  // One axis's extent: a header level of that axis for a negative slot, else the slot, or the run merged at the
  // other axis's header level when that slot is negative.
  const auto extent = [this](const TGridAxis& axis, bool columns, int32_t slot, int32_t other, int& from, int& to) {
    if (slot < 0) {
      LevelEdges(!columns, static_cast<int16_t>(LevelCount(!columns) + slot), from, to);
      return;
    }
    int32_t first = slot;
    int32_t last = slot;
    if (other < 0) {
      RunOf(axis, slot, static_cast<int16_t>(LevelCount(columns) + other), first, last);
    }
    from = first == 0 ? (columns ? rows_.headerSize : cols_.headerSize)
                      : axis.records[static_cast<size_t>(first) - 1].farEdge + 1;
    to = axis.records[static_cast<size_t>(last)].farEdge;
    if (!printing_ && last == axis.locked - 1) {
      --to;
    }
  };
  extent(cols_, true, colSlot, rowSlot, rect.left, rect.right);
  extent(rows_, false, rowSlot, colSlot, rect.top, rect.bottom);
  return 0;
}

void TMatrixGridLayout::GetVisibleRange(const TRect& rect, int32_t& firstCol, int32_t& lastCol, int32_t& firstRow,
                                        int32_t& lastRow) const {
  const auto range = [](const TGridAxis& axis, int from, int to, int32_t& first, int32_t& last) {
    first = 0;
    last = 0;
    if (axis.visible == 0) {
      return;
    }
    // Stops at the slot reaching the coordinate and, failing that, at the end of the used area or
    // before the record that ends the list, so a rectangle past the last slot gives the last slot.
    const auto stops = [&axis](int32_t i, int reach) {
      const TMtxSlot& slot = axis.records[static_cast<size_t>(i)];
      return slot.farEdge >= reach || slot.farEdge >= axis.used || static_cast<size_t>(i) + 1 >= axis.records.size() ||
             axis.records[static_cast<size_t>(i) + 1].index == TMtxSlot::kNone;
    };
    while (!stops(first, from)) {
      ++first;
    }
    last = first;
    while (!stops(last, to)) {
      ++last;
    }
  };
  range(cols_, rect.left, rect.right, firstCol, lastCol);
  range(rows_, rect.top, rect.bottom, firstRow, lastRow);
}

// Takes labels off from the end until they fill the room between header and end. Header 50, ten
// columns of 40, none locked, end 250: five fill the 200 pixels, n is 5 and the range 6. When all
// fit with room to spare, the range is 0.
int32_t TMatrixGridLayout::ScrollRange(bool columns, int end) const {
  const TGridAxis& axis = columns ? cols_ : rows_;
  const int start = (columns ? rows_.headerSize + GetLockColWidth() : cols_.headerSize + GetLockRowHeight());
  const int32_t scrollable = axis.visible - axis.locked;
  int32_t n = scrollable;
  int32_t last = axis.visible - 1;
  while (last >= axis.locked && n > 0 && start < end) {
    end -= columns ? GetColWidth(last) : GetRowHeight(last);
    --last;
    --n;
  }
  const bool usedUp = start >= end;
  int32_t range = n + (usedUp ? 1 : 0);
  if (range == axis.visible || range == scrollable) {
    range = n - (usedUp ? 0 : 1);
  }
  return std::max(range, 0);
}

// Going from scroll position 2 to 5 sums the sizes of the three labels left behind and answers
// them negative, the direction the content moves; scrolling back gives a positive value.
int TMatrixGridLayout::ScrollExtent(bool columns, int32_t from, int32_t to) const {
  const TGridAxis& axis = columns ? cols_ : rows_;
  const int32_t first = axis.locked + std::min(from, to);
  const int32_t stop = std::min(axis.locked + std::max(from, to), axis.visible);
  int extent = 0;
  for (int32_t i = first; i < stop; ++i) {
    extent += columns ? GetColWidth(i) : GetRowHeight(i);
  }
  return to < from ? extent : -extent;
}

int32_t TMatrixGridLayout::Hide(bool columns, uint32_t mask, int32_t& focus) {
  TGridAxis& axis = columns ? cols_ : rows_;
  int32_t hidden = 0;
  int32_t lockedHidden = 0;
  int32_t before = 0;
  bool focusHidden = false;
  // The walk needs the old count and offsets to find the labels, so both change only after it.
  for (int32_t v = 0; v < axis.visible; ++v) {
    QmMatrixLabel& label = *Label(columns, v);
    if ((label.GetFlags() & mask) == 0) {
      continue;
    }
    label.SetFlags((label.GetFlags() | kLabelHidden) & ~kLabelSelected);
    ++hidden;
    lockedHidden += v < axis.locked ? 1 : 0;
    focusHidden = focusHidden || v == focus;
    before += v < focus ? 1 : 0;
  }
  axis.locked -= lockedHidden;
  if (focus != TMtxSlot::kNone) {
    // Focus 5 with labels 1 and 3 hidden moves to 5 - 2 = 3; a hidden focus is lost and becomes
    // kNone.
    focus = focusHidden ? TMtxSlot::kNone : focus - before;
  }
  axis.visible -= hidden;
  ResetOffsetArrays();
  return hidden;
}

void TMatrixGridLayout::ShowHidden(bool columns, int32_t i, int32_t& focus) {
  TGridAxis& axis = columns ? cols_ : rows_;
  QmMatrixLabel& label = columns ? *page_->GetColLabel(i) : *page_->GetRowLabel(i);
  if ((label.GetFlags() & kLabelHidden) == 0) {
    return;
  }
  if (i < axis.locked) {
    ++axis.locked;
    label.SetFlags((label.GetFlags() & ~kLabelHidden) | kLabelLocked);
  } else {
    label.SetFlags(label.GetFlags() & ~kLabelHidden);
  }
  if (focus != TMtxSlot::kNone && focus >= i) {
    ++focus;
  }
  ++axis.visible;
  ResetOffsetArrays();
}

// Works as a switch: when something is locked, everything is unlocked, n is ignored and the scroll
// position returns to the start. Otherwise visible labels 0 to n are locked; n past the end locks
// all, n of -1 none.
void TMatrixGridLayout::Lock(bool columns, int32_t n) {
  TGridAxis& axis = columns ? cols_ : rows_;
  if (axis.locked > 0) {
    while (axis.locked > 0) {
      QmMatrixLabel& label = *Label(columns, axis.locked - 1);
      label.SetFlags(label.GetFlags() & ~kLabelLocked);
      --axis.locked;
    }
    axis.scroll = 0;
    return;
  }
  const int32_t last = std::min(n, axis.visible - 1);
  for (int32_t v = 0; v <= last; ++v) {
    QmMatrixLabel& label = *Label(columns, v);
    label.SetFlags(label.GetFlags() | kLabelLocked);
  }
  axis.locked = std::max(last + 1, 0);
}

// Searches only slots that begin inside the used area, so a label scrolled out of view gives
// kNone.
int32_t TMatrixGridLayout::FindSlot(bool columns, int32_t visible) const {
  const TGridAxis& axis = columns ? cols_ : rows_;
  int previous = columns ? rows_.headerSize : cols_.headerSize;
  for (size_t i = 0; i < axis.records.size() && axis.records[i].index != TMtxSlot::kNone && previous < axis.used; ++i) {
    if (axis.records[i].index == visible) {
      return static_cast<int32_t>(i);
    }
    previous = axis.records[i].farEdge;
  }
  return TMtxSlot::kNone;
}

int32_t TMatrixGridLayout::HitSlot(bool columns, int coordinate, bool header) const {
  const TGridAxis& axis = columns ? cols_ : rows_;
  const int start = columns ? rows_.headerSize : cols_.headerSize;
  if (coordinate > start) {
    int left = start;
    for (size_t i = 0; i < axis.records.size() && axis.records[i].index != TMtxSlot::kNone; ++i) {
      if (left < coordinate && axis.records[i].farEdge >= coordinate) {
        return std::min(static_cast<int32_t>(i), axis.lastStartingSlot);
      }
      if (axis.records[i].farEdge > axis.used) {
        break;
      }
      left = axis.records[i].farEdge;
    }
    return TMtxSlot::kNone;
  }
  if (!header) {
    return TMtxSlot::kNone;
  }
  // Header hits count back from the data area: level sizes of 40 and 60 turn a coordinate of 30
  // into -2 and 45 into -1, the same numbers GetCellRect takes.
  const int16_t levels = LevelCount(!columns);
  int edge = 0;
  for (int16_t level = 0; level < levels; ++level) {
    edge += LevelSize(!columns, level);
    if (coordinate < edge) {
      return level - levels;
    }
  }
  return TMtxSlot::kNone;
}

// Answers the pixel before the slot's first one, matching the starting edge in LayoutAxis, whereas
// GetCellRect begins one pixel later.
int TMatrixGridLayout::SlotStart(bool columns, int32_t slot) const {
  const TGridAxis& axis = columns ? cols_ : rows_;
  return slot == 0 ? (columns ? rows_.headerSize : cols_.headerSize) - 1
                   : axis.records[static_cast<size_t>(slot) - 1].farEdge;
}
