/*
 * Works out where the tabs of a tab strip go: their widths, their rows, the scroll arrows and
 * which tab lies under a point. Layout measures the entries, splits them into rows and may stretch
 * them; the rectangle methods walk those stored widths, so Layout has to run again after a change
 * of entries, metrics or size. With psMultiRow, RowOrder says which row stands at which position;
 * otherwise a single row starts at FirstVisible, and UpdateScrollButtons keeps the arrows and the
 * RowLimit that scrolling depends on.
 */
#include "client/sessionui/common/tab_layout.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <string_view>
#include <utility>

#include "client/sessionui/common/property_styles.h"
#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"

TTabMetrics TTabMetrics::ForFont(const TFont& font) {
  // The text function holds a share of this DC, so the DC lives as long as any copy of that
  // function does.
  auto dc = std::make_shared<TScreenDC>();
  dc->SelectObject(font);
  TEXTMETRIC metrics;
  dc->GetTextMetrics(metrics);
  return {
      {[dc](std::string_view text) { return dc->GetTextExtent(text).cx; }, metrics.tmHeight, metrics.tmAveCharWidth},
      GetSystemMetrics(SM_CXHSCROLL),
      GetSystemMetrics(SM_CYHSCROLL)};
}

TTabLayout::TTabLayout(uint32_t style, TTabMetrics metrics) : Style(style) {
  std::iota(RowOrder.begin(), RowOrder.end(), 0);
  SetMetrics(std::move(metrics));
}

void TTabLayout::SetMetrics(TTabMetrics metrics) {
  metrics_ = std::move(metrics);
  // A sample with tall and hanging characters gives the line height. With a TextHeight of 13 a tab
  // is 13 + 2 + 4 = 19 high, or 13 + 13 + 4 = 30 with psTwoLineTabs. The widths in Entries keep
  // their old values until the next Layout.
  TextHeight = CalcText("(|&y#", TRect{}, DT_CENTER).Height();
  TabHeight = TextHeight + ((Style & psTwoLineTabs) != 0 ? TextHeight : 2) + 4;
}

TRect TTabLayout::CalcText(const std::string& text, const TRect& rect, uint32_t format) const {
  const TTextLayout layout = LayOutText(text, rect, format | DT_CALCRECT, metrics_.text);
  return {rect.left, rect.top, rect.left + layout.width, rect.top + layout.height};
}

bool TTabLayout::IsTabShown(int index) const {
  return (Style & psHideDisabledTabs) == 0 || IsTabEnabled(index);
}

bool TTabLayout::IsTabEnabled(int index) const {
  return Entries.at(static_cast<size_t>(index)).Enabled;
}

// A caption's own width (the "&" markers take no room) plus 7, the margins and the image; a two-line caption with
// a blank or carriage return starts MinTabWidth wide and widens by 8 until it takes fewer than three lines.
int32_t TTabLayout::MeasureTab(int index) const {
  if ((Style & psFixedWidthTabs) != 0) {
    return MinTabWidth;
  }
  const std::string& text = Entries.at(static_cast<size_t>(index)).Text;
  int32_t width = 0;
  if ((Style & psTwoLineTabs) != 0 && text.find_first_of(" \r") != std::string::npos) {
    // Lines forced by carriage returns stay however wide the tab grows: widening stops at the widest of them.
    const int widest = CalcText(text, {0, 0, MinTabWidth, TextHeight}, 0).right;
    int w = MinTabWidth;
    TRect wrapped = CalcText(text, {0, 0, w, TextHeight}, DT_WORDBREAK);
    while (wrapped.bottom >= 3 * TextHeight && w < widest) {
      w += 8;
      wrapped = CalcText(text, {0, 0, w, TextHeight}, DT_WORDBREAK);
    }
    width = wrapped.right;
  } else {
    width = CalcText(text, {0, 0, MinTabWidth, TextHeight}, 0).right;
  }
  width += 7;
  if ((Style & psPaddedTabs) != 0) {
    width += 2 * TabMargin;
  }
  if ((Style & psTabImages) != 0) {
    // The bitmap is a strip with an equal share for each entry: 64 wide for 4 entries gives 16,
    // plus 12 of space.
    width += ImageBitmapWidth / EntryCount() + 12;
  }
  return width;
}

void TTabLayout::Layout() {
  // Too narrow to lay anything out; the widths and rows of the last layout stay.
  if (GetRowRect(-1).Width() <= 1) {
    return;
  }
  // Sets the widths back to their measured values, so that the shares Justify adds do not pile up
  // from one layout to the next.
  ComputeRows();
  if ((Style & psJustifyTabs) != 0 && ((Style & psMultiRow) != 0 || (!ScrollLeft && !ScrollRight))) {
    Justify();
  }
}

