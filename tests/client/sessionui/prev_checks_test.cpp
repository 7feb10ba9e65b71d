// The prevalence pre-run checks on sessions stored from the dialog's pages and then edited: output and method,
// size limits, merged negations, single groupings, problem, age and warning variables, cohorts, coverage, cut
// points, confidence, minimums, the multiple-primary notes and the age-adjusted coverage.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/sessionui/prev_statistic_page.h"
#include "client/sessionui/property_tab.h"
#include "client/shell/repeat_warning.h"
#include "engine/catalog/ob_database.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/freq_fixture.h"
#include "tests/client/sessionui/prev_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

// The tests drive the prevalence dialog's VerifySession, which runs the checks before a session is
// executed. Dialog() builds a valid session by storing every page, and a test then spoils one
// thing directly in dialog.Session. The message box or warning that should follow is announced to
// the ui driver before VerifySession runs; afterwards the result, the tab left open and ui.Done()
// are checked. Loops close the session windows after each case, so that the next one starts from a
// new dialog.
constexpr uint32_t kAlert = MB_OK | MB_ICONEXCLAMATION;
constexpr uint32_t kReportQuestion = MB_YESNO | MB_ICONQUESTION;
constexpr const char* kAge = "Age at Diagnosis";
constexpr const char* kSite = "Primary Site";
constexpr const char* kSex = "Sex";
constexpr const char* kUncoveredHead = "WARNING!\n\nThe following variable:\n\n";

class PrevChecksTest : public PrevFixture {
 protected:
  // A new session stored from every page, its prevalence date January 1, 2021 (which the populations cover), then
  // the session's kind of statistic and outputs as given.
  TPrevDialog& Dialog(int32_t statistic = 14) {
    TPrevDialog& dialog = PrevWindow(nullptr).Prev();
    // Visiting every page builds it before the pages are stored. Going from 5 down to 0 leaves the
    // first tab open, so a later tab found after VerifySession was opened by a check.
    for (int n = 5; n >= 0; --n) {
      dialog.SelectPage(n);
    }
    TDialogDriver(*dialog.GetStatisticPage()).SelectString(TPrevStatisticPage::kYearId, "2021");
    // Storing comes before the session is edited; done afterwards, it would write the pages'
    // values over the edits of the test.
    EXPECT_TRUE(dialog.StorePages(true));
    dialog.Session.SetStatistic(statistic);
    return dialog;
  }
  // The index counts from 0 and matches the numbers taken by SelectPage.
  static int CurrentTab(const TPrevDialog& dialog) { return dialog.GetTab()->Current; }
  // The cohort-coverage warning that follows the checks under test: its text, answered Cancel.
  std::string* ExpectCoverageWarning() {
    // The handler and the fixture share the string, so the returned pointer stays good until the
    // test ends. It reads as empty until the warning has been shown.
    auto message = std::make_shared<std::string>();
    kept_.push_back(message);
    ui.ExpectDialog("WarningRepeatBox", [message](TDialogDriver& box) {
      EXPECT_EQ(box.Dialog().GetCaption(), "Execute");
      *message = box.GetText(TWarningRepeatDlg::kMessageId);
      // Cancel stops the run, so VerifySession returns false after this warning just as it does
      // after a refusal.
      box.Click(IDCANCEL);
    });
    return message.get();
  }
  // A cohort variable has no place on the table's axes: its dimension is not applicable and its
  // type marks it as a cohort.
  static TSessionVar Cohort(const std::string& name, int32_t count) {
    TSessionVar variable = SizedVariable(name, TSessionVar::kNotApplicable, count);
    variable.SetType(TSessionVar::kCohort);
    return variable;
  }

 private:
  std::vector<std::shared_ptr<std::string>> kept_;
};

TEST_F(PrevChecksTest, ANewSessionPassesEveryCheck) {
  TPrevDialog& dialog = Dialog(12);
  EXPECT_TRUE(dialog.VerifySession());
  EXPECT_TRUE(ui.Done());
  // These parameters record that the user chose to run in spite of a warning; with no warning
  // shown they must stay 0.
  EXPECT_EQ(dialog.Session.GetParameter(49), 0);
  EXPECT_EQ(dialog.Session.GetParameter(13), 0);
}

TEST_F(PrevChecksTest, NoOutputAndTheProfileMethodWithoutRatesAreRefused) {
  {
    TPrevDialog& dialog = Dialog();
    // Switching off the standard table is enough to leave no output, because a new session has
    // neither of the two survival outputs on.
    dialog.Session.SetParameter(31, 0);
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
    // Page 1 is opened beforehand and is also the tab expected after the alert.
    dialog.SelectPage(1);
    dialog.Session.SetParameter(29, 1);
    ui.ExpectBox("ALERT:\n\nExpected rates are required when using Profile Method for survival calculation.",
                 "Execute")
        .WithType(kAlert)
        .Answer(IDOK);
    EXPECT_FALSE(dialog.VerifySession());
    EXPECT_EQ(CurrentTab(dialog), 1);
  }
  EXPECT_TRUE(ui.Done());
}

