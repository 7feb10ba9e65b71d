// The size a result window opens at: every kind shows its whole grid between its title and footnote lines when it
// fits the MDI client, and stays inside the client when it does not, never having been larger on the way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QResizeEvent>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/results/mdi_table.h"
#include "client/results/table_templates.h"
#include "engine/calc/case_list_header.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/session/statistic_codes.h"
#include "library/drivers/cbf_file.h"
#include "platform/ui/scroller.h"
#include "tests/client/results/matrix_window_fixture.h"
#include "tests/engine/support/case_list_file.h"
#include "tests/support/ui/ui_test_support.h"

namespace matrix_window_test {
namespace {

// Adds a page of the given size.
void AddPage(VellMatrix3& matrix, int32_t rows, int32_t columns) {
  auto page = matrix.NewPage(rows, columns);
  page->GetColLevels()->AddLabel(-1, "Sex", 0, 0);
  page->GetRowLevels()->AddLabel(-1, "Year", 0, 0);
  for (int32_t c = 0; c < columns; ++c) {
    // Columns are labelled "C0", "C1" and so on and rows by year from 1990, so a 6 by 4 page runs
    // from 1990 to 1995 and from "C0" to "C3".
    page->GetColLabel(c)->AddLabel(-1, ("C" + std::to_string(c)).c_str(), c, 0);
  }
  for (int32_t r = 0; r < rows; ++r) {
    page->GetRowLabel(r)->AddLabel(-1, std::to_string(1990 + r).c_str(), r, 0);
  }
  // The page is labelled before this call, because the move leaves the local pointer empty.
  matrix.AddPage(std::move(page), -1);
}

// A page of the given size with a title line and the footnote lines.
std::unique_ptr<VellMatrix3> Matrix(int32_t rows, int32_t columns,
                                    const char* footnotes = "Synthetic data.\nNot real registry data.") {
  auto matrix = std::make_unique<VellMatrix3>("Rates");
  matrix->SetInformation(footnotes);
  // This becomes page 0; a test that needs a second page calls AddPage again on the returned
  // matrix before a window takes it.
  AddPage(*matrix, rows, columns);
  return matrix;
}

class ResultWindowSizeTest : public MatrixWindowFixture {
 protected:
  ResultWindowSizeTest() { RegisterTableTemplates(); }

  // The window as a job's end or File Open leaves it: created and shown, never moved.
  TMDIChild& Opened(TMDIChild& window) {
    window.Create();
    window.ShowWindow(SW_SHOW);
    // The size and scroll ranges are read only after the pending messages have run, since showing
    // a window can leave layout work queued.
    application->PumpWaitingMessages();
    return window;
  }
  TMDIChild& MatrixWindow(int32_t statistic, int32_t rows, int32_t columns) {
    return Opened(GetShellWindows().MakeMatrixWindow(Client(), TSession(statistic), Matrix(rows, columns), ""));
  }
  // Writes a listing of the given number of records to disk, reads its header back and opens a
  // window over the file. Only the age differs between rows: 5 records give ages 40 to 44.
  TMDIChild& ListingWindow(int32_t records) {
    const TSession listing(statistic_codes::kCaseListing);
    std::vector<std::vector<std::string>> rows;
    for (int32_t n = 0; n < records; ++n) {
      rows.push_back({std::to_string(40 + n), "Lung", "1"});
    }
    // The record count is part of the file name, so listings of 5 and 400 records in the same
    // folder are separate files.
    const std::string name = record_test::WriteCaseListFile(Path(""), "listing" + std::to_string(records), &listing,
                                                            {{"Age", 'S'}, {"Site", 'A', 12}, {"Sex", 'S'}}, rows);
    TSession session;
    auto file = std::make_unique<CBFFile>();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // method must return a window.
    EXPECT_EQ(ReadCaseListMatrixHeader(name.c_str(), session, *file), kCaseListOpened);
    return Opened(GetShellWindows().MakeTableWindow(Client(), &session, std::move(file), name));
  }