// Rows fill from the left; an entry that reaches the right edge starts the next row, unless it is the first of
// its row, which then holds it alone. The last row that fits in RowRange takes every remaining entry.
void TTabLayout::ComputeRows() {
  const int count = EntryCount();
  for (int index = 0; index < count; ++index) {
    Entries[static_cast<size_t>(index)].Width = MeasureTab(index);
  }
  if ((Style & psMultiRow) == 0) {
    RowCount = 1;
    RowRange[0] = {0, count - 1};
    return;
  }
  const TRect area = GetRowRect(-1);
  int rows = 0;
  int first = 0;
  int x = area.left;
  auto close = [&](int last) {
    RowRange[static_cast<size_t>(rows++)] = {first, last};
    first = last + 1;
    x = area.left;
  };
  int index = 0;
  while (index < count) {
    if (rows == kMaxRows - 1) {
      close(count - 1);
      break;
    }
    const int next = x + (IsTabShown(index) ? Entries[static_cast<size_t>(index)].Width : 0);
    if (next < area.right) {
      x = next;
      ++index;
    } else if (index == first) {
      close(index++);
    } else {
      // The index does not advance: the tab is tried again at the start of the new row. In an area
      // from 0 to 200, three tabs of 80 give the rows {0, 1} and {2}, as 240 is past the edge.
      close(index - 1);
    }
  }
  if (first < count) {
    close(count - 1);
  }
  RowCount = rows;
  // RowOrder must name each row below RowCount once. An order left from a layout with more rows,
  // say 2, 0, 1 when two rows remain, names a row that is gone and is put back to 0, 1, 2 and so
  // on.
  std::array<bool, kMaxRows> shown{};
  for (int position = 0; position < RowCount; ++position) {
    const auto row = static_cast<size_t>(RowOrder[static_cast<size_t>(position)]);
    if (row >= static_cast<size_t>(RowCount) || shown[row]) {
      std::iota(RowOrder.begin(), RowOrder.end(), 0);
      return;
    }
    shown[row] = true;
  }
}

// Each row's spare width goes to its shown tabs, spare / n at a time, so the last ones take the remainder; a row
// wider than the area ends justifying for it and every later row.
void TTabLayout::Justify() {
  const int areaWidth = GetRowRect(-1).Width();
  for (int row = 0; row < RowCount; ++row) {
    const TRowRange& range = RowRange[static_cast<size_t>(row)];
    int total = 0;
    int shown = 0;
    for (int index = range.first; index <= range.last; ++index) {
      if (IsTabShown(index)) {
        total += Entries[static_cast<size_t>(index)].Width;
        ++shown;
      }
    }
    int spare = areaWidth - total;
    if (spare < 0) {
      return;
    }
    for (int index = range.first; index <= range.last && spare > 0 && shown > 0; ++index) {
      if (IsTabShown(index)) {
        const int share = spare / shown;
        Entries[static_cast<size_t>(index)].Width += share;
        spare -= share;
        --shown;
      }
    }
  }
}

// Position 0 is the bottom row: with 3 rows and a TabHeight of 20 it spans 40 to 59, and position
// 2 spans 0 to 19. Position -1 covers the rows together, down to 59.
TRect TTabLayout::GetRowRect(int position) const {
  TRect rect = ClientRect();
  if (position == -1) {
    rect.bottom = TabHeight * RowCount - 1;
  } else {
    rect.top = (RowCount - position - 1) * TabHeight;
    rect.bottom = rect.top + TabHeight - 1;
  }
  if (ScrollLeft || ScrollRight) {
    rect.right = GetScrollButtonRect(-1).left - 8;
  }
  return rect;
}

// Adds up the widths of the shown tabs before index: with widths 50, 60 and 70 from 0, the third
// runs from 110 to 179. With psMultiRow the walk begins at the row's first tab and start is
// ignored; in a single row a tab before the starting one has no rectangle.
std::optional<TRect> TTabLayout::WalkToTab(int index, int start) const {
  TRect rect = GetRowRect(-1);
  int from = start == -1 ? FirstVisible : start;
  int to = EntryCount() - 1;
  if ((Style & psMultiRow) != 0) {
    const int position = GetRowOfTab(index);
    if (position < 0) {
      return std::nullopt;
    }
    const TRowRange& row = RowRange[static_cast<size_t>(RowOrder[static_cast<size_t>(position)])];
    from = row.first;
    to = row.last;
    rect.top = (RowCount - position - 1) * TabHeight;
    rect.bottom = rect.top + TabHeight;
  }
  for (int walked = std::max(from, 0); walked <= to; ++walked) {
    const int32_t width = Entries[static_cast<size_t>(walked)].Width;
    if (walked == index) {
      rect.right = rect.left + width - 1;
      return rect;
    }
    if (IsTabShown(walked)) {
      rect.left += width;
    }
  }
  return std::nullopt;
}

// A hidden tab fills rect and yet answers false; rect is untouched when the walk does not reach
// the tab.
bool TTabLayout::GetTabRect(int index, int start, TRect& rect) const {
  const std::optional<TRect> walked = WalkToTab(index, start);
  if (!walked.has_value()) {
    return false;
  }
  rect = *walked;
  return IsTabShown(index);
}

int TTabLayout::GetRowOfTab(int index) const {
  for (int position = 0; position < RowCount; ++position) {
    const TRowRange& row = RowRange[static_cast<size_t>(RowOrder[static_cast<size_t>(position)])];
    if (row.first <= index && index <= row.last) {
      return position;
    }
  }
  return -1;
}

