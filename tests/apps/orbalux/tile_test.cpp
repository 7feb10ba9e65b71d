// Window > Tile with more windows than fit side by side: six and eight sample sessions opened from the command line,
// tiled, so that every window lies inside the client with its caption showing; the one listed first in the Window
// menu, chosen there, becomes the active window in front of the others. Then Tile after a run and Cascade, and a new
// session opened after it: every session window's dialog fills its window, and the new window shows its own
// contents, not what lay beneath it.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "client/sessionui/common/mdi_session.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/shell/shell_ids.h"
#include "client/shell/zibb_mdi_client.h"
#include "platform/ui/mdi.h"
#include "tests/apps/orbalux/program_scenario.h"

namespace scenario {
namespace {

const std::vector<std::string> kSamples = {"frequency.vf",           "crude-rates.vi",    "survival-relative.vs",
                                           "prevalence.vp",          "mpsir.vm",          "case-listing.vl",
                                           "age-adjusted-trends.vi", "survival-period.vs"};

class TileTest : public ProgramScenario, public ::testing::WithParamInterface<size_t> {};

TEST_P(TileTest, TilePlacesEveryWindowInsideTheClientAndTheOneChosenInFront) {
  const size_t count = GetParam();
  std::vector<std::string> files;
  for (size_t n = 0; n < count; ++n) {
    files.push_back(Sample(kSamples[n]));
  }
  EXPECT_EQ(RunProgram(files,
                       [&]() -> TScenarioTask {
                         co_await Until("the session windows", [&] { return Children().size() >= count; });
                         co_await Pause(200);
                         Command(CM_TILECHILDREN);
                         co_await Pause(100);
                         ExpectArrangement("after Tile");
                         co_await Shot("after Tile");

                         // The first one listed lies behind the others; chosen, it comes to the front.
                         TMDIChild& chosen = *Children().front();
                         Command(TMDIClient::kFirstChildCommand);
                         co_await Until("the chosen window to be active", [&] { return Active() == &chosen; });
                         co_await Pause(100);
                         const auto* area = qobject_cast<const QMdiArea*>(Client().GetWidget());
                         EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).back(), chosen.GetWidget())
                             << Describe(&chosen) << " is not in front";
                         EXPECT_TRUE(area->viewport()->rect().contains(chosen.GetWidget()->geometry()))
                             << Describe(&chosen) << " reaches out of the client";
                         co_await Shot(chosen.GetCaption() + " chosen from the Window menu");
                         Command(CM_EXIT);
                       }),
            0);
}

class TileAfterARunTest : public ProgramScenario {};

TEST_F(TileAfterARunTest, TiledSessionWindowsAndANewOneShowTheirOwnContentsWhole) {
  EXPECT_EQ(RunProgram({Sample("age-adjusted-trends.vi"), Sample("crude-rates.vi")},
                       [this]() -> TScenarioTask {
                         co_await Until("the session windows", [this] { return Children().size() == 2; });
                         auto& rates = dynamic_cast<TMDISession&>(*Children()[1]);
                         Activate(rates);
                         co_await Execute(rates, "TMDIIncidenceMatrix");
                         Command(CM_CASCADECHILDREN);
                         co_await Pause(100);
                         Command(CM_TILECHILDREN);
                         co_await Pause(200);
                         ExpectArrangement("after Tile");
                         for (TMDIChild* window : Children()) {
                           ExpectShownAsPainted(*window, "after Tile");
                         }
                         co_await Shot("after Cascade and Tile");

                         Command(CM_NEWFREQ);
                         co_await Until("the new session window", [this] { return Children().size() == 4; });
                         co_await Pause(200);
                         // It opens where Cascade would put one more window, over the tiled ones.
                         ExpectShownAsPainted(*Active(), "a new session after Tile");
                         co_await Shot("a new session after Tile");
                         ui.AnswerBox("has been modified", IDNO);
                         Command(CM_EXIT);
                       }),
            0);
}

INSTANTIATE_TEST_SUITE_P(Windows, TileTest, ::testing::Values(size_t{6}, size_t{8}),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::to_string(info.param) + "Windows";
                         });

}  // namespace
}  // namespace scenario
