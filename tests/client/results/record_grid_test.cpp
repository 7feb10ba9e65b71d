// The record grid's model over a small listing: what construction takes from the file (rows, column order, title
// and footnotes, shading), the queries, and the column operations with the layout-modified rule.
#include "client/results/record_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/results/record_grid_defaults.h"
#include "engine/calc/case_list_header.h"
#include "engine/calc/case_list_table.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_progress.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_field.h"
#include "library/startup/qm_library.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/dc.h"
#include "platform/ui/win_values.h"
#include "tests/engine/support/case_list_file.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/recording_device.h"
#include "tests/support/ui/scripted_modal_host.h"
#include "tests/support/ui/ui_test_support.h"

namespace {

using record_grid::kCentre;
using record_grid::kRight;

// Writes a listing of three cases and four fields to a temporary directory and opens it as the
// program would, so each test starts from a real file. Grids made in a test end with it, before
// the destructor closes the file and shuts down the library.
class RecordGrid : public ::testing::Test {
 protected:
  RecordGrid() {
    QmInitializeLibrary();
    const TSession listing(statistic_codes::kCaseListing);
    const std::string path = record_test::WriteCaseListFile(
        dir_.Path(), "cases", &listing, {{"Age", 'S'}, {"Site", 'A', 12}, {"Sex", 'S'}, {"Year", 'S'}},
        {{"42", "Lung", "1", "2020"}, {"67", "Breast", "2", "2021"}, {"55", "Colon", "1", "2019"}});
    EXPECT_EQ(ReadCaseListMatrixHeader(path.c_str(), session_, file_), kCaseListOpened);
  }
  ~RecordGrid() override {
    file_.Close();
    QmShutdownLibrary();
  }

  // Sets the bits directly in the fields, past the grid: no anchor is set and selected rows are
  // not cleared, unlike with SelectColumn.
  void Select(std::initializer_list<int32_t> fields) {
    for (const int32_t field : fields) {
      record_grid::SelectField(file_.FieldGetInfo(field), true);
    }
  }

