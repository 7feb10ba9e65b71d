// The prevalence pre-run checks on sessions stored from the dialog's pages and then edited: output and method,
// size limits, merged negations, single groupings, problem, age and warning variables, cohorts, coverage, cut
// points, confidence, minimums, the multiple-primary notes, the age-adjusted coverage and the upload notice.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/prevalence/prev_statistic_page.h"
#include "client/shell/repeat_warning.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/headless_catalog_ui.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/server_comm_interface.h"
#include "engine/prefs/preferences.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/frequency/freq_fixture.h"
#include "tests/client/sessionui/prevalence/prev_fixture.h"
#include "tests/engine/catalog/catalog_test_support.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

// VerifySession is the gate between the prevalence dialog and a run, and these tests take it
// through its checks one by one. Dialog() stores a valid session, the test edits dialog.Session or
// the catalogue to trip a check, and the expected box is registered with the ui driver before the
// call. What is compared is the return value, the tab left open, the parameters that record an
// accepted warning, and ui.Done(). Variables that are not under test are also added as cohorts
// where needed, because an uncovered table variable brings up a further warning. The last test
// replaces the fixture's catalogue with a scripted server and a local folder.
constexpr uint32_t kAlert = MB_OK | MB_ICONEXCLAMATION;
constexpr uint32_t kReportQuestion = MB_YESNO | MB_ICONQUESTION;
constexpr const char* kAge = "Age at Diagnosis";
constexpr const char* kSite = "Primary Site";
constexpr const char* kSex = "Sex";

class PrevChecksTest : public PrevFixture {
 protected:
  // A new session stored from every page, its prevalence date January 1, 2021 (which the populations cover), then
  // the session's kind of statistic and outputs as given.
  TPrevDialog& Dialog(int32_t statistic = statistic_codes::kPrevalenceCounts) {
    TPrevDialog& dialog = PrevWindow(nullptr).Prev();
    // The pages are opened from last to first, which leaves tab 0 in front; a check that opens
    // another tab can then be recognised by its number.
    for (int n = 5; n >= 0; --n) {
      dialog.SelectPage(n);
    }
    TDialogDriver(*dialog.GetStatisticPage()).SelectString(TPrevStatisticPage::kYearId, "2021");
    // The pages write into dialog.Session here, so this must precede the edits; storing later
    // would undo them. VerifySession works on the edited session.
    EXPECT_TRUE(dialog.StorePages(true));
    dialog.Session.SetStatistic(statistic);
    return dialog;
  }
  // Tabs are numbered from 0, in step with SelectPage.
  static int CurrentTab(const TPrevDialog& dialog) { return dialog.GetTab()->Current; }
  // The cohort-coverage warning that follows the checks under test: its text, answered Cancel.
  std::string* ExpectCoverageWarning() {
    // Ownership is shared between the handler and the fixture: the handler may run long after this
    // method has returned, and the caller reads the string after VerifySession.
    auto message = std::make_shared<std::string>();
    kept_.push_back(message);
    ui.ExpectDialog("WarningRepeatBox", [message](TDialogDriver& box) {
      EXPECT_EQ(box.Dialog().GetCaption(), "Execute");
      *message = box.GetText(TWarningRepeatDlg::kMessageId);
      // Answering Cancel ends the run at this point, so a test that reaches the warning expects
      // false from VerifySession.
      box.Click(IDCANCEL);
    });
    return message.get();
  }
  // Builds a variable with the given number of groupings that lies on no axis of the table and
  // counts as a survival cohort field.
  static TSessionVar Cohort(const std::string& name, int32_t count) {
    TSessionVar variable = SizedVariable(name, TSessionVar::kNotApplicable, count);
    variable.SetType(TSessionVar::kCohort);
    return variable;
  }

 private:
  // Keeps the texts handed out by ExpectCoverageWarning alive to the end of the test.
  std::vector<std::shared_ptr<std::string>> kept_;
};

TEST_F(PrevChecksTest, ANewSessionPassesEveryCheck) {
  // A percent statistic is used on purpose: the reports on problem, age and warning variables are
  // made for percents and skipped for counts, so this start runs through more checks.
  TPrevDialog& dialog = Dialog(statistic_codes::kCrudePrevalence);
  EXPECT_TRUE(dialog.VerifySession());
  EXPECT_TRUE(ui.Done());
  // Both parameters are set to 1 when the user accepts a warning and runs anyway, so 0 also shows
  // that no such question was answered.
  EXPECT_EQ(dialog.Session.GetParameter(prevalence_parameters::kRunWithAgeDx), 0);
  EXPECT_EQ(dialog.Session.GetParameter(prevalence_parameters::kRunWithPopWarning), 0);
}

