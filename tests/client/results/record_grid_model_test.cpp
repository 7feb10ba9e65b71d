// The record grid's model without a window: the layout bits of the fields' user flags, the on-screen order, the
// rows' pixel rows, header names wrapped with injected metrics (7 pixels a character, 8 the average bold one), and
// the texts of cells, title and footnotes.
#include "client/results/record_grid_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/core/qm_progress.h"
#include "library/drivers/cbf_field.h"

namespace {

using namespace record_grid;

// One flags word holds the width in its low 16 bits and the selection, alignment and display mode
// above them, so each setter has to leave the others' bits alone.
TEST(RecordGridModel, TheLayoutBitsOfAFieldChangeOneAtATime) {
  CBFField field;
  // 120 is the width and 0x40000 the selection bit. 0x80000000 belongs to none of the setters used
  // here and must still be there at the end.
  field.SetFlags(0x80000000 | 0x40000 | 120, true);
  EXPECT_EQ(FieldWidth(field), 120);
  EXPECT_TRUE(IsFieldSelected(field));
  EXPECT_EQ(FieldAlignment(field), kLeft);
  SetFieldAlignment(field, kCentre);
  EXPECT_EQ(FieldAlignment(field), kCentre);
  SetFieldAlignment(field, kRight);
  // Masks both alignment bits to show that setting the right one has removed the centred one.
  EXPECT_EQ(field.GetFlags(true) & (kRightAligned | kCentred), kRightAligned);
  SetFieldDisplayBits(field, kConverted);
  SetFieldDisplayBits(field, kUnformatted);
  EXPECT_EQ(FieldDisplayBits(field), kUnformatted);
  // The width does not fit into 16 bits: only 0x2345 is stored, and the surplus 1 must not spill
  // into the flags above.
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
  // With 2 locked and 1 scrolled, the scrolled-away field 5 moves in front of the locked 7 and 3.
  // With nothing locked or nothing scrolled the order stays as it is.
  const Case cases[] = {
      {0, 0, {7, 3, 5, 0, 2, 4}}, {2, 0, {7, 3, 5, 0, 2, 4}}, {2, 1, {5, 7, 3, 0, 2, 4}},
      {2, 3, {5, 0, 2, 7, 3, 4}}, {0, 2, {7, 3, 5, 0, 2, 4}},
  };
  for (const Case& c : cases) {
    const std::vector<int32_t> onScreen = OnScreenOrder(order, c.locked, c.scrolled);
    EXPECT_EQ(onScreen, c.onScreen) << c.locked << " locked, " << c.scrolled << " scrolled";
    // Only the first locked + scrolled places are rearranged; from there on both orders agree.
    for (size_t p = static_cast<size_t>(c.locked + c.scrolled); p < order.size(); ++p) {
      EXPECT_EQ(onScreen[p], order[p]);
    }
  }
}

TEST(RecordGridModel, ColumnsLockHideAndComeBackInTheirPlaces) {
  const TColumnLayout layout{{7, 3, 5, 0, 2, 4}, 0};
  const auto selected = [](int32_t field) { return field == 5 || field == 3; };
  // The selected fields go to the front in their order in the layout, 3 before 5, and their number
  // becomes the locked count. The second toggle only sets the count to 0 and moves nothing back.
  const TColumnLayout locked = ToggleLock(layout, selected);
  EXPECT_EQ(locked, (TColumnLayout{{3, 5, 7, 0, 2, 4}, 2}));
  EXPECT_EQ(ToggleLock(locked, selected), (TColumnLayout{{3, 5, 7, 0, 2, 4}, 0}));
  // Field 5 is one of the two locked ones, so the count falls to 1; field 0 is not and leaves it
  // alone.
  const TColumnLayout hidden = HideColumns(locked, [](int32_t field) { return field == 5 || field == 0; });
  EXPECT_EQ(hidden, (TColumnLayout{{3, 7, 2, 4}, 1}));
  // Fields 0, 1, 5 and 6 were missing of 8.
  EXPECT_EQ(ShowAllFields(hidden, 8, 0), (TColumnLayout{{0, 1, 5, 6, 3, 7, 2, 4}, 5}));
  // The missing fields go in ascending order to the given position. Position 0 lies inside the
  // locked block, so the count above grew from 1 to 5; position 1 lies just behind it and keeps 1.
  // InsertField follows the same rule for a single field.
  EXPECT_EQ(ShowAllFields(hidden, 8, 1), (TColumnLayout{{3, 0, 1, 5, 6, 7, 2, 4}, 1}));
  EXPECT_EQ(ShowAllFields(hidden, 8, 4), (TColumnLayout{{3, 7, 2, 4, 0, 1, 5, 6}, 1}));
  EXPECT_EQ(InsertField(hidden, 0, 6), (TColumnLayout{{6, 3, 7, 2, 4}, 2}));
  EXPECT_EQ(InsertField(hidden, 2, 6), (TColumnLayout{{3, 7, 6, 2, 4}, 1}));
}

// What a copy tells its progress; it can stop the copy from a given percentage call on.
class CopyProgress : public QmNullProgress {
 public:
  explicit CopyProgress(int stopAt = 0) : stopAt_(stopAt) {}
  using QmNullProgress::SetMessage;
  void SetMessage(const char* text) override { messages.emplace_back(text); }
  bool SetPercentComplete(int16_t percent) override {
    last = percent;
    // With a stop at 10 the first nine calls return true and the tenth false; with 0 the calls are
    // not even counted.
    return stopAt_ == 0 || ++calls_ < stopAt_;
  }
  std::vector<std::string> messages;
  int16_t last = -1;

