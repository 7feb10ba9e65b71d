// The grid's painting as the text runs, lines and rectangles it draws: merged outer header labels, the marks for a
// number wider than its cell, the footnote symbols, the focus outline, the separators after locked columns, the
// selection bands, and the printed section's place and gridlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/results/data_mtx.h"
#include "client/results/matrix_grid_defaults.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "platform/ui/qt/gdi_qt.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/system_metrics.h"
#include "tests/client/results/grid_test_support.h"
#include "tests/support/ui/recording_device.h"
#include "tests/support/ui/scripted_modal_host.h"
#include "tests/support/ui/ui_test_support.h"
#include "tests/support/ui/window_driver.h"

namespace {

// Each test builds a small matrix, puts it in a grid through Show, and inspects either the
// recorded text runs, lines and filled rectangles or the pixels of the window's retained image.
// Expected places come from the grid's own Layout(), so the checks follow the sizes in use instead
// of fixed coordinates. Print takes the paper's way: it lays the shown grid out for a section and
// paints that onto a recording device, so Show has to come first. The print tests change
// process-wide defaults, which the fixture copies beforehand and puts back afterwards.
constexpr TColor kBlack{0, 0, 0};
constexpr TColor kRed{255, 0, 0};
constexpr TColor kGridGrey{192, 192, 192};

using grid_test::SetCell;

// Three years of Rate for Male, Female and Both and a Count for All; the Male column carries one footnote symbol,
// 1990's Male rate has the symbol "*" and 1990's Female rate is too wide for its cell.
std::unique_ptr<VellMatrix3> RatesMatrix() {
  auto matrix = std::make_unique<VellMatrix3>("Rates");
  auto page = matrix->NewPage(3, 4);
  page->GetColLevels()->AddLabel(-1, "Statistic", 0, 0);
  page->GetColLevels()->AddLabel(-1, "Sex", 1, 0);
  page->GetRowLevels()->AddLabel(-1, "Year", 0, 0);
  const char* outer[] = {"Rate", "Rate", "Rate", "Count"};
  const char* inner[] = {"Male", "Female", "Both", "All"};
  for (int32_t c = 0; c < 4; ++c) {
    // The three Rate columns get the same outer label arguments, text and 1 alike, while Count
    // gets 2. The merging test needs these equal neighbours, and the inner label stays different
    // in each column.
    page->GetColLabel(c)->AddLabel(-1, outer[c], c < 3 ? 1 : 2, 0);
    page->GetColLabel(c)->AddLabel(-1, inner[c], c + 1, 0);
  }
  page->GetColLabel(0)->SetType(1);
  for (int32_t r = 0; r < 3; ++r) {
    page->GetRowLabel(r)->AddLabel(-1, std::to_string(1990 + r).c_str(), r, 0);
    for (int32_t c = 0; c < 4; ++c) {
      // The fill comes first because two cells are overwritten after the loop. Cells (0,0) and
      // (0,1) hold 10 and 11 until then, and row 2, column 3 keeps 15.
      SetCell(*page, r, c, 10.0 + r + c, 0);
    }
  }
  // No other cell holds 12.5, so a search for the run "12.50" can find this cell alone.
  SetCell(*page, 0, 0, 12.5, 0x80);
  // Written out in plain digits this value contains "150000", the piece of text the cell test
  // searches for to show that no part of the number was drawn.
  SetCell(*page, 0, 1, 1.5e20, 0);
  // The page is moved into the matrix here, so its labels and cells have to be filled in before
  // this call.
  matrix->AddPage(std::move(page), -1);
  return matrix;
}

// One column whose only label is empty, two rows.
std::unique_ptr<VellMatrix3> SingleColumnMatrix() {
  auto matrix = std::make_unique<VellMatrix3>("Rates");
  auto page = matrix->NewPage(2, 1);
  page->GetColLevels()->AddLabel(-1, "", 0, 0);
  page->GetRowLevels()->AddLabel(-1, "Year", 0, 0);
  page->GetColLabel(0)->AddLabel(-1, "", 0, 0);
  for (int32_t r = 0; r < 2; ++r) {
    page->GetRowLabel(r)->AddLabel(-1, std::to_string(1990 + r).c_str(), r, 0);
    SetCell(*page, r, 0, 5.0, 0);
  }
  matrix->AddPage(std::move(page), -1);
  return matrix;
}

// Matches the whole text of a run, not a part of it, and returns an empty vector when there is
// none, so check the size before using front(). The pointers refer into page.texts and are valid
// only as long as that page lives and is not reassigned.
std::vector<const ui_test::TRecordedText*> Runs(const ui_test::TRecordedPage& page, const std::string& text) {
  std::vector<const ui_test::TRecordedText*> runs;
  for (const ui_test::TRecordedText& run : page.texts) {
    if (run.text == text) {
      runs.push_back(&run);
    }
  }
  return runs;
}

class DataMtxPaintTest : public ::testing::Test {
 protected:
  // The copy is taken before a test body runs, and the destructor assigns it back even when an
  // assertion ended the test early.
  DataMtxPaintTest() : saved_(MatrixGridDefaults()) {}
  ~DataMtxPaintTest() override { MatrixGridDefaults() = saved_; }