TEST_F(PrevChecksTest, NoOutputAndTheProfileMethodWithoutRatesAreRefused) {
  {
    TPrevDialog& dialog = Dialog();
    // The two survival outputs are off in a new session, so without the standard table nothing is
    // left to produce.
    dialog.Session.SetParameter(prevalence_parameters::kStandardPrevalenceTable, 0);
    ui.ExpectBox(
          "ALERT:\n\nSession will produce no output.\nSelect standard prevalence, survival summary, or detailed "
          "survival.",
          "Execute")
        .WithType(kAlert)
        .Answer(IDOK);
    EXPECT_FALSE(dialog.VerifySession());
    EXPECT_EQ(CurrentTab(dialog), 5);
  }
  {
    TPrevDialog& dialog = Dialog();
    // The tab is chosen before the check, so the expectation of tab 1 holds if the alert leaves
    // the user on the page already open.
    dialog.SelectPage(1);
    // The value 1 selects the Profile Method; the new session has no expected-rate table to go
    // with it, and that pair is refused.
    dialog.Session.SetParameter(prevalence_parameters::kSurvivalMethod, 1);
    ui.ExpectBox("ALERT:\n\nExpected rates are required when using Profile Method for survival calculation.", "Execute")
        .WithType(kAlert)
        .Answer(IDOK);
    EXPECT_FALSE(dialog.VerifySession());
    EXPECT_EQ(CurrentTab(dialog), 1);
  }
  EXPECT_TRUE(ui.Done());
}

TEST_F(PrevChecksTest, TheSizeLimitsLetTheirLimitPassAndRefuseOneMore) {
  // The vectors give the number of groupings of each variable on an axis; the size of an axis is
  // their product. An empty refusal means that the size is accepted.
  struct Case {
    std::vector<int32_t> rows;
    std::vector<int32_t> columns;
    std::vector<int32_t> pages;
    bool standard;
    bool summary;
    bool detailed;
    std::string refusal;
  };
  const std::string head = "ALERT:\n\nThe resulting matrix would contain ";
  const std::string tables = "\n\nYou may want to consider turning off the display\nof ";
  // The cases come in pairs around a limit. Cells: 1000 x 400 x 450 = 180,000,000 passes, 23 x 107
  // x 73141 = 180,000,001 does not. Cells per page: 1000 x 1024 = 1,024,000 against 11 x 127 x 733
  // = 1,024,001. Rows: 500 x 512 = 256,000 against 59 x 4339 = 256,001. Pages with detailed
  // survival: 7 x 36571 + 3 = 256,000 against 62 x 4129 + 3 = 256,001.
  const std::vector<Case> cases = {
      {{1000}, {}, {400, 450}, true, false, false, ""},
      {{23, 107}, {}, {73141}, true, false, false, head + "180,000,001 cells.\n\nThe maximum allowed is 180,000,000."},
      // The survival summary adds its 8 cells and the sentence.
      {{23, 107},
       {},
       {73141},
       true,
       true,
       false,
       head + "180,000,009 cells.\n\nThe maximum allowed is 180,000,000." + tables + "survival tables."},
      {{1000}, {1024}, {}, true, false, false, ""},
      {{11, 127},
       {733},
       {},
       true,
       false,
       false,
       head + "1,024,001 cells per page.\n\nThe maximum allowed is 1,024,000."},
      {{500, 512}, {}, {}, true, false, false, ""},
      {{59, 4339}, {}, {}, true, false, false, head + "256,001 rows.\n\nThe maximum allowed is 256,000."},
      // Rows and pages both too many: the pages are reported (the summary page counted).
      {{59, 4339}, {}, {500, 600}, false, true, false, head + "300,001 pages.\n\nThe maximum allowed is 256,000."},
      // Detailed survival of 241 intervals, observed, a cohort of 3 groupings: 241 x 7 x 3 / (241 x 7) pages.
      {{}, {}, {7, 36571}, true, false, true, ""},
      {{},
       {},
       {62, 4129},
       true,
       false,
       true,
       head + "256,001 pages.\n\nThe maximum allowed is 256,000." + tables + "the detailed survival tables."},
  };
  for (const Case& c : cases) {
    TPrevDialog& dialog = Dialog();
    TSession& session = dialog.Session;
    session.SetParameter(prevalence_parameters::kStandardPrevalenceTable, c.standard ? 1 : 0);
    session.SetParameter(prevalence_parameters::kSurvivalSummary, c.summary ? 1 : 0);
    session.SetParameter(prevalence_parameters::kDetailedSurvival, c.detailed ? 1 : 0);
    session.SetParameter(prevalence_parameters::kMaxIntervals, 241);
    // The cohort's 3 groupings supply the 3 extra pages of detailed survival that bring the page
    // counts to the limit and one past it.
    if (c.detailed) {
      session.AddVariable(Cohort("Registry", 3));
    }
    int n = 0;
    // Pointers to the vectors let a single loop serve rows, columns and pages, and n runs on
    // across the axes so that no two variables share a name.
    for (const auto& [counts, dimension] :
         {std::pair{&c.rows, TSessionVar::kRow}, std::pair{&c.columns, TSessionVar::kColumn},
          std::pair{&c.pages, TSessionVar::kPage}}) {
      for (const int32_t count : *counts) {
        session.AddVariable(SizedVariable("V" + std::to_string(n++), dimension, count));
      }
    }
    // Passing the size check does not end the call: the table variables are no cohort fields, so
    // the coverage warning follows and is cancelled. The return value is false either way, and the
    // kind of box is what separates the two outcomes.
    if (c.refusal.empty()) {
      ExpectCoverageWarning();
    } else {
      ui.ExpectBox(c.refusal, "Execute").WithType(kAlert).Answer(IDOK);
    }
    EXPECT_FALSE(dialog.VerifySession());
    EXPECT_TRUE(ui.Done()) << c.refusal;
    // Tab 3 is right for both outcomes, as a size refusal and the coverage warning each open the
    // table's tab.
    EXPECT_EQ(CurrentTab(dialog), 3);
    CloseSessionWindows();
  }
}