  io_test::TempDir dir_;
  TSession session_;
  CBFFile file_;
};

TEST_F(RecordGrid, ConstructionTakesTheRowsTheStoredOrderAndTheTexts) {
  // The user-defined text of a field is its stored place in the order. Field 2 has 0 and field 0
  // has 1, so the order is 2, 0; the -1 hides field 1, and the text that is no number leaves field
  // 3 out as well.
  file_.FieldGetInfo(0).SetUserDefined("1");
  file_.FieldGetInfo(1).SetUserDefined("-1");
  file_.FieldGetInfo(2).SetUserDefined("0");
  file_.FieldGetInfo(3).SetUserDefined("x");
  file_.SetInformation("Cases~2020<|Source<|print");
  TDataTable grid(nullptr, file_);
  EXPECT_STREQ(grid.GetClassName(), "TDataTable");
  EXPECT_EQ(grid.GetRowCount(), 3);
  EXPECT_EQ(grid.GetColumnOrder(), (std::vector<int32_t>{2, 0}));
  EXPECT_EQ(grid.GetOptions(), 63U);
  EXPECT_EQ(grid.GetShadingField(), -1);
  EXPECT_FALSE(grid.IsShadeByPerson());
  EXPECT_STREQ(grid.GetTitle(), "Cases\r\n2020");
  EXPECT_STREQ(grid.GetFootnotes(), "Source");
  grid.SetShowTitle(false);
  EXPECT_STREQ(grid.GetTitle(), "");
  EXPECT_FALSE(grid.IsRowSelected(3));
  // Rows run from 1 to 3; asking beyond the last one throws instead of answering false.
  EXPECT_THROW(grid.IsRowSelected(4), QmException);
  EXPECT_FALSE(grid.IsLayoutModified());

  // Without stored texts a new grid starts with title and footnotes switched off.
  file_.SetInformation("");
  TDataTable plain(nullptr, file_);
  EXPECT_FALSE(plain.IsShowTitle());
  EXPECT_FALSE(plain.IsShowFootnotes());
}

TEST_F(RecordGrid, ColumnOperationsMarkTheLayoutModifiedWhenTheyChangeIt) {
  TDataTable grid(nullptr, file_);
  EXPECT_EQ(grid.GetColumnOrder(), (std::vector<int32_t>{0, 1, 2, 3}));
  Select({2, 3});
  EXPECT_EQ(grid.GetSelectedColumnCount(), 2);
  // The search starts behind the given position, so -1 begins at the first column, and -1 is also
  // the answer when none is left.
  EXPECT_EQ(grid.GetNextSelectedColumn(-1), 2);
  EXPECT_EQ(grid.GetNextSelectedColumn(2), 3);
  EXPECT_EQ(grid.GetNextSelectedColumn(3), -1);

  grid.SetColumnAlignment(kRight);
  EXPECT_EQ(grid.GetFieldAlignment(3), kRight);
  EXPECT_EQ(grid.GetFieldAlignment(0), record_grid::kLeft);
  EXPECT_TRUE(grid.IsLayoutModified());

  // The flag is put back by hand before a step whose own effect on it is to be seen.
  grid.SetLayoutModified(false);
  grid.ToggleLock();
  EXPECT_EQ(grid.GetColumnOrder(), (std::vector<int32_t>{2, 3, 0, 1}));
  EXPECT_EQ(grid.GetLockedCount(), 2);
  EXPECT_TRUE(grid.IsColumnSelected(0)) << "the selection stays while locking";
  // Unlocking drops the selection, which locking kept; the next toggle therefore finds nothing to
  // lock.
  grid.ToggleLock();
  EXPECT_EQ(grid.GetLockedCount(), 0);
  EXPECT_EQ(grid.GetSelectedColumnCount(), 0);

  grid.ToggleLock();
  EXPECT_EQ(grid.GetLockedCount(), 0) << "nothing selected, nothing locked";
  Select({3});
  grid.SetLayoutModified(false);
  grid.HideSelectedColumns();
  EXPECT_EQ(grid.GetColumnOrder(), (std::vector<int32_t>{2, 0, 1}));
  // A hidden field also loses its selection bit, so that no later column operation reaches a
  // column nobody can see.
  EXPECT_FALSE(grid.IsFieldSelected(3));
  EXPECT_TRUE(grid.IsLayoutModified());

  grid.SetLayoutModified(false);
  // Position 1 puts field 3 back behind field 2. Unlike hiding, showing all columns does not mark
  // the layout as modified.
  grid.ShowAllColumns(1);
  EXPECT_EQ(grid.GetColumnOrder(), (std::vector<int32_t>{2, 3, 0, 1}));
  EXPECT_FALSE(grid.IsLayoutModified());
  grid.SetColumnOrder({1, 0});
  EXPECT_EQ(grid.GetColumnOrder(), (std::vector<int32_t>{1, 0}));
  grid.InsertColumn(0, 3);
  EXPECT_EQ(grid.GetColumnOrder(), (std::vector<int32_t>{3, 1, 0}));

  // Writes each field's place into its user-defined text, with -1 for field 2, which is not in the
  // order. A second grid on the same file then reads the same order back.
  grid.StoreColumnOrder();
  EXPECT_STREQ(file_.FieldGetInfo(3).GetUserDefined().GetCString(), "0");
  EXPECT_STREQ(file_.FieldGetInfo(2).GetUserDefined().GetCString(), "-1");
  TDataTable again(nullptr, file_);
  EXPECT_EQ(again.GetColumnOrder(), (std::vector<int32_t>{3, 1, 0}));
}

TEST_F(RecordGrid, DisplayModesGoToSelectedUnfilteredColumnsWithTheirAlignment) {
  TDataTable grid(nullptr, file_);
  // With no selected column to contradict it, the question is answered with true.
  EXPECT_TRUE(grid.GetIsFieldConv(record_grid::kUnformatted)) << "no column selected";
  Select({0, 2});
  EXPECT_FALSE(grid.GetIsFieldConv(record_grid::kUnformatted));
  grid.SetDisplayAs(record_grid::kUnformatted);
  EXPECT_TRUE(grid.GetIsFieldConv(record_grid::kUnformatted));
  EXPECT_FALSE(grid.GetIsFieldConv(record_grid::kConverted));
  EXPECT_EQ(record_grid::FieldDisplayBits(file_.FieldGetInfo(2)), record_grid::kUnformatted);
  // Switching to unformatted also aligns the column to the right, and going back to mode 0 sets it
  // to the left again; field 1, not selected, keeps its bits.
  EXPECT_EQ(grid.GetFieldAlignment(2), kRight);
  EXPECT_EQ(record_grid::FieldDisplayBits(file_.FieldGetInfo(1)), 0U);
  EXPECT_TRUE(grid.IsLayoutModified());
  grid.SetDisplayAs(0);
  EXPECT_EQ(grid.GetFieldAlignment(0), record_grid::kLeft);
  EXPECT_EQ(record_grid::FieldDisplayBits(file_.FieldGetInfo(0)), 0U);
}

TEST_F(RecordGrid, RowsAndColumnsAreNeverSelectedTogether) {
  TDataTable grid(nullptr, file_);
  grid.SelectColumn(1, true);
  EXPECT_EQ(grid.GetColumnAnchor(), 1);
  // Selecting a row first clears the columns and moves the anchor to the rows; the reverse holds
  // for SelectAllColumns below.
  grid.SelectRow(2, true);
  EXPECT_EQ(grid.GetSelectedColumnCount(), 0);
  EXPECT_TRUE(grid.IsRowSelected(2));
  EXPECT_EQ(grid.GetRowAnchor(), 2);
  grid.SelectAllColumns();
  EXPECT_FALSE(grid.HasSelectedRows());
  EXPECT_EQ(grid.GetSelectedColumnCount(), 4);
  grid.SelectAllRows();
  EXPECT_EQ(grid.GetSelectedColumnCount(), 0);
  EXPECT_TRUE(grid.IsRowSelected(1) && grid.IsRowSelected(2) && grid.IsRowSelected(3));
  grid.SetColumnOrder({3, 2});
  EXPECT_FALSE(grid.HasSelectedRows()) << "a new order clears the selection";
}

// Stops the copy at its first row, or fails there as an allocation does.
class StoppingProgress : public QmNullProgress {
 public:
  explicit StoppingProgress(bool outOfMemory) : outOfMemory_(outOfMemory) {}
  // The copy calls this while it builds its text, so both a cancel and a failed allocation strike
  // in the middle of the work.
  bool SetPercentComplete(int16_t) override {
    if (outOfMemory_) {
      throw QmMemoryException("out of memory");
    }
    return false;
  }

