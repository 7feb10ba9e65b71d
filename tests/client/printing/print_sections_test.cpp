// The placement of result-page sections on printed pages: section rows, printed pages, result-page boundaries, and
// indexes past 16 bits.
#include "client/printing/print_sections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// With these sizes two sections of 300 fit side by side (300 + 45 + 300 = 645), while two of 800
// do not.
constexpr int kWidth = 1000;
constexpr int kHeight = 600;
constexpr int kGap = 45;

// An axis that needs no splitting: one piece from index 0 that is as long as the whole. The final
// true marks the axis as fitting.
TAxisSplit Whole(int size) {
  return {{0}, {size}, size, true};
}

// The total is given apart from the sizes because it need not be their sum: the wide axis used
// below has pieces adding up to 2280 and a total of 2080.
TAxisSplit Pieces(std::vector<int32_t> starts, std::vector<int> sizes, int64_t total) {
  return {std::move(starts), std::move(sizes), total, true};
}

// The printed pages as "sections of a row, rows / , pages |": "0,1/2|3".
std::string Layout(const TPrintSections& sections) {
  // Sections are numbered through all result pages in the order they were placed, so the text
  // shows both the grouping and the order. A printed page without rows would leave nothing between
  // its bars.
  std::string text;
  for (int32_t p = 0; p < sections.GetPrintPageCount(); ++p) {
    if (p > 0)
      text += '|';
    bool firstRow = true;
    for (const TSectionRow& row : sections.RowsOfPrintPage(p)) {
      if (!firstRow)
        text += '/';
      firstRow = false;
      for (int32_t s = row.first; s < row.first + row.count; ++s) {
        if (s > row.first)
          text += ',';
        text += std::to_string(s);
      }
    }
  }
  return text;
}

// What PlaceResultPage takes for one result page, apart from its index: fit kind, height of the
// footnotes and the split of both axes.
struct TPage {
  int kind;
  int footnotes;
  TAxisSplit rows;
  TAxisSplit cols;
};

TEST(PrintSectionsTest, ResultPagesArePlacedByTheirFitKindAndTheSeparatePagesChoice) {
  const TAxisSplit wide = Pieces({0, 9, 18}, {991, 991, 298}, 2080);
  const TAxisSplit tall = Pieces({0, 30}, {590, 300}, 890);
  struct Case {
    const char* name;
    bool separate;
    std::vector<TPage> pages;
    std::string layout;
  };
  // Heights add up as 22 for the start, then each row with a gap of 45 between rows. Two pages of
  // 200 reach 467 and a third would reach 712, past 600. With footnotes of 150 even two need 22 +
  // 350 + 45 + 350 = 767. The three pages of differing kind would reach only 412, so there the
  // kind alone forces the break.
  const std::vector<Case> cases = {
      {"whole pages share a printed page while they fit",
       false,
       {{5, 0, Whole(200), Whole(800)}, {5, 0, Whole(200), Whole(800)}, {5, 0, Whole(200), Whole(800)}},
       "0/1|2"},
      {"separate pages", true, {{5, 0, Whole(100), Whole(800)}, {5, 0, Whole(100), Whole(800)}}, "0|1"},
      {"a change of kind starts a printed page",
       false,
       {{0, 0, Whole(100), Whole(800)}, {0, 0, Whole(100), Whole(800)}, {1, 0, Whole(100), Whole(800)}},
       "0/1|2"},
      {"the footnotes under a page take room",
       false,
       {{0, 150, Whole(200), Whole(800)}, {0, 150, Whole(200), Whole(800)}},
       "0|1"},
      {"column pieces, one per row", false, {{5, 0, Whole(200), wide}}, "0/1|2"},
      {"row blocks side by side", false, {{5, 0, tall, Whole(300)}}, "0,1"},
      {"row blocks of column pieces", false, {{5, 0, tall, wide}}, "0|1|2|3|4|5"},
  };
  for (const Case& c : cases) {
    // Each case gets its own object, since placement goes on from the rows already there.
    TPrintSections sections(kWidth, kHeight, kGap, c.separate);
    for (size_t i = 0; i < c.pages.size(); ++i) {
      const TPage& page = c.pages[i];
      ASSERT_TRUE(sections.PlaceResultPage(static_cast<int32_t>(i), page.kind, page.footnotes, page.rows, page.cols))
          << c.name;
    }
    EXPECT_EQ(Layout(sections), c.layout) << c.name;
  }
}

