// The rate pre-run checks on sessions built in the dialog's copy: size limits, age variables, merged variables,
// hidden statistics, single groupings, problem and warning variables, rate ratios and the notices before a run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/rate/rate_dialog.h"
#include "client/sessionui/rate/rate_statistic_page.h"
#include "client/shell/repeat_warning.h"
#include "engine/catalog/ob_database.h"
#include "engine/prerun/rate_groupings.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/subset.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/frequency/freq_fixture.h"
#include "tests/client/sessionui/rate/rate_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

// Builds rate sessions directly in a dialog's copy and runs the dialog's pre-run verification on
// them, checking the boxes shown, the result, the tab left in front and the parameters changed.
// Dialog() supplies a window with a fresh session of one statistic; the tests add variables,
// subsets and parameters, queue the expected box and call VerifySession(). The MP-SIR fixture does
// the same with the referent mode switched on, which adds rules and a preparation step that
// rewrites variables. The last test calls the range comparisons behind the ratio and age checks
// without a dialog.
constexpr uint32_t kAlert = MB_OK | MB_ICONEXCLAMATION;
constexpr uint32_t kQuestion = MB_YESNO | MB_ICONEXCLAMATION;
// Differs from kQuestion in its icon alone. The single-grouping, problem-variable and
// warning-variable questions use this one, so WithType tells them from the other questions.
constexpr uint32_t kReportQuestion = MB_YESNO | MB_ICONQUESTION;
constexpr const char* kAge = "Age at Diagnosis";
constexpr const char* kSite = "Primary Site";

// A session variable of the groupings given as value texts.
TSessionVar Grouped(const std::string& name, const std::string& base, int32_t dimension,
                    const std::vector<std::string>& values, int32_t origin = TSessionVar::kBase, int32_t maximum = 0) {
  // The maximum is the largest value the variable can take. It defaults to 0, which is enough for
  // tests that compare no groupings for overlap; the ratio and overlap tests pass a real one.
  TSessionVar variable(base.c_str(), dimension, maximum, TSessionVar::kNotSpecified);
  variable.SetName(name.c_str());
  variable.SetOrigin(origin);
  for (const std::string& value : values) {
    // The value text also serves as the label, so a grouping can be recognised by its values in
    // messages and results.
    variable.AddFormat(value.c_str(), value.c_str(), value.c_str());
  }
  return variable;
}

class RateChecksTest : public RateFixture {
 protected:
  // The dialog of a new rate session, its copy replaced by a session of the statistic.
  TRateDialog& Dialog(int32_t statistic) {
    TRateDialog& dialog = RateWindow(nullptr).Rate();
    TSession session(statistic);
    // The new session has no database of its own. Its id is taken from the dialog's present copy,
    // so this must come before the copy is replaced.
    session.SetParameter(rate_parameters::kDatabaseId, dialog.Session.GetParameter(rate_parameters::kDatabaseId));
    dialog.Session = session;
    // Starting on page 0 makes a later tab of 3 or 4 proof that the verification moved there.
    dialog.SelectPage(0);
    return dialog;
  }
  // The tests expect 3 after trouble with table variables and 4 after trouble with the hiding
  // settings on the output tab.
  static int CurrentTab(const TRateDialog& dialog) { return dialog.GetTab()->Current; }
};

// The cases are shared with the frequency tests. An empty refusal marks a matrix at its limit,
// which must pass without a box.
TEST_F(RateChecksTest, TheMatrixSizeLimitsLetTheirLimitPassAndRefuseOneMore) {
  for (const TMatrixSizeCase& c : MatrixSizeCases()) {
    TRateDialog& dialog = Dialog(statistic_codes::kCrudeTrends);
    AddSizedVariables(dialog.Session, c);
    if (!c.refusal.empty()) {
      ui.ExpectBox(c.refusal, "Execute").WithType(kAlert).Answer(IDOK);
    }
    EXPECT_EQ(dialog.VerifySession(), c.refusal.empty()) << c.refusal;
    EXPECT_TRUE(ui.Done());
    if (!c.refusal.empty()) {
      EXPECT_EQ(CurrentTab(dialog), 3);
    }
    CloseSessionWindows();
  }
}

