// The tab strip's geometry over injected text widths and scroll-arrow sizes: tab widths, rows, justification,
// rectangles, hit tests and the scroll buttons of a one-row strip.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "client/sessionui/common/property_styles.h"
#include "client/sessionui/common/tab_layout.h"
#include "tests/client/sessionui/common/test_metrics.h"

namespace {

using property_test::TestMetrics;

// A caption that measures width pixels as a tab without padding.
std::string Wide(int width) {
  // The layout adds 7 pixels of margins to a caption. For a width of 40 the caption is "33", which
  // the test metrics measure as 33 pixels.
  return std::to_string(width - 7);
}

// Runs the layout without a window: the client rectangle is a plain member that a test may change
// between two layouts, and the requests to invalidate and paint are recorded instead of carried
// out.
class TTestLayout : public TTabLayout {
 public:
  explicit TTestLayout(uint32_t style, int clientWidth = 200)
      : TTabLayout(style, TestMetrics()), client{0, 0, clientWidth, 150} {}

  // Appends to Entries without laying anything out, so a test has to call Layout or ComputeRows
  // before it reads widths or rows.
  void Add(const std::string& caption, bool enabled = true) { Entries.push_back({caption, nullptr, 0, enabled}); }
  std::vector<int> Widths() const {
    std::vector<int> widths;
    for (const TPropertyEntry& entry : Entries) {
      widths.push_back(entry.Width);
    }
    return widths;
  }
  // Gives the logical rows as first and last tab, both inclusive, so {0, 2} is a row of three
  // tabs. RowOrder, which decides where a row is shown, plays no part here.
  std::vector<std::pair<int, int>> Rows() const {
    std::vector<std::pair<int, int>> rows;
    for (int row = 0; row < RowCount; ++row) {
      rows.emplace_back(RowRange[static_cast<size_t>(row)].first, RowRange[static_cast<size_t>(row)].last);
    }
    return rows;
  }
  TRect TabRect(int index) const {
    TRect rect;
    // A tab without a place is recorded as a failure but does not stop the test; the caller then
    // goes on with whatever the rectangle holds.
    EXPECT_TRUE(GetTabRect(index, -1, rect)) << "tab " << index;
    return rect;
  }

  TRect client;
  std::vector<TRect> invalidated;
  int paints = 0;

