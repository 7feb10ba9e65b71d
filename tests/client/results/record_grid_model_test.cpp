// The record grid's model without a window: the layout bits of the fields' user flags, the on-screen order, the
// rows' pixel rows, header names wrapped with injected metrics (7 pixels a character, 8 the average bold one), and
// the texts of cells, title and footnotes.
#include "client/results/record_grid_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/drivers/cbf_field.h"

namespace {

using namespace record_grid;

TEST(RecordGridModel, TheLayoutBitsOfAFieldChangeOneAtATime) {
  CBFField field;
  field.SetFlags(0x80000000 | 0x40000 | 120, true);
  EXPECT_EQ(FieldWidth(field), 120);
  EXPECT_TRUE(IsFieldSelected(field));
  EXPECT_EQ(FieldAlignment(field), kLeft);
  SetFieldAlignment(field, kCentre);
  EXPECT_EQ(FieldAlignment(field), kCentre);
  SetFieldAlignment(field, kRight);
  EXPECT_EQ(field.GetFlags(true) & (kRightAligned | kCentred), kRightAligned);
  SetFieldDisplayBits(field, kConverted);
  SetFieldDisplayBits(field, kUnformatted);
  EXPECT_EQ(FieldDisplayBits(field), kUnformatted);
  SetFieldWidth(field, 0x12345);
  SelectField(field, false);
  EXPECT_EQ(field.GetFlags(true), 0x80000000 | kUnformatted | kRightAligned | 0x2345);
}

TEST(RecordGridModel, TheOnScreenOrderPutsTheScrolledAwayColumnsBeforeTheLockedOnes) {
  const std::vector<int32_t> order = {7, 3, 5, 0, 2, 4};
  struct Case {
    int32_t locked;
    int32_t scrolled;
    std::vector<int32_t> onScreen;
  };
  const Case cases[] = {
      {0, 0, {7, 3, 5, 0, 2, 4}},
      {2, 0, {7, 3, 5, 0, 2, 4}},
      {2, 1, {5, 7, 3, 0, 2, 4}},
      {2, 3, {5, 0, 2, 7, 3, 4}},
      {0, 2, {7, 3, 5, 0, 2, 4}},
  };
  for (const Case& c : cases) {
    const std::vector<int32_t> onScreen = OnScreenOrder(order, c.locked, c.scrolled);
    EXPECT_EQ(onScreen, c.onScreen) << c.locked << " locked, " << c.scrolled << " scrolled";
    for (size_t p = static_cast<size_t>(c.locked + c.scrolled); p < order.size(); ++p) {
      EXPECT_EQ(onScreen[p], order[p]);
    }
  }
}

TEST(RecordGridModel, RowsLieBelowTheHeaderFromTheTopRow) {
  const TRowGeometry rows{24, 16, 10};
  EXPECT_EQ(rows.RowTop(11), 24);
  EXPECT_EQ(rows.RowTop(13), 56);
  EXPECT_EQ(rows.RowAt(25), 11);
  EXPECT_EQ(rows.RowAt(40), 11);
  EXPECT_EQ(rows.RowAt(41), 12);
}

TEST(RecordGridModel, AHeaderNameWrapsIntoTheLinesAllowedAndWidensTheColumnOtherwise) {
  const auto textWidth = [](const std::string& text) { return static_cast<int32_t>(text.size()) * 7; };
  struct Case {
    const char* name;
    int32_t width;
    int32_t allowed;
    THeaderWrap wrap;
  };
  const Case cases[] = {
      // "Primary" gives 49 + 3 + 8; the lines "Primary", "site of", "tumour".
      {"Primary site of tumour", 35, 4, {60, 3}},
      // Two lines: widened by 8 until "Primary site" and "of tumour" fit.
      {"Primary site of tumour", 35, 2, {92, 2}},
      {"Primary site of tumour", 35, 1, {164, 1}},
      {"Age", 35, 4, {35, 1}},
      {"", 35, 4, {35, 1}},
  };
  for (const Case& c : cases) {
    const THeaderWrap wrap = WrapHeaderName(c.name, c.width, c.allowed, textWidth, 8);
    EXPECT_EQ(wrap.width, c.wrap.width) << c.name << " in " << c.allowed;
    EXPECT_EQ(wrap.lines, c.wrap.lines) << c.name << " in " << c.allowed;
  }
}

TEST(RecordGridModel, LongTextsAreCutAndADotIsABlank) {
  EXPECT_EQ(CellText(std::string(600, 'x')), std::string(507, 'x') + "...");
  EXPECT_EQ(CellText(std::string(512, 'x')).size(), 510U);
  EXPECT_EQ(CellText(std::string(511, 'x')), std::string(511, 'x'));
  EXPECT_EQ(CellText("."), " ");
  EXPECT_EQ(CellText(".."), "..");
}

TEST(RecordGridModel, TitleAndFootnotesAreTheirPartsWithLineBreaks) {
  const std::string information = "Cases~of 2020<|Source: registry~Note<|printout";
  EXPECT_EQ(InformationPart(information, 0), "Cases\r\nof 2020");
  EXPECT_EQ(InformationPart(information, 1), "Source: registry\r\nNote");
  EXPECT_EQ(InformationPart(information, 2), "printout");
  EXPECT_EQ(InformationPart("Title only", 1), "");
}

}  // namespace