 private:
  bool outOfMemory_;
};

TEST_F(RecordGrid, CopiesHoldTheSelectedRowsOrColumnsInColumnOrder) {
  const TSession listing(statistic_codes::kCaseListing);
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 8; ++i) {
    rows.push_back({std::to_string(i), "Site " + std::to_string(i)});
  }
  const std::string path =
      record_test::WriteCaseListFile(dir_.Path(), "eight", &listing, {{"A", 'S'}, {"B", 'A', 12}}, rows);
  TSession session;
  CBFFile file;
  ASSERT_EQ(ReadCaseListMatrixHeader(path.c_str(), session, file), kCaseListOpened);
  TDataTable grid(nullptr, file);
  QmNullProgress progress;
  TClipboard::SetText("before");
  // Puts two separate rows into the set directly; the copy takes just these, under a line with all
  // column names.
  grid.GetRowSet().AddToSet(3, true);
  grid.GetRowSet().AddToSet(7, true);
  ASSERT_TRUE(grid.CopySelection(progress));
  EXPECT_EQ(TClipboard::GetText(), "A\tB\r\n3\tSite 3\r\n7\tSite 7\r\n");

  // This clears the two rows, so the copy now holds column B of all eight rows, and with a single
  // column no separator appears.
  grid.SelectColumn(1, true);
  ASSERT_TRUE(grid.CopySelection(progress));
  EXPECT_EQ(TClipboard::GetText(),
            "B\r\nSite 1\r\nSite 2\r\nSite 3\r\nSite 4\r\nSite 5\r\nSite 6\r\nSite 7\r\nSite 8\r\n");

  // A known text in the clipboard shows that a copy that does not finish leaves it untouched.
  TClipboard::SetText("before");
  StoppingProgress cancel(false);
  EXPECT_FALSE(grid.CopySelection(cancel));
  EXPECT_EQ(TClipboard::GetText(), "before");
  TScriptedModalHost ui;
  // The expected box has to be announced before the copy runs. The exception does not leave
  // CopySelection: it ends in this box and a result of false.
  ui.ExpectBox("ERROR:\n\nUnable to allocate sufficient memory for this operation.", "Alert!")
      .WithType(MB_ICONSTOP | MB_OK);
  StoppingProgress outOfMemory(true);
  EXPECT_FALSE(grid.CopySelection(outOfMemory));
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(TClipboard::GetText(), "before");
  file.Close();
}

