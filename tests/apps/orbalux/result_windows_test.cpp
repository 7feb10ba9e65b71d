// What the result windows look like after a user's commands: a larger, bold font on the age-adjusted trends leaves
// every header and every number of the matrix whole in its cell; a session run from its maximised window opens its
// result maximised in front; and each printout of the samples' windows proposes a PDF named after the window that
// prints, whichever window printed before it.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "client/results/data_mtx.h"
#include "client/results/mdi_matrix.h"
#include "client/sessionui/common/mdi_session.h"
#include "client/shell/shell_ids.h"
#include "client/shell/zibb_mdi_client.h"
#include "platform/ui/dc.h"
#include "platform/ui/font.h"
#include "tests/apps/orbalux/program_scenario.h"
#include "tests/support/ui/recording_device.h"

namespace scenario {
namespace {

constexpr const char* kMatrixClass = "TMDIIncidenceMatrix";
// The font the user chose: Arial, 14 points, bold.
constexpr int kChosenPoints = 14;

class ResultWindowsTest : public ProgramScenario {
 protected:
  ResultWindowsTest() {
    ui.AnswerBox("Do you want to include variable definitions?", IDNO);
    ui.AnswerBox("has been modified", IDNO);
  }

  // The open session window of that caption; null when none.
  TMDISession* Session(const std::string& caption) const {
    for (TMDIChild* child : Children()) {
      if (auto* session = dynamic_cast<TMDISession*>(child); session != nullptr && session->GetCaption() == caption) {
        return session;
      }
    }
    return nullptr;
  }
};

// The texts the grid shows cut: a run of a body cell or of a header cell of the innermost level that reaches past
// its cell, and the marks shown for a number wider than its cell; each with where it was seen. Every column is
// brought into view in turn.
std::vector<std::string> CutCells(TDataMtx& grid) {
  constexpr TColor kFlagRed{255, 0, 0};
  std::vector<std::string> cut;
  const TMatrixGridLayout& layout = grid.Layout();
  const int32_t range = grid.Scroller().XRange;
  for (int32_t position = 0; position <= range; ++position) {
    grid.Scroller().ScrollToCol(position);
    const ui_test::TRecordedPage page = ui_test::RecordPaint(grid);
    for (const ui_test::TRecordedText& run : page.texts) {
      const std::string where = "\"" + run.text + "\" with the columns scrolled by " + std::to_string(position);
      if (run.color != kFlagRed && run.text.find_first_not_of('*') == std::string::npos) {
        cut.push_back(where + ": the marks of a number too wide");
        continue;
      }
      // The slots under the run's middle: a cell of the body or of a header's innermost level (slot -1).
      const int32_t col = layout.HitSlot(true, static_cast<int>(run.x + run.advance / 2), true);
      const int32_t row = layout.HitSlot(false, static_cast<int>(run.y) - 1, true);
      TRect cell;
      if (col < -1 || row < -1 || (col < 0 && row < 0) || layout.GetCellRect(row, col, cell) != 0) {
        continue;
      }
      if (run.x < cell.left || run.x + run.advance > cell.right + 1) {
        cut.push_back(where + ": wider than its cell");
      }
    }
  }
  grid.Scroller().ScrollToCol(0);
  return cut;
}

TEST_F(ResultWindowsTest, ALargerBoldFontSizesEveryColumnAndRowOfTheMatrixToItsContents) {
  ui.OnFont([](TChooseFontData& data) {
    SetLogFontFace(data.LogFont, "Arial");
    data.LogFont.lfHeight = -(kChosenPoints * TScreenDC().GetDeviceCaps(LOGPIXELSY) + 36) / 72;
    data.LogFont.lfWeight = FW_BOLD;
  });
  EXPECT_EQ(RunProgram({Sample("age-adjusted-trends.vi")},
                       [this]() -> TScenarioTask {
                         co_await Until("the session window", [this] { return Find("TMDISession") != nullptr; });
                         co_await Execute(dynamic_cast<TMDISession&>(*Find("TMDISession")), kMatrixClass);
                         auto& window = dynamic_cast<TMDIMatrix&>(*Find(kMatrixClass));
                         co_await Shot("the age-adjusted trends");
                         Command(TMDIMatrix::kFont);
                         co_await Settled();
                         co_await Shot("the age-adjusted trends in Arial 14 bold");
                         EXPECT_EQ(window.Grid().GetFonts().data.GetFaceName(), "Arial");
                         for (const std::string& text : CutCells(window.Grid())) {
                           ADD_FAILURE() << "after the font: " << text;
                         }
                         Command(CM_EXIT);
                       }),
            0);
}

TEST_F(ResultWindowsTest, ASessionRunFromItsMaximisedWindowOpensItsResultMaximisedInFront) {
  EXPECT_EQ(RunProgram({Sample("frequency.vf")},
                       [this]() -> TScenarioTask {
                         co_await Until("the session window", [this] { return Find("TMDISession") != nullptr; });
                         auto& session = dynamic_cast<TMDISession&>(*Find("TMDISession"));
                         session.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
                         co_await Until("the session maximised", [&session] { return session.IsZoomed(); });
                         co_await Execute(session, kMatrixClass);
                         co_await Settled();
                         TMDIChild& result = *Find(kMatrixClass);
                         co_await Shot("the result of the maximised session");
                         EXPECT_EQ(Active(), &result);
                         EXPECT_TRUE(result.IsZoomed()) << "the result opened at its normal size";
                         const auto& area = *qobject_cast<const QMdiArea*>(Client().GetWidget());
                         EXPECT_EQ(result.GetWidget()->geometry(), area.viewport()->rect())
                             << "the result does not fill the client";
                         EXPECT_EQ(area.subWindowList(QMdiArea::StackingOrder).back(), result.GetWidget())
                             << "the result is not in front";
                         Command(CM_EXIT);
                       }),
            0);
}

TEST_F(ResultWindowsTest, EachPrintoutProposesAPdfNamedAfterTheWindowThatPrints) {
  std::vector<std::string> proposed;
  ui.OnPrint([this, &proposed](TPrintDialogData& data) {
    proposed.push_back(std::filesystem::path(data.OutputFile).filename().string());
    data.Flags = PD_PAGENUMS;
    data.FromPage = 1;
    data.ToPage = 1;
    data.OutputFile = Path("printed.pdf");
  });
  const std::vector<std::string> sessions = {"frequency.vf", "crude-rates.vi", "case-listing.vl"};
  std::vector<std::string> files;
  for (const std::string& session : sessions) {
    files.push_back(Sample(session));
  }
  EXPECT_EQ(RunProgram(files,
                       [&]() -> TScenarioTask {
                         co_await Until("the session windows", [&] { return Session(sessions.back()) != nullptr; });
                         for (const std::string& caption : {"case-listing.vl", "frequency.vf", "crude-rates.vi"}) {
                           Activate(*Session(caption));
                           co_await Settled();
                           Command(CM_PRINT);
                           co_await Settled();
                           EXPECT_EQ(proposed.empty() ? std::string() : proposed.back(), caption + std::string(".pdf"))
                               << "File > Print on " << caption;
                         }
                         Command(CM_EXIT);
                       }),
            0);
}

}  // namespace
}  // namespace scenario
