// The active window after each box once a session has been executed: the frequency sample run, then a new rate
// session whose Statistic page was looked at (the focus inside its pages while the run disables them) run too; from
// each result window Export, Copy All Pages and Save As twice (the second over the file the first wrote). After every
// command that asked something the window that ran it is the active window again (the runner checks that after each
// command), never the rate session.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/results/mdi_matrix.h"
#include "client/sessionui/common/mdi_session.h"
#include "client/shell/export_dialog.h"
#include "client/shell/shell_ids.h"
#include "tests/apps/orbalux/program_scenario.h"

namespace scenario {
namespace {

// The Statistic page's tab.
constexpr int kStatisticTab = 1;

class ActiveWindowTest : public ProgramScenario {
 protected:
  ActiveWindowTest() {
    ui.AnswerBox("Do you want to include variable definitions?", IDNO);
    ui.AnswerBox("has been modified", IDNO);
    ui.AnswerBox("Would you like to replace?", IDOK);
    ui.OnDialog("ExportBox", [this](TDialogDriver& d) {
      d.SetText(TExportDialog::kDataFileId, Path("export.txt"));
      d.SetText(TExportDialog::kDictionaryFileId, Path("export.dic"));
      d.Click(IDOK);
    });
  }

  // Export, Copy All Pages and Save As twice from the result window.
  TScenarioTask UseResult(TMDIMatrix& result, const std::string& saved) {
    Activate(result);
    co_await Settled();
    Command(TMDIMatrix::kExportText);
    co_await Settled();
    co_await Shot(result.GetCaption() + " exported");
    if (Enabled(TMDIMatrix::kCopyAllPages)) {
      Command(TMDIMatrix::kCopyAllPages);
      co_await Settled();
    }
    ui.OnSaveFile([saved](const TOpenSaveData&) { return saved; });
    for (int time = 0; time < 2; ++time) {
      Command(TMDIMatrix::kSaveAs);
      co_await Settled();
    }
    EXPECT_TRUE(std::filesystem::exists(saved)) << result.GetCaption() << " was not saved";
    co_await Shot(result.GetCaption() + " saved");
  }
};

TEST_F(ActiveWindowTest, EveryBoxOfAResultWindowLeavesThatWindowActiveAfterASessionRan) {
  EXPECT_EQ(RunProgram({Sample("frequency.vf")},
                       [this]() -> TScenarioTask {
                         co_await Until("the session window", [this] { return Find("TMDISession") != nullptr; });
                         auto& sample = dynamic_cast<TMDISession&>(*Find("TMDISession"));
                         co_await Execute(sample, "TMDIIncidenceMatrix");
                         auto& frequencies = dynamic_cast<TMDIMatrix&>(*Find("TMDIIncidenceMatrix"));

                         Command(CM_NEWRATE);
                         co_await Until("the new rate session", [&] {
                           return dynamic_cast<TMDISession*>(Active()) != nullptr && Active() != &sample;
                         });
                         auto& rates = dynamic_cast<TMDISession&>(*Active());
                         ClickTab(rates, kStatisticTab);
                         co_await Settled();
                         Command(kExecute);
                         TMDIMatrix* rateResult = nullptr;
                         co_await Until("the rate session's result", [&] {
                           for (TMDIChild* child : Children()) {
                             if (auto* matrix = dynamic_cast<TMDIMatrix*>(child);
                                 matrix != nullptr && matrix != &frequencies) {
                               rateResult = matrix;
                             }
                           }
                           return rateResult != nullptr;
                         });
                         co_await Shot("the new rate session executed");

                         co_await UseResult(*rateResult, Path("rates.vim"));
                         co_await UseResult(frequencies, Path("frequencies.vfm"));
                         Command(CM_EXIT);
                       }),
            0);
}

}  // namespace
}  // namespace scenario