// The parent of a grid, keeping the codes of the grid's notifications.
class NotifiedParent : public TWindow {
 public:
  NotifiedParent() : TWindow(nullptr) {}
  TResult EvCommand(uint32_t id, HWND control, uint32_t notifyCode) override {
    // The tests give their grid this identifier before creation, so a notification with another
    // one fails at once.
    EXPECT_EQ(id, 500U);
    codes.push_back(notifyCode);
    controls.push_back(control);
    return 0;
  }
  std::vector<uint32_t> codes;
  std::vector<HWND> controls;
};

// Puts a grid under a parent without creating either window, so that a test can still change
// fields before parent_.Create() sets the grid up and measures it.
class GridWindow : public RecordGrid {
 protected:
  GridWindow() {
    parent_.Attr.W = 600;
    parent_.Attr.H = 300;
    grid_.Attr.Id = 500;
    grid_.Attr.W = 600;
    grid_.Attr.H = 300;
  }

  // The grid is made with its parent.
  NotifiedParent parent_;
  // Declared after the parent it needs and therefore destroyed before it; the file in the base
  // class outlives both.
  TDataTable grid_{&parent_, file_};
};

TEST_F(GridWindow, SetUpMeasuresTheFontsRowsAndColumnsAndMakesTheFirstCellCurrent) {
  // Renamed before creation, because the header is measured while the window is being set up.
  file_.FieldGetInfo(3).SetName("Year of diagnosis at the registry", "", "", 0);
  parent_.Create();
  // The last four codes are the ones SetCurrentCell sends: setting up ends by making the first
  // cell current.
  EXPECT_EQ(parent_.codes, (std::vector<uint32_t>{0x501, 0x300, 0x502, 0x100, 0x1e, 0x101}));
  EXPECT_EQ(parent_.controls.back(), grid_.GetHandle());
  EXPECT_EQ(grid_.GetCurrentRow(), 1);
  EXPECT_EQ(grid_.GetCurrentColumn(), 0);

  TClientDC dc(grid_);
  const int dpi = dc.GetDeviceCaps(LOGPIXELSY);
  // 9 points in pixels, rounded by adding half of 72: at 96 dots an inch (864 + 36) / 72 gives 12.
  // The minus sign asks for the character height without the internal leading.
  EXPECT_EQ(grid_.GetNormalFont()->GetHeight(), -(9 * dpi + 36) / 72);
  EXPECT_EQ(grid_.GetNormalFont()->GetFaceName(), TableDefaultFontName);
  EXPECT_EQ(grid_.GetBoldFont()->GetObject().lfWeight, 700);
  dc.SelectObject(*grid_.GetNormalFont());
  TEXTMETRIC normal;
  dc.GetTextMetrics(normal);
  EXPECT_EQ(grid_.GetRowHeight(), normal.tmHeight + 3);
  // Three digits are reserved although the listing has only three rows.
  EXPECT_EQ(grid_.GetRowHeaderWidth(), dc.GetTextExtent("100").cx + 9);
  const int32_t breast = dc.GetTextExtent("Breast").cx + 2 * normal.tmAveCharWidth;
  EXPECT_GE(grid_.GetFieldWidth(1), breast);
  dc.SelectObject(*grid_.GetBoldFont());
  TEXTMETRIC bold;
  dc.GetTextMetrics(bold);
  // The column must at least hold the longest word of its name, with the same allowance as in
  // WrapHeaderName: 3 pixels and an average bold character.
  EXPECT_GE(grid_.GetFieldWidth(3), dc.GetTextExtent("diagnosis").cx + 3 + bold.tmAveCharWidth);
  EXPECT_LT(grid_.GetFieldWidth(3), dc.GetTextExtent("Year of diagnosis at the").cx)
      << "the long name wraps instead of widening its column";
  // Works the number of lines back out of the height; the next check fails if the height is not a
  // whole number of lines plus 4.
  const int32_t lines = (grid_.GetHeaderHeight() - 4) / bold.tmHeight;
  EXPECT_EQ(grid_.GetHeaderHeight(), lines * bold.tmHeight + 4);
  EXPECT_GE(lines, 2);
  EXPECT_LE(lines, 4);

  // The setting writes through to the shared default, so it is switched on again here for the
  // tests that follow.
  grid_.SetRowNumbers(false);
  EXPECT_EQ(grid_.GetRowHeaderWidth(), 20);
  EXPECT_FALSE(TableShowRowNumbers);
  grid_.SetRowNumbers(true);
  EXPECT_TRUE(TableShowRowNumbers);
}