  // The window lies in the MDI client's client area.
  void ExpectInsideTheClient(const TWindow& window) const {
    // The client rectangle gives only a size here; the window's rectangle is in screen
    // coordinates, so the client's corner is converted to the screen first. With the corner at
    // (10, 60) and an area of 900 by 600, the right edge may reach 910 and the bottom 660.
    const TRect area = Client().GetClientRect();
    TPoint corner{0, 0};
    Client().ClientToScreen(corner);
    const TRect rect = window.GetWindowRect();
    EXPECT_GE(rect.left, corner.x) << window.GetCaption();
    EXPECT_GE(rect.top, corner.y) << window.GetCaption();
    EXPECT_LE(rect.right, corner.x + area.Width()) << window.GetCaption();
    EXPECT_LE(rect.bottom, corner.y + area.Height()) << window.GetCaption();
  }
};

// The largest size any widget is given while it lives: a window asked to be larger than the screen is drawn at that
// size first (a listing of a million rows, a million pixels high, into a picture of gigabytes).
class TLargestResize : public QObject {
 public:
  // A filter on the application object sees the events of every widget in the main thread,
  // including ones created later, so the object must exist before the window under test is opened.
  TLargestResize() { QApplication::instance()->installEventFilter(this); }
  ~TLargestResize() override { QApplication::instance()->removeEventFilter(this); }
  TLargestResize(const TLargestResize&) = delete;
  TLargestResize& operator=(const TLargestResize&) = delete;

  QSize Largest() const { return largest_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      // Width and height grow separately: sizes of 300 by 900 and 800 by 200 give 800 by 900, a
      // bound on both dimensions even if no single widget had that size.
      largest_ = largest_.expandedTo(static_cast<const QResizeEvent*>(event)->size());
    }
    // Returning false passes the event on, so the widgets still resize as usual while being
    // watched.
    return false;
  }

