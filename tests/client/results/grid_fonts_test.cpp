// The grid's fonts from the defaults: 8 points at 96 dots per inch is DejaVu Sans at 11 pixels, which measures a
// text height of 13 and an average width of 6 in both weights, so a real grid has rows 16 high.
#include "client/results/grid_fonts.h"

#include <gtest/gtest.h>

#include "platform/ui/dc.h"

namespace {

TEST(GridFontsTest, TheDefaultFontMeasuresHeight13AndWidth6) {
  const TGridFonts fonts = TGridFonts::FromDefaults();
  EXPECT_EQ(fonts.data.GetHeight(), -11);
  EXPECT_EQ(fonts.data.GetObject().lfWeight, 400);
  EXPECT_EQ(fonts.label.GetObject().lfWeight, 700);
  EXPECT_EQ(fonts.label.GetFaceName(), "Arial");
  TScreenDC dc;
  const TDcGridMeasure measure(dc, fonts);
  EXPECT_EQ(measure.TextHeight(), 13);
  EXPECT_EQ(measure.AverageWidth(false), 6);
  EXPECT_EQ(measure.AverageWidth(true), 6);
  EXPECT_GT(measure.TextWidth("Rate", true), measure.TextWidth("Rat", true));
}

}  // namespace
