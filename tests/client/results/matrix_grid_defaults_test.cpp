// The grid display defaults: their starting values, and a face name held to 31 characters.
#include "client/results/matrix_grid_defaults.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MatrixGridDefaultsTest, StartValuesAndAccessorsShareOneStore) {
  // A copy, not a reference: the store is shared by the whole process, and the last line puts
  // these values back for other tests.
  const TMatrixGridDefaults saved = MatrixGridDefaults();
  EXPECT_STREQ(MatrixGetDefaultFont(), "Arial");
  EXPECT_EQ(MatrixGetDefaultPointSize(), 8);
  EXPECT_EQ(MatrixGetDefaultFontFlags(), 0);
  EXPECT_TRUE(MatrixGetPrintGridlines());
  EXPECT_TRUE(MatrixGetCenterPrintout());
  EXPECT_TRUE(MatrixGetPrintGrayHeaders());

  MatrixSetDefaultPointSize(10);
  MatrixSetDefaultFontFlags(0x22);
  MatrixSetPrintGridlines(false);
  MatrixSetCenterPrintout(false);
  MatrixSetPrintGrayHeaders(false);
  // A reference to the same store, so the later changes of the font show through it as well.
  const TMatrixGridDefaults& store = MatrixGridDefaults();
  EXPECT_EQ(store.pointSize, 10);
  EXPECT_EQ(store.pitchAndFamily, 0x22);
  EXPECT_FALSE(store.printGridlines || store.centerPrintout || store.printGrayHeaders);

  const std::string longName(40, 'x');
  MatrixSetDefaultFont(longName.c_str());
  EXPECT_EQ(std::string(MatrixGetDefaultFont()), longName.substr(0, 31));
  // A shorter name must replace the 31 characters completely, with nothing of them left behind it.
  MatrixSetDefaultFont("DejaVu Sans");
  EXPECT_STREQ(store.faceName, "DejaVu Sans");
  MatrixSetDefaultFont(nullptr);
  EXPECT_STREQ(MatrixGetDefaultFont(), "");
  // A failed EXPECT does not leave the test, so this restore is still reached.
  MatrixGridDefaults() = saved;
}

}  // namespace