 protected:
  TRect ClientRect() const override { return client; }
  void InvalidateArea(const TRect& rect, bool) override { invalidated.push_back(rect); }
  void PaintNow() override { ++paints; }
};

TEST(TabLayout, TabHeightsComeFromOneLineOfTheCaptionFont) {
  EXPECT_EQ(TTestLayout(0).TextHeight, 13);
  EXPECT_EQ(TTestLayout(0).TabHeight, 13 + 6);
  EXPECT_EQ(TTestLayout(psTwoLineTabs).TabHeight, 2 * 13 + 4);
}

TEST(TabLayout, ATabIsItsCaptionPlusMarginsAndImage) {
  struct TCase {
    uint32_t style;
    std::string caption;
    int width;
  };
  // The letters and spaces of these captions are 6 pixels wide, so "Data" measures 24. Margins add
  // 7, padding 12, and an image its cell plus 12: padded with an image, "Data" comes to 24 + 7 +
  // 12 + 32 + 12 = 87. Fixed-width tabs are 64 whatever the caption, padding or image.
  const std::vector<TCase> cases{
      {0, "Data", 24 + 7},
      {0, "&Data", 24 + 7},  // the mnemonic marker takes no room
      {0, "A && B", 30 + 7},
      {psPaddedTabs, "Data", 24 + 7 + 12},
      {psTabImages, "Data", 24 + 7 + 64 / 2 + 12},
      {psPaddedTabs | psTabImages, "Data", 24 + 7 + 12 + 32 + 12},
      {psFixedWidthTabs | psPaddedTabs | psTabImages, "Data", 64},
      {psFixedWidthTabs, "A rather long caption", 64},
      {0, "Short", 30 + 7},  // MinTabWidth is no minimum
      // Two-line captions start 64 wide and widen by 8 until they take fewer than three lines: at 104 the first
      // two words (102 pixels) share a line.
      {psTwoLineTabs, "aaaaaaaa bbbbbbbb cccccccc", 102 + 7},
      {psTwoLineTabs, "aaaa bbbb cccc", 54 + 7},  // two lines at 64 already
      {psTwoLineTabs, "Notwrappedatallthough", 126 + 7},
      // Lines forced by carriage returns cannot become fewer: widening stops at the widest.
      {psTwoLineTabs, "a\rbb\rc", 12 + 7},
  };
  for (const TCase& c : cases) {
    TTestLayout layout(c.style);
    // Set in every case, also where the style has no images, to show that the bitmap's width then
    // counts for nothing.
    layout.ImageBitmapWidth = 64;
    layout.Add(c.caption);
    // The bitmap is divided among the tabs, so this second one makes a cell 64 / 2 = 32 pixels
    // wide.
    layout.Add("Other");
    EXPECT_EQ(layout.MeasureTab(0), c.width) << "\"" << c.caption << "\" style 0x" << std::hex << c.style;
  }
}

TEST(TabLayout, RowsBreakBeforeTheEntryThatReachesTheEdge) {
  struct TCase {
    const char* name;
    std::vector<int> widths;
    std::vector<std::pair<int, int>> rows;
  };
  // A row has to stay below the client width of 100: 40 + 40 + 19 = 99 fits, while 40 + 40 + 20 =
  // 100 already sends the third tab to a new row.
  const std::vector<TCase> cases{
      {"all in one row", {40, 40, 19}, {{0, 2}}},
      {"reaching the edge exactly breaks", {40, 40, 20}, {{0, 1}, {2, 2}}},
      {"a first entry wider than the row stands alone", {150, 40, 40, 30}, {{0, 0}, {1, 2}, {3, 3}}},
      {"an over-wide last entry leaves no empty row", {40, 150}, {{0, 0}, {1, 1}}},
  };
  for (const TCase& c : cases) {
    TTestLayout layout(psMultiRow, 100);
    for (int width : c.widths) {
      layout.Add(Wide(width));
    }
    // ComputeRows measures the tabs as well as dividing them, so the widths can be checked without
    // a full Layout.
    layout.ComputeRows();
    EXPECT_EQ(layout.Rows(), c.rows) << c.name;
    EXPECT_EQ(layout.Widths(), c.widths) << c.name;
  }
}

// Tabs of 120 pixels in a strip of 100 take a row each until the rows run out: tabs 0 to 18 stand
// alone and row 19 takes tabs 19 to 24.
TEST(TabLayout, TheTwentiethRowTakesEveryRemainingTab) {
  TTestLayout layout(psMultiRow, 100);
  for (int i = 0; i < 25; ++i) {
    layout.Add(Wide(120));
  }
  layout.Layout();
  ASSERT_EQ(layout.RowCount, 20);
  EXPECT_EQ(layout.Rows().back(), std::make_pair(19, 24));
  EXPECT_EQ(layout.GetRowOfTab(24), 19);
}

TEST(TabLayout, JustifyingSpreadsTheSpareWidthAndStopsAtAnOverWideRow) {
  TTestLayout single(psJustifyTabs, 103);
  for (int i = 0; i < 3; ++i) {
    single.Add(Wide(31));
  }
  single.Layout();
  // Three tabs of 31 leave 103 - 93 = 10 pixels. Each gets 10 / 3 = 3 and the remaining pixel goes
  // to the last, so the row ends exactly at the edge.
  EXPECT_EQ(single.Widths(), (std::vector<int>{31 + 3, 31 + 3, 31 + 4}));

  TTestLayout rows(psMultiRow | psJustifyTabs, 100);
  for (int width : {60, 30, 150, 50, 40}) {
    rows.Add(Wide(width));
  }
  rows.Layout();
  ASSERT_EQ(rows.Rows(), (std::vector<std::pair<int, int>>{{0, 1}, {2, 2}, {3, 4}}));
  // The first row has 100 - 90 = 10 pixels to spare, 5 for each tab. The third has as many, but
  // justification ended at the row of 150 before it, so 50 and 40 stay as measured.
  EXPECT_EQ(rows.Widths(), (std::vector<int>{60 + 5, 30 + 5, 150, 50, 40}))
      << "the over-wide second row stops justification for the third";
}

TEST(TabLayout, RowsTabsAndHitsFollowTheDisplayOrder) {
  TTestLayout layout(psMultiRow | psJustifyTabs, 100);
  for (int width : {50, 40, 60, 30, 70}) {
    layout.Add(Wide(width));
  }
  layout.Layout();
  ASSERT_EQ(layout.Rows(), (std::vector<std::pair<int, int>>{{0, 1}, {2, 3}, {4, 4}}));
  // RowOrder is indexed by display position and holds logical rows. The two entries are exchanged
  // together so that each row still appears once.
  layout.RowOrder[0] = 2;  // the last logical row in front, the first at the back
  layout.RowOrder[2] = 0;
  const int h = layout.TabHeight;
  // Row -1 stands for the whole rows area. Display row 0 is the front row and lies lowest, next to
  // the page, while the highest number lies at the top.
  EXPECT_EQ(layout.GetRowRect(-1), (TRect{0, 0, 100, 3 * h - 1}));
  EXPECT_EQ(layout.GetRowRect(0), (TRect{0, 2 * h, 100, 3 * h - 1}));
  EXPECT_EQ(layout.GetRowRect(2), (TRect{0, 0, 100, h - 1}));
  EXPECT_EQ(layout.GetRowOfTab(4), 0);
  EXPECT_EQ(layout.GetRowOfTab(1), 2);
  // An index past the last tab gives -1.
  EXPECT_EQ(layout.GetRowOfTab(7), -1);
  // Justified: row 0 is 55 + 45, row 1 is 65 + 35, row 2 is 100.
  EXPECT_EQ(layout.TabRect(1), (TRect{55, 0, 55 + 45 - 1, h}));
  EXPECT_EQ(layout.TabRect(3), (TRect{65, h, 65 + 35 - 1, 2 * h}));
  // In a strip of several rows a tab reaches one pixel below its row: it ends at 3 * h, where
  // GetRowRect(0) ends at 3 * h - 1.
  EXPECT_EQ(layout.TabRect(4), (TRect{0, 2 * h, 99, 3 * h}));
  EXPECT_EQ(layout.HitTest({60, 5}), 1);
  EXPECT_EQ(layout.HitTest({98, 2 * h + 1}), 4);
  EXPECT_EQ(layout.HitTest({99, 2 * h + 1}), -1) << "the rightmost pixel column is outside the tab";

  layout.Entries[3].Enabled = false;
  EXPECT_EQ(layout.HitTest({70, h + 1}), -1) << "a disabled tab answers nothing";
}

TEST(TabLayout, OneRowHitsAndTheRowsAreaLeaveTheLastPixels) {
  TTestLayout layout(0, 200);
  for (int width : {31, 31, 31}) {
    layout.Add(Wide(width));
  }
  layout.Entries[1].Enabled = false;
  layout.Layout();
  layout.UpdateScrollButtons();
  const int h = layout.TabHeight;
  // With 31 pixels each the tabs start at 0, 31 and 62. A tab's rectangle ends one pixel short of
  // its width, and in a one-row strip also one pixel short of the tab height.
  EXPECT_EQ(layout.TabRect(2), (TRect{62, 0, 92, h - 1}));
  EXPECT_EQ(layout.HitTest({0, 0}), 0);
  // Right and bottom are exclusive: tab 0 has the right edge 30 and the bottom h - 1, so (29, h -
  // 2) is its last point that hits.
  EXPECT_EQ(layout.HitTest({29, h - 2}), 0);
  EXPECT_EQ(layout.HitTest({30, 5}), -1);
  EXPECT_EQ(layout.HitTest({5, h - 1}), -1);
  EXPECT_EQ(layout.HitTest({40, 5}), -1) << "disabled";
  EXPECT_EQ(layout.HitTest({70, 5}), 2);

  TRect rect;
  layout.Style |= psHideDisabledTabs;
  // The style takes effect at the next Layout, which moves tab 2 from 62 to 31 once the hidden tab
  // gives up its 31 pixels.
  layout.Layout();
  EXPECT_FALSE(layout.GetTabRect(1, -1, rect)) << "a hidden tab has no place";
  EXPECT_EQ(layout.TabRect(2), (TRect{31, 0, 61, h - 1})) << "and takes no room";
}

TEST(TabLayout, AllTabsFittingShowNoScrollButtons) {
  TTestLayout layout(psJustifyTabs, 200);
  for (int width : {40, 40, 40}) {
    layout.Add(Wide(width));
  }
  layout.Layout();
  EXPECT_FALSE(layout.UpdateScrollButtons());
  EXPECT_FALSE(layout.ScrollLeft || layout.ScrollRight);
  EXPECT_EQ(layout.RowLimit, 200);
  EXPECT_FALSE(layout.LeftArrow.has_value());
  // 200 - 120 = 80 spare pixels give each tab 26, and the 2 left over go to the last two tabs, one
  // each.
  EXPECT_EQ(layout.Widths(), (std::vector<int>{66, 67, 67})) << "fitting tabs are justified";
}

TEST(TabLayout, ScrollButtonsSitAtTheRightEndOfTheFirstRow) {
  TTestLayout layout(0, 200);
  const int h = layout.TabHeight;
  EXPECT_EQ(layout.GetScrollButtonRect(1), (TRect{200 - 16, h - 16, 200, h}));
  // Together the buttons take 31 pixels, not 32: the right one is 16 wide, and the left one starts
  // a pixel further in and is 15 wide.
  EXPECT_EQ(layout.GetScrollButtonRect(0), (TRect{200 - 32 + 1, h - 16, 200 - 16, h}));
  EXPECT_EQ(layout.GetScrollButtonRect(-1), (TRect{200 - 32 + 1, h - 16, 200, h}));
}

TEST(TabLayout, ScrollingRightActivatesTheLeftButton) {
  TTestLayout layout(psJustifyTabs, 200);
  for (int i = 0; i < 6; ++i) {
    layout.Add(Wide(50));
  }
  layout.Layout();
  ASSERT_TRUE(layout.UpdateScrollButtons());
  EXPECT_FALSE(layout.ScrollLeft);
  EXPECT_TRUE(layout.ScrollRight);
  // Six tabs of 50 need 300 pixels, so the buttons appear. They start at 200 - 32 + 1 = 169, and a
  // gap of 8 before them puts the limit for tabs at 161.
  EXPECT_EQ(layout.RowLimit, 200 - 32 + 1 - 8);
  EXPECT_EQ(layout.GetRowRect(-1).right, layout.RowLimit);
  EXPECT_EQ(layout.Widths(), std::vector<int>(6, 50)) << "a scrolling row is not justified";
  ASSERT_TRUE(layout.LeftArrow.has_value() && layout.RightArrow.has_value());
  EXPECT_EQ(layout.LeftArrow->GetPixel(8, 8), TBitmap::FromSystem(OBM_LFARROWI).GetPixel(8, 8));

  // Drops what the layout recorded so that the later check sees the scrolling alone. The paint
  // count is not reset: a total of 1 also shows that laying out painted nothing.
  layout.invalidated.clear();
  layout.ScrollTabs(+1);
  EXPECT_EQ(layout.FirstVisible, 1);
  EXPECT_TRUE(layout.ScrollLeft);
  EXPECT_TRUE(layout.ScrollRight);
  EXPECT_EQ(layout.paints, 1);
  EXPECT_FALSE(layout.invalidated.empty());
  EXPECT_EQ(layout.TabRect(1).left, 0);
  EXPECT_EQ(layout.HitTest({10, 5}), 1);
  EXPECT_EQ(layout.LastTab(false), 5);
  // From tab 1 on, the tabs end near 50, 100, 150 and 200. Tab 3 is the last below the limit of
  // 161, while LastTab(false) ignores the limit and gives the last tab of the strip.
  EXPECT_EQ(layout.LastTab(true), 3) << "tabs 1 to 3 end left of the buttons";

  EXPECT_TRUE(layout.ScrollIntoView(0));
  EXPECT_EQ(layout.FirstVisible, 0);
  EXPECT_TRUE(layout.ScrollIntoView(5));
  // With tab 3 first, tab 5 ends near 150 and fits below 161; with tab 2 first it would end near
  // 200.
  EXPECT_EQ(layout.FirstVisible, 3) << "until the tab ends left of RowLimit";
  // False means that nothing had to move: tab 4 is already in view.
  EXPECT_FALSE(layout.ScrollIntoView(4));
}

TEST(TabLayout, ScrollingPassesDisabledTabsExceptAtEitherEnd) {
  TTestLayout layout(0, 100);
  for (bool enabled : {false, true, false, false, true, false}) {
    layout.Add(Wide(50), enabled);
  }
  layout.Layout();
  layout.UpdateScrollButtons();
  // Only tabs 1 and 4 are enabled, so a step from 1 passes 2 and 3. The disabled tabs 0 and 5 are
  // still reached, as the ends of the strip, and a further step stays there.
  const std::vector<std::pair<int, int>> steps{{+1, 1}, {+1, 4}, {+1, 5}, {+1, 5}, {-1, 4}, {-1, 1}, {-1, 0}, {-1, 0}};
  for (const auto& [step, expected] : steps) {
    const int before = layout.FirstVisible;
    layout.ScrollTabs(step);
    EXPECT_EQ(layout.FirstVisible, expected) << "from " << before << " by " << step;
  }
}

TEST(TabLayout, ANarrowerLayoutKeepsEveryRowOnShow) {
  TTestLayout layout(psMultiRow, 100);
  for (int width : {60, 60, 60}) {
    layout.Add(Wide(width));
  }
  layout.Layout();
  ASSERT_EQ(layout.RowCount, 3);
  // Puts logical row 2 in front. At 130 pixels two tabs share a row (120), which leaves rows 0 and
  // 1, so an order that still named row 2 would show a row that is gone and hide one that exists.
  // The next Layout therefore has to put the order right.
  std::swap(layout.RowOrder[0], layout.RowOrder[2]);
  layout.client.right = 130;
  layout.Layout();
  ASSERT_EQ(layout.RowCount, 2);
  EXPECT_EQ(layout.GetRowOfTab(0), 0);
  EXPECT_EQ(layout.GetRowOfTab(2), 1);
  layout.client.right = 10000;
  layout.Layout();
  EXPECT_EQ(layout.GetRowOfTab(2), 0);
}

TEST(TabLayout, NothingIsLaidOutWhileTheStripIsOnePixelWide) {
  TTestLayout layout(0, 1);
  layout.Add("Data");
  layout.Layout();
  // The width is still the 0 it was added with, because Layout leaves before it measures.
  EXPECT_EQ(layout.Entries[0].Width, 0);
}

}  // namespace