// The session breaks two rules at once, so the single box expected shows which check comes first.
// If the merged check ran earlier, its text about the NOT operator would appear instead.
TEST_F(RateChecksTest, AgeAdjustmentRefusesASecondAgeFieldBeforeTheMergedCheck) {
  TRateDialog& dialog = Dialog(statistic_codes::kAgeAdjustedRates);
  // The database needs a merged variable of this name too. The session's variable of the same name
  // then carries its own groupings, which differ from these.
  AddMergedVariable(*dialog.Database, "Age Merge",
                    {{"Young", "{Age at Diagnosis} = 0-40"}, {"Old", "{Age at Diagnosis} = 41-120"}});
  // The first age field. The merged variable below refers to the same field and makes the second.
  dialog.Session.AddVariable(Grouped(kAge, kAge, TSessionVar::kRow, {"0-40", "41-120"}));
  // Its NOT across field kinds would refuse in the merged check.
  dialog.Session.AddVariable(
      MergedVariable("Age Merge", TSessionVar::kColumn,
                     {{"Young", "{main.Age at Diagnosis} != 1\r\nAND {main.Primary Site} = 1\r\n"},
                      {"Old", "{main.Primary Site} = 2\r\n"}}));
  ui.ExpectBox(
        "ALERT:\n\nInvalid combination of age variables.  You can not have more\nthan one age variable when "
        "producing age-adjusted rates/trends.",
        "Execute")
      .WithType(kAlert)
      .Answer(IDOK);
  EXPECT_FALSE(dialog.VerifySession());
  EXPECT_EQ(CurrentTab(dialog), 3);

  // Crude rates count no age fields: the merged check refuses the NOT across field kinds.
  TRateDialog& crude = Dialog(statistic_codes::kCrudeRates);
  // Grouping One negates Sex, a population field, and joins it to Primary Site, which is not one.
  // That mix under a NOT is what the check refuses.
  crude.Session.AddVariable(MergedVariable(
      "Mixed", TSessionVar::kRow,
      {{"One", "{main.Sex} != 1\r\nAND {main.Primary Site} = 1\r\n"}, {"Two", "{main.Primary Site} = 2\r\n"}}));
  ui.ExpectBox(
        "ALERT:\n\nThe following merged variable:\n\nMixed\n\nuses the \"NOT\" operator in a grouping that has "
        "fields\nof different types (e.g. population and non-population fields).\nTherefore it can not be used "
        "when producing the requested rates/trends.\n",
        "Execute")
      .WithType(kAlert)
      .Answer(IDOK);
  EXPECT_FALSE(crude.VerifySession());
  EXPECT_TRUE(ui.Done());
}

