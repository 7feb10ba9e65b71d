// The frequency pre-run checks on sessions built in the dialog's copy: size limits, the "other" grouping of merged
// variables with trends, the database's minimum of cases, variables of one grouping and the percentages.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/frequency/freq_dialog.h"
#include "client/sessionui/frequency/freq_statistic_page.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/frequency_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/frequency/freq_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

// The checks show three kinds of box, and WithType tells them apart. The refusals that take only
// OK and the "other" grouping question carry the exclamation icon, while the single-grouping and
// percentages questions carry the question icon.
constexpr uint32_t kAlert = MB_OK | MB_ICONEXCLAMATION;
constexpr uint32_t kQuestion = MB_YESNO | MB_ICONEXCLAMATION;
constexpr uint32_t kReportQuestion = MB_YESNO | MB_ICONQUESTION;

// The tests write variables and parameters straight into the dialog's session and call
// VerifySession themselves, so a case can hold combinations without going through the pages. An
// expected box has to be queued before that call, because it is answered while the call runs.
class FreqChecksTest : public FreqFixture {
 protected:
  // The dialog of a new frequency session, its copy replaced by an empty frequency session (trends when asked).
  TFreqDialog& Dialog(bool trends = false) {
    TFreqDialog& dialog = FreqWindow(nullptr).Freq();
    TSession session(statistic_codes::kFrequency);
    // The assignment below replaces the whole session, so the database the dialog picked is
    // carried over first. The checks that consult the database depend on it.
    session.SetParameter(frequency_parameters::kDatabaseId,
                         dialog.Session.GetParameter(frequency_parameters::kDatabaseId));
    session.SetParameter(frequency_parameters::kTrendsOnFrequencies, trends ? 1 : 0);
    dialog.Session = session;
    // Starting from tab 0 gives the tab expectations their meaning: a later 1, 3 or 4 can only
    // come from the check under test, and a 0 shows that nothing moved.
    dialog.SelectPage(0);
    return dialog;
  }
  static int CurrentTab(const TFreqDialog& dialog) { return dialog.GetTab()->Current; }
};

TEST_F(FreqChecksTest, TheMatrixSizeLimitsLetTheirLimitPassAndRefuseOneMore) {
  // An empty refusal marks sizes that must pass. For those no box is queued and VerifySession has
  // to return true.
  for (const TMatrixSizeCase& c : MatrixSizeCases()) {
    TFreqDialog& dialog = Dialog();
    AddSizedVariables(dialog.Session, c);
    if (!c.refusal.empty()) {
      ui.ExpectBox(c.refusal, "Execute").WithType(kAlert).Answer(IDOK);
    }
    EXPECT_EQ(dialog.VerifySession(), c.refusal.empty()) << c.refusal;
    EXPECT_TRUE(ui.Done());
    if (!c.refusal.empty()) {
      EXPECT_EQ(CurrentTab(dialog), 3);
    }
    // Each case opens its own window, so the last one is closed before the next dialog is built.
    // The reference held in this turn of the loop must not be used afterwards.
    CloseSessionWindows();
  }
}

