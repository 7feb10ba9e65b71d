// Out-of-range values are refused as the dialogs and the calculation refuse them, in plain words. In the survival
// sample, "99999" typed into the Parameters page's number of intervals stays four digits, and a confidence level of
// 150 typed into the Statistic page is refused by Execute with that page shown and no job window. The sample's text
// form with 99999 intervals or a level of 150 or 0 is read by the rules run-session reads it by: opened, it is
// refused at once in a plain box with the reader's sentence (never in the box of an unexpected exception), and no
// session window opens with a value put in its place. What run-session refuses against the database before any record
// is read, Execute refuses too, against the database the window has open: an MP-SIR session whose referent-rate table
// stores an event variable with a MaxValue beyond the codes its field holds (which the session takes over, and which
// sized tables of gigabytes) is refused in a plain box naming the section, the key and the value, no job starts, and
// the session window stays active.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/jobs/mdi_thread.h"
#include "client/sessionui/common/mdi_session.h"
#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/sessionui/survival/survival_dialog.h"
#include "client/sessionui/survival/survival_parameters_page.h"
#include "client/sessionui/survival/survival_statistic_page.h"
#include "client/shell/shell_ids.h"
#include "engine/prefs/preferences.h"
#include "tests/apps/orbalux/program_scenario.h"
#include "tests/support/io_test_support.h"
#include "tests/support/wide_event_table.h"

namespace scenario {
namespace {

constexpr const char* kLevelRefusal =
    "ALERT:\n\nConfidence interval level must be greater than 0.0 and less than 100.0 percent.";

class RefusedValuesTest : public ProgramScenario {};

TEST_F(RefusedValuesTest, TheSurvivalDialogKeepsFourDigitsAndRefusesALevelOf150) {
  EXPECT_EQ(RunProgram({Sample("survival-relative.vs")},
                       [this]() -> TScenarioTask {
                         co_await Until("the session window", [this] { return Find("TMDISession") != nullptr; });
                         auto& window = dynamic_cast<TMDISession&>(*Find("TMDISession"));
                         ClickTab(window, TSurvivalDialog::kParametersTab);
                         TDialogDriver parameters(*window.Dialog().GetPage(TSurvivalDialog::kParametersTab));
                         parameters.SetText(TSrvParamtersPage::kIntervalCountId, "");
                         parameters.Type(TSrvParamtersPage::kIntervalCountId, "99999");
                         EXPECT_EQ(parameters.GetText(TSrvParamtersPage::kIntervalCountId), "9999");
                         co_await Shot("99999 typed as the number of intervals");
                         parameters.SetText(TSrvParamtersPage::kIntervalCountId, "10");

                         ClickTab(window, TSurvivalDialog::kStatisticTab);
                         TDialogDriver statistic(*window.Dialog().GetPage(TSurvivalDialog::kStatisticTab));
                         statistic.SetText(TSrvStatisticPage::kConfidenceId, "");
                         statistic.Type(TSrvStatisticPage::kConfidenceId, "150");
                         ClickTab(window, TSurvivalDialog::kParametersTab);
                         ui.TakeAsked();
                         ui.AnswerBox(kLevelRefusal, IDOK);
                         Command(kExecute);
                         co_await Settled();
                         const std::vector<TScenarioHost::TAsked> asked = ui.TakeAsked();
                         EXPECT_EQ(asked.size(), 1u);
                         EXPECT_TRUE(!asked.empty() && asked[0].text == kLevelRefusal) << "the refusal of 150";
                         EXPECT_EQ(window.Dialog().GetTab()->Current, TSurvivalDialog::kStatisticTab);
                         EXPECT_EQ(Find("TMDIThread"), nullptr) << "a refused session left a job window";
                         co_await Shot("a level of 150 refused");
                         ui.AnswerBox("has been modified", IDNO);
                         Command(CM_EXIT);
                       }),
            0);
}

// A key of the survival sample's text, the value written there, and the value as the reader's sentence quotes it.
struct RefusedText {
  const char* key;
  const char* value;
  const char* quoted;
  const char* name;
};

class RefusedTextTest : public ProgramScenario, public ::testing::WithParamInterface<RefusedText> {};

TEST_P(RefusedTextTest, ASessionTextWithAValueTheReaderRefusesIsRefusedWhenOpened) {
  const char* key = GetParam().key;
  const char* value = GetParam().value;
  const std::string sentence = std::string("\"") + key + "\" in section [Flags] is not";
  std::string text = io_test::ReadAll(Sample("survival-relative.vs.txt"));
  const std::string line = std::string("\n") + key + "=";
  const size_t at = text.find(line);
  ASSERT_NE(at, std::string::npos) << key;
  const size_t start = at + line.size();
  text.replace(start, text.find('\n', start) - start, value);
  const std::string file = Path(std::string("refused-") + GetParam().name + ".vs.txt");
  io_test::WriteAll(file, text);
  ui.AnswerBox(sentence, IDOK);
  EXPECT_EQ(RunProgram({file},
                       [&]() -> TScenarioTask {
                         co_await Until("the session or its refusal",
                                        [this] { return Find("TMDISession") != nullptr || !ui.Asked().empty(); });
                         EXPECT_EQ(Find("TMDISession"), nullptr) << "the session opened with another value";
                         co_await Settled();
                         const std::vector<TScenarioHost::TAsked> asked = ui.TakeAsked();
                         EXPECT_EQ(asked.size(), 1u) << "one refusal";
                         for (const TScenarioHost::TAsked& box : asked) {
                           EXPECT_EQ(box.kind, "box") << box.text;
                           EXPECT_NE(box.text.find("Unable to read session."), std::string::npos) << box.text;
                           EXPECT_NE(box.text.find(sentence), std::string::npos) << box.text;
                           EXPECT_NE(box.text.find(std::string(": \"") + GetParam().quoted + "\""), std::string::npos)
                               << box.text;
                         }
                         EXPECT_EQ(Find("TMDISession"), nullptr) << "a refused session opened";
                         EXPECT_EQ(Find("TMDIThread"), nullptr) << "a refused session left a job window";
                         co_await Shot(std::string(key) + " " + value + " refused");
                         Command(CM_EXIT);
                       }),
            0);
}

INSTANTIATE_TEST_SUITE_P(Values, RefusedTextTest,
                         ::testing::Values(RefusedText{"Number of Intervals", "99999", "99999", "Intervals99999"},
                                           RefusedText{"Confidence Interval Level", "150", "150", "Level150"},
                                           // Opened with 95 in its dialog, and run at 95 %, before.
                                           RefusedText{"Confidence Interval Level", "0.000000", "0", "Level0"}),
                         [](const ::testing::TestParamInfo<RefusedText>& info) { return info.param.name; });

// The sample database copied, its referent-rate table's stored session giving the event variable a grouping and a
// MaxValue of 83935328 ("Primary Site" holds 5 bits), the copy the program's data location.
class RefusedReferentTableTest : public ProgramScenario {
 protected:
  RefusedReferentTableTest() {
    std::filesystem::copy(ORBALUX_SAMPLES "/database", database_, std::filesystem::copy_options::recursive);
    const std::string table = database_ + "/DB1000/DBID.1000.rrb";
    rate_table_test::WriteWideEventTable(table, table);
    TPreferences().SetDataLocation((database_ + "/").c_str(), 1, true);
  }

