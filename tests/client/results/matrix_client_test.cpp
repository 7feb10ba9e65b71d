// The layout client of the result windows: the heights of the title and footnote lines from the text height of
// their font (13 pixels here, a base line of 6) and the screen scale, in layout units of 13/6 pixels, so that each
// line of text shows whole; the grid kept between them, and the grid's notifications handed on to the parent.
#include "client/results/matrix_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "client/shell/layout_metrics.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/win_values.h"
#include "tests/client/results/grid_test_support.h"

namespace {

using grid_test::Matrix;
using grid_test::TNotedParent;

class MatrixClientTest : public ::testing::Test {
 protected:
  MatrixClientTest() : matrix_(Matrix({0, 0})) {}
  // The scale is global, so it is put back to 1.0 here even when a test that changed it has
  // failed.
  ~MatrixClientTest() override { ScreenScale = 1.0; }

  // Kept out of the constructor so that a test can change the matrix before the client is built on
  // it, as the test of named pages does.
  void Make() {
    parent_.Create();
    parent_.MoveWindow(0, 0, 600, 400);
    auto client = std::make_unique<TMatrixClient>(TSession(statistic_codes::kAgeAdjustedRates), *matrix_);
    client->SetParent(&parent_);
    // The parent owns the client from here on; client_ only points at it.
    client_ = &parent_.Adopt(std::move(client));
    client_->Create();
    client_->MoveWindow(0, 0, 600, 400);
    parent_.ShowWindow(SW_SHOW);
    // Handles the pending messages, so that the rectangles read later are those of the shown
    // window.
    ui_runtime::PumpWaitingMessages();
  }
  int TitleHeight() const { return client_->TitleStatic().GetWindowRect().Height(); }
  int FootnoteHeight() const { return client_->FootnoteStatic().GetWindowRect().Height(); }
  // Layout units in pixels at the pinned font: 13 pixels a line for 6 units.
  static int Pixels(int units) { return static_cast<int>(std::lround(units * 13.0 / 6)); }
  static constexpr int kTextLine = 13;

  // Declared before the parent, so the matrix is destroyed after the client that the parent owns.
  std::unique_ptr<VellMatrix3> matrix_;
  TNotedParent parent_;
  TMatrixClient* client_ = nullptr;
};

TEST_F(MatrixClientTest, TheLinesAreSizedFromHalfTheTextHeight) {
  Make();
  EXPECT_EQ(client_->GetClassName(), std::string("TMatrixClient"));
  EXPECT_EQ(client_->GetTitleHeight(), 9);
  EXPECT_EQ(client_->GetFootnoteHeight(), 9);
  // Line counts are held to 1 to 8: 0 and -3 size like one line, 9 like eight. Eight lines need 8
  // * 13 = 104 pixels, and 56 units give 121.
  const struct {
    int lines;
    int footnote;
  } cases[] = {{0, 9}, {1, 9}, {2, 16}, {3, 22}, {4, 29}, {6, 42}, {8, 56}, {9, 56}, {-3, 9}};
  for (const auto& c : cases) {
    client_->SetHeaderLines(c.lines, true, true);
    EXPECT_EQ(client_->GetTitleHeight(), 9) << c.lines;
    EXPECT_EQ(client_->GetFootnoteHeight(), c.footnote) << c.lines;
    // 9 units are 19.5 pixels, which lround takes to 20.
    EXPECT_EQ(TitleHeight(), Pixels(9)) << c.lines;
    EXPECT_EQ(FootnoteHeight(), Pixels(c.footnote)) << c.lines;
    EXPECT_GE(TitleHeight(), kTextLine) << "a whole line";
    EXPECT_GE(FootnoteHeight(), std::clamp(c.lines, 1, 8) * kTextLine) << "every line whole: " << c.lines;
    const TRect grid = client_->Grid().GetWindowRect();
    const TRect area = client_->GetWindowRect();
    // One pixel separates the grid from the line above and the line below, so with a title of 20
    // pixels the grid starts at 21.
    EXPECT_EQ(grid.top - area.top, Pixels(9) + 1) << c.lines;
    EXPECT_EQ(area.bottom - grid.bottom, Pixels(c.footnote) + 1) << c.lines;
  }
}

TEST_F(MatrixClientTest, AScaledScreenMakesSmallerUnitsAndMargins) {
  Make();
  // Changing the scale resizes nothing by itself here; the next SetHeaderLines call works out the
  // heights with it.
  ScreenScale = 1.25;
  client_->SetHeaderLines(3, true, true);
  EXPECT_EQ(client_->GetTitleHeight(), 7);
  EXPECT_EQ(client_->GetFootnoteHeight(), 15);
  // Pixels() holds for a scale of 1 only: it would turn 15 units into 33 pixels, less than the 39
  // that three lines need, so the control itself is measured.
  EXPECT_GE(FootnoteHeight(), 3 * kTextLine) << "the larger layout units still hold every line";
}

TEST_F(MatrixClientTest, HiddenLinesGiveTheGridTheClientLessTheGaps) {
  Make();
  client_->SetHeaderLines(3, false, false);
  const TRect grid = client_->Grid().GetWindowRect();
  const TRect area = client_->GetWindowRect();
  EXPECT_EQ(grid.top - area.top, 1);
  EXPECT_EQ(area.bottom - grid.bottom, 1);
  EXPECT_EQ(grid.Width(), area.Width());
  // The three lines given while the footnotes were hidden are remembered, hence 22 units and not
  // 9.
  client_->ShowFootnotes(true);
  EXPECT_EQ(FootnoteHeight(), Pixels(22));
  client_->ShowTitles(true);
  EXPECT_EQ(TitleHeight(), Pixels(9));
  client_->ShowFootnotes(false);
  client_->ShowTitles(false);
  // The two gaps of one pixel stay when both lines are hidden.
  EXPECT_EQ(client_->Grid().GetWindowRect().Height(), area.Height() - 2);
}

TEST_F(MatrixClientTest, NamedPagesWithATitleGetASecondTitleLine) {
  for (int page = 0; page < matrix_->GetNumPages(); ++page) {
    // The names are set before Make, so the client is built on pages that already have them.
    matrix_->GetPage(page)->GetNameLabel()->AddLabel(-1, ("Page " + std::to_string(page)).c_str(), page, 0);
  }
  Make();
  client_->ShowTitles(true);
  // 15 units are 32.5 pixels, rounded to 33, against the 26 that two lines need.
  EXPECT_EQ(TitleHeight(), Pixels(15));
  EXPECT_GE(TitleHeight(), 2 * kTextLine) << "the page line and the title, both whole";
  // Without the title "Rates" just the page line is left. The second ShowTitles call, though the
  // titles are already shown, is what sizes the line again.
  matrix_->SetTitle("");
  client_->ShowTitles(true);
  EXPECT_EQ(TitleHeight(), Pixels(9));
}

TEST_F(MatrixClientTest, TheGridsNotificationsReachTheParentAsCommandsOf500) {
  Make();
  // Creating and showing the windows may already have sent commands, and these must not count
  // among the two expected below.
  parent_.commands.clear();
  client_->Grid().Notify(TDataMtx::kColumnHeaderClick);
  client_->Grid().Notify(TDataMtx::kFocusChanged);
  ASSERT_EQ(parent_.commands.size(), 2u);
  EXPECT_EQ(parent_.commands[0], std::make_pair(500u, 258u));
  EXPECT_EQ(parent_.commands[1], std::make_pair(500u, 30u));
}

}  // namespace
