// A second start while the running program shows a box: the program runs with its data location gone; a second
// start hands it six sample sessions, and the first of them asks "Invalid Data Location". While the user takes the
// preferences dialog slowly (the location's folder comes back meanwhile), the second start waits; once the dialog is
// answered every one of the six sessions opens, and the second start ends with 0 without telling of files not opened.
#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "client/sessionui/common/mdi_session.h"
#include "client/shell/program_entry.h"
#include "client/shell/shell_ids.h"
#include "engine/prefs/preferences.h"
#include "tests/apps/orbalux/program_scenario.h"

namespace scenario {
namespace {

// How long the user looks at the preferences dialog before answering it.
constexpr int kThinkingMs = 1500;
// How long the running program may take to open the six sessions under the sanitizers.
constexpr int kOpenWaitMs = 120000;

class SecondStartTest : public ProgramScenario {
 protected:
  SecondStartTest() { TPreferences().SetDataLocation((location_ + "/").c_str(), 1, true); }

  // The location the program was started with, gone until the user looks at the preferences.
  const std::string location_ = Path("data");
};

TEST_F(SecondStartTest, ASecondStartWaitsForABoxAndThenEveryFileOpens) {
  const std::vector<std::string> samples = {"crude-rates.vi",      "age-adjusted-trends.vi", "case-listing.vl",
                                            "survival-listing.vs", "survival-relative.vs",   "prevalence.vp"};
  std::vector<std::string> arguments = {"orbalux"};
  for (const std::string& sample : samples) {
    arguments.push_back(Sample(sample));
  }
  std::atomic<bool> ended{false};
  std::atomic<int> code{-1};
  std::thread second;
  ui.AnswerBox("Invalid Data Location", IDYES);
  ui.OnDialog("PreferencesBox", [&](TDialogDriver& dialog) {
    std::filesystem::copy(ORBALUX_SAMPLES "/database", location_, std::filesystem::copy_options::recursive);
    QTest::qWait(kThinkingMs);
    EXPECT_FALSE(ended) << "the second start ended while the running program's box waited for an answer";
    dialog.Click(IDOK);
  });
  EXPECT_EQ(RunProgram({},
                       [&]() -> TScenarioTask {
                         second = std::thread([&] {
                           std::vector<char*> argv;
                           for (std::string& argument : arguments) {
                             argv.push_back(argument.data());
                           }
                           argv.push_back(nullptr);
                           code = OwlMain(static_cast<int>(arguments.size()), argv.data());
                           ended = true;
                         });
                         co_await Until(
                             "the second start to end", [&] { return ended.load(); }, kOpenWaitMs);
                         second.join();
                         EXPECT_EQ(code, 0);
                         std::vector<std::string> opened;
                         for (const TMDIChild* child : Children()) {
                           if (dynamic_cast<const TMDISession*>(child) != nullptr) {
                             opened.push_back(child->GetCaption());
                           }
                         }
                         EXPECT_EQ(opened, samples) << "not every file of the second start opened, in its order";
                         co_await Shot("the second start's six sessions open");
                         Command(CM_EXIT);
                       }),
            0);
  if (second.joinable()) {
    second.join();
  }
}

}  // namespace
}  // namespace scenario