TEST_F(FreqChecksTest, WithTrendsAMergedOtherGroupingMixingPopulationAndOtherFieldsIsAskedAbout) {
  // One grouping is enough to make the variable mixed: "Young Sites" limits age, a population
  // field, together with primary site, which is not one. "Old" limits age alone. What is left over
  // for "other" then includes people of 0-40 with another site, a group that no population count
  // describes.
  const std::vector<std::pair<std::string, std::string>> mixed = {
      {"Young Sites", "{main.Age at Diagnosis} = 0-40~AND {main.Primary Site} = 1"},
      {"Old", "{main.Age at Diagnosis} = 41-120"}};
  const std::string question =
      "ALERT:\n\nThe following merged variable:\n\nMixed\n\ncan not be used with the \"Include Other Grouping\"\n"
      "option when producing the requested trends.\nOrbalux can not determine populations or\nstandard "
      "populations for the \"other\" grouping.\nWould you like to run without the \"other\" grouping?";
  // An answer of 0 means that no question is expected. It cannot be confused with a button, as
  // IDYES and IDNO are both nonzero.
  struct Case {
    bool trends;
    bool known;
    int answer;
  };
  // Without trends nothing is examined; a merged variable the database does not know (a session file run outside the
  // program) is examined by its own groupings.
  for (const Case& c : {Case{false, true, 0}, Case{true, false, IDYES}, Case{true, false, IDNO},
                        Case{true, true, IDYES}, Case{true, true, IDNO}}) {
    TFreqDialog& dialog = Dialog(c.trends);
    if (c.known) {
      AddMergedVariable(*dialog.Database, "Mixed", mixed);
    }
    TSessionVar variable = MergedVariable("Mixed", TSessionVar::kRow, mixed);
    // As a session holds it, each grouping's statement follows its label.
    for (int32_t k = 0; k < variable.GetNumFormats(); ++k) {
      TVariableFormat& grouping = *variable.GetFormat(k);
      grouping.SetLabel((std::string(grouping.GetLabel()) + "~" + grouping.GetRawLabel()).c_str());
    }
    variable.SetAddOther(true);
    dialog.Session.AddVariable(variable);
    // A merged variable of population fields only is no question.
    const std::vector<std::pair<std::string, std::string>> ages = {{"Young", "{main.Age at Diagnosis} = 0-40"},
                                                                   {"Women", "{main.Sex} = 2"}};
    // "Ages" is added to the database in each case, so the known flag varies the lookup of "Mixed"
    // alone. Its own "other" grouping must survive both answers, which shows that Yes clears the
    // flag on the variable named in the question and not on its neighbours.
    AddMergedVariable(*dialog.Database, "Ages", ages);
    TSessionVar plain = MergedVariable("Ages", TSessionVar::kColumn, ages);
    plain.SetAddOther(true);
    dialog.Session.AddVariable(plain);
    if (c.answer != 0) {
      ui.ExpectBox(question, "Execute").WithType(kQuestion).Answer(c.answer);
    }
    // No refuses the run and leaves the variable as it was. Yes lets the run go on but drops
    // "other" from the session, so exactly one of the two expectations changes with each answer.
    EXPECT_EQ(dialog.VerifySession(), c.answer != IDNO);
    EXPECT_EQ(dialog.Session.GetVariable("Mixed")->GetAddOther(), c.answer != IDYES);
    EXPECT_TRUE(dialog.Session.GetVariable("Ages")->GetAddOther());
    // The tab moves for Yes as well as for No, so this depends on whether a question was asked and
    // not on the result.
    if (c.answer != 0) {
      EXPECT_EQ(CurrentTab(dialog), 3);
    }
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

TEST_F(FreqChecksTest, TheDatabaseMinimumOfCasesRefusesOnTheOutputTab) {
  struct Case {
    const char* minimumKey;
    double minCases;
    std::string refusal;
  };
  // A missing minimum and a minimum of "0" both accept 0 cases. With a minimum of 5, the value 4.9
  // is refused, so it is not rounded up first, and 5.7 passes, so the value need not be whole.
  const std::vector<Case> cases = {
      {nullptr, 0, ""},
      {"0", 0, ""},
      {"5", 0,
       "ALERT:\n\nFor this database, you must specify a number of cases for hiding statistics of 5 or greater."},
      {"5", 4.9,
       "ALERT:\n\nFor this database, you must specify a number of cases for hiding statistics of 5 or "
       "greater."},
      {"5", 5.7, ""},
  };
  for (const Case& c : cases) {
    // The catalogue is changed before the dialog is made, so that the dialog opens on a database
    // that already has the minimum. A null key leaves the entry unwritten, which is a different
    // case from writing "0".
    ExtendCatalogue([&c](QmIniFile& ini) {
      if (c.minimumKey != nullptr) {
        ini.GetSection("Database 1")->SetString("FreqRateMinCases", c.minimumKey);
      }
    });
    // The session stays without variables here, so the minimum is the one thing that can raise a
    // box.
    TFreqDialog& dialog = Dialog();
    dialog.Session.SetParameter(frequency_parameters::kMinCasesForRate, c.minCases);
    if (!c.refusal.empty()) {
      ui.ExpectBox(c.refusal, "Execute").WithType(kAlert).Answer(IDOK);
    }
    EXPECT_EQ(dialog.VerifySession(), c.refusal.empty()) << c.minCases;
    EXPECT_TRUE(ui.Done());
    if (!c.refusal.empty()) {
      EXPECT_EQ(CurrentTab(dialog), 4);
    }
    CloseSessionWindows();
  }
}

TEST_F(FreqChecksTest, VariablesOfOneGroupingAreAskedAboutAndTheTabFollowsTheLastListed) {
  struct Case {
    std::vector<TSessionVar> variables;
    std::string question;
    int answer;
    int tab;
  };
  // One defined grouping plus "other" gives the variable two rows, so it does not count as having
  // a single grouping, and the first case expects neither a question nor a change of tab.
  TSessionVar withOther = GroupedVariable("Sex", TSessionVar::kRow, {"1"});
  withOther.SetAddOther(true);
  const std::vector<Case> cases = {
      {{withOther, GroupedVariable("Race", TSessionVar::kColumn, {"1", "2"})}, "", 0, 0},
      {{GroupedVariable("Sex", TSessionVar::kRow, {"1"})},
       "ALERT:\n\nThe following variable has only one grouping defined:\n\n\tSex\n\nContinue?",
       IDYES,
       3},
      // The session keeps Population variables first: the last listed is on an axis.
      {{GroupedVariable("Sex", TSessionVar::kRow, {"1"}),
        GroupedVariable("Age", TSessionVar::kNotApplicable, {"0-99"}, TSessionVar::kPopulation)},
       "ALERT:\n\nThe following variables each have only one grouping defined:\n\n\tAge\n\tSex\n\nContinue?",
       IDNO,
       3},
      // Off the axes only a Population variable counts.
      {{GroupedVariable("Site", TSessionVar::kNotApplicable, {"1"}),
        GroupedVariable("Age", TSessionVar::kNotApplicable, {"0-99"}, TSessionVar::kPopulation)},
       "ALERT:\n\nThe following variable has only one grouping defined:\n\n\tAge\n\nContinue?",
       IDYES,
       1},
  };
  for (const Case& c : cases) {
    TFreqDialog& dialog = Dialog();
    for (const TSessionVar& variable : c.variables) {
      dialog.Session.AddVariable(variable);
    }
    if (c.answer != 0) {
      ui.ExpectBox(c.question, "Execute").WithType(kReportQuestion).Answer(c.answer);
    }
    EXPECT_EQ(dialog.VerifySession(), c.answer != IDNO) << c.question;
    // The tab is compared in each case, the silent one included. In the third case Age is added
    // last but listed first, so Sex decides and the row variable leads to tab 3. In the fourth Age
    // is the only one listed and leads to tab 1.
    EXPECT_EQ(CurrentTab(dialog), c.tab) << c.question;
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

TEST_F(FreqChecksTest, PercentagesThatTheTableCannotGiveAreTurnedOffOnYes) {
  const std::string noColumns =
      "ALERT:\n\nYou have requested row percentages.\nHowever, there are no column variables\nspecified on the "
      "table tab.\n\nTurn percentages off and continue?";
  const std::string noRows =
      "ALERT:\n\nYou have requested column percentages.\nHowever, there are no row variables\nspecified on the "
      "table tab.\n\nTurn percentages off and continue?";
  const std::string overlap =
      "ALERT:\n\nThe following variable:\n\n\tSpan\n\nis a column variable containing overlapping groupings.\n"
      "Percentages can not be calculated based on this variable.\n\nTurn percentages off and continue?";
  const std::string merged =
      "ALERT:\n\nThe following variables:\n\n\tM1\n\tM2\n\nare merged variables (column).  Orbalux can not "
      "determine if\nmerged variables contain overlapping groupings.\n\nOverlapping groupings would produce "
      "percentages with incorrect\ndenominators and totals.  Please verify that you do not have\noverlapping "
      "groupings in these variables before continuing.\n\nWould you like to continue?";
  // Percentages are 0 for none, 1 for row and 2 for column. The questions are queued in the order
  // in which they must appear, and the last field is the parameter's value after the check, which
  // has to stay unchanged when the answer is No.
  struct Case {
    double percentages;
    std::vector<TSessionVar> variables;
    std::vector<std::pair<std::string, int>> questions;
    bool passes;
    double after;
  };
  // The variables in these cases have two groupings each, which keeps the single-grouping question
  // from adding a box of its own.
  const TSessionVar row = GroupedVariable("Sex", TSessionVar::kRow, {"1", "2"});
  const TSessionVar page = GroupedVariable("Race", TSessionVar::kPage, {"1", "2"});
  // The ranges 1-5 and 3-8 share the values 3 to 5, so a case with value 4 would be counted in
  // both columns and the row's percentages would have the wrong denominator.
  const TSessionVar span = GroupedVariable("Span", TSessionVar::kColumn, {"1-5", "3-8"});
  // The two groupings of a merged variable are statements rather than value ranges, so the check
  // asks about them even though these two, sex 1 and sex 2, do not overlap.
  const TSessionVar m1 = MergedVariable("M1", TSessionVar::kColumn, {{"A", "{main.Sex} = 1"}, {"B", "{main.Sex} = 2"}});
  const TSessionVar m2 = MergedVariable("M2", TSessionVar::kColumn, {{"A", "{main.Sex} = 1"}, {"B", "{main.Sex} = 2"}});
  const std::vector<Case> cases = {
      {1, {row, page}, {{noColumns, IDYES}}, true, 0},
      {1, {row, page}, {{noColumns, IDNO}}, false, 1},
      {2, {GroupedVariable("Site", TSessionVar::kColumn, {"1", "2"})}, {{noRows, IDYES}}, true, 0},
      // Row variables serve column percentages: nothing is asked.
      {2, {row, span}, {}, true, 2},
      {1, {row, span}, {{overlap, IDNO}}, false, 1},
      // Yes in the overlap question still asks about the merged variables.
      {1, {row, span, m1, m2}, {{overlap, IDYES}, {merged, IDYES}}, true, 0},
      {1, {m1, m2}, {{merged, IDNO}}, false, 1},
  };
  for (const Case& c : cases) {
    TFreqDialog& dialog = Dialog();
    dialog.Session.SetParameter(frequency_parameters::kPercentagesDimension, c.percentages);
    for (const TSessionVar& variable : c.variables) {
      dialog.Session.AddVariable(variable);
    }
    for (const auto& [question, answer] : c.questions) {
      ui.ExpectBox(question, "Execute").WithType(kReportQuestion).Answer(answer);
    }
    EXPECT_EQ(dialog.VerifySession(), c.passes);
    EXPECT_EQ(dialog.Session.GetParameter(frequency_parameters::kPercentagesDimension), c.after);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

TEST_F(FreqChecksTest, TurningPercentagesOffChecksNoneOnTheStatisticPage) {
  TFreqDialog& dialog = Dialog();
  // The statistic page has to be opened before it is fetched and driven. Row is then clicked so
  // that None is not already checked when the check runs.
  dialog.SelectPage(1);
  TFreqStatisticPage& page = *dialog.GetStatisticPage();
  TDialogDriver d(page);
  d.Click(TFreqStatisticPage::kRowId);
  dialog.Session.SetParameter(frequency_parameters::kPercentagesDimension, 1);
  dialog.Session.AddVariable(GroupedVariable("Sex", TSessionVar::kRow, {"1", "2"}));
  // The click above counts as an edit, so the flag is cleared here. The IsModified expectation
  // below then proves that the check itself marked the page.
  page.ClearModified();
  ui.ExpectBox(
        "ALERT:\n\nYou have requested row percentages.\nHowever, there are no column variables\nspecified on "
        "the table tab.\n\nTurn percentages off and continue?",
        "Execute")
      .Answer(IDYES);
  EXPECT_TRUE(dialog.VerifySession());
  EXPECT_TRUE(ui.Done());
  // The open page and the session must agree after Yes. If the parameter alone were reset, the
  // page would still show Row and could store it again.
  EXPECT_TRUE(d.IsChecked(TFreqStatisticPage::kNoneId));
  EXPECT_FALSE(d.IsChecked(TFreqStatisticPage::kRowId));
  EXPECT_TRUE(page.IsModified());
  EXPECT_EQ(dialog.Session.GetParameter(frequency_parameters::kPercentagesDimension), 0);
}

}  // namespace
}  // namespace session_test