// Yes clears the variable's "other" flag in the session and lets the run go on. No leaves the flag
// set and refuses. Both answers end on the table tab.
TEST_F(RateChecksTest, TheOtherGroupingOfAMergedVariableIsDroppedOnYes) {
  const std::string question =
      "ALERT:\n\nThe following merged variable:\n\nOthers\n\ncan not be used with the \"Include Other Grouping\"\n"
      "option when producing the requested rates/trends.\nOrbalux can not determine populations or\nstandard "
      "populations for the \"other\" grouping.\nWould you like to run without the \"other\" grouping?";
  for (const int answer : {IDYES, IDNO}) {
    TRateDialog& dialog = Dialog(statistic_codes::kCrudeRates);
    // The NOT stands alone on one field in its grouping, so the refusal for mixed field types does
    // not come up and the question about the "other" grouping is reached.
    TSessionVar others = MergedVariable("Others", TSessionVar::kRow,
                                        {{"One", "{main.Primary Site} != 1\r\n"}, {"Two", "{main.Sex} = 2\r\n"}});
    others.SetAddOther(true);
    dialog.Session.AddVariable(others);
    ui.ExpectBox(question, "Execute").WithType(kQuestion).Answer(answer);
    EXPECT_EQ(dialog.VerifySession(), answer == IDYES);
    EXPECT_EQ(dialog.Session.GetVariable("Others")->GetAddOther(), answer == IDNO);
    EXPECT_EQ(CurrentTab(dialog), 3);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

TEST_F(RateChecksTest, HiddenStatisticsFollowTheDatabaseMinimumAndTheMinimumPopulation) {
  struct Case {
    // Despite its name this is the value written for FreqRateMinCases, not a key. Null leaves the
    // entry alone, so the database sets no minimum.
    const char* minimumKey;
    double minCases;
    double usePopulation;
    double population;
    std::string refusal;
  };
  // A database minimum of 11 refuses 0 and accepts 11.7. Without a minimum, 0 cases is fine. The
  // population limit is tested apart from it: once switched on it needs a value above zero, so 0
  // is refused and 50000 passes.
  const std::vector<Case> cases = {
      {"11", 0, 0, 0,
       "ALERT:\n\nFor this database, you must specify a number of cases for hiding statistics of 11 or greater."},
      {"11", 11.7, 0, 0, ""},
      {nullptr, 0, 0, 0, ""},
      {nullptr, 0, 1, 0,
       "ALERT:\n\nA value greater than zero is required on the output tab\nto flag statistics for minimum "
       "population count."},
      {nullptr, 0, 1, 50000, ""},
  };
  for (const Case& c : cases) {
    TRateDialog& dialog = Dialog(statistic_codes::kCrudeRates);
    if (c.minimumKey != nullptr) {
      // Written into the section of the open window's database, so it affects this window's check
      // without a change to the catalogue.
      dialog.Database->GetSection().SetString("FreqRateMinCases", c.minimumKey);
    }
    dialog.Session.SetParameter(rate_parameters::kMinCasesForRate, c.minCases);
    dialog.Session.SetParameter(rate_parameters::kUseMinPopulation, c.usePopulation);
    dialog.Session.SetParameter(rate_parameters::kMinPopulation, c.population);
    if (!c.refusal.empty()) {
      ui.ExpectBox(c.refusal, "Execute").WithType(kAlert).Answer(IDOK);
    }
    EXPECT_EQ(dialog.VerifySession(), c.refusal.empty()) << c.refusal;
    if (!c.refusal.empty()) {
      EXPECT_EQ(CurrentTab(dialog), 4);
    }
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

// Sex has one grouping and Race has two, so the question must name Sex alone. The table tab is
// shown after either answer, so a user who says No is already where the variable can be changed.
TEST_F(RateChecksTest, AVariableOfOneGroupingIsAskedAbout) {
  const std::string question = "ALERT:\n\nThe following variable has only one grouping defined:\n\n\tSex\n\nContinue?";
  for (const int answer : {IDYES, IDNO}) {
    TRateDialog& dialog = Dialog(statistic_codes::kCrudeRates);
    dialog.Session.AddVariable(Grouped("Sex", "Sex", TSessionVar::kRow, {"1"}));
    dialog.Session.AddVariable(Grouped("Race", "Race", TSessionVar::kColumn, {"1", "2"}));
    ui.ExpectBox(question, "Execute").WithType(kReportQuestion).Answer(answer);
    EXPECT_EQ(dialog.VerifySession(), answer == IDYES);
    EXPECT_EQ(CurrentTab(dialog), 3);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

// A user-defined age-adjusting variable has the groupings 0-4 and 5-9. A table grouping may take
// an adjusting grouping whole or leave it out, but may not cut through it.
TEST_F(RateChecksTest, APartialAgeGroupingOrAMergedAgeVariableRefusesAUserAgeAdjustment) {
  struct Case {
    bool merged;
    std::vector<std::string> table;
    std::string refusal;
  };
  // 0-2 takes just part of 0-4, so the first case is refused. Groupings equal to the adjusting
  // ones pass, and so does 0-9, which holds both of them whole. A merged age variable is refused
  // whatever its groupings are.
  const std::vector<Case> cases = {
      {false,
       {"0-2", "3-9"},
       "ALERT:\n\nInvalid combination of age variables.  A grouping\ndefined in the table variable:\n\nAge "
       "Split\n\ncontains partial grouping(s) defined in the\nage-adjusting variable."},
      {false, {"0-4", "5-9"}, ""},
      {false, {"0-9"}, ""},
      {true,
       {},
       "ALERT:\n\nInvalid combination of age variables.  The merged\ntable variable:\n\nAge Merge\n\ncontains the age "
       "variable.\nYou can not use a merged age variable when\nusing a user-defined age-adjusting variable."},
  };
  for (const Case& c : cases) {
    TRateDialog& dialog = Dialog(statistic_codes::kAgeAdjustedRates);
    TSessionVar adjusting = Grouped("Age Groups", kAge, TSessionVar::kNotApplicable, {"0-4", "5-9"});
    // The type is what marks this variable as the age-adjusting one; its dimension keeps it out of
    // the table.
    adjusting.SetType(TSessionVar::kOriginalAge);
    dialog.Session.AddVariable(adjusting);
    if (c.merged) {
      AddMergedVariable(*dialog.Database, "Age Merge",
                        {{"Young", "{Age at Diagnosis} = 0-40"}, {"Old", "{Age at Diagnosis} = 41-120"}});
      dialog.Session.AddVariable(MergedVariable(
          "Age Merge", TSessionVar::kRow,
          {{"Young", "{main.Age at Diagnosis} = 0-40\r\n"}, {"Old", "{main.Age at Diagnosis} = 41-120\r\n"}}));
    } else {
      TSessionVar split = Grouped("Age Split", kAge, TSessionVar::kRow, c.table);
      // Ages 10-20 touch neither adjusting grouping, so they cannot cause a refusal. They also
      // give the 0-9 case a second grouping, without which the question about a variable of one
      // grouping could appear.
      split.AddFormat("extra", "10-20", "extra");
      dialog.Session.AddVariable(split);
    }
    if (!c.refusal.empty()) {
      ui.ExpectBox(c.refusal, "Execute").WithType(kAlert).Answer(IDOK);
    }
    EXPECT_EQ(dialog.VerifySession(), c.refusal.empty()) << c.refusal;
    if (!c.refusal.empty()) {
      EXPECT_EQ(CurrentTab(dialog), 3);
    }
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

// A problem variable stops trends outright, but for rates the user may go on with counts only. A
// warning variable leads to a question of its own, and just when no problem variable has been
// asked about.
TEST_F(RateChecksTest, ProblemVariablesRefuseTrendsAndAskForRatesWarningsAskOnlyWithoutThem) {
  const std::string problemText =
      "ALERT:\n\nThe following variable:\n\nPrimary Site <Table tab>\n\nis not a population variable and can not be "
      "used when calculating rates.";
  const std::string warningText =
      "ALERT:\n\nThe following variable:\n\nRace <Table tab>\n\nis not a population variable and may cause "
      "misleading rates.\n\nWould you like to run anyway?";
  // Crude trends: refused at once.
  {
    TRateDialog& dialog = Dialog(statistic_codes::kCrudeTrends);
    // Names the problem variables in the open database's section, where the check looks them up by
    // the variable's field.
    dialog.Database->GetSection().SetString("RateProblemVars", kSite);
    dialog.Session.AddVariable(Grouped(kSite, kSite, TSessionVar::kRow, {"1", "2"}));
    ui.ExpectBox(problemText, "Execute").WithType(kAlert).Answer(IDOK);
    EXPECT_FALSE(dialog.VerifySession());
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
  // Crude rates: asked; Yes blanks the rates. A warning variable beside it is not asked about.
  {
    TRateDialog& dialog = Dialog(statistic_codes::kCrudeRates);
    dialog.Database->GetSection().SetString("RateProblemVars", kSite);
    dialog.Database->GetSection().SetString("RateWarningVars", "Race");
    dialog.Session.AddVariable(Grouped(kSite, kSite, TSessionVar::kRow, {"1", "2"}));
    dialog.Session.AddVariable(Grouped("Race", "Race", TSessionVar::kColumn, {"1", "2"}));
    // One box is queued although both lists match: the question about Primary Site must be the
    // only one shown.
    ui.ExpectBox(problemText + "\nThe resulting matrix will contain counts only.\n\nWould you like to run anyway?",
                 "Execute")
        .WithType(kReportQuestion)
        .Answer(IDYES);
    EXPECT_TRUE(dialog.VerifySession());
    EXPECT_EQ(dialog.Session.GetParameter(rate_parameters::kBlankRatesAndPops), 1);
    // Saying Yes to the problem question blanks the rates. It must not also record that the user
    // accepted a population warning.
    EXPECT_EQ(dialog.Session.GetParameter(rate_parameters::kRunWithPopWarning), 0);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
  // A warning alone: asked; Yes sets parameter 13, No refuses.
  for (const int answer : {IDYES, IDNO}) {
    TRateDialog& dialog = Dialog(statistic_codes::kCrudeRates);
    dialog.Database->GetSection().SetString("RateWarningVars", "Race");
    dialog.Session.AddVariable(Grouped("Race", "Race", TSessionVar::kColumn, {"1", "2"}));
    ui.ExpectBox(warningText, "Execute").WithType(kReportQuestion).Answer(answer);
    EXPECT_EQ(dialog.VerifySession(), answer == IDYES);
    EXPECT_EQ(dialog.Session.GetParameter(rate_parameters::kRunWithPopWarning), answer == IDYES ? 1 : 0);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

// Rate ratios compare the later groupings of the last row variable with its first. Whether that is
// refused, asked about or passed in silence depends on overlap, on containment and on the interval
// method.
TEST_F(RateChecksTest, RateRatiosOnOverlappingGroupingsAskOrRefuse) {
  const std::string overlap =
      "ALERT:\n\nThe first grouping of the last row variable:\n\nSpan\n\noverlaps with one or more "
      "of it's subsequent groupings.\nAll subsequent groupings are";
  const std::string caution =
      "Each subsequent grouping is compared to the first grouping\nwhen the \"Include Rate Ratios\" option is used.  "
      "The\nalgorithms for the confidence intervals and the significance\ntesting assume non-overlapping groups.  "
      "Please use caution\nwhen interpreting these results.\n\nWould you like to continue?";
  const std::string normal =
      "When the \"Include Rate Ratios\" option is used along with the\n\"Normal Method\", all subsequent groupings "
      "must be contained in the first.\n";
  struct Case {
    std::vector<std::string> groupings;
    bool normalMethod;
    std::string text;
    uint32_t type;
    bool passes;
  };
  // With 0-4 first, 0-1 and 2-4 lie wholly inside it, so both methods ask. 3-6 shares 3 and 4 but
  // also reaches 5 and 6: the normal method refuses and the other one asks. With 0-1 first, 2-4
  // does not overlap at all, so the normal method still refuses for lack of containment and the
  // other says nothing.
  const std::vector<Case> cases = {
      {{"0-4", "0-1", "2-4"},
       false,
       overlap + " fully contained in the first grouping.\n\n" + caution,
       kQuestion,
       true},
      {{"0-4", "0-1", "2-4"}, true, overlap + " fully contained in the first grouping.\n\n" + caution, kQuestion, true},
      {{"0-4", "3-6"}, true, overlap + " not fully contained in the first grouping.\n\n" + normal, kAlert, false},
      {{"0-4", "3-6"}, false, overlap + " not fully contained in the first grouping.\n\n" + caution, kQuestion, true},
      {{"0-1", "2-4"},
       true,
       "ALERT:\n\nThe first grouping of the last row variable:\n\nSpan\n\ndoes not contain all of it's subsequent "
       "groupings.\n\n" +
           normal,
       kAlert,
       false},
      {{"0-1", "2-4"}, false, "", 0, true},
  };
  for (const Case& c : cases) {
    TRateDialog& dialog = Dialog(statistic_codes::kCrudeRates);
    dialog.Session.SetParameter(rate_parameters::kIncludeRateRatios, 1);
    dialog.Session.SetParameter(rate_parameters::kNormalRatioIntervals, c.normalMethod ? 1 : 0);
    // The maximum of 10 matters. With 0 the comparison finds no overlap, as the last test in this
    // file shows for 0-4 and 3-6, and no question would come.
    dialog.Session.AddVariable(Grouped("Span", kAge, TSessionVar::kRow, c.groupings, TSessionVar::kUser, 10));
    if (!c.text.empty()) {
      ui.ExpectBox(c.text, "Execute").WithType(c.type).Answer(c.type == kQuestion ? IDYES : IDOK);
    }
    EXPECT_EQ(dialog.VerifySession(), c.passes) << c.text;
    // The value 2 records that the user accepted overlapping groupings. It stays 0 after a refusal
    // and when there was nothing to ask.
    EXPECT_EQ(dialog.Session.GetParameter(rate_parameters::kRateRatioOverlap), c.passes && !c.text.empty() ? 2 : 0)
        << c.text;
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
  // Without a row variable the ratios can only be dropped.
  TRateDialog& dialog = Dialog(statistic_codes::kCrudeRates);
  // With no variables in the session there is no last row variable to compare. Accepting the
  // question clears the parameter and the run goes on without ratios.
  dialog.Session.SetParameter(rate_parameters::kIncludeRateRatios, 1);
  ui.ExpectBox(
        "ALERT:\n\nYou have requested:\n\n\"Include Rate Ratios on the Last Row Variable Groupings\".\n\nThere "
        "are no row variables.  Would you like to run anyway\n(without producing rate ratios)?",
        "Execute")
      .WithType(kQuestion)
      .Answer(IDYES);
  EXPECT_TRUE(dialog.VerifySession());
  EXPECT_EQ(dialog.Session.GetParameter(rate_parameters::kIncludeRateRatios), 0);
}

// When the verification drops the ratios, the open Statistic page has to follow. Otherwise its
// ticked box would put them back at the next store.
TEST_F(RateChecksTest, TurningRateRatiosOffUnchecksThemOnTheStatisticPage) {
  TRateDialog& dialog = Dialog(statistic_codes::kCrudeRates);
  dialog.SelectPage(TRateDialog::kStatisticTab);
  TRateStatisticPage& page = *dialog.GetStatisticPage();
  TDialogDriver d(page);
  d.Click(TRateStatisticPage::kCrudeRatesId);
  d.Click(TRateStatisticPage::kRateRatiosId);
  ASSERT_TRUE(d.IsChecked(TRateStatisticPage::kRateRatiosId));
  // Clicking the box changes the page but not yet the session, so the parameter is set here to
  // match it without a store.
  dialog.Session.SetParameter(rate_parameters::kIncludeRateRatios, 1);
  // The clicks above have already marked the page. Clearing the mark means a later IsModified()
  // can come only from the verification.
  page.ClearModified();
  ui.ExpectBox(
        "ALERT:\n\nYou have requested:\n\n\"Include Rate Ratios on the Last Row Variable Groupings\".\n\nThere "
        "are no row variables.  Would you like to run anyway\n(without producing rate ratios)?",
        "Execute")
      .Answer(IDYES);
  EXPECT_TRUE(dialog.VerifySession());
  EXPECT_TRUE(ui.Done());
  EXPECT_FALSE(d.IsChecked(TRateStatisticPage::kRateRatiosId));
  EXPECT_TRUE(page.IsModified());
  EXPECT_EQ(dialog.Session.GetParameter(rate_parameters::kIncludeRateRatios), 0);
}

// A selection type of 2 keeps the first matching record of a person. The notice is a dialog of its
// own and not a message box; OK lets the run continue and Cancel refuses it.
TEST_F(RateChecksTest, FirstMatchingRecordSelectionWarnsBeforeTheRun) {
  for (const int answer : {IDOK, IDCANCEL}) {
    TRateDialog& dialog = Dialog(statistic_codes::kCrudeRates);
    dialog.Session.SetParameter(rate_parameters::kSelectionType, 2);
    std::string message;
    // The handler runs while VerifySession() has the dialog open. It copies the text out because
    // the dialog is gone by the time the text is compared.
    ui.ExpectDialog("WarningRepeatBox", [&message, answer](TDialogDriver& box) {
      EXPECT_EQ(box.Dialog().GetCaption(), "Execute");
      message = box.GetText(TWarningRepeatDlg::kMessageId);
      box.Click(answer);
    });
    EXPECT_EQ(dialog.VerifySession(), answer == IDOK);
    // The whole text is compared, which also shows that the sentence about MP-SIR analyses is
    // absent for ordinary rates.
    EXPECT_EQ(message,
              "WARNING!\n\nWhen First Matching Record Selection is used, the population will\n\nnot be adjusted to "
              "account for people who are no longer at risk.\n\nOnce a record is included for a person, that person is "
              "no longer at risk.\n\n");
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

// Rates made for MP-SIR referent use.
class RateMpSirChecksTest : public RateChecksTest {
 protected:
  // An ordinary crude-rate session with the referent parameter set, so any difference in behaviour
  // from the other tests comes from that parameter.
  TRateDialog& MpSirDialog() {
    TRateDialog& dialog = Dialog(statistic_codes::kCrudeRates);
    dialog.Session.SetParameter(rate_parameters::kMpSirReferentRates, 1);
    return dialog;
  }
  // The population age and year variables on the table.
  static void AddAgeAndYear(TSession& session) {
    // Age and year get two groupings each, and these do not overlap. The variables therefore
    // satisfy the mode's rules on population variables and raise no single-grouping question in
    // ordinary mode.
    session.AddVariable(Grouped(kAge, kAge, TSessionVar::kColumn, {"0-49", "50-120"}));
    session.AddVariable(Grouped(kYear, kYear, TSessionVar::kPage, {"200-209", "210-221"}));
  }
  static constexpr const char* kYear = "Year of Diagnosis";
};

// The same session is verified with the mode on and off. A field listed as a referent problem
// refuses the first run and must go unnoticed in the second.
TEST_F(RateMpSirChecksTest, AReferentFieldOfTheCaseSelectionRefusesOnlyInThisMode) {
  for (const bool mpsir : {true, false}) {
    TRateDialog& dialog = mpsir ? MpSirDialog() : Dialog(statistic_codes::kCrudeRates);
    dialog.Database->GetSection().SetString("RefRateProblemVars", kSite);
    // The field appears in the case selection and not in the table, which is why the message names
    // the Selection tab.
    dialog.Session.AddSubset("{Primary Site} = 1", "{Primary Site} = 1", 2);
    AddAgeAndYear(dialog.Session);
    // Serves as the one non-population variable the mode demands, so that no rule other than the
    // one tested is broken.
    dialog.Session.AddVariable(Grouped("Stage", "Stage", TSessionVar::kRow, {"1", "2"}));
    if (mpsir) {
      ui.ExpectBox(
            "ALERT:\n\nThe following variable:\n\nPrimary Site <Selection tab>\n\nis based on a population "
            "variable that can change for a person\nand can not be used when producing MP-SIR compatible rates.",
            "Execute")
          .WithType(kAlert)
          .Answer(IDOK);
    }
    EXPECT_EQ(dialog.VerifySession(), !mpsir);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

// Each case builds a session that breaks one rule and meets the rules tested before it, so the box
// expected is the first to come up. A rule added or moved can make an earlier case show another
// box.
TEST_F(RateMpSirChecksTest, TheModesRulesRefuseOrAskInTurn) {
  struct Case {
    const char* name;
    std::function<void(TSession&)> build;
    std::string text;
    uint32_t type;
    // The tab expected afterwards. 0 means that the case does not check it.
    int tab;
  };
  // The one non-population variable of most cases; the caller chooses its groupings.
  const auto site = [](std::vector<std::string> groupings) {
    return Grouped(kSite, kSite, TSessionVar::kRow, std::move(groupings));
  };
  const std::vector<Case> cases = {
      {"hidden statistics",
       [&](TSession& session) {
         AddAgeAndYear(session);
         session.AddVariable(site({"1", "2"}));
         // The table is complete for the mode, so hiding statistics below 5 cases is the sole
         // reason to refuse.
         session.SetParameter(rate_parameters::kMinCasesForRate, 5);
       },
       "ALERT:\n\nWhen producing MP-SIR compatible rates,\nyou can not hide any statistics.", kAlert, 0},
      {"neither age nor year",
       [&](TSession& session) {
         session.AddVariable(site({"1", "2"}));
       },
       "ALERT:\n\nThe following are not in the table:\n\n\tPopulation Age Variable\n\tPopulation Year Variable\n\nWhen "
       "producing MP-SIR compatible rates, it is\nrecommended that the population Age variable\nand Year variable be "
       "included in the table.\nWould you like to run anyway?",
       kQuestion, 3},
      {"no year",
       [&](TSession& session) {
         // Age alone is on the table, so the message turns to the singular and lists just the
         // missing year variable.
         session.AddVariable(Grouped(kAge, kAge, TSessionVar::kColumn, {"0-49", "50-120"}));
         session.AddVariable(site({"1", "2"}));
       },
       "ALERT:\n\nThe following is not in the table:\n\n\tPopulation Year Variable\n\nWhen producing MP-SIR "
       "compatible rates, it is\nrecommended that the population Age variable\nand Year variable be included in the "
       "table.\nWould you like to run anyway?",
       kQuestion, 3},
      {"one grouping",
       [&](TSession& session) {
         AddAgeAndYear(session);
         // One grouping of the event variable is an outright refusal here, not the question that
         // ordinary rates would ask.
         session.AddVariable(site({"1"}));
       },
       "ALERT:\n\nThe following non-population variable:\n\nPrimary Site\n\nhas only one grouping.  At least two "
       "groupings\nare required for use in MP-SIR analyses.\n",
       kAlert, 3},
      {"no non-population variable", [&](TSession& session) { AddAgeAndYear(session); },
       "ALERT:\n\nNo non-population variables have been specified.\nWhen producing MP-SIR compatible rates,\none "
       "non-population variable is required.\n",
       kAlert, 3},
      {"two non-population variables",
       [&](TSession& session) {
         AddAgeAndYear(session);
         session.AddVariable(site({"1", "2"}));
         // A second variable outside the population fields. Both are listed, since the check
         // cannot tell which of them is meant.
         session.AddVariable(Grouped("Stage", "Stage", TSessionVar::kRow, {"1", "2"}));
       },
       "ALERT:\n\nThe following variables:\n\n\tPrimary Site\n\tStage\n\nare not population variables.\n\n\nWhen "
       "producing MP-SIR compatible rates,\nthere must be only one non-population variable.",
       kAlert, 3},
      {"overlapping population groupings",
       [&](TSession& session) {
         // 40 to 49 fall into both groupings, and the maximum of 120 is needed for the overlap to
         // be found. The year variable is missing as well, yet the overlap is reported, so that
         // rule comes before the question about age and year.
         session.AddVariable(Grouped(kAge, kAge, TSessionVar::kColumn, {"0-49", "40-120"}, TSessionVar::kBase, 120));
         session.AddVariable(site({"1", "2"}));
       },
       "ALERT:\n\nThe following variable:\n\n\tAge at Diagnosis\n\nis a population variable with overlapping "
       "groupings.\n\nWhen producing MP-SIR compatible rates, population\nvariables can not have overlapping "
       "groupings.\n",
       kAlert, 0},
      {"a base twice",
       [&](TSession& session) {
         AddAgeAndYear(session);
         session.AddVariable(Grouped("Race", "Race", TSessionVar::kRow, {"1", "2"}));
         // Has a different name but the same base as the variable before it. The rule looks at
         // bases, so the message names Race once.
         session.AddVariable(Grouped("Race Again", "Race", TSessionVar::kRow, {"1", "2"}));
         session.AddVariable(site({"1", "2"}));
       },
       // The report's markers count every entry of the list, not only the rejected one shown.
       "ALERT:\n\nThe following base variables are in the table more than once:\n\n\tRace\n\n\nWhen producing "
       "MP-SIR compatible rates, a base variable\ncan not be used more than once in the table.",
       kAlert, 3},
  };
  for (const Case& c : cases) {
    TRateDialog& dialog = MpSirDialog();
    c.build(dialog.Session);
    // Questions are answered with No, so that every case, whether refused or asked, must make the
    // verification return false.
    ui.ExpectBox(c.text, "Execute").WithType(c.type).Answer(c.type == kQuestion ? IDNO : IDOK);
    EXPECT_FALSE(dialog.VerifySession()) << c.name;
    if (c.tab != 0) {
      EXPECT_EQ(CurrentTab(dialog), c.tab) << c.name;
    }
    EXPECT_TRUE(ui.Done()) << c.name;
    CloseSessionWindows();
  }
}

// A verification that passes also prepares the session: the user's groupings are kept under a
// second name, the variable itself gains the single values, and three variables for the results
// are added.
TEST_F(RateMpSirChecksTest, ThePreparationKeepsTheGroupingsAndWidensByTheBasePattern) {
  TRateDialog& dialog = MpSirDialog();
  AddAgeAndYear(dialog.Session);
  // Not on the table, so it supplies labels without counting as a second table variable on the
  // same base.
  TSessionVar base = Grouped(kSite, kSite, TSessionVar::kNotApplicable, {});
  base.AddFormat("* 0000-9999", "0-9999", "* 0000-9999");
  // A named single value: the widened variable must take this label for 3 and not the four-digit
  // one.
  base.AddFormat("Three", "3", "Three");
  base.SetConversion("0,0,0,0");
  dialog.Session.AddVariable(base);
  // Covers 0 to 5. The value 5 is already a grouping by itself, so it must not be added a second
  // time.
  dialog.Session.AddVariable(Grouped("Site Groups", kSite, TSessionVar::kRow, {"0-4", "5"}, TSessionVar::kUser));
  ASSERT_TRUE(dialog.VerifySession());
  const TSession& session = dialog.Session;
  EXPECT_STREQ(session.GetSpecialString(special_strings::kMpSirEventVar), "Site Groups");
  EXPECT_STREQ(session.GetSpecialString(special_strings::kMpSirEventBaseVar), "Site Groups_");
  // The copy with the underscore holds the two groupings as the user made them and stays off the
  // table.
  const TSessionVar* kept = session.GetVariable("Site Groups_");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetNumFormats(), 2);
  EXPECT_EQ(kept->GetDimension(), TSessionVar::kNotApplicable);
  EXPECT_EQ(kept->GetType(), TSessionVar::kNotSpecified);
  std::vector<std::string> labels;
  const TSessionVar* widened = session.GetVariable("Site Groups");
  for (int32_t k = 0; k < widened->GetNumFormats(); ++k) {
    labels.push_back(std::string(widened->GetFormat(k)->GetLabel()) + "=" + widened->GetFormat(k)->GetValue());
  }
  // The user's groupings come first and the missing single values follow in ascending order. 0, 1,
  // 2 and 4 get four-digit labels from the base pattern, and 3 gets its own name.
  EXPECT_EQ(labels, (std::vector<std::string>{"0-4=0-4", "5=5", "0000=0", "0001=1", "0002=2", "Three=3", "0004=4"}));
  // Placeholders for the rate, the count and the population: calculated variables without
  // groupings that take no place in the table.
  for (const char* name : {"Stat/Rate", "Stat/Count", "Stat/Population"}) {
    const TSessionVar* stat = session.GetVariable(name);
    ASSERT_NE(stat, nullptr) << name;
    EXPECT_EQ(stat->GetOrigin(), TSessionVar::kCalculated);
    EXPECT_EQ(stat->GetNumFormats(), 0);
    EXPECT_EQ(stat->GetDimension(), TSessionVar::kNotApplicable);
  }
}

// The limit applies to the variable after widening, not to the three groupings the user defined.
TEST_F(RateMpSirChecksTest, AUserVariableThatGrowsPastTwoThousandGroupingsIsRefused) {
  TRateDialog& dialog = MpSirDialog();
  AddAgeAndYear(dialog.Session);
  dialog.Session.AddVariable(
      Grouped("Site Groups", kSite, TSessionVar::kRow, {"0-999", "1000-1999", "2000-2999"}, TSessionVar::kUser));
  ui.ExpectBox(
        "ALERT:\n\nThe following (non-population) variable:\n\nSite Groups\n\nwill contain over 2000 formats "
        "when ungrouped values are added.\nThe resulting matrix will be too large to use for MP-SIR "
        "analyses.\n\nUse a merged variable to create desired groupings.\n",
        "Execute")
      .WithType(kAlert)
      .Answer(IDOK);
  EXPECT_FALSE(dialog.VerifySession());
  // Three groupings plus the 3000 single values from 0 to 2999. The refusal comes after the
  // widening, so the dialog's session keeps the enlarged variable and the name of its copy.
  EXPECT_EQ(dialog.Session.GetVariable("Site Groups")->GetNumFormats(), 3003);
  EXPECT_STREQ(dialog.Session.GetSpecialString(special_strings::kMpSirEventBaseVar), "Site Groups_");
}

// In this mode the first-record notice carries an extra paragraph about MP-SIR analyses. The run
// still goes on after OK.
TEST_F(RateMpSirChecksTest, TheFirstRecordNoticeWarnsOfMultipleEventAnalyses) {
  TRateDialog& dialog = MpSirDialog();
  AddAgeAndYear(dialog.Session);
  dialog.Session.AddVariable(Grouped(kSite, kSite, TSessionVar::kRow, {"1", "2"}));
  dialog.Session.SetParameter(rate_parameters::kSelectionType, 2);
  std::string message;
  ui.ExpectDialog("WarningRepeatBox", [&message](TDialogDriver& box) {
    message = box.GetText(TWarningRepeatDlg::kMessageId);
    box.Click(IDOK);
  });
  EXPECT_TRUE(dialog.VerifySession());
  // Just the part that follows the general warning is looked for, because the beginning is
  // compared in full by the test for ordinary rates.
  EXPECT_NE(
      message.find("Once a record is included for a person, that person is no longer at risk.\n\nThe resulting "
                   "rates cannot be used for MP-SIR Multiple Event analyses\n\nand may not be appropriate for any "
                   "other MP-SIR analyses."),
      std::string::npos)
      << message;
}

TEST_F(RateMpSirChecksTest, AOneGroupingRowIsNotAskedAboutInThisMode) {
  TRateDialog& dialog = MpSirDialog();
  AddAgeAndYear(dialog.Session);
  // An ordinary crude-rate run would ask about this single grouping. The mode's own rule concerns
  // the non-population variable, which has two groupings here.
  dialog.Session.AddVariable(Grouped("Race", "Race", TSessionVar::kRow, {"1"}));
  dialog.Session.AddVariable(Grouped(kSite, kSite, TSessionVar::kRow, {"1", "2"}));
  EXPECT_TRUE(dialog.VerifySession());
  // No box was queued, so the verification has to pass without asking anything.
  EXPECT_TRUE(ui.Done());
}

// Needs no window: the two functions work on a variable or a value text alone. Ranges of two
// billion values are included because stepping through them value by value would take far too
// long.
TEST(RateGroupingsTest, ContainmentAndOverlapCompareRangesWhateverTheirWidth) {
  struct Case {
    std::vector<std::string> groupings;
    // The variable's largest value. With 0, the case of 0-4 and 3-6 reports no overlap and full
    // containment.
    int32_t maximum;
    bool overlaps;
    bool allContained;
  };
  // Overlap asks whether a later grouping shares a value with the first; containment asks whether
  // the later ones lie wholly inside it. 0-4 with 3-6 overlaps without containment, and 0-1 with
  // 2-4 does neither. In the last case the second range runs past the maximum, and that excess
  // still counts against containment.
  const std::vector<Case> cases = {
      {{"0-4", "0-1", "2-4"}, 10, true, true},
      {{"0-4", "3-6"}, 10, true, false},
      {{"0-1", "2-4"}, 10, false, false},
      {{"0-4", "3-6"}, 0, false, true},
      {{"0-4", "2,3"}, 10, true, true},
      {{"0-2000000000", "5-1999999999", "7"}, 2000000000, true, true},
      {{"0-2000000000", "1999999999-2100000000"}, 2000000000, true, false},
  };
  for (const Case& c : cases) {
    const TSessionVar variable = Grouped("V", "V", TSessionVar::kRow, c.groupings, TSessionVar::kBase, c.maximum);
    // Starts as false, so a result of true must have been written by the function.
    bool allContained = false;
    EXPECT_EQ(FirstGroupingOverlaps(variable, allContained), c.overlaps) << c.groupings[1];
    EXPECT_EQ(allContained, c.allContained) << c.groupings[1];
  }
  // Values as text, and the groupings they are held against. The result is partial when a grouping
  // takes some of the values but not the whole set.
  struct Partial {
    const char* values;
    std::vector<std::string> groupings;
    bool partial;
  };
  // 0-2 takes part of 0-4, while 0-9 takes it whole and 7-9 none of it, so just the first is
  // partial. With 0-4,8 the grouping 0-4 misses the 8. In the wide case 0-1999999999 falls short
  // by a single value, which must still be noticed.
  const std::vector<Partial> partials = {
      {"0-4", {"0-2", "3-9"}, true},
      {"0-4", {"0-4", "5-9"}, false},
      {"0-4", {"0-9"}, false},
      {"0-4", {"7-9"}, false},
      {"0-4,8", {"0-4"}, true},
      {"0-2000000000", {"0-1999999999", "2000000000"}, true},
      {"0-2000000000", {"0-2000000000"}, false},
  };
  for (const Partial& p : partials) {
    // No maximum is given, so this comparison must not depend on one, unlike the overlap test
    // above.
    const TSessionVar variable = Grouped("V", "V", TSessionVar::kRow, p.groupings);
    EXPECT_EQ(IsPartiallyContained(p.values, variable), p.partial) << p.values;
  }
}

}  // namespace
}  // namespace session_test