  const std::string database_ = Path("database");
};

TEST_F(RefusedReferentTableTest, ExecuteRefusesTheTableBeforeAJobStarts) {
  // The session takes the table's event variable as its first variable.
  const std::string refusal =
      "ALERT:\n\nInvalid File - \"MaxValue\" in section [Var1] is not a whole number from 0 to 31, the largest code "
      "field \"Primary Site\" holds (5 bits) or its format gives: \"83935328\"";
  EXPECT_EQ(RunProgram({Sample("mpsir.vm")},
                       [&]() -> TScenarioTask {
                         co_await Until("the session window", [this] { return Find("TMDISession") != nullptr; });
                         auto& window = dynamic_cast<TMDISession&>(*Find("TMDISession"));
                         ui.TakeAsked();
                         ui.AnswerBox(refusal, IDOK);
                         Command(kExecute);
                         co_await Settled();
                         const std::vector<TScenarioHost::TAsked> asked = ui.TakeAsked();
                         EXPECT_EQ(asked.size(), 1u) << "one refusal";
                         for (const TScenarioHost::TAsked& box : asked) {
                           EXPECT_EQ(box.kind, "box") << box.text;
                           EXPECT_EQ(box.text, refusal);
                           EXPECT_EQ(box.caption, "Execute");
                         }
                         EXPECT_EQ(Find("TMDIThread"), nullptr) << "a refused session started a job";
                         EXPECT_EQ(Active(), &window) << Describe(Active());
                         co_await Shot("the referent-rate table refused");
                         ui.AnswerBox("has been modified", IDNO);
                         Command(CM_EXIT);
                       }),
            0);
}

}  // namespace
}  // namespace scenario
