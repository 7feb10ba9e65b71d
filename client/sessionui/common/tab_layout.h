// The geometry of a tab strip: how wide each tab is, how tabs break into rows (psMultiRow) or scroll within one
// row behind two scroll buttons, how spare width is spread (psJustifyTabs), and the rectangles of rows, tabs and
// scroll buttons that painting, hit testing and page placement use. Coordinates are the strip's client coordinates,
// y downwards; the rows lie at the top, display position 0 (the front row) lowest, directly above the pages.
//
// Text widths and the scroll arrows' size come from TTabMetrics, so that the arithmetic is exact whatever the fonts;
// the window it measures for supplies its client rectangle and repaints what the arithmetic invalidates.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/bitmap.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/ui_types.h"

class TFont;
class TPropertyPageImp;

// What the tab arithmetic measures with: the captions' font and the size of one scroll arrow.
struct TTabMetrics {
  TTextMeasure text;
  int scrollArrowWidth = 0;   // SM_CXHSCROLL
  int scrollArrowHeight = 0;  // SM_CYHSCROLL

  // The font as the screen measures it, and the system's scroll arrows.
  static TTabMetrics ForFont(const TFont& font);
};

// One page of a tab strip, in tab order.
struct TPropertyEntry {
  std::string Text;  // the caption; "&" marks a mnemonic
  TPropertyPageImp* Page = nullptr;
  int32_t Width = 0;  // set by the layout
  bool Enabled = true;
};

class TTabLayout {
 public:
  static constexpr int kMaxRows = 20;

  struct TRowRange {
    int32_t first = 0;
    int32_t last = -1;
  };

  // style: the strip's normalised style word. Measures TextHeight and TabHeight.
  TTabLayout(uint32_t style, TTabMetrics metrics);
  virtual ~TTabLayout() = default;
  TTabLayout(const TTabLayout&) = delete;
  TTabLayout& operator=(const TTabLayout&) = delete;

  // Measures TextHeight and TabHeight again with other metrics.
  void SetMetrics(TTabMetrics metrics);

  int EntryCount() const { return static_cast<int>(Entries.size()); }
  // psHideDisabledTabs hides disabled tabs.
  bool IsTabShown(int index) const;
  bool IsTabEnabled(int index) const;
  int32_t MeasureTab(int index) const;
  // Measures, breaks into rows and justifies; nothing while the strip is not wider than 1 pixel.
  void Layout();
  // Measures and breaks into rows; RowOrder keeps the permutation earlier tab changes made, unless it names a row
  // the new layout does not have (then it starts again from the identity).
  void ComputeRows();
  // Display position p, or -1 for all rows; the scroll-button area is left out while a button is active.
  TRect GetRowRect(int position) const;
  // The tab's rectangle, walking from start (-1: FirstVisible; a multi-row strip walks the tab's row); false when
  // the walk does not meet the tab or it is not shown. Its right edge is the tab's last pixel column.
  bool GetTabRect(int index, int start, TRect& rect) const;
  // The display position of the tab's row, -1 when none.
  int GetRowOfTab(int index) const;
  // The enabled tab under the point; -1 for none and for a disabled tab (which ends the search).
  int HitTest(const TPoint& point) const;
  // 0 the left button, 1 the right button, -1 both.
  TRect GetScrollButtonRect(int which) const;
  // After every layout and scroll: the buttons' states, RowLimit and the arrows. True while a button is active.
  bool UpdateScrollButtons();
  // Scrolls a one-row strip so that the tab ends left of RowLimit; true when FirstVisible moved.
  bool ScrollIntoView(int index);
  // A scroll button: the first visible tab moves by step, over disabled tabs except at either end.
  void ScrollTabs(int step);
  // The last entry (0 when none), or with limited the last whose rectangle ends at or left of RowLimit.
  int LastTab(bool limited) const;
  void RelayoutJustified();

  std::vector<TPropertyEntry> Entries;
  uint32_t Style;
  int32_t TextHeight = 0;  // one line of caption in the bold font
  int32_t TabHeight = 0;   // one row of tabs
  int32_t MinTabWidth = 64;
  int32_t TabMargin = 6;
  int32_t RowCount = 1;
  std::array<TRowRange, kMaxRows> RowRange{};
  std::array<int32_t, kMaxRows> RowOrder{};  // the logical row at each display position
  int32_t FirstVisible = 0;
  bool ScrollLeft = false;
  bool ScrollRight = false;
  int32_t RowLimit = 0;  // where the scroll-button area begins
  std::optional<TBitmap> LeftArrow;
  std::optional<TBitmap> RightArrow;
  int32_t ImageBitmapWidth = 0;  // psTabImages: the width of the bitmap of all tab images

 protected:
  virtual TRect ClientRect() const = 0;
  virtual void InvalidateArea(const TRect& rect, bool erase) = 0;
  // Paints what is invalid at once.
  virtual void PaintNow() = 0;

 private:
  // One justified pass over the rows.
  void Justify();
  // The rectangle GetTabRect describes, whether or not the tab is shown; none when the walk does not meet it.
  std::optional<TRect> WalkToTab(int index, int start) const;
  // DrawText's rectangle for the caption with DT_CALCRECT and more flags, from the rectangle given.
  TRect CalcText(const std::string& text, const TRect& rect, uint32_t format) const;

  TTabMetrics metrics_;
};
