// What the session pages complete when they store a session is complete in what they stored: the engine's
// completions, called again on a session the program's pages stored for a run, change nothing, for every sample and
// for the sessions whose completions the kinds' tests run alike in the program and in run-session.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/sessionui/common/vell_dialog.h"
#include "engine/prerun/page_completions.h"
#include "engine/session/session.h"
#include "tests/client/sessionui/windows/pre_run_refusals.h"
#include "tests/support/io_test_support.h"

namespace session_test {
namespace {

// Any box is a failure: a stored session holds what the completions would refuse or ask.
class TNoBoxes : public TPreRunAnswers {
 public:
  void Refuse(const TPreRunBox& box) override { ADD_FAILURE() << "refused: " << box.text; }
  bool Ask(const TPreRunBox& box) override {
    ADD_FAILURE() << "asked: " << box.text;
    return false;
  }
  void Tell(const TPreRunBox& box) override { ADD_FAILURE() << "told: " << box.text; }
};

// The session's text form, for comparing sessions.
std::string TextOf(const TSession& session, const std::string& path) {
  EXPECT_TRUE(session.ExportAsText(path.c_str()));
  return io_test::ReadAll(path);
}

using PreRunCompletionsTest = PreRunRefusalTest;

TEST_F(PreRunCompletionsTest, ASessionThePagesStoredIsCompleteAlready) {
  using session_edit::Edit;
  const std::vector<std::pair<std::string, std::vector<Edit>>> cases = {
      {"frequency.vf", {}},
      {"crude-rates.vi", {}},
      {"age-adjusted-trends.vi", {}},
      {"referent-rates.vi", {}},
      {"case-listing.vl", {}},
      {"survival-listing.vs", {}},
      {"survival-relative.vs", {}},
      {"survival-period.vs", {}},
      {"prevalence.vp", {}},
      {"mpsir.vm", {}},
      {"trends on frequencies", {{"frequency.vf", "Flags", "Trends on Frequencies", "true"}}},
      {"cause-specific survival", {{"survival-relative.vs", "Flags", "Statistic", "9 (Cause-specific Survival)"}}},
      {"a listing of observed survival", {{"survival-listing.vs", "Flags", "Statistic", "6 (Observed Survival)"}}},
      {"the special interval in the summary and the zeroth interval",
       {{"survival-relative.vs", "Flags", "Use Special Interval in Summary", "true"},
        {"survival-relative.vs", "Flags", "Include Zeroth Interval", "true"}}},
      {"a period analysis of three years per cohort", {{"survival-period.vs", "Flags", "Period Interval Years", "3"}}},
      {"MP-SIR frequencies of the records before the index record",
       {{"mpsir.vm", "Flags", "Output Table Type", "2 (Frequency)"},
        {"mpsir.vm", "Flags", "Count Only Index Record for Frequency", "false"},
        {"mpsir.vm", "Flags", "Count Records Before Index", "true"},
        {"mpsir.vm", "Var3", "Dimension", "7 (Alt Row)"},
        {"mpsir.vm", "Var4", "Dimension", "3 (Not Applicable)"},
        {"mpsir.vm", "Var4", "Dimension Level", "0"},
        {"mpsir.vm", "Var5", "Dimension", "3 (Not Applicable)"},
        {"mpsir.vm", "Var6", "Dimension", "3 (Not Applicable)"}}},
      {"display by time before the prevalence date",
       {{"prevalence.vp", "Flags", "Display by Time Prior to Pravalence Date", "true"},
        {"prevalence.vp", "Session", "Type", "Limited-Duration Prevalence\r\nInterval=1,5"}}},
  };
  for (const auto& [what, edits] : cases) {
    SCOPED_TRACE(what);
    const io_test::TempDir folder;
    ASSERT_TRUE(Client().OpenFile(edits.empty() ? kSamples + "/" + what : EditedSession(edits, folder)));
    TMDISession* window = LastSessionWindow();
    ASSERT_NE(window, nullptr);
    TVELLDialog& dialog = window->Dialog();
    ASSERT_TRUE(dialog.StorePages(true));
    TSession completed(dialog.Session);
    TNoBoxes answers;
    EXPECT_TRUE(CompleteAsPagesStore(completed, *dialog.Database, answers));
    EXPECT_EQ(TextOf(completed, folder.Path("completed.txt")), TextOf(dialog.Session, folder.Path("stored.txt")));
    CloseSessionWindows();
  }
}

}  // namespace
}  // namespace session_test
