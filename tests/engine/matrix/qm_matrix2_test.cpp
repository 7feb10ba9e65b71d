#include "engine/matrix/qm_matrix2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/formats/qm_number_filter.h"
#include "tests/engine/support/record_bytes.h"
#include "tests/engine/support/stream_bytes.h"
#include "tests/support/qm_test_support.h"

namespace {

using qm_test::RaisedMessage;
using record_test::StreamOf;

// A table of 8-byte cells holding the given rows of numbers.
QmTable TableOf(const std::vector<std::vector<double>>& rows) {
  QmTable table(8, static_cast<int32_t>(rows.size()), static_cast<int32_t>(rows.empty() ? 0 : rows[0].size()));
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      table.SetElement(&rows[r][c], static_cast<int32_t>(r), static_cast<int32_t>(c));
    }
  }
  return table;
}

std::vector<std::vector<double>> CellsOf(const QmTable& table) {
  std::vector<std::vector<double>> rows(static_cast<size_t>(table.GetNumRows()));
  for (int32_t r = 0; r < table.GetNumRows(); ++r) {
    for (int32_t c = 0; c < table.GetNumCols(); ++c) {
      double value = 0;
      table.GetElement(&value, r, c);
      rows[static_cast<size_t>(r)].push_back(value);
    }
  }
  return rows;
}

TEST(QmTableTest, CellsAreCheckedAndShapedRowByRow) {
  QmTable zero(8, 2, 3);
  EXPECT_EQ(CellsOf(zero), (std::vector<std::vector<double>>{{0, 0, 0}, {0, 0, 0}}));
  double value = 0;
  EXPECT_EQ(RaisedMessage([&] { zero.GetElement(&value, 2, 0); }), "Invalid row 2, (current range is 0 - 1)");
  EXPECT_EQ(RaisedMessage([&] { zero.GetElement(&value, 0, 3); }), "Invalid column 3, (current range is 0 - 2)");
  EXPECT_EQ(RaisedMessage([&] { QmTable(8, -1, 2); }), "Invalid parameter, negative rows/cols");
  EXPECT_EQ(zero.GetMemoryUsed(), 2 * 3 * 8 + 1);

  QmTable table = TableOf({{1, 2}, {3, 4}});
  const double x = 9;
  const double y = 7;
  table.AddCol(1, &x);
  EXPECT_EQ(CellsOf(table), (std::vector<std::vector<double>>{{1, 9, 2}, {3, 9, 4}}));
  table.AddRow(-1, &y);
  EXPECT_EQ(CellsOf(table), (std::vector<std::vector<double>>{{1, 9, 2}, {3, 9, 4}, {7, 7, 7}}));
  EXPECT_EQ(RaisedMessage([&] { table.RemoveCol(5); }), "Invalid column 5, (current range is 0 - 2)");
  table.RemoveCol(0);
  table.RemoveRow(1);
  EXPECT_EQ(CellsOf(table), (std::vector<std::vector<double>>{{9, 2}, {7, 7}}));
  EXPECT_EQ(RaisedMessage([&] { QmTable(8, 0, 0).AddCol(1, nullptr); }), "Invalid row 0, (current range is 0 - -1)");

  QmTable wide = TableOf({{1, 2, 3}, {4, 5, 6}});
  wide.Transpose();
  EXPECT_EQ(CellsOf(wide), (std::vector<std::vector<double>>{{1, 4}, {2, 5}, {3, 6}}));
}

