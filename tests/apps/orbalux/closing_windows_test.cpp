// Ending work with changed windows: Window > Close All answering No, and answering Yes, to a changed session and its
// fresh result; File > Exit with a changed new session answering No. Each question comes once, in the windows'
// order; the program then idles with nothing open and ends with 0, and what it leaves queued at its end runs
// cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/sessionui/common/mdi_session.h"
#include "client/shell/shell_ids.h"
#include "tests/apps/orbalux/program_scenario.h"

namespace scenario {
namespace {

constexpr const char* kQuestionEnd = " has been modified. Would you like to save the changes?";

std::vector<std::string> Texts(const std::vector<TScenarioHost::TAsked>& asked) {
  std::vector<std::string> texts;
  for (const TScenarioHost::TAsked& call : asked) {
    texts.push_back(call.kind == "box" ? call.text : call.kind);
  }
  return texts;
}

class CloseAllTest : public ProgramScenario {
 protected:
  // The survival sample opened, changed and executed; then Close All answered with answer; then Exit.
  int CloseAll(int answer) {
    return RunProgram({session_}, [this, answer]() -> TScenarioTask {
      co_await Until("the session window", [this] { return Find("TMDISession") != nullptr; });
      auto& window = dynamic_cast<TMDISession&>(*Find("TMDISession"));
      ChangeTitle(window, "Relative survival, revised");
      co_await Execute(window, "TMDISurvivalMatrix");
      const std::string matrix = Find("TMDISurvivalMatrix")->GetCaption();
      co_await Shot("before Close All");

      ui.TakeAsked();
      ui.AnswerBox(kQuestionEnd, answer);
      Command(CM_CLOSEALL);
      co_await Until("every window to close", [this] { return Children().empty(); });
      std::vector<std::string> expected = {"Session \"survival-relative.vs\"" + std::string(kQuestionEnd),
                                           "Matrix \"" + matrix + "\"" + kQuestionEnd};
      if (answer == IDYES) {
        expected.push_back("save");
      }
      EXPECT_EQ(Texts(ui.TakeAsked()), expected);
      // The program idles with nothing open: the tool bar's buttons ask their enablers, the frame repaints.
      co_await Pause(100);
      ExpectArrangement("after Close All");
      co_await Shot("after Close All");
      Command(CM_EXIT);
      EXPECT_TRUE(ui.TakeAsked().empty()) << "Exit with no window open asked something";
    });
  }

  const std::string session_ = Sample("survival-relative.vs");
};

TEST_F(CloseAllTest, AnsweringNoClosesTheChangedSessionAndItsResultUnsaved) {
  const auto before = std::filesystem::last_write_time(session_);
  EXPECT_EQ(CloseAll(IDNO), 0);
  EXPECT_EQ(std::filesystem::last_write_time(session_), before) << "the session was saved";
}

TEST_F(CloseAllTest, AnsweringYesSavesTheSessionAndTheResultBeforeClosingThem) {
  const std::string saved = Path("survival-relative.vsm");
  const std::string sample = ORBALUX_SAMPLES "/survival-relative.vs";
  ui.OnSaveFile([&saved](const TOpenSaveData&) { return saved; });
  EXPECT_EQ(CloseAll(IDYES), 0);
  EXPECT_TRUE(std::filesystem::exists(saved) && std::filesystem::file_size(saved) > 0) << "the result was not saved";
  std::error_code ignored;
  EXPECT_NE(std::filesystem::file_size(session_, ignored), std::filesystem::file_size(sample, ignored))
      << "the changed session was not saved over its file";
}

class ExitTest : public ProgramScenario, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ExitTest, ExitWithAChangedNewSessionAnsweringNoEndsTheProgram) {
  EXPECT_EQ(RunProgram({},
                       [&]() -> TScenarioTask {
                         Command(GetParam());
                         co_await Until("the new session window", [this] { return Find("TMDISession") != nullptr; });
                         auto& window = dynamic_cast<TMDISession&>(*Find("TMDISession"));
                         const std::string caption = window.GetCaption();
                         ExpectArrangement("the new session window opened");
                         ChangeTitle(window, "Changed, not saved");
                         co_await Settled();
                         co_await Shot(caption + " changed");
                         ui.TakeAsked();
                         ui.AnswerBox(kQuestionEnd, IDNO);
                         Command(CM_EXIT);
                         EXPECT_EQ(Texts(ui.TakeAsked()),
                                   std::vector<std::string>{"Session \"" + caption + "\"" + kQuestionEnd});
                       }),
            0);
}

INSTANTIATE_TEST_SUITE_P(NewSessions, ExitTest, ::testing::Values(CM_NEWFREQ, CM_NEWRATE),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                           return info.param == CM_NEWFREQ ? std::string("Frequency") : std::string("Rate");
                         });

}  // namespace
}  // namespace scenario