TEST_F(PrevChecksTest, AMergedNegationOverMixedFieldsRefusesOnTheTabOfItsVariable) {
  // One grouping joins a negated Sex with Primary Site, so the NOT reaches over fields of
  // different types. The second grouping is plain and would not be refused by itself.
  const std::vector<std::pair<std::string, std::string>> mixed = {
      {"Not Men Sites", std::string("{main.") + kSex + "} != 1\r\nAND {main." + kSite + "} = 1\r\n"},
      {"Other Sites", std::string("{main.") + kSite + "} = 2\r\n"}};
  for (const int32_t dimension : {TSessionVar::kRow, TSessionVar::kNotApplicable}) {
    TPrevDialog& dialog = Dialog();
    TSessionVar variable = MergedVariable("Mixed", dimension, mixed);
    // The loop's second round turns the variable into a cohort, to show that the check covers
    // variables off the table as well.
    if (dimension == TSessionVar::kNotApplicable) {
      variable.SetType(TSessionVar::kCohort);
    }
    dialog.Session.AddVariable(variable);
    ui.ExpectBox(
          "ALERT:\n\nThe following merged variable:\n\nMixed\n\nuses the \"NOT\" operator in a grouping that has "
          "fields\nof different types (e.g. population and non-population fields).\nTherefore it can not be used "
          "when producing the requested rates/trends.\n",
          "Execute")
        .WithType(kAlert)
        .Answer(IDOK);
    EXPECT_FALSE(dialog.VerifySession());
    // The tab follows the variable's place: the table for a row, the cohort tab for a variable
    // without a dimension.
    EXPECT_EQ(CurrentTab(dialog), dimension == TSessionVar::kRow ? 3 : 4);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

TEST_F(PrevChecksTest, TheSingleGroupingQuestionLeavesTheUserOnTheTabOfTheLastOne) {
  const std::string question =
      "ALERT:\n\nThe following variables each have only one grouping defined:\n\n\tLone Row\n\tSex\n\nContinue?";
  for (const int answer : {IDYES, IDNO}) {
    TPrevDialog& dialog = Dialog();
    dialog.Session.AddVariable(SizedVariable("Lone Row", TSessionVar::kRow, 1));
    // A cohort with one grouping is listed next to the row, and since it is the later of the two
    // its tab, 4, is the one left open when the answer is No.
    dialog.Session.AddVariable(Cohort(kSex, 1));
    ui.ExpectBox(question, "Execute").WithType(kReportQuestion).Answer(answer);
    if (answer == IDYES) {
      ExpectCoverageWarning();
    }
    EXPECT_FALSE(dialog.VerifySession());
    // After Yes the run continues to the coverage warning about "Lone Row", which switches to tab
    // 3; cancelling it makes the result false here too.
    EXPECT_EQ(CurrentTab(dialog), answer == IDYES ? 3 : 4);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

TEST_F(PrevChecksTest, ProblemAgeAndWarningVariablesAreReportedOnlyForPercents) {
  // The database's section is given its lists of variables before a dialog is opened. Age at
  // Diagnosis is put in neither list, yet it has a report of its own below.
  ExtendCatalogue([](QmIniFile& ini) {
    QmIniSection& section = *ini.GetSection("Database 1");
    section.SetString("RateProblemVars", "Primary Site");
    section.SetString("RateWarningVars", "Stage");
  });
  // Adds the variable twice, as a row and as a cohort field. The cohort covers the row, so the
  // coverage warning stays away and the report under test is the only box.
  const auto covered = [](TPrevDialog& dialog, const char* name, int32_t count) {
    dialog.Session.AddVariable(SizedVariable(name, TSessionVar::kRow, count));
    dialog.Session.AddVariable(Cohort(name, count));
  };
  {
    // A problem variable refuses percents.
    TPrevDialog& dialog = Dialog(statistic_codes::kCrudePrevalence);
    // Two groupings are the least that avoid the question about variables with a single grouping.
    covered(dialog, kSite, 2);
    ui.ExpectBox(
          "ALERT:\n\nThe following variable is not a population variable and can not be used when\n"
          "calculating percentages:\n\nPrimary Site <Table tab>\n",
          "Execute")
        .WithType(kAlert)
        .Answer(IDOK);
    EXPECT_FALSE(dialog.VerifySession());
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
  for (const int answer : {IDOK, IDCANCEL}) {
    // The age at diagnosis: OK runs and notes it in parameter 49.
    TPrevDialog& dialog = Dialog(statistic_codes::kCrudePrevalence);
    covered(dialog, kAge, 2);
    std::string message;
    ui.ExpectDialog("WarningRepeatBox", [&message, answer](TDialogDriver& box) {
      EXPECT_EQ(box.Dialog().GetCaption(), "Execute");
      message = box.GetText(TWarningRepeatDlg::kMessageId);
      box.Click(answer);
    });
    // The age report is a warning, not a refusal: the answer alone decides the result.
    EXPECT_EQ(dialog.VerifySession(), answer == IDOK);
    // The first 98 characters run from "WARNING!" through "is not a population variable": 10 for
    // the heading, 25 for the sentence, 35 for the variable's line and 28 for the last words. A
    // change to the expected text needs a new count.
    EXPECT_EQ(
        message.substr(0, 98),
        "WARNING!\n\nThe following variable:\n\n     Age at Diagnosis <Table tab>\n\nis not a population variable");
    EXPECT_NE(message.find("\nFor correct interpretation of these cells please see help.\n\nPress OK to continue "
                           "executing."),
              std::string::npos);
    // The parameter is written on acceptance only; after Cancel the session keeps 0, as if it had
    // not been checked.
    EXPECT_EQ(dialog.Session.GetParameter(prevalence_parameters::kRunWithAgeDx), answer == IDOK ? 1 : 0);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
  for (const int answer : {IDYES, IDNO}) {
    // A warning variable asks; Yes notes it in parameter 13.
    TPrevDialog& dialog = Dialog(statistic_codes::kCrudePrevalence);
    covered(dialog, "Stage", 2);
    ui.ExpectBox(
          "ALERT:\n\nThe following variable is not a population variable and may produce misleading "
          "results:\n\nStage <Table tab>\n\nWould you like to run anyway?",
          "Execute")
        .WithType(kReportQuestion)
        .Answer(answer);
    EXPECT_EQ(dialog.VerifySession(), answer == IDYES);
    // Like the age report, a Yes is recorded in the session and a No leaves it unchanged.
    EXPECT_EQ(dialog.Session.GetParameter(prevalence_parameters::kRunWithPopWarning), answer == IDYES ? 1 : 0);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
  {
    // Counts only: none of the three reports.
    TPrevDialog& dialog = Dialog(statistic_codes::kPrevalenceCounts);
    // The same three variables that were reported above are put into one session, and it passes
    // without a box because counts use no population as a divisor.
    covered(dialog, kSite, 2);
    covered(dialog, kAge, 2);
    covered(dialog, "Stage", 2);
    EXPECT_TRUE(dialog.VerifySession());
    EXPECT_TRUE(ui.Done());
  }
}

TEST_F(PrevChecksTest, OverlappingMergedAndTooManyCohortsAreRefusedOrAskedAbout) {
  const std::string note =
      "\n\nEach record needs to match one and only one grouping for\neach survival cohort variable.";
  {
    TPrevDialog& dialog = Dialog();
    dialog.SelectPage(0);
    dialog.Session.AddVariable([] {
      // The groupings "1-2" and "2" both contain the value 2, so one record would belong to two
      // cohorts.
      TSessionVar variable = GroupedVariable(kSex, TSessionVar::kNotApplicable, {"1-2", "2"}, TSessionVar::kCohort);
      return variable;
    }());
    ui.ExpectBox(
          "ALERT:\n\nThe following variable:\n\n\tSex\n\nis a survival cohort variable containing "
          "overlapping groupings,\nand can not be used for survival calculations." +
              note,
          "Execute")
        .WithType(kAlert)
        .Answer(IDOK);
    EXPECT_FALSE(dialog.VerifySession());
    // The first tab was open before the call, so tab 4 shows that the check took the user to the
    // cohorts.
    EXPECT_EQ(CurrentTab(dialog), 4);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
  for (const int answer : {IDYES, IDNO}) {
    TPrevDialog& dialog = Dialog();
    // Men and Women do not overlap, but the check cannot tell this for a merged variable, so it
    // asks instead of refusing. Yes lets the run go on.
    TSessionVar merged = MergedVariable("Sexes", TSessionVar::kNotApplicable,
                                        {{"Men", "{main.Sex} = 1\r\n"}, {"Women", "{main.Sex} = 2\r\n"}});
    merged.SetType(TSessionVar::kCohort);
    dialog.Session.AddVariable(merged);
    ui.ExpectBox(
          "ALERT:\n\nThe following variable:\n\n\tSexes\n\nis a merged survival cohort variable.  Orbalux "
          "can not\ndetermine if merged variables contain overlapping groupings." +
              note +
              "  If overlapping groupings exist,\neach record will only count in the first grouping it "
              "matches.\n\nPlease verify that you do not have overlapping groupings\nin your merged "
              "variable(s) before proceeding.  Continue?",
          "Execute")
        .WithType(kReportQuestion)
        .Answer(answer);
    EXPECT_EQ(dialog.VerifySession(), answer == IDYES);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
  // The cohorts multiply: 400 x 250 = 100,000 is exactly the maximum and passes, 400 x 300 =
  // 120,000 is refused.
  for (const auto& [second, refused] : {std::pair{250, false}, std::pair{300, true}}) {
    TPrevDialog& dialog = Dialog();
    dialog.Session.AddVariable(Cohort("Registry", 400));
    dialog.Session.AddVariable(Cohort("County", second));
    if (refused) {
      ui.ExpectBox(
            "ALERT:\n\nThe requested calculation requires 120,000 survival cohorts.\n\nThe maximum allowed "
            "is 100,000.",
            "Execute")
          .WithType(kAlert)
          .Answer(IDOK);
    }
    EXPECT_EQ(dialog.VerifySession(), !refused);
    // An accepted session has no tab to be sent to, so the tab is checked for the refusal alone.
    if (refused) {
      EXPECT_EQ(CurrentTab(dialog), 4);
    }
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

TEST_F(PrevChecksTest, UncoveredTableVariablesWarnWithTheAgeAndProfileAdditions) {
  // The rows are table variables without a matching cohort. The two flags add a paragraph each to
  // the warning, and tail is the text expected from "might not be" up to the closing request.
  struct Case {
    std::vector<std::string> rows;
    bool calculatedAge;
    bool profile;
    std::string tail;
  };
  const std::string tail =
      "might not be represented in the survival cohorts.  This may cause\nmisleading results if "
      "survival differs for ";
  const std::string age =
      "\n\nPrevalence age variables are not available on the survival cohort\ntab.  To account "
      "for survival differences by age, use any variable\nbased on \"Age at Diagnosis\".";
  // One row gives "this variable" and two give "these variables". The third case adds the
  // paragraph on age, the fourth the list of fields in the expected-rate table.
  const std::vector<Case> cases = {
      {{"Grade"}, false, false, tail + "this variable."},
      {{"Grade", "Race"}, false, false, tail + "these variables."},
      {{"Age Groups"}, true, false, tail + "this variable." + age},
      {{"Grade"},
       false,
       true,
       tail + "this variable." +
           "\n\nYou have selected the profile method which does take the fields\nin the expected rate table "
           "(listed below) into account for other\ncause mortality, but not cancer mortality.\n\n\tYear\n\tAge\n\tSex"},
  };
  for (const Case& c : cases) {
    TPrevDialog& dialog = Dialog();
    TSession& session = dialog.Session;
    for (const std::string& row : c.rows) {
      // With two groupings the row does not set off the single-grouping question, which would come
      // up before this warning.
      TSessionVar variable = SizedVariable(row, TSessionVar::kRow, 2);
      if (c.calculatedAge) {
        // It is the origin that makes this an age variable for the warning; its name is not what
        // the check is given to go by.
        variable.SetOrigin(TSessionVar::kCalculatedAge);
      }
      session.AddVariable(variable);
    }
    if (c.profile) {
      // The method needs a rate table beside it, otherwise the alert about missing expected rates
      // would end the call before the coverage check.
      session.SetParameter(prevalence_parameters::kSurvivalMethod, 1);
      session.SetParameter(prevalence_parameters::kRateTableId, 1);
      // The stored names may carry a tilde and a suffix; the warning lists the part before it, so
      // "Year~1" appears as "Year" and "Sex~x" as "Sex".
      session.SetSpecialString(special_strings::kYearVar, "Year~1");
      session.SetSpecialString(special_strings::kAgeVar, "Age");
      session.SetSpecialString(special_strings::kOtherRateVar1, "Sex~x");
    }
    std::string* message = ExpectCoverageWarning();
    EXPECT_FALSE(dialog.VerifySession());
    EXPECT_EQ(CurrentTab(dialog), 3);
    const std::string head = c.rows.size() == 1 ? "The following variable:" : "The following variables:";
    // The 10 is the length of "WARNING!" and its two line breaks, so the comparison covers the
    // heading with the singular or plural sentence and stops before the names.
    EXPECT_EQ(message->substr(0, 10 + head.size()), "WARNING!\n\n" + head);
    EXPECT_NE(message->find(c.tail + "\n\nPress OK to continue executing."), std::string::npos) << *message;
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

TEST_F(PrevChecksTest, CutPointsConfidenceAndMinimumsAreCheckedInTurn) {
  // An edit breaks a single setting of a valid session, so the alert can come from that setting
  // alone.
  struct Case {
    std::function<void(TSession&)> edit;
    std::string refusal;
    // Cut points and the confidence level lead to tab 2; the minimums lead to tab 5, the output
    // tab named in their text.
    int tab;
  };
  const std::string minimum =
      "ALERT:\n\nA value greater than zero is required on the output tab\nto flag statistics "
      "for minimum ";
  const std::vector<Case> cases = {
      {[](TSession& s) {
         // The cut points are checked with the display by time switched on; "x" is no number, so
         // the list is refused as a whole.
         s.SetParameter(prevalence_parameters::kDisplayByTimePrior, 1);
         s.SetInterval("5,x");
       },
       "ALERT:\n\nInvalid Display Time Cut-Point.", 2},
      {[](TSession& s) { s.SetParameter(prevalence_parameters::kConfidenceLimit, 0); },
       "ALERT:\n\nConfidence interval level must be greater than 0.0 and less than 100.0 percent.", 2},
      {[](TSession& s) { s.SetParameter(prevalence_parameters::kConfidenceLimit, 100); },
       "ALERT:\n\nConfidence interval level must be greater than 0.0 and less than 100.0 percent.", 2},
      {[](TSession& s) {
         // The minimums follow one pattern: the flag that uses a minimum is on while the minimum
         // is 0, and the alert asks for a value greater than zero.
         s.SetParameter(prevalence_parameters::kHideBelowMinimum, 1);
         s.SetParameter(prevalence_parameters::kMinimumCases, 0);
       },
       minimum + "number of prevalent cases.", 5},
      {[](TSession& s) {
         s.SetParameter(prevalence_parameters::kUseMinPopulation, 1);
         s.SetParameter(prevalence_parameters::kMinPopulation, 0);
       },
       minimum + "population count.", 5},
      {[](TSession& s) {
         s.SetParameter(prevalence_parameters::kCasesAliveFirstInterval, 1);
         s.SetParameter(prevalence_parameters::kMinimumFirstInterval, 0);
       },
       minimum + "number of cases alive at\nstart of first interval.", 5},
      {[](TSession& s) {
         s.SetParameter(prevalence_parameters::kCasesLastUsedInterval, 1);
         s.SetParameter(prevalence_parameters::kMinimumLastInterval, 0);
       },
       minimum + "number of cases alive at\nstart of last used interval.", 5},
  };
  // Each case gets a new dialog, since an earlier edit left in the session would be refused first.
  for (const Case& c : cases) {
    TPrevDialog& dialog = Dialog();
    c.edit(dialog.Session);
    ui.ExpectBox(c.refusal, "Execute").WithType(kAlert).Answer(IDOK);
    EXPECT_FALSE(dialog.VerifySession());
    EXPECT_EQ(CurrentTab(dialog), c.tab) << c.refusal;
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
  for (const int answer : {IDOK, IDCANCEL}) {
    // Valid cut points while the year variable is no cohort field.
    TPrevDialog& dialog = Dialog();
    dialog.Session.SetParameter(prevalence_parameters::kDisplayByTimePrior, 1);
    // These cut points are valid, so the run gets past the alert above and reaches the question
    // whether the year is covered by a cohort.
    dialog.Session.SetInterval("5,10");
    std::string message;
    ui.ExpectDialog("WarningRepeatBox", [&message, answer](TDialogDriver& box) {
      message = box.GetText(TWarningRepeatDlg::kMessageId);
      box.Click(answer);
    });
    EXPECT_EQ(dialog.VerifySession(), answer == IDOK);
    // The variable's name is read from the session, because the message quotes whatever the
    // database calls its year variable.
    EXPECT_EQ(message, std::string("WARNING!\n\nThe Year variable,  \"") +
                           dialog.Session.GetSpecialString(special_strings::kYearVar) +
                           "\",  might not be\nrepresented in the survival cohort table.  This may produce\n"
                           "misleading results when displaying by time prior to prevalence date.\n\nPress OK to "
                           "continue executing.\n");
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

TEST_F(PrevChecksTest, TheMultiplePrimaryNotesShowUnlessSwitchedOff) {
  // The second case has the same option as the first and differs in the person ID variables, which
  // brings up another note with a caption of its own.
  struct Case {
    int32_t option;
    bool personIds;
    const char* warning;
    const char* caption;
  };
  const std::vector<Case> cases = {
      {1, true, "AllMatchingRecords", "All Tumors Matching Selection Criteria"},
      {1, false, "AllMatchingRecordsNoID", "Multiple Primary Selection Option"},
      {2, true, "FirstPrimaryMatching", "First Primary Matching Selection Criteria"},
  };
  for (const Case& c : cases) {
    for (const bool on : {true, false}) {
      // The setting is written through a temporary object and takes effect in the dialog's own use
      // of the preferences, so it has to be made before the check runs.
      TPreferences().SetWarning(c.warning, on);
      TPrevDialog& dialog = Dialog();
      dialog.Session.SetParameter(prevalence_parameters::kMultiplePrimaryType, c.option);
      if (!c.personIds) {
        dialog.Session.SetSpecialString(special_strings::kPersonIdVars, "");
      }
      std::string caption;
      // With the note switched off no dialog is announced, and the caption stays empty, which is
      // what the comparison below expects.
      if (on) {
        ui.ExpectDialog("WarningRepeatBox", [&caption](TDialogDriver& box) {
          caption = box.Dialog().GetCaption();
          box.Click(IDOK);
        });
      }
      // The notes inform and do not refuse: the session passes with the note acknowledged and with
      // the note switched off.
      EXPECT_TRUE(dialog.VerifySession());
      EXPECT_EQ(caption, on ? c.caption : "");
      EXPECT_TRUE(ui.Done());
      CloseSessionWindows();
    }
  }
}

TEST_F(PrevChecksTest, AgeAdjustedPercentsWarnWhenTheAgeIsNoCohortField) {
  for (const bool cohort : {false, true}) {
    TPrevDialog& dialog = Dialog(statistic_codes::kAgeAdjustedPrevalence);
    // The check goes by the variable named here, so the cohort added below must bear exactly this
    // name to count as covering the age.
    dialog.Session.SetSpecialString(special_strings::kAgeVar, "Age at Prevalence");
    if (cohort) {
      dialog.Session.AddVariable(Cohort("Age at Prevalence", 2));
    } else {
      ui.ExpectDialog("WarningRepeatBox", [](TDialogDriver& box) {
        EXPECT_EQ(box.GetText(TWarningRepeatDlg::kMessageId),
                  "WARNING!\n\nThe Age variable,  \"Age at Prevalence\", might not be\nrepresented in the survival "
                  "cohort table.  This may produce\nmisleading results when creating age-adjusted percents.\n\n"
                  "Press OK to continue executing.\n");
        box.Click(IDCANCEL);
      });
    }
    // With the age among the cohorts no box appears and the session passes; without it the warning
    // is cancelled, so the result equals the loop's flag.
    EXPECT_EQ(dialog.VerifySession(), cohort);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

// A database on a server whose expected-rate table lies in a folder of this computer: once a session takes the table's
// files, the run tells the user that they will be sent to the server, under its do-not-show-again setting (switched
// off, the run goes on without it); the Observed method, which takes none, runs without the notice.
TEST_F(PrevChecksTest, ExpectedRatesOfThisComputerAreAnnouncedForAServerDatabase) {
  // The server holds the generated database without its expected-rate table; a folder location holds the table.
  const std::string registry = Folder("registry");
  std::string ini = io_test::ReadAll(registry + "/" + kDatabaseIniName);
  // The rate table's section is cut out of the ini text, from its heading up to the heading of the
  // next section, or to the end of the text if it is the last.
  const size_t start = ini.find("[ExpectedRateTable 1]");
  ASSERT_NE(start, std::string::npos);
  const size_t end = ini.find("\n[", start);
  // The search stops at the line break before the next "["; adding 1 takes that break along with
  // the section, so the text that remains has the next heading at the start of a line.
  const std::string table = ini.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
  ini.erase(start, table.size());
  const std::string rates = Folder("rates");
  // The folder's ini file holds nothing but the rate table, so this location offers expected rates
  // and no database.
  io_test::WriteAll(rates + "/" + kDatabaseIniName, table);
  // The list begins with the shortened ini text. The loop below skips the file of that name, which
  // would otherwise bring the removed section back and overwrite the folder's own ini.
  std::vector<std::pair<std::string, std::string>> files = {{kDatabaseIniName, ini}};
  for (const auto& entry : std::filesystem::directory_iterator(registry)) {
    const std::string name = entry.path().filename().string();
    if (name != kDatabaseIniName) {
      files.emplace_back(name, io_test::ReadAll(entry.path().string()));
      std::filesystem::copy_file(entry.path(), rates + "/" + name);
    }
  }
  catalog_test::ServerScript server;
  server.databases.bundle = catalog_test::Bundle(files);
  server.receiveFolder = Folder("received") + "/";
  THeadlessCatalogUI catalogUi;
  // Answers the login request that a server location makes, in place of a user at a dialog.
  catalogUi.login = [](TObDataLocation& location) {
    location.GetServerComm()->SetUserName("ann");
    location.GetServerComm()->SetPassword("secret");
    location.SetLogon(true);
    return true;
  };
  // The catalogue lets go of the server and its login before they end, however the test ends.
  struct TAtExit {
    // A local object's destructor also runs when an ASSERT leaves the test early. It is declared
    // after the server and the login, and locals end in reverse order, so the catalogue is
    // detached while both still exist.
    std::function<void()> run;
    ~TAtExit() { run(); }
  } release{[this] {
    // The windows go first because their sessions use the catalogue's databases; only then is the
    // catalogue emptied and its two hooks removed.
    CloseSessionWindows();
    catalogue_.Clear();
    catalogue_.SetUserInterface(nullptr);
    catalogue_.SetServerCommFactory(nullptr);
  }};
  TPreferences().SetDataTemp((Folder("temp") + "/").c_str());
  // The locations set up by the fixture are dropped, so the database can come from the server
  // alone.
  catalogue_.Clear();
  catalogue_.SetUserInterface(&catalogUi);
  // The factory must be set before the server's location is added and verified, so that the
  // scripted server is asked instead of a network connection being made. It holds the server by
  // reference.
  catalogue_.SetServerCommFactory([&server](TObDataLocation*) -> std::unique_ptr<ServerCommInterface> {
    return std::make_unique<catalog_test::FakeServerComm>(server);
  });
  catalogue_.AddLocation("obp://srv:2038");
  catalogue_.AddLocation((rates + "/").c_str());
  ASSERT_TRUE(catalogue_.VerifyDataLocations(nullptr, false)) << catalogue_.GetMessageText().GetCString();
  // The Observed method sends no expected rates: no notice.
  {
    TPrevDialog& dialog = Dialog(statistic_codes::kCrudePrevalence);
    // Asserted because a local database needs no upload, and the absence of a notice would then
    // prove nothing.
    ASSERT_FALSE(dialog.Database->IsLocal());
    EXPECT_EQ(dialog.Database->GetLocationFlags() & TObDatabase::kExpectedRatesElsewhere, 0U);
    EXPECT_TRUE(dialog.VerifySession());
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
  // The table's files taken into a session, as a session of the Profile method takes them, mark them as sent.
  for (const bool on : {true, false}) {
    TPreferences().SetWarning("UploadLocalFiles", on);
    TPrevDialog& dialog = Dialog(statistic_codes::kCrudePrevalence);
    // The change to a rate table is made on a copy. The dialog's own session keeps its method,
    // while the database it shares with the copy is the one that gets marked.
    TSession profile = dialog.Session;
    profile.SetParameter(prevalence_parameters::kRateTableId, synthetic_registry::kExpectedRateTableId);
    dialog.Database->SetExpectedRateFiles(profile);
    // Without this mark no notice would be due, so the loop stops here if taking the files did not
    // set it.
    ASSERT_NE(dialog.Database->GetLocationFlags() & TObDatabase::kExpectedRatesElsewhere, 0U);
    std::string caption;
    if (on) {
      ui.ExpectDialog("WarningRepeatBox", [&caption](TDialogDriver& box) {
        caption = box.Dialog().GetCaption();
        EXPECT_EQ(box.GetText(TWarningRepeatDlg::kMessageId),
                  "WARNING!\n\nYour Expected Rates will be sent to the server to be used for calculations.\nYour "
                  "data will be deleted from the server after calculations are completed.\n");
        box.Click(IDOK);
      });
    }
    // The notice is acknowledged or suppressed and the run goes on in both cases; the caption
    // shows whether it was displayed.
    EXPECT_TRUE(dialog.VerifySession());
    EXPECT_EQ(caption, on ? "Uploading Local Files" : "");
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

}  // namespace
}  // namespace session_test