 private:
  QSize largest_;
};

// No scroll bar: the grid's client area holds its whole content.
void ExpectWholeGrid(const TWindow& grid, TSize extent, const std::string& kind) {
  const TRect client = grid.GetClientRect();
  // The client area may be larger than the content, so this is a lower bound rather than an
  // equality.
  EXPECT_GE(client.Width(), extent.cx) << kind;
  EXPECT_GE(client.Height(), extent.cy) << kind;
  for (const int bar : {SB_HORZ, SB_VERT}) {
    int minimum = 0;
    int maximum = 0;
    grid.GetScrollRange(bar, minimum, maximum);
    // A range whose ends are equal leaves nothing to scroll; both directions are checked, since a
    // bar on one side takes room from the other.
    EXPECT_EQ(maximum, minimum) << kind << " bar " << bar;
  }
}

TEST_F(ResultWindowSizeTest, EveryKindOpensShowingItsWholeGrid) {
  const std::vector<std::pair<int32_t, std::string>> kinds{
      {0, "frequency"}, {1, "rate"}, {5, "survival"}, {11, "MP-SIR"}, {12, "prevalence"}};
  for (const auto& [statistic, kind] : kinds) {
    // A cast to a reference throws std::bad_cast when the window is of another kind, which fails
    // the test at once.
    auto& window = dynamic_cast<TMDIMatrix&>(MatrixWindow(statistic, 6, 4));
    ExpectInsideTheClient(window);
    ExpectWholeGrid(window.Grid(), window.Grid().Layout().GetExtent(), kind);
    // Without this check a window could pass by giving the footnote's room to the grid.
    EXPECT_GT(window.Client().GetFootnoteHeight(), 0) << kind;
    // Each window is gone before the next kind opens, so every kind is measured without the
    // earlier ones beside it.
    window.Destroy();
    application->PumpWaitingMessages();
  }
  auto& listing = dynamic_cast<TMDITable&>(ListingWindow(5));
  ExpectInsideTheClient(listing);
  ExpectWholeGrid(listing.Grid(), listing.Grid().GetExtent(), "case listing");
}

TEST_F(ResultWindowSizeTest, AGridLargerThanTheClientFillsItFromTheWindowsPlace) {
  // This small window stays open so that the wide one has a predecessor to be placed after.
  TMDIChild& first = MatrixWindow(statistic_codes::kCrudeRates, 6, 4);
  auto& wide = dynamic_cast<TMDIMatrix&>(MatrixWindow(statistic_codes::kCrudeRates, 200, 60));
  ExpectInsideTheClient(wide);
  const TRect area = Client().GetClientRect();
  TPoint corner{0, 0};
  Client().ClientToScreen(corner);
  EXPECT_GT(wide.GetWindowRect().left, first.GetWindowRect().left) << "one cascade step on";
  // Together with the left edge checked above, this shows the window was cut at the client's edge,
  // not moved back to the corner to gain room.
  EXPECT_EQ(wide.GetWindowRect().right, corner.x + area.Width());
  EXPECT_EQ(wide.GetWindowRect().bottom, corner.y + area.Height());
  auto& listing = dynamic_cast<TMDITable&>(ListingWindow(400));
  ExpectInsideTheClient(listing);
  // Only the bottom is compared: 400 rows overflow the height, while three short fields need not
  // reach the right edge.
  EXPECT_EQ(listing.GetWindowRect().bottom, corner.y + area.Height());
}

TEST_F(ResultWindowSizeTest, AGridLargerThanTheClientIsNeverSizedBeyondIt) {
  MatrixWindow(statistic_codes::kCrudeRates, 6, 4);
  // The filter records every widget, not just result windows, so the limit is the whole frame
  // rather than the client inside it.
  const TRect frame = Frame().GetWindowRect();
  // The entries hold functions, not windows, so that each window is created inside the loop, while
  // the filter is watching.
  const std::vector<std::pair<std::string, std::function<TMDIChild&()>>> windows{
      {"a matrix of 600 rows and 60 columns",
       [this]() -> TMDIChild& { return MatrixWindow(statistic_codes::kCrudeRates, 600, 60); }},
      {"a listing of 3,000 rows", [this]() -> TMDIChild& { return ListingWindow(3000); }}};
  for (const auto& [what, open] : windows) {
    // Made anew in each pass and before open(), so the largest size from the matrix does not carry
    // over to the listing.
    const TLargestResize resizes;
    TMDIChild& window = open();
    ExpectInsideTheClient(window);
    EXPECT_LE(resizes.Largest().width(), frame.Width()) << what;
    EXPECT_LE(resizes.Largest().height(), frame.Height()) << what;
    window.Destroy();
    application->PumpWaitingMessages();
  }
}

TEST_F(ResultWindowSizeTest, AWiderPageMakesTheWindowGrowToItAndANarrowerOneLeavesItSo) {
  std::unique_ptr<VellMatrix3> matrix = Matrix(3, 2);
  // The second page, 12 by 6, exceeds the first, 3 by 2, in both directions, so width and height
  // must both grow.
  AddPage(*matrix, 12, 6);
  auto& window = dynamic_cast<TMDIMatrix&>(Opened(
      GetShellWindows().MakeMatrixWindow(Client(), TSession(statistic_codes::kCrudeRates), std::move(matrix), "")));
  const TRect first = window.GetWindowRect();
  window.HandleMessage(WM_COMMAND, TMDIMatrix::kNextPage);
  application->PumpWaitingMessages();
  // Pages count from 0, so 1 is the second page; the size comparisons below mean nothing if the
  // page did not change, hence ASSERT.
  ASSERT_EQ(window.GetCurrentPage(), 1);
  EXPECT_GT(window.GetWindowRect().Width(), first.Width());
  EXPECT_GT(window.GetWindowRect().Height(), first.Height());
  ExpectWholeGrid(window.Grid(), window.Grid().Layout().GetExtent(), "the wider page");
  ExpectInsideTheClient(window);
  const TRect wider = window.GetWindowRect();
  window.HandleMessage(WM_COMMAND, TMDIMatrix::kFirstPage);
  application->PumpWaitingMessages();
  EXPECT_EQ(window.GetWindowRect(), wider) << "a narrower page leaves the window as it is";
}

TEST_F(ResultWindowSizeTest, AFootnoteLineLongerThanTheGridShowsWhole) {
  // One column and two rows make the grid far narrower than the footnote, so the text, not the
  // grid, must set the width.
  TMDIChild& narrow = Opened(GetShellWindows().MakeMatrixWindow(
      Client(), TSession(statistic_codes::kCrudeRates),
      Matrix(2, 1,
             "Synthetic data: not real registry data.; Made by make-database with seed 5.;  Number of people: 18,885"),
      ""));
  // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
  // texts that were cut.
  EXPECT_EQ(ui_test::CutTexts(narrow), std::vector<std::string>{});
}

}  // namespace
}  // namespace matrix_window_test