  // Keeps the matrix in the fixture, because the grid is built on *matrix_. Until this has run
  // grid_ is null, and Print must not be called.
  TDataMtx& Show(std::unique_ptr<VellMatrix3> matrix) {
    matrix_ = std::move(matrix);
    parent_.Create();
    parent_.MoveWindow(0, 0, 800, 600);
    grid_ = std::make_unique<TDataMtx>(&parent_, TSession(statistic_codes::kAgeAdjustedRates), *matrix_, 0);
    grid_->Create();
    grid_->MoveWindow(0, 0, 600, 300);
    parent_.ShowWindow(SW_SHOW);
    // Messages queued by creating, sizing and showing the windows are handled here, before a test
    // reads the layout or records a paint.
    ui_runtime::PumpWaitingMessages();
    return *grid_;
  }

  // What painting draws of the printed section rect while the grid prints from its first column and row.
  ui_test::TRecordedPage Print(const TRect& section) {
    // LayoutSlots starts from the print origin, so the origin has to be set before it.
    grid_->SetPrintOrigin(0, 0);
    grid_->LayoutSlots(&section);
    ui_test::TRecordingDevice device(96, 1100, 850);
    device.Clear();
    {
      // The inner scope destroys dc before the device's pages are read, so painting has ended by
      // then.
      std::unique_ptr<TDC> dc = TGdiQt::DeviceDC(device.Target(), device.PageSize(), device.Resolution(), true);
      TRect rect = section;
      grid_->Paint(*dc, false, rect);
    }
    // Returned by value, since the device and its pages end with this function.
    return device.Pages().front();
  }

  // Members are destroyed in reverse order: the grid goes first, then the matrix it was built on,
  // then the parent whose address it was given.
  TWindow parent_{nullptr};
  std::unique_ptr<VellMatrix3> matrix_;
  std::unique_ptr<TDataMtx> grid_;

