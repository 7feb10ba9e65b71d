// A second start while the running program shows a box: the program runs with its data location gone, and a second
// start hands it sample sessions. When the first of them asks "Invalid Data Location" and the user takes the
// preferences dialog slowly (the location's folder comes back meanwhile), the second start waits; once the dialog is
// answered every one of the six sessions opens, and the second start ends with 0 without telling of files not
// opened. When the box is already up for the user's own new session as the second start comes, the question is asked
// once: the handed-over session waits for the answer and for the new session's window, and then opens, active,
// without asking again.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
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

// How long the user looks at a box or the preferences dialog before answering it.
constexpr int kThinkingMs = 1500;
// How long the running program may take to open the sessions under the sanitizers.
constexpr int kOpenWaitMs = 120000;
constexpr const char* kLocationQuestion = "Invalid Data Location";

class SecondStartTest : public ProgramScenario {
 protected:
  SecondStartTest() { TPreferences().SetDataLocation((location_ + "/").c_str(), 1, true); }
  ~SecondStartTest() override {
    if (second_.joinable()) {
      second_.join();
    }
  }

  // A second start handing over the samples, run on a thread of its own as another process of the user's would.
  void StartSecond(const std::vector<std::string>& samples) {
    arguments_ = {"orbalux"};
    for (const std::string& sample : samples) {
      arguments_.push_back(Sample(sample));
    }
    second_ = std::thread([this] {
      std::vector<char*> argv;
      for (std::string& argument : arguments_) {
        argv.push_back(argument.data());
      }
      argv.push_back(nullptr);
      code_ = OwlMain(static_cast<int>(arguments_.size()), argv.data());
      ended_ = true;
    });
  }

  // Waits for the second start to end.
  TScenarioTask EndOfSecond() {
    co_await Until(
        "the second start to end", [this] { return ended_.load(); }, kOpenWaitMs);
    second_.join();
  }

  // The preferences dialog, answered OK once the location's folder is back.
  void MendLocationInPreferences() {
    ui.OnDialog("PreferencesBox", [this](TDialogDriver& dialog) {
      std::filesystem::copy(ORBALUX_SAMPLES "/database", location_,
                            std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
      QTest::qWait(kThinkingMs);
      EXPECT_FALSE(ended_) << "the second start ended while the running program's box waited for an answer";
      dialog.Click(IDOK);
    });
  }

  std::vector<std::string> OpenSessions() const {
    std::vector<std::string> opened;
    for (const TMDIChild* child : Children()) {
      if (dynamic_cast<const TMDISession*>(child) != nullptr) {
        opened.push_back(child->GetCaption());
      }
    }
    return opened;
  }

  size_t Asked(const std::string& kind, const std::string& part) const {
    return static_cast<size_t>(std::count_if(ui.Asked().begin(), ui.Asked().end(), [&](const TScenarioHost::TAsked& a) {
      return a.kind == kind && a.text.find(part) != std::string::npos;
    }));
  }

  // The location the program was started with, gone until the user looks at the preferences.
  const std::string location_ = Path("data");
  std::vector<std::string> arguments_;
  std::thread second_;
  std::atomic<bool> ended_{false};
  std::atomic<int> code_{-1};
};

TEST_F(SecondStartTest, ASecondStartWaitsForABoxAndThenEveryFileOpens) {
  const std::vector<std::string> samples = {"crude-rates.vi",      "age-adjusted-trends.vi", "case-listing.vl",
                                            "survival-listing.vs", "survival-relative.vs",   "prevalence.vp"};
  ui.AnswerBox(kLocationQuestion, IDYES);
  MendLocationInPreferences();
  EXPECT_EQ(RunProgram({},
                       [&]() -> TScenarioTask {
                         StartSecond(samples);
                         co_await EndOfSecond();
                         EXPECT_EQ(code_, 0);
                         EXPECT_EQ(OpenSessions(), samples)
                             << "not every file of the second start opened, in its order";
                         co_await Shot("the second start's six sessions open");
                         Command(CM_EXIT);
                       }),
            0);
}

TEST_F(SecondStartTest, AFileHandedOverWhileTheLocationBoxAsksWaitsForItsAnswer) {
  ui.AnswerBox(kLocationQuestion, IDYES, [this] {
    if (second_.joinable()) {
      return;
    }
    StartSecond({"crude-rates.vi"});
    EXPECT_FALSE(QTest::qWaitFor([this] { return Asked("box", kLocationQuestion) > 1; }, kThinkingMs))
        << "the handed-over session asked about the data locations in a box over the one that asked already";
  });
  MendLocationInPreferences();
  EXPECT_EQ(RunProgram({},
                       [this]() -> TScenarioTask {
                         Command(CM_NEWFREQ);
                         co_await EndOfSecond();
                         EXPECT_EQ(code_, 0);
                         EXPECT_EQ(Asked("box", kLocationQuestion), 1u);
                         EXPECT_EQ(Asked("dialog", "PreferencesBox"), 1u);
                         EXPECT_EQ(OpenSessions(), (std::vector<std::string>{"Frequency Session-1", "crude-rates.vi"}));
                         EXPECT_TRUE(Active() != nullptr && Active()->GetCaption() == "crude-rates.vi")
                             << Describe(Active()) << " is active, not the handed-over session, which opened last";
                         co_await Shot("the new session and the handed-over one open");
                         Command(CM_EXIT);
                       }),
            0);
}

}  // namespace
}  // namespace scenario