int TTabLayout::HitTest(const TPoint& point) const {
  for (int index = FirstVisible; index < EntryCount(); ++index) {
    TRect rect;
    if (IsTabShown(index) && GetTabRect(index, -1, rect) && rect.Contains(point)) {
      return IsTabEnabled(index) ? index : -1;
    }
  }
  return -1;
}

TRect TTabLayout::GetScrollButtonRect(int which) const {
  const int right = ClientRect().right;
  const int cx = metrics_.scrollArrowWidth;
  // With the client's right at 300 and arrows 16 wide, -1 gives both buttons from 269 to 300, 0
  // the left one up to 284 and 1 the right one from 284.
  TRect rect{right - 2 * cx + 1, TabHeight - metrics_.scrollArrowHeight, right, TabHeight};
  if (which == 0) {
    rect.right = right - cx;
  } else if (which == 1) {
    rect.left = right - cx;
  }
  return rect;
}

bool TTabLayout::UpdateScrollButtons() {
  if ((Style & psMultiRow) != 0) {
    RowLimit = ClientRect().right;
    return false;
  }
  const bool wasLeft = ScrollLeft;
  const bool wasRight = ScrollRight;
  ScrollLeft = FirstVisible > 0;
  // ScrollRight still holds its old value here, and GetRowRect narrows for either flag. Without a
  // left arrow the whole client width is the measure, so an old right arrow cannot keep itself
  // alive.
  const TRect area = ScrollLeft ? GetRowRect(-1) : ClientRect();
  const std::optional<TRect> last = WalkToTab(LastTab(false), -1);
  ScrollRight = last.has_value() && last->right > area.right;
  const bool active = ScrollLeft || ScrollRight;
  const bool changed = ScrollLeft != wasLeft || ScrollRight != wasRight;
  RowLimit = active ? GetScrollButtonRect(-1).left - 8 : ClientRect().right;
  if (!active) {
    LeftArrow.reset();
    RightArrow.reset();
  } else if (changed || !LeftArrow.has_value() || !RightArrow.has_value()) {
    LeftArrow = TBitmap::FromSystem(ScrollLeft ? OBM_LFARROW : OBM_LFARROWI);
    RightArrow = TBitmap::FromSystem(ScrollRight ? OBM_RGARROW : OBM_RGARROWI);
  }
  if (!changed) {
    return active;
  }
  TRect buttons = GetScrollButtonRect(-1);
  buttons.left -= 8;
  buttons.top = ClientRect().top;
  InvalidateArea(buttons, true);
  // Layout stretches a single row only while no arrow shows, so a change of the arrows changes the
  // widths. The new flags must be set before this call.
  RelayoutJustified();
  return active;
}

void TTabLayout::RelayoutJustified() {
  if ((Style & psJustifyTabs) == 0) {
    return;
  }
  Layout();
  TRect rows = GetRowRect(-1);
  rows.right += 1;
  rows.bottom += 2;
  InvalidateArea(rows, true);
}

bool TTabLayout::ScrollIntoView(int index) {
  const int before = FirstVisible;
  if (index < FirstVisible) {
    FirstVisible = index;
  } else {
    while (FirstVisible < index) {
      TRect rect;
      // RowLimit comes from UpdateScrollButtons, which has to have run before. The loop ends at
      // index at the latest, so a tab wider than the row is shown from its left edge.
      if (!GetTabRect(index, -1, rect) || rect.right < RowLimit) {
        break;
      }
      ++FirstVisible;
    }
  }
  if (FirstVisible == before) {
    return false;
  }
  TRect rows = GetRowRect(-1);
  rows.right += 1;
  rows.bottom += 2;
  InvalidateArea(rows, false);
  return true;
}

void TTabLayout::ScrollTabs(int step) {
  const int count = EntryCount();
  if (count == 0) {
    return;
  }
  int position = FirstVisible;
  while (true) {
    position += step;
    if (position >= count - 1) {
      position = count - 1;
      break;
    }
    if (position < 1) {
      position = 0;
      break;
    }
    // Disabled tabs are stepped over, but the first and last tabs are accepted even when disabled.
    // Among six tabs, a step of 1 from tab 1 passes a disabled tab 2 and stops at an enabled tab
    // 3.
    if (IsTabEnabled(position)) {
      break;
    }
  }
  if (position == FirstVisible) {
    return;
  }
  TRect rows = GetRowRect(-1);
  rows.bottom += 2;
  InvalidateArea(rows, true);
  FirstVisible = position;
  // The arrows are worked out from FirstVisible, so it must be set first.
  UpdateScrollButtons();
  PaintNow();
}

int TTabLayout::LastTab(bool limited) const {
  const int count = EntryCount();
  if (!limited) {
    return std::max(count - 1, 0);
  }
  int last = 0;
  for (int index = 0; index < count; ++index) {
    const std::optional<TRect> rect = WalkToTab(index, -1);
    // In a single row, tabs before FirstVisible have no rectangle and are passed over. If no tab
    // fits, the answer is 0, the same as for the first tab.
    if (rect.has_value() && rect->right <= RowLimit) {
      last = index;
    }
  }
  return last;
}