TEST_F(GridWindow, TheCurrentCellIsClampedAndTellsTheParentInOrder) {
  parent_.Create();
  parent_.codes.clear();
  // Both numbers lie beyond the listing and are drawn back to its last row and column, 3 and 3;
  // values below the start go to row 1 and column 0 in the same way.
  grid_.SetCurrentCell(9, 7, true);
  EXPECT_EQ(parent_.codes, (std::vector<uint32_t>{0x502, 0x100, 0x1e, 0x101}));
  EXPECT_EQ(grid_.GetCurrentRow(), 3);
  EXPECT_EQ(grid_.GetCurrentColumn(), 3);
  grid_.SetCurrentCell(-2, -1, false);
  EXPECT_EQ(grid_.GetCurrentRow(), 1);
  EXPECT_EQ(grid_.GetCurrentColumn(), 0);
  TClipboard::SetText("");
  grid_.CopyCell();
  EXPECT_EQ(TClipboard::GetText(), "42");
  parent_.codes.clear();
  // Clearing sends only 0x502, the first of the four codes of a move, and leaves row 0, which
  // means no current cell.
  grid_.ClearCurrentCell();
  EXPECT_EQ(parent_.codes, std::vector<uint32_t>{0x502});
  EXPECT_EQ(grid_.GetCurrentRow(), 0);
}

// The dark pixels of a picture's column x from y0 to y1 (exclusive).
int DarkPixels(const TBitmap& picture, int x, int y0, int y1) {
  int dark = 0;
  for (int y = y0; y < y1; ++y) {
    // The grid lines with red 192 and the shading with red 191 both count as light, so that only
    // frames and text are dark.
    dark += picture.GetPixel(x, y).red < 128 ? 1 : 0;
  }
  return dark;
}

TEST_F(GridWindow, TheCurrentCellsFrameMovesWithItAtOnce) {
  parent_.Create();
  const int32_t h = grid_.GetHeaderHeight();
  const int32_t unit = grid_.GetRowHeight();
  const int32_t r = grid_.GetRowHeaderWidth();
  // The frame's left edge lies one pixel right of the cell's left grid line, from the row's top to its bottom.
  const int32_t oldEdge = r + 1;
  // The same place in the second column: one pixel right of where the first column ends.
  const int32_t newEdge = r + grid_.GetFieldWidth(grid_.GetColumnOrder()[0]) + 1;
  const TBitmap before = ui_test::RenderWindow(grid_);
  // Starts two pixels below the row's top to keep clear of the line under the header.
  EXPECT_GT(DarkPixels(before, oldEdge, h + 2, h + unit), 0) << "row 1, column 0 framed";
  EXPECT_EQ(DarkPixels(before, newEdge, h + 2 * unit + 2, h + 3 * unit), 0);

  // Changes both row and column, so the old and the new left edge lie on different pixel columns
  // and can be checked apart.
  grid_.SetCurrentCell(3, 1, false);
  const TBitmap after = ui_test::RenderWindow(grid_);
  EXPECT_EQ(DarkPixels(after, oldEdge, h + 2, h + unit), 0) << "the old frame is gone";
  EXPECT_GT(DarkPixels(after, newEdge, h + 2 * unit + 2, h + 3 * unit), 0) << "row 3, column 1 framed";
  grid_.ClearCurrentCell();
  EXPECT_EQ(DarkPixels(ui_test::RenderWindow(grid_), newEdge, h + 2 * unit + 2, h + 3 * unit), 0);
}