TEST_F(PrevChecksTest, TheSizeLimitsLetTheirLimitPassAndRefuseOneMore) {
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
  // Factors are picked to hit a limit or pass it by one: 1000 x 400 x 450 is exactly 180,000,000
  // cells, and 23 x 107 x 73141 is 180,000,001. Likewise 11 x 127 x 733 = 1,024,001 cells per page
  // and 59 x 4339 = 256,001 rows. With detailed survival, 7 x 36571 + 3 = 256,000 pages pass and
  // 62 x 4129 + 3 = 256,001 do not.
  const std::vector<Case> cases = {
      {{1000}, {}, {400, 450}, true, false, false, ""},
      {{23, 107}, {}, {73141}, true, false, false, head + "180,000,001 cells.\n\nThe maximum allowed is 180,000,000."},
      // The survival summary adds its 8 cells and the sentence.
      {{23, 107}, {}, {73141}, true, true, false,
       head + "180,000,009 cells.\n\nThe maximum allowed is 180,000,000." + tables + "survival tables."},
      {{1000}, {1024}, {}, true, false, false, ""},
      {{11, 127}, {733}, {}, true, false, false,
       head + "1,024,001 cells per page.\n\nThe maximum allowed is 1,024,000."},
      {{500, 512}, {}, {}, true, false, false, ""},
      {{59, 4339}, {}, {}, true, false, false, head + "256,001 rows.\n\nThe maximum allowed is 256,000."},
      // Rows and pages both too many: the pages are reported (the summary page counted).
      {{59, 4339}, {}, {500, 600}, false, true, false, head + "300,001 pages.\n\nThe maximum allowed is 256,000."},
      // Detailed survival of 241 intervals, observed, a cohort of 3 groupings: 241 x 7 x 3 / (241 x 7) pages.
      {{}, {}, {7, 36571}, true, false, true, ""},
      {{}, {}, {62, 4129}, true, false, true,
       head + "256,001 pages.\n\nThe maximum allowed is 256,000." + tables + "the detailed survival tables."},
  };
  for (const Case& c : cases) {
    TPrevDialog& dialog = Dialog();
    TSession& session = dialog.Session;
    session.SetParameter(31, c.standard ? 1 : 0);
    session.SetParameter(32, c.summary ? 1 : 0);
    session.SetParameter(33, c.detailed ? 1 : 0);
    session.SetParameter(41, 241);
    if (c.detailed) {
      session.AddVariable(Cohort("Registry", 3));
    }
    int n = 0;
    // The pairs hold pointers to the case's vectors, so one loop can add the variables of the
    // three axes. The running number keeps their names apart.
    for (const auto& [counts, dimension] : {std::pair{&c.rows, TSessionVar::kRow},
                                            std::pair{&c.columns, TSessionVar::kColumn},
                                            std::pair{&c.pages, TSessionVar::kPage}}) {
      for (const int32_t count : *counts) {
        session.AddVariable(SizedVariable("V" + std::to_string(n++), dimension, count));
      }
    }
    // A session at the limit goes on to the coverage warning, since its table variables are not
    // among the cohorts. VerifySession returns false in both branches, so it is the box shown,
    // confirmed by ui.Done(), that tells passing from refusing.
    if (c.refusal.empty()) {
      ExpectCoverageWarning();
    } else {
      ui.ExpectBox(c.refusal, "Execute").WithType(kAlert).Answer(IDOK);
    }
    EXPECT_FALSE(dialog.VerifySession());
    EXPECT_TRUE(ui.Done()) << c.refusal;
    EXPECT_EQ(CurrentTab(dialog), 3);
    CloseSessionWindows();
  }
}

TEST_F(PrevChecksTest, AMergedNegationOverMixedFieldsRefusesOnTheTabOfItsVariable) {
  // The first grouping negates Sex and combines it with Primary Site, a field of another type;
  // that mixture is what the check refuses.
  const std::vector<std::pair<std::string, std::string>> mixed = {
      {"Not Men Sites", std::string("{main.") + kSex + "} != 1\r\nAND {main." + kSite + "} = 1\r\n"},
      {"Other Sites", std::string("{main.") + kSite + "} = 2\r\n"}};
  for (const int32_t dimension : {TSessionVar::kRow, TSessionVar::kNotApplicable}) {
    TPrevDialog& dialog = Dialog();
    TSessionVar variable = MergedVariable("Mixed", dimension, mixed);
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
    // The same variable is refused in both places, but the user is taken to where it can be
    // changed: tab 3 for a row, tab 4 for a cohort.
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
    // The two variables sit on different tabs, the row on 3 and the cohort on 4, so the open tab
    // shows which of them was visited last.
    dialog.Session.AddVariable(Cohort(kSex, 1));
    ui.ExpectBox(question, "Execute").WithType(kReportQuestion).Answer(answer);
    if (answer == IDYES) {
      ExpectCoverageWarning();
    }
    EXPECT_FALSE(dialog.VerifySession());
    // No stops at the cohort's tab. Yes carries on to the coverage warning for "Lone Row", which
    // opens tab 3 and is answered Cancel, so both answers end in false.
    EXPECT_EQ(CurrentTab(dialog), answer == IDYES ? 3 : 4);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

}  // namespace
}  // namespace session_test