// A whole row is set at once, only its own cells, and a row outside the table raises as a cell's does.
TEST(QmTableTest, ARowIsSetAtOnce) {
  QmTable table = TableOf({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  table.SetModified(false);
  const double row[] = {-1, -2, -3};
  table.SetRow(row, 1);
  EXPECT_EQ(CellsOf(table), (std::vector<std::vector<double>>{{1, 2, 3}, {-1, -2, -3}, {7, 8, 9}}));
  EXPECT_TRUE(table.GetIsModified());
  EXPECT_EQ(RaisedMessage([&] { table.SetRow(row, 3); }), "Invalid row 3, (current range is 0 - 2)");
  EXPECT_EQ(RaisedMessage([&] { table.SetRow(row, -1); }), "Invalid row -1, (current range is 0 - 2)");
  EXPECT_EQ(CellsOf(table), (std::vector<std::vector<double>>{{1, 2, 3}, {-1, -2, -3}, {7, 8, 9}}));
}

TEST(QmTableTest, StreamFormAndItsChecks) {
  QmTable table = TableOf({{1.5}, {-2}});
  const std::string written = record_test::Written([&](QmMemoryStream& stream) { table.Write(stream); });
  EXPECT_FALSE(table.GetIsModified());
  EXPECT_EQ(written.substr(0, 16), record_test::RecordBytes().Header(6, 400).I32(2).I32(1).I16(8).Bytes());
  QmTable read(4, 0, 0);
  read.Read(*StreamOf(written));
  EXPECT_EQ(CellsOf(read), (std::vector<std::vector<double>>{{1.5}, {-2}}));

  std::string threeRows = written;
  threeRows[6] = 3;
  EXPECT_EQ(RaisedMessage([&] { read.Read(*StreamOf(threeRows)); }), "Not a valid table file");
  EXPECT_EQ(CellsOf(read), (std::vector<std::vector<double>>{{1.5}, {-2}}));
}

TEST(QmMatrix2Test, HeadingsLeadToPhysicalCells) {
  QmMatrix2 matrix(8, 1, 2);
  const double a = 1;
  const double b = 2;
  matrix.SetElement(&a, 0, 0, true);
  matrix.SetElement(&b, 0, 1, true);
  QmMatrixLabel heading;
  heading.AddLabel(-1, "C", 0, 0);
  const double fill = 3;
  QmMatrixLabel* added = matrix.AddCol(heading, 0, &fill);
  EXPECT_STREQ(added->GetLabel(0), "C");
  EXPECT_EQ(matrix.GetColLabel(0)->GetTablePosition(), 2);
  EXPECT_EQ(matrix.GetColLabel(1)->GetTablePosition(), 0);
  EXPECT_EQ(matrix.GetColLabel(2)->GetTablePosition(), 1);
  double value = 0;
  matrix.GetElement(&value, 0, 0, false);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(matrix.GetNumber(0, 2), 2);

  matrix.RemoveCol(1);  // physical column 0
  EXPECT_EQ(matrix.GetNumCols(), 2);
  EXPECT_EQ(matrix.GetColLabel(0)->GetTablePosition(), 1);
  EXPECT_EQ(matrix.GetColLabel(1)->GetTablePosition(), 0);
  EXPECT_EQ(matrix.GetNumber(0, 0), 3);
  EXPECT_EQ(matrix.GetNumber(0, 1), 2);

  matrix.AddRow(QmMatrixLabel(), -1, &fill);
  matrix.Transpose();
  EXPECT_EQ(matrix.GetNumRowLabels(), 2);
  EXPECT_EQ(matrix.GetNumber(0, 1), 3);
  EXPECT_EQ(matrix.GetNumber(1, 0), 2);
}

TEST(QmMatrix2Test, CellTextComesFromTheStrongerFilterOrAPlainFormat) {
  QmMatrix2 matrix(8, 1, 1);
  const double pi = 3.14159;
  matrix.SetElement(&pi, 0, 0, false);
  char text[10];
  matrix.GetElement(text, sizeof text, 0, 0);
  EXPECT_STREQ(text, "3.14");

  QmNumberFilter fourPlaces;
  fourPlaces.SetDecimalPlaces(4);
  fourPlaces.SetRoundingVars(-4);
  matrix.SetColFilter(fourPlaces, 0);
  matrix.GetElement(text, sizeof text, 0, 0);
  EXPECT_STREQ(text, "3.1416");
  matrix.GetRowLabel(0)->SetFilter(7, 9);  // the row wins, but names no filter
  matrix.GetElement(text, sizeof text, 0, 0);
  EXPECT_STREQ(text, "3.14");
}

TEST(QmMatrix2Test, StreamRoundTripAndLocks) {
  QmMatrix2 matrix(8, 2, 1);
  const double value = 42;
  matrix.SetElement(&value, 1, 0, false);
  matrix.SetTitle("T");
  EXPECT_EQ(matrix.Lock(), 1);
  EXPECT_EQ(matrix.Unlock(), 0);
  EXPECT_EQ(matrix.Unlock(), 0);
  matrix.Lock();
  const std::string written = record_test::Written([&](QmMemoryStream& stream) { matrix.Write(stream); });
  EXPECT_FALSE(matrix.GetIsModified());
  QmMatrix2 read(8, 0, 0);
  read.Lock();
  read.Read(*StreamOf(written));
  EXPECT_EQ(read.GetLockCount(), 0);
  EXPECT_EQ(read.GetNumber(1, 0), 42);
  EXPECT_STREQ(read.GetTitle(), "T");
  EXPECT_FALSE(read.GetIsModified());
  EXPECT_EQ(read.GetMemoryUsed(), read.QmTable::GetMemoryUsed() + read.QmTableDesc::GetMemoryUsed() + 2);

  std::string other = written;
  other[4] = 0x11;
  EXPECT_EQ(RaisedMessage([&] { read.Read(*StreamOf(other)); }), "Invalid version number in file");
}

}  // namespace