TEST_F(RecordGrid, AListingWithoutRowsKeepsNoCurrentCell) {
  const TSession listing(statistic_codes::kCaseListing);
  const std::string path = record_test::WriteCaseListFile(dir_.Path(), "empty", &listing, {{"A", 'S'}}, {});
  TSession session;
  CBFFile file;
  ASSERT_EQ(ReadCaseListMatrixHeader(path.c_str(), session, file), kCaseListOpened);
  NotifiedParent parent;
  TDataTable grid(&parent, file);
  grid.Attr.Id = 500;
  parent.Create();
  // Creation stops after clearing: the three codes that announce a new cell are not sent, as there
  // is no row to stand on.
  EXPECT_EQ(parent.codes, (std::vector<uint32_t>{0x501, 0x300, 0x502}));
  EXPECT_EQ(grid.GetCurrentRow(), 0);
  grid.Destroy();
  file.Close();
}

TEST_F(GridWindow, PaintingDrawsRowLinesTheLockedBlockAndTheSelectionInverted) {
  parent_.Create();
  const int32_t h = grid_.GetHeaderHeight();
  const int32_t unit = grid_.GetRowHeight();
  const int32_t r = grid_.GetRowHeaderWidth();
  const TBitmap plain = ui_test::RenderWindow(grid_);
  EXPECT_EQ(plain.GetPixel(r + 2, h + unit), (TColor{192, 192, 192})) << "the line below row 1";
  // A point inside row 2, three pixels above its lower line, taken before the selection as the
  // colour to compare with.
  const TColor inside = plain.GetPixel(r + 2, h + 2 * unit - 3);

  grid_.SelectRow(2, true);
  const TBitmap selected = ui_test::RenderWindow(grid_);
  // Selecting inverts each colour part to 255 minus its value, so clearing the selection has to
  // bring back exactly the first colour.
  EXPECT_EQ(selected.GetPixel(r + 2, h + 2 * unit - 3),
            (TColor{static_cast<uint8_t>(255 - inside.red), static_cast<uint8_t>(255 - inside.green),
                    static_cast<uint8_t>(255 - inside.blue)}));
  grid_.ClearSelection();
  EXPECT_EQ(ui_test::RenderWindow(grid_).GetPixel(r + 2, h + 2 * unit - 3), inside);

  // Columns 1 and 2 move to the front and are locked, so the fixed part ends after the row header
  // and their two widths.
  Select({1, 2});
  grid_.ToggleLock();
  const int32_t fixedRight = grid_.GetFixedRight();
  EXPECT_EQ(fixedRight, r + grid_.GetFieldWidth(1) + grid_.GetFieldWidth(2));
  grid_.ClearSelection();
  const TBitmap locked = ui_test::RenderWindow(grid_);
  // The locked block ends in a double line: black at fixedRight - 2 and at fixedRight, with a
  // lighter pixel between.
  EXPECT_EQ(locked.GetPixel(fixedRight - 2, h + unit / 2 + 1), (TColor{0, 0, 0}));
  EXPECT_EQ(locked.GetPixel(fixedRight, h + unit / 2 + 1), (TColor{0, 0, 0}));
  EXPECT_NE(locked.GetPixel(fixedRight - 1, h + unit / 2 + 1), (TColor{0, 0, 0}));
}

TEST_F(RecordGrid, APersonsRowsAreShaded) {
  const std::string path = dir_.Path() + "/shaded.vlm";
  {
    TCaseListTable table(path.c_str());
    table.AddField("A", 0, 0, true);
    ASSERT_TRUE(table.CreateTableFile("", 3, true, &session_));
    table.OpenForWriting();
    // The first flag of WriteRecord decides about the shading: rows 1 and 2 get it, row 3 does
    // not.
    for (const bool flag : {true, true, false}) {
      table.PutField("A", 7, false);
      // The same value in each row, so only the flag can make them look different.
      table.WriteRecord(flag, true);
    }
    table.CloseForWriting();
    table.Close();
  }
  TSession session;
  CBFFile file;
  ASSERT_EQ(ReadCaseListMatrixHeader(path.c_str(), session, file), kCaseListOpened);
  NotifiedParent parent;
  parent.Attr.W = 300;
  parent.Attr.H = 200;
  TDataTable grid(&parent, file);
  grid.Attr.Id = 500;
  grid.Attr.W = 300;
  grid.Attr.H = 200;
  parent.Create();
  EXPECT_TRUE(grid.IsShadeByPerson());
  const int32_t h = grid.GetHeaderHeight();
  const int32_t unit = grid.GetRowHeight();
  const TBitmap shaded = ui_test::RenderWindow(grid);
  // Two pixels right of the row header, at half a row's height, the point lies on the cell's
  // background.
  const int32_t x = grid.GetRowHeaderWidth() + 2;
  EXPECT_EQ(shaded.GetPixel(x, h + unit + unit / 2), (TColor{191, 255, 191})) << "row 2";
  EXPECT_NE(shaded.GetPixel(x, h + 2 * unit + unit / 2), (TColor{191, 255, 191})) << "row 3";
  grid.Destroy();
  file.Close();
}

