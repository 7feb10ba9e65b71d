/*
 * Checks the arithmetic that turns a printer sheet and entered margins into a drawing area and a
 * page count. Margins are in hundredths of an inch, device sizes in printer dots and layout units
 * in screen pixels. The first test passes the margin helpers' results on to ScalePage, and the
 * tables then pin the lower limits of those helpers and the page count for a range and several
 * copies.
 */
#include "client/printing/print_page_geometry.h"

#include <gtest/gtest.h>

namespace {

// PDF output: Letter landscape at 600 dots per inch, the whole sheet printable; a 96-dpi screen.
constexpr TSize kLetterLandscape{6600, 5100};
constexpr TSize kPrinterDpi{600, 600};
constexpr TSize kScreenDpi{96, 96};

TEST(PrintPageGeometryTest, LetterLandscapeWithQuarterInchMarginsAndOneTitleLine) {
  const int titleBlock = (1 + 1) * 14;
  const TPrintMargins layout{25, LayoutTopMargin(titleBlock, 25), 25, BottomMarginInUse(25)};
  EXPECT_EQ(layout.top, 73);
  EXPECT_EQ(layout.bottom, 35);
  // At 600 dpi a hundredth of an inch is 6 dots, so the offset is 25 * 6 = 150 by 73 * 6 = 438,
  // and the height left is 5100 - 438 - 35 * 6 = 4452. In units that is 4452 * 96 / 600 = 712.32,
  // cut to 712.
  const TPageScale page = ScalePage(kLetterLandscape, kPrinterDpi, kScreenDpi, &layout);
  EXPECT_EQ(page.offset, (TPoint{150, 438}));
  EXPECT_EQ(page.pixels, (TSize{6300, 4452}));
  EXPECT_EQ(page.units, (TSize{1008, 712}));
  EXPECT_EQ(page.units.cy - titleBlock, 684);  // 45 lines of 15

  const TPageScale sheet = ScalePage(kLetterLandscape, kPrinterDpi, kScreenDpi, nullptr);
  EXPECT_EQ(sheet.offset, (TPoint{0, 0}));
  EXPECT_EQ(sheet.units, (TSize{1056, 816}));
}

TEST(PrintPageGeometryTest, MarginsInUse) {
  struct Case {
    int titleBlock, entered, layoutTop, drawingTop;
  };
  // The layout needs the title block plus 45 above it, so 42 gives 87 and an entry of 86 is
  // raised; the drawing top has only the 45 as its floor.
  const Case tops[] = {{28, 25, 73, 45},    {28, 40, 73, 45}, {28, 46, 73, 46},
                       {28, 100, 100, 100}, {42, 87, 87, 87}, {42, 86, 87, 86}};
  for (const Case& c : tops) {
    EXPECT_EQ(LayoutTopMargin(c.titleBlock, c.entered), c.layoutTop) << c.entered;
    EXPECT_EQ(DrawingTopMargin(c.entered), c.drawingTop) << c.entered;
  }
  const std::pair<int, int> bottoms[] = {{0, 35}, {20, 35}, {35, 35}, {36, 36}, {50, 50}};
  for (const auto& [entered, used] : bottoms)
    EXPECT_EQ(BottomMarginInUse(entered), used) << entered;
}

TEST(PrintPageGeometryTest, PagesToPrint) {
  struct Case {
    uint32_t flags;
    int from, to, max, copies;
    long long pages;
  };
  const Case cases[] = {
      {PD_ALLPAGES, 1, 1, 50, 1, 50},   {PD_ALLPAGES, 1, 1, 51, 1, 51},   {PD_ALLPAGES, 1, 1, 10, 5, 50},
      {PD_PAGENUMS, 3, 7, 100, 11, 55}, {PD_PAGENUMS, 3, 7, 100, 10, 50},
  };
  // A page range counts both ends: 3 to 7 is 5 pages, times 11 copies is 55. With PD_ALLPAGES the
  // from and to of 1 are ignored.
  for (const Case& c : cases) {
    TPrintDialogData data;
    data.Flags = c.flags;
    data.FromPage = c.from;
    data.ToPage = c.to;
    data.MaxPage = c.max;
    data.Copies = c.copies;
    EXPECT_EQ(PagesToPrint(data), c.pages) << c.from << "-" << c.to << " x" << c.copies;
  }
}

}  // namespace