 private:
  TMatrixGridDefaults saved_;
};

TEST_F(DataMtxPaintTest, EqualOuterLabelsShowOneCellCentredOverTheirColumns) {
  TDataMtx& grid = Show(RatesMatrix());
  const ui_test::TRecordedPage page = ui_test::RecordPaint(grid);
  ASSERT_EQ(Runs(page, "Rate").size(), 1U);
  ASSERT_EQ(Runs(page, "Count").size(), 1U);
  for (const char* inner : {"Male", "Female", "Both", "All"}) {
    EXPECT_EQ(Runs(page, inner).size(), 1U) << inner;
  }
  const TMatrixGridLayout& layout = grid.Layout();
  const int left = layout.SlotStart(true, 0);
  // Column 2 is the last of the three under "Rate". farEdge is its last pixel, so adding 1 gives
  // an exclusive end: a left of 50 and a farEdge of 349 make a span of 50 to 350 with its centre
  // at 200.
  const int right = layout.Cols().records[2].farEdge + 1;
  const ui_test::TRecordedText& rate = *Runs(page, "Rate").front();
  // x plus half the advance is the middle of the drawn text. Dividing by 2.0 keeps a half pixel of
  // the span's centre, and 1.5 leaves room for rounding.
  EXPECT_NEAR(rate.x + rate.advance / 2, (left + right) / 2.0, 1.5);
  EXPECT_LT(rate.y, layout.LevelSize(true, 0));
  const ui_test::TRecordedText& male = *Runs(page, "Male").front();
  EXPECT_NEAR(male.x + male.advance / 2, (left + layout.Cols().records[0].farEdge + 1) / 2.0, 1.5);
  EXPECT_GT(male.y, layout.LevelSize(true, 0));
}

TEST_F(DataMtxPaintTest, CellsShowTheirNumbersMarksForTooWideOnesAndRedSymbolsWhileTheSwitchIsOn) {
  TDataMtx& grid = Show(RatesMatrix());
  const TMatrixGridLayout& layout = grid.Layout();
  ui_test::TRecordedPage page = ui_test::RecordPaint(grid);
  EXPECT_EQ(Runs(page, "12.50").size(), 1U);
  for (const ui_test::TRecordedText& run : page.texts) {
    EXPECT_EQ(run.text.find("150000"), std::string::npos);
  }
  const auto stars = std::find_if(page.texts.begin(), page.texts.end(), [](const ui_test::TRecordedText& run) {
    // A length above 1 leaves out the footnote symbol, which is a single "*", and also empty runs,
    // for which find_first_not_of returns npos as well.
    return run.text.size() > 1 && run.text.find_first_not_of('*') == std::string::npos;
  });
  ASSERT_NE(stars, page.texts.end());
  EXPECT_GT(stars->x, layout.Cols().records[0].farEdge);
  EXPECT_LT(stars->x, layout.Cols().records[1].farEdge);

  std::vector<ui_test::TRecordedText> red;
  std::copy_if(page.texts.begin(), page.texts.end(), std::back_inserter(red),
               [](const ui_test::TRecordedText& run) { return run.color == kRed && !run.text.empty(); });
  ASSERT_EQ(red.size(), 1U);
  EXPECT_EQ(red[0].text, "*");
  const int cellRight = layout.Cols().records[0].farEdge - 2;
  // The symbol has to start within one symbol's width of cellRight: with a width of 8 and
  // cellRight at 100, x may lie from 92 up to, but not including, 100.
  EXPECT_GE(red[0].x, cellRight - grid.GetFlagCharWidth());
  EXPECT_LT(red[0].x, cellRight);
  EXPECT_LT(Runs(page, "12.50").front()->x + Runs(page, "12.50").front()->advance, cellRight - 7)
      << "the number stays left of the symbol's area";

  grid.SetShowFlags(false);
  page = ui_test::RecordPaint(grid);
  EXPECT_TRUE(std::none_of(page.texts.begin(), page.texts.end(),
                           [](const ui_test::TRecordedText& run) { return run.color == kRed && !run.text.empty(); }));
}

TEST_F(DataMtxPaintTest, TheFocusCellIsOutlinedAndLockedColumnsEndInADoubleBlackLine) {
  TDataMtx& grid = Show(RatesMatrix());
  grid.ChangeFocus(1, 1, false);
  const TMatrixGridLayout& layout = grid.Layout();
  TRect cell;
  // A result of 0 means the cell is in view and the rectangle was filled in; the comparisons below
  // depend on it.
  ASSERT_EQ(layout.GetCellRect(1, 1, cell), 0);
  ui_test::TRecordedPage page = ui_test::RecordPaint(grid);
  // The outline is looked for as thin filled rectangles, not as lines. Its top edge is one pixel
  // high and runs over the full width of the cell.
  EXPECT_TRUE(std::any_of(page.rects.begin(), page.rects.end(), [&cell](const ui_test::TRecordedRect& rect) {
    return rect.fill == kGridGrey && rect.left == cell.left && rect.top == cell.top && rect.bottom == cell.top + 1 &&
           rect.right == cell.right;
  })) << "the outline's top edge";

  grid.LockCol(0);
  page = ui_test::RecordPaint(grid);
  const int edge = grid.Layout().Cols().records[0].farEdge;
  // Finds a vertical black line at x that crosses the height given by below. The lower end is
  // exclusive, so a line from 0 to 40 covers 39 but not 40; min and max accept a line drawn in
  // either direction.
  const auto blackAt = [&page](double x, double below) {
    return std::any_of(page.lines.begin(), page.lines.end(), [x, below](const ui_test::TRecordedLine& line) {
      return line.color == kBlack && line.x1 == x && line.x2 == x && std::max(line.y1, line.y2) > below &&
             std::min(line.y1, line.y2) <= below;
    });
  };
  const int header = grid.Layout().Cols().headerSize;
  // The double line is two neighbouring pixel columns, and each is tested halfway down the headers
  // and 4 pixels into the body.
  for (const int x : {edge, edge - 1}) {
    EXPECT_TRUE(blackAt(x, header / 2)) << "through the headers at " << x;
    EXPECT_TRUE(blackAt(x, header + 4)) << "through the body at " << x;
  }
  // Column 1 is not locked, so no black line may end it in the body.
  EXPECT_FALSE(blackAt(grid.Layout().Cols().records[1].farEdge, header + 4));
}

TEST_F(DataMtxPaintTest, SelectingInvertsTheBandsAndDeselectingRestoresThePicture) {
  TDataMtx& grid = Show(RatesMatrix());
  grid.RefreshFocusCell(false);
  grid.UpdateWindow();
  TWindowDriver driver(grid);
  const TBitmap before = driver.RetainedImage();
  const TRect band{grid.Layout().SlotStart(true, 1) + 2, 2, grid.Layout().Cols().records[1].farEdge - 2, 20};
  const TColor header = before.GetPixel(band.left + 4, 4);

  grid.EditSelectAllCols(true);
  const TBitmap selected = driver.RetainedImage();
  // The sample lies 6 pixels right of column 1's start (2 + 4) and 4 down, inside the headers.
  // Inversion turns a channel value of 192 into 63.
  const TColor inverted = selected.GetPixel(band.left + 4, 4);
  EXPECT_EQ(inverted.red, 255 - header.red);
  EXPECT_EQ(inverted.blue, 255 - header.blue);
  // A repaint of the selected grid shows the same picture.
  grid.Invalidate(true);
  grid.UpdateWindow();
  // If painting left the selection out, or inverted it twice, this pixel would show the plain
  // header colour again.
  EXPECT_EQ(driver.RetainedImage().GetPixel(band.left + 4, 4), inverted);

  grid.EditSelectAllCols(false);
  const TBitmap after = driver.RetainedImage();
  ASSERT_EQ(after.Width(), before.Width());
  for (int y = 0; y < before.Height(); y += 3) {
    for (int x = 0; x < before.Width(); x += 3) {
      // Every third pixel both ways is compared, which keeps the loop short, and the first
      // difference ends the test instead of reporting thousands.
      ASSERT_EQ(after.GetPixel(x, y), before.GetPixel(x, y)) << x << "," << y;
    }
  }
}

TEST_F(DataMtxPaintTest, APrintedSectionIsCentredWithTheDefaultAndGetsGridlinesAndGreyOnlyWhenAskedFor) {
  TDataMtx& grid = Show(RatesMatrix());
  const TRect section{0, 0, 1008, 600};
  MatrixSetCenterPrintout(false);
  // The recorded page is a temporary that lives to the end of this statement, just long enough to
  // read x through the pointer from Runs.
  const double plain = Runs(Print(section), "Count").front()->x;
  MatrixSetCenterPrintout(true);
  const ui_test::TRecordedPage centred = Print(section);
  // Centring shifts everything by half of the unused width: columns using 500 of the 1008 move
  // right by 254. The layout read here is the one the second Print left behind.
  EXPECT_EQ(Runs(centred, "Count").front()->x - plain, (1008 - grid.Layout().Cols().used) / 2);

  const TColor face = GetSysColor(COLOR_BTNFACE);
  const auto count = [](const ui_test::TRecordedPage& page, TColor color) {
    return std::count_if(page.rects.begin(), page.rects.end(),
                         [color](const ui_test::TRecordedRect& rect) { return rect.fill == color; });
  };
  // The first two members are the settings, the last two the expected result. Grey headers depend
  // on gridlines: grey alone gives no shading, and header boxes follow the gridlines setting.
  struct TCase {
    bool gridlines;
    bool grey;
    bool outlined;
    bool shaded;
  };
  for (const TCase& c : {TCase{true, true, true, true}, TCase{true, false, true, false},
                         TCase{false, true, false, false}, TCase{false, false, false, false}}) {
    MatrixSetPrintGridlines(c.gridlines);
    MatrixSetPrintGrayHeaders(c.grey);
    const ui_test::TRecordedPage page = Print(section);
    EXPECT_EQ(count(page, kBlack) > 0, c.outlined) << c.gridlines << c.grey;
    EXPECT_EQ(count(page, face) > 0, c.shaded) << c.gridlines << c.grey;
    // Header boxes are recorded as black filled rectangles, body gridlines as black lines, so the
    // two are counted apart.
    EXPECT_EQ(std::any_of(page.lines.begin(), page.lines.end(),
                          [](const ui_test::TRecordedLine& line) { return line.color == kBlack; }),
              c.gridlines)
        << "body gridlines";
  }
}

TEST_F(DataMtxPaintTest, APrintedSingleColumnWithAnEmptyLabelGetsALineUnderItsHeader) {
  TDataMtx& grid = Show(SingleColumnMatrix());
  MatrixSetPrintGridlines(true);
  const ui_test::TRecordedPage page = Print(TRect{0, 0, 1008, 600});
  const double bottom = grid.Layout().Cols().headerSize - 1;
  // The line must lie on the last pixel row of the header, y 31 for a header of 32, and be longer
  // than 20 pixels, so a short stroke does not count.
  EXPECT_TRUE(std::any_of(page.lines.begin(), page.lines.end(), [bottom](const ui_test::TRecordedLine& line) {
    return line.color == kBlack && line.y1 == bottom && line.y2 == bottom && line.x2 > line.x1 + 20;
  }));
  EXPECT_EQ(std::count_if(page.rects.begin(), page.rects.end(),
                          [](const ui_test::TRecordedRect& rect) { return rect.top < 2 && rect.fill == kBlack; }),
            0)
      << "no box over the column";
}

// A printout lays the grid out for the paper and lets the screen repaint between its pages: the screen waits (a
// screen paint of the paper's layout failed) and shows the same picture again once the layout is back.
TEST_F(DataMtxPaintTest, TheScreenWaitsWhileTheGridIsLaidOutForThePaper) {
  TScriptedModalHost ui;  // an exception box fails the test
  TDataMtx& grid = Show(RatesMatrix());
  grid.Invalidate(true);
  grid.UpdateWindow();
  const TBitmap before = TWindowDriver(grid).RetainedImage();
  grid.BeginPrintLayout();
  // The pairs are column, then row: the first print starts at the first cell, the second at the
  // last column and last row of the 4 by 3 page.
  for (const auto& [col, row] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {3, 2}}) {
    grid.SetPrintOrigin(col, row);
    // Far smaller than the 600 by 300 window, so the paper's layout differs from the one the
    // screen needs.
    const TRect section{0, 0, 150, 60};
    grid.LayoutSlots(&section);
    grid.Invalidate(true);
    grid.UpdateWindow();
  }
  grid.EndPrintLayout();
  // The test does not invalidate again once the layout is back, so the paint that was held up has
  // to arrive without further help.
  grid.UpdateWindow();
  EXPECT_TRUE(ui_test::SamePixels(before, TWindowDriver(grid).RetainedImage()));
}

}  // namespace
