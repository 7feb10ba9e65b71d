// The record grids' shared defaults: their first values, the shell's preferences (a face and size only together),
// and the two brushes.
#include "client/results/record_grid_defaults.h"

#include <gtest/gtest.h>

#include "platform/ui/gdi_objects.h"
#include "platform/ui/system_metrics.h"

namespace {

// The defaults are globals that outlive a test, so the first checks hold only while nothing before
// them has changed a value. The last call therefore puts Arial, 9 points and gray headers back.
TEST(RecordGridDefaults, StartAsTheProgramShipsAndTakeAFaceAndSizeOnlyTogether) {
  EXPECT_EQ(TableCopySeparator, '\t');
  EXPECT_TRUE(TablePrintGridlines);
  EXPECT_TRUE(TableCenterPrintout);
  EXPECT_TRUE(TablePrintGrayHeaders);
  EXPECT_TRUE(TableShowRowNumbers);
  EXPECT_EQ(TableDefaultPointSize, 9);
  EXPECT_EQ(TableDefaultPitchAndFamily, 0);
  EXPECT_EQ(TableDefaultFontName, "Arial");

  // Each of these two calls lacks half of the pair, a size of 0 or an empty face, so both halves
  // keep their values, while the gray-header flag is taken all the same.
  SetRecordGridDefaults("Courier New", 0, false);
  SetRecordGridDefaults("", 12, false);
  EXPECT_EQ(TableDefaultFontName, "Arial");
  EXPECT_EQ(TableDefaultPointSize, 9);
  EXPECT_FALSE(TablePrintGrayHeaders);
  SetRecordGridDefaults("Courier New", 12, true);
  EXPECT_EQ(TableDefaultFontName, "Courier New");
  EXPECT_EQ(TableDefaultPointSize, 12);
  EXPECT_TRUE(TablePrintGrayHeaders);
  SetRecordGridDefaults("Arial", 9, true);
}

TEST(RecordGridDefaults, TheBrushesShadeInPaleGreenAndFillHeadersInTheButtonFace) {
  EXPECT_EQ(RecordGridShadingBrush().GetColor(), (TColor{191, 255, 191}));
  EXPECT_EQ(RecordGridHeaderBrush().GetColor(), GetSysColor(COLOR_BTNFACE));
  // The same address twice: one shared brush, not a new one for each call.
  EXPECT_EQ(&RecordGridShadingBrush(), &RecordGridShadingBrush());
}

}  // namespace