 private:
  int stopAt_;
  int calls_ = 0;
};

TEST(RecordGridModel, ACopyIsTheNamesAndALineOfCellsARowWithItsProgress) {
  std::string text;
  CopyProgress few;
  const std::vector<int32_t> rows = {3, 7};
  ASSERT_TRUE(BuildCopyText(
      {"A", "B"}, 2, true, [&rows](int32_t k, size_t c) { return std::to_string(rows[k]) + (c == 0 ? "a" : "b"); },
      '\t', few, text));
  // Names and rows alike end in a line break, the last row included.
  EXPECT_EQ(text, "A\tB\r\n3a\t3b\r\n7a\t7b\r\n");
  EXPECT_EQ(few.messages, (std::vector<std::string>{"Copying 2 rows", "2 rows copied"}));

  CopyProgress many;
  const std::vector<std::string> eight = {"a", "b", "c", "d", "e", "f", "g", "h"};
  ASSERT_TRUE(BuildCopyText(
      eight, 3500, false, [](int32_t, size_t) { return "x"; }, '\t', many, text));
  // Rows are reported by the thousand, beginning at 2,000, which is why the copy of two rows had
  // only its first and last message.
  EXPECT_EQ(many.messages, (std::vector<std::string>{"Copying 8 columns", "Copying 8 columns (row 2,000 of 3,500)",
                                                     "Copying 8 columns (row 3,000 of 3,500)", "3,500 rows copied"}));
  EXPECT_EQ(many.last, 100);
  // A line is 8 letters, 7 tabs and 2 characters of line break, 17 in all, for 3,500 rows and the
  // line of names.
  EXPECT_EQ(text.size(), 3501U * 17);

  CopyProgress cancelled(10);
  EXPECT_FALSE(BuildCopyText(
      eight, 3500, false, [](int32_t, size_t) { return "x"; }, '\t', cancelled, text));
  // Stopped before row 2,000, the copy sends neither a row message nor the closing one.
  EXPECT_EQ(cancelled.messages, std::vector<std::string>{"Copying 8 columns"});
}

TEST(RecordGridModel, RowsLieBelowTheHeaderFromTheTopRow) {
  // A header of 24 pixels, rows of 16 and 10 rows scrolled away: row 11 starts at 24 and row 13 at
  // 24 + 2 * 16 = 56.
  const TRowGeometry rows{24, 16, 10};
  EXPECT_EQ(rows.RowTop(11), 24);
  EXPECT_EQ(rows.RowTop(13), 56);
  EXPECT_EQ(rows.RowAt(25), 11);
  // Pixel 40 is the grid line between the rows and still belongs to the upper one.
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
  // Widening starts from the 60 pixels that the longest word needs. "Primary site" takes 84 + 3 =
  // 87, so four steps of 8 give 92; the whole name takes 154 + 3 = 157, so thirteen steps give
  // 164. "Age" needs 32 and keeps its 35.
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
  // A text of 512 characters or more becomes 507 and three dots, 510 in all; 511 still passes
  // whole. Only a lone dot turns into a blank.
  EXPECT_EQ(CellText(std::string(600, 'x')), std::string(507, 'x') + "...");
  EXPECT_EQ(CellText(std::string(512, 'x')).size(), 510U);
  EXPECT_EQ(CellText(std::string(511, 'x')), std::string(511, 'x'));
  EXPECT_EQ(CellText("."), " ");
  EXPECT_EQ(CellText(".."), "..");
}

TEST(RecordGridModel, TitleAndFootnotesAreTheirPartsWithLineBreaks) {
  // "<|" separates the parts and "~" becomes a line break; a part that is not there reads as
  // empty.
  const std::string information = "Cases~of 2020<|Source: registry~Note<|printout";
  EXPECT_EQ(InformationPart(information, 0), "Cases\r\nof 2020");
  EXPECT_EQ(InformationPart(information, 1), "Source: registry\r\nNote");
  EXPECT_EQ(InformationPart(information, 2), "printout");
  EXPECT_EQ(InformationPart("Title only", 1), "");
}

TEST(RecordGridModel, HorizontalScrollingGoesByWholeColumns) {
  // The fixed part ends at 100, the client at 400: 300 pixels for scrollable columns.
  struct Range {
    std::vector<int32_t> widths;
    int32_t range;
  };
  // The range is the fewest columns to scroll away until the rest fit into 300. Of 150 and three
  // times 100, dropping the first leaves exactly 300, so 1. A last column of 350 never fits, so
  // the range ends with it in front, at 2.
  for (const Range& c : {Range{{100, 100, 100}, 0}, Range{{100, 100, 100, 100}, 1}, Range{{150, 100, 100, 100}, 1},
                         Range{{100, 100, 350}, 2}, Range{{}, 0}, Range{{120, 120, 120, 120, 120}, 3}}) {
    EXPECT_EQ(HorizontalRange(c.widths, 100, 400), c.range) << c.widths.size();
  }
  const std::vector<int32_t> widths = {100, 100, 100, 100, 100, 100, 100};
  EXPECT_EQ(PageRight(widths, 0, 100, 400), 3) << "column 3 passes the edge and comes first";
  EXPECT_EQ(PageRight({500, 100}, 0, 100, 400), 1) << "the first column itself passes: the next one";
  EXPECT_EQ(PageRight(widths, 5, 100, 400), 5) << "fully right stays";
  // Column 5 becomes the last one that fits: columns 3, 4 and 5 fill the 300 pixels.
  EXPECT_EQ(PageLeft(widths, 5, 100, 400), 3);
  EXPECT_EQ(PageLeft(widths, 1, 100, 400), 0);
  EXPECT_EQ(PageLeft(widths, 0, 100, 400), 0);
}

}  // namespace