TEST(PrintSectionsTest, RowsKnowWhereTheirResultPageStartsAndEnds) {
  TPrintSections sections(kWidth, kHeight, kGap, false);
  ASSERT_TRUE(sections.PlaceResultPage(0, 5, 0, Whole(200), Pieces({0, 9, 18}, {991, 991, 298}, 2080)));
  // The row of 590 cannot go under the last column piece of page 0, so it opens printed page 2, as
  // sections 3 and 4.
  ASSERT_TRUE(sections.PlaceResultPage(1, 5, 0, Pieces({0, 30}, {590, 300}, 890), Whole(300)));
  std::vector<TSectionRow> rows = sections.RowsOfPrintPage(0);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].startsResultPage);
  EXPECT_FALSE(rows[0].endsResultPage);
  EXPECT_FALSE(rows[0].rowPiece) << "a column piece";
  EXPECT_TRUE(rows[0].firstOfPrintPage);
  EXPECT_FALSE(rows[1].startsResultPage);
  EXPECT_TRUE(rows[1].lastOfPrintPage);
  rows = sections.RowsOfPrintPage(1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].endsResultPage);
  // The two row blocks of page 1 share one row, which ends the page although its first block is followed by the
  // second: the footnotes of the page go under it.
  rows = sections.RowsOfPrintPage(2);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].count, 2);
  // A shared row is as wide as its blocks with the gap between them, 645, and as high as the
  // taller one, 590 and not 300.
  EXPECT_EQ(rows[0].width, 300 + kGap + 300);
  EXPECT_EQ(rows[0].height, 590);
  EXPECT_TRUE(rows[0].startsResultPage);
  EXPECT_TRUE(rows[0].endsResultPage);
  EXPECT_TRUE(rows[0].rowPiece);
  // Printed pages are numbered from 0 to 2 here; a number on either side gives an empty list and
  // no error.
  EXPECT_TRUE(sections.RowsOfPrintPage(3).empty());
  EXPECT_TRUE(sections.RowsOfPrintPage(-1).empty());
}

TEST(PrintSectionsTest, AnAxisThatDoesNotFitPlacesNothing) {
  TPrintSections sections(kWidth, kHeight, kGap, false);
  // A default split is not marked as fitting. Either axis alone is enough for a refusal, and a
  // refused page leaves neither a section nor a printed page behind.
  EXPECT_FALSE(sections.PlaceResultPage(0, 5, 0, Whole(100), TAxisSplit{}));
  EXPECT_FALSE(sections.PlaceResultPage(0, 5, 0, TAxisSplit{}, Whole(100)));
  EXPECT_TRUE(sections.Sections().empty());
  EXPECT_EQ(sections.GetPrintPageCount(), 0);
}

// More sections, section rows and printed pages than 16-bit indexes hold.
TEST(PrintSectionsTest, FortyThousandSectionsKeepTheirPrintedPages) {
  constexpr int32_t kPages = 40000;
  for (const bool separate : {true, false}) {
    TPrintSections sections(kWidth, kHeight, kGap, separate);
    for (int32_t page = 0; page < kPages; ++page) {
      ASSERT_TRUE(sections.PlaceResultPage(page, 5, 0, Whole(100), Whole(800)));
    }
    ASSERT_EQ(sections.Sections().size(), static_cast<size_t>(kPages));
    // Four pages of 100 fit one printed page (22 + 100, then 145 each: 557).
    const int32_t perPrintPage = separate ? 1 : 4;
    ASSERT_EQ(sections.GetPrintPageCount(), kPages / perPrintPage);
    // These pages lie on both sides of the 16-bit limit. With separate pages they are 32767, 32768
    // and 39999; with four to a page they are 8191, 8192 and 9999, where section 32767 is the last
    // of page 8191 and 32768 the first of the next.
    for (const int32_t printPage : {32767 / perPrintPage, 32768 / perPrintPage, kPages / perPrintPage - 1}) {
      const std::vector<TSectionRow> rows = sections.RowsOfPrintPage(printPage);
      ASSERT_EQ(rows.size(), static_cast<size_t>(perPrintPage)) << printPage;
      for (int32_t r = 0; r < perPrintPage; ++r) {
        // Sections fill the printed pages in order without gaps, so row r of a page holds section
        // page * 4 + r, or just the page's own number when pages are separate.
        const int32_t expected = printPage * perPrintPage + r;
        EXPECT_EQ(rows[static_cast<size_t>(r)].first, expected);
        EXPECT_EQ(sections.Sections()[static_cast<size_t>(expected)].page, expected);
      }
    }
  }
}

}  // namespace