TEST_F(GridWindow, PrintingTheSelectedRowsNumbersThemByRecordAndEndPrintRestoresTheListing) {
  parent_.Create();
  parent_.ShowWindow(SW_SHOW);
  // Leaves out row 2, so a printed row's place and its record number differ from the second row
  // on.
  grid_.GetRowSet().AddToSet(1, true);
  grid_.GetRowSet().AddToSet(3, true);
  // Printing narrows the file's own selection to the two rows, which is why the record count falls
  // with the row count.
  grid_.BeginPrint(true);
  EXPECT_TRUE(grid_.IsPrintMode());
  EXPECT_EQ(grid_.GetRowCount(), 2);
  EXPECT_EQ(file_.GetRecordsInSelection(), 2);
  const ui_test::TRecordedPage page = ui_test::RecordPaint(grid_);
  // In print the number column is 40 pixels wide, whatever the row header measures on the screen.
  const int32_t width =
      40 + grid_.GetFieldWidth(0) + grid_.GetFieldWidth(1) + grid_.GetFieldWidth(2) + grid_.GetFieldWidth(3);
  // The printout is centred by default, so half of the unused width lies to its left.
  const int32_t left = (grid_.GetClientRect().Width() - width) / 2;
  // No cell of the printed rows holds a bare 3, so this text can only be the number of the second
  // printed row, record 3.
  ASSERT_NE(page.FindText("3"), nullptr) << "row 2 prints its record number";
  EXPECT_LT(page.FindText("3")->x, left + 40);
  EXPECT_GT(page.FindText("3")->x, left);
  EXPECT_EQ(page.FindText("Breast"), nullptr);
  ASSERT_NE(page.FindText("Colon"), nullptr);
  EXPECT_GT(page.FindText("Colon")->x, left + 40 + grid_.GetFieldWidth(0));
  bool numberHeader = false;
  for (const ui_test::TRecordedRect& rect : page.rects) {
    numberHeader = numberHeader || (rect.left == left && rect.right == left + 40 && rect.top == 0);
  }
  EXPECT_TRUE(numberHeader) << "the 40-pixel number column, centred";

  // Undoes the narrowing; without it the grid and the file would go on with two rows.
  grid_.EndPrint();
  EXPECT_FALSE(grid_.IsPrintMode());
  EXPECT_EQ(grid_.GetRowCount(), 3);
  EXPECT_EQ(file_.GetRecordsInSelection(), 3);
}

TEST_F(GridWindow, ANarrowUnformattedNumberShowsAsterisksAndAFormattedOneIsClipped) {
  parent_.Create();
  parent_.ShowWindow(SW_SHOW);
  // Too narrow for the four digits of a year.
  record_grid::SetFieldWidth(file_.FieldGetInfo(3), 16);
  grid_.ResetScroller();
  // Paints anew at each call, so the second call sees the changed mode and width.
  const auto texts = [this] {
    std::vector<std::string> shown;
    for (const ui_test::TRecordedText& text : ui_test::RecordPaint(grid_).texts) {
      shown.push_back(text.text);
    }
    return shown;
  };
  std::vector<std::string> shown = texts();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "2020"), shown.end()) << "formatted: the text, clipped";
  Select({3});
  grid_.SetDisplayAs(record_grid::kUnformatted);
  grid_.ClearSelection();
  // Set again after the change of mode, so that the check does not depend on the width
  // SetDisplayAs leaves behind.
  record_grid::SetFieldWidth(file_.FieldGetInfo(3), 16);
  shown = texts();
  EXPECT_EQ(std::find(shown.begin(), shown.end(), "2020"), shown.end());
  EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                         [](const std::string& text) {
                           // At least four characters and nothing but asterisks, so no digit of a
                           // cut number can be taken for the whole value.
                           return text.size() > 3 && text.find_first_not_of('*') == std::string::npos;
                         }),
            shown.end())
      << "unformatted: asterisks";
}

}  // namespace
