#include "engine/matrix/qm_table_desc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/formats/qm_number_filter.h"
#include "tests/engine/support/record_bytes.h"
#include "tests/engine/support/stream_bytes.h"
#include "tests/support/qm_test_support.h"

namespace {

using qm_test::RaisedMessage;
using record_test::RecordBytes;
using record_test::StreamOf;

// Column headings with one text each.
void NameColumns(QmTableDesc& desc, const std::vector<std::string>& names) {
  desc.AddColLevel(-1, "Column");
  for (size_t i = 0; i < names.size(); ++i) {
    desc.GetColLabel(static_cast<int32_t>(i))->SetLabel(names[i].c_str(), 0);
  }
}

std::vector<std::string> ColumnTexts(const QmTableDesc& desc) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < desc.GetNumColLabels(); ++i) {
    texts.push_back(desc.GetColLabel(i)->GetLabel(0));
  }
  return texts;
}

std::vector<int32_t> ColumnPositions(const QmTableDesc& desc) {
  std::vector<int32_t> positions;
  for (int32_t i = 0; i < desc.GetNumColLabels(); ++i) {
    positions.push_back(desc.GetColLabel(i)->GetTablePosition());
  }
  return positions;
}

TEST(QmTableDescTest, NewDescriptorHeadingsShowTheirOwnPositions) {
  const QmTableDesc desc(2, 3);
  ASSERT_EQ(desc.GetNumRowLabels(), 2);
  ASSERT_EQ(desc.GetNumColLabels(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(desc.GetColLabel(i)->GetTablePosition(), i);
    EXPECT_EQ(desc.GetColLabel(i)->GetNumLabels(), 0);
    EXPECT_EQ(desc.GetColLabel(i)->GetAlignment(), 2);
    EXPECT_EQ(desc.GetColLabel(i)->GetFilterIndex(), 0);
  }
  EXPECT_EQ(desc.GetRowLabel(1)->GetTablePosition(), 1);
  EXPECT_THROW(desc.GetRowLabel(2), QmArrayBoundException);
  EXPECT_FALSE(desc.GetIsModified());
}

TEST(QmTableDescTest, MovingAndRemovingHeadingsKeepsTheirPositionsRight) {
  QmTableDesc desc(0, 3);
  NameColumns(desc, {"A", "B", "C"});
  desc.MoveCol(0, 2);
  EXPECT_EQ(ColumnTexts(desc), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(ColumnPositions(desc), (std::vector<int32_t>{1, 2, 0}));

  desc.RemoveCol(2);  // shows position 0
  EXPECT_EQ(ColumnTexts(desc), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(ColumnPositions(desc), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(RaisedMessage([&] { desc.MoveCol(0, 2); }),
            "Invalid position parameter, position greater than number of elements + 1");

  QmTableDesc sorted(0, 3);
  NameColumns(sorted, {"c", "a", "b"});
  sorted.SortCols();
  EXPECT_EQ(ColumnTexts(sorted), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ColumnPositions(sorted), (std::vector<int32_t>{1, 2, 0}));
  sorted.Transpose();
  EXPECT_EQ(sorted.GetNumRowLabels(), 3);
  EXPECT_EQ(sorted.GetNumColLabels(), 0);
  EXPECT_STREQ(sorted.GetRowLevels()->GetLabel(0), "Column");
}

TEST(QmTableDescTest, LevelsAreAddedAndRearrangedInEveryHeading) {
  QmTableDesc desc(2, 0);
  desc.AddRowLevel(-1, "Sex");
  desc.AddRowLevel(0, "Age");
  EXPECT_EQ(desc.GetRowLabel(1)->GetNumLabels(), 2);
  desc.GetRowLabel(0)->SetLabel("0-4", 0);
  desc.GetRowLabel(0)->SetLabel("Male", 1);
  const int16_t swap[] = {1, 0, -1};
  desc.RearrangeRowLevels(swap);
  EXPECT_STREQ(desc.GetRowLevels()->GetLabel(0), "Sex");
  EXPECT_STREQ(desc.GetRowLabel(0)->GetLabel(0), "Male");
  const int16_t bad[] = {1, 1, -1};
  EXPECT_THROW(desc.RearrangeRowLevels(bad), QmException);
  EXPECT_STREQ(desc.GetRowLabel(0)->GetLabel(0), "Male");
  EXPECT_THROW(desc.AddRowLevel(3, "Too far"), QmException);
  EXPECT_EQ(desc.GetRowLevels()->GetNumLabels(), 2);
}

TEST(QmTableDescTest, FilterAssignmentsRaiseTheCounterThatTheLabelsPartKeeps) {
  QmTableDesc desc(0, 3);
  QmNumberFilter twoPlaces;
  QmNumberFilter onePlace;
  onePlace.SetDecimalPlaces(1);
  desc.SetColFilter(twoPlaces, 0);
  desc.SetColFilter(onePlace, 2);
  EXPECT_EQ(desc.GetColLabel(0)->GetFilterIndex(), 0);
  EXPECT_EQ(desc.GetColLabel(0)->GetFilterPriority(), 1);
  EXPECT_EQ(desc.GetColLabel(2)->GetFilterIndex(), 1);
  EXPECT_EQ(desc.GetColLabel(2)->GetFilterPriority(), 2);
  EXPECT_EQ(desc.GetFilterPriorityCounter(), 2);
  EXPECT_THROW(desc.SetColFilter(onePlace, 3), QmArrayBoundException);
  EXPECT_EQ(desc.GetNumFilters(), 2);

  desc.GetColLabel(1)->SetFlags(0x200);
  desc.SetColFilterForFlag(onePlace, 0x300);
  EXPECT_EQ(desc.GetColLabel(1)->GetFilterIndex(), 2);
  EXPECT_EQ(desc.GetColLabel(1)->GetFilterPriority(), 3);
  EXPECT_EQ(desc.GetColLabel(0)->GetFilterIndex(), 0);

  QmTableDesc read(5, 5);
  read.Read(*StreamOf(record_test::Written([&](QmMemoryStream& stream) { desc.Write(stream); })));
  EXPECT_EQ(read.GetFilterPriorityCounter(), 3);
  ASSERT_EQ(read.GetNumFilters(), 3);
  EXPECT_EQ(read.GetFilter(1)->GetDecimalPlaces(), 1);
  EXPECT_EQ(read.GetNumRowLabels(), 0);
  EXPECT_EQ(read.GetColLabel(2)->GetFilterPriority(), 2);
}

TEST(QmTableDescTest, ModifiedFlagFollowsWritesEditsAndClearing) {
  QmTableDesc desc(1, 2);
  desc.SetTitle("Title");
  desc.SetFootnote("Note");
  desc.GetNameLabel()->AddLabel(-1, "Page", 1, 0);
  QmTableDesc read(0, 0);
  read.Read(*StreamOf(record_test::Written([&](QmMemoryStream& stream) { desc.Write(stream); })));
  EXPECT_FALSE(desc.GetIsModified());
  EXPECT_FALSE(read.GetIsModified());
  EXPECT_STREQ(read.GetTitle(), "Title");
  EXPECT_STREQ(read.GetFootnote(), "Note");
  EXPECT_STREQ(read.GetNameLabel()->GetLabel(0), "Page");

  read.SetTitle("Other");
  EXPECT_TRUE(read.GetIsModified());
  read.ClearModifiedFlag(false);
  read.GetColLabel(1)->SetFlags(1);
  EXPECT_TRUE(read.GetIsModified());
  read.ClearModifiedFlag(false);
  EXPECT_FALSE(read.GetIsModified());
  EXPECT_FALSE(read.GetColLabel(1)->GetIsModified());

  const QmTableDesc copy(read);
  EXPECT_STREQ(copy.GetTitle(), "Other");
  EXPECT_EQ(copy.GetNumColLabels(), 2);
}

TEST(QmTableDescTest, MemoryEstimateCountsHeadingListsAsFourBytePointers) {
  QmTableDesc desc(2, 3);
  desc.SetTitle("abc");
  desc.AddColLevel(-1, "x");
  // Title 3 + footnote 0 + row levels 19 + column levels (19 + 1 + 6) + name 19 + rows (2 x 4 + 2 x 19) +
  // columns (3 x 4 + 3 x (19 + 0 + 6)) + 5.
  EXPECT_EQ(desc.GetMemoryUsed(), 3 + 19 + 26 + 19 + (8 + 38) + (12 + 75) + 5);
}

TEST(QmTableDescTest, DamagedDescriptorsRaise) {
  const QmTableDesc desc(1, 1);
  const std::string good = record_test::Written([&](QmMemoryStream& stream) { QmTableDesc(desc).Write(stream); });
  QmTableDesc read(0, 0);
  std::string version401 = good;
  version401[4] = static_cast<char>(401 & 0xFF);
  version401[5] = static_cast<char>(401 >> 8);
  EXPECT_EQ(RaisedMessage([&] { read.Read(*StreamOf(version401)); }), "Invalid table descriptor header information");

  // The labels part after the descriptor's header, name label, texts and flags.
  const std::string head = good.substr(0, 6 + 26 + 4 + 4 + 2);
  // A negative count with a large one beside it must not pass as their small sum.
  for (const auto& [columns, rows] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{2000000, 0},
                                      std::pair{-1000000, 1000001}, std::pair{1000001, -1000000}}) {
    const std::string damaged = head + RecordBytes().I16(0).I32(columns).I32(rows).Zeros(64).Bytes();
    EXPECT_EQ(RaisedMessage([&] { read.Read(*StreamOf(damaged)); }).rfind("Invalid count", 0), 0u);
  }
  for (size_t length = 0; length < good.size(); ++length) {
    EXPECT_THROW(read.Read(*StreamOf(good.substr(0, length))), QmException) << length;
  }
}

}  // namespace
