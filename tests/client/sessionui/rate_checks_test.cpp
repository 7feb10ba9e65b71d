// The rate pre-run checks on sessions built in the dialog's copy: size limits, age variables, merged variables,
// hidden statistics, single groupings, problem and warning variables, rate ratios and the notices before a run.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/sessionui/property_tab.h"
#include "client/sessionui/rate_dialog.h"
#include "client/shell/repeat_warning.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/subset.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/rate_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

// An alert with just OK goes with a refusal; a Yes/No box lets the user go on. The two kinds of
// question differ in their icon alone, so a test that expects the wrong one is about the icon, not
// the answer.
constexpr uint32_t kAlert = MB_OK | MB_ICONEXCLAMATION;
constexpr uint32_t kQuestion = MB_YESNO | MB_ICONEXCLAMATION;
constexpr uint32_t kReportQuestion = MB_YESNO | MB_ICONQUESTION;
constexpr const char* kAge = "Age at Diagnosis";
constexpr const char* kSite = "Primary Site";

// A session variable of that many groupings, "0" to "count - 1".
TSessionVar Sized(const std::string& name, int32_t dimension, int32_t count) {
  // The count is also passed as the variable's maximum. One text serves as label, value and raw
  // label, because the size checks depend on how many groupings there are and not on what they
  // say.
  TSessionVar variable(name.c_str(), dimension, count, TSessionVar::kNotSpecified);
  variable.SetName(name.c_str());
  for (int32_t n = 0; n < count; ++n) {
    const std::string value = std::to_string(n);
    variable.AddFormat(value.c_str(), value.c_str(), value.c_str());
  }
  return variable;
}

// A session variable of the groupings given as value texts.
TSessionVar Grouped(const std::string& name, const std::string& base, int32_t dimension,
                    const std::vector<std::string>& values, int32_t origin = TSessionVar::kBase,
                    int32_t maximum = 0) {
  // The base field and the variable's own name are set apart, so that a variable such as Age Split
  // can regroup the age field under another name.
  TSessionVar variable(base.c_str(), dimension, maximum, TSessionVar::kNotSpecified);
  variable.SetName(name.c_str());
  variable.SetOrigin(origin);
  for (const std::string& value : values) {
    variable.AddFormat(value.c_str(), value.c_str(), value.c_str());
  }
  return variable;
}

// Works on the dialog's session directly instead of clicking through the pages: a test prepares
// the session, registers the boxes it expects and then calls VerifySession.
class RateChecksTest : public RateFixture {
 protected:
  // The dialog of a new rate session, its copy replaced by a session of the statistic.
  TRateDialog& Dialog(int32_t statistic) {
    TRateDialog& dialog = RateWindow(nullptr).Rate();
    TSession session(statistic);
    // The one parameter taken over from the opened dialog. Everything else starts as a blank
    // session has it, so a test sets just the parameters its check looks at.
    session.SetParameter(1, dialog.Session.GetParameter(1));
    dialog.Session = session;
    // Starts on tab 0, so that a later tab 3 or 4 shows that the check itself moved the user
    // there.
    dialog.SelectPage(0);
    return dialog;
  }
  // Tabs count from 0: the checks on table variables lead to 3, those on the output settings to 4.
  static int CurrentTab(const TRateDialog& dialog) { return dialog.GetTab()->Current; }
  // A merged variable of the database whose groupings are the statements given.
  static void AddMerged(TObDatabase& database, const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& groupings) {
    UserVarStruct merged;
    merged.name = name.c_str();
    merged.variableKind = UserVarStruct::kMergedKind;
    merged.format.SetName(name.c_str());
    merged.mergedFormat.SetName(("MergedVar~" + name).c_str());
    // Groupings are numbered from 1 in the order given. Merged numbers them the same way, so both
    // descriptions of one variable agree on which value is which.
    int n = 1;
    for (const auto& [label, statement] : groupings) {
      const std::string value = std::to_string(n++);
      // The two formats get different texts under the same value: for value 1 of Age Merge, the
      // first holds "Young~{Age at Diagnosis} = 0-40" and the second the statement without the
      // label.
      merged.format.AddLine(value.c_str(), (label + "~" + statement).c_str());
      merged.mergedFormat.AddLine(value.c_str(), statement.c_str());
    }
    // A failed ASSERT returns from this helper alone; the calling test records the failure but
    // runs on.
    ASSERT_TRUE(database.AddUserVariable(merged));
  }
  // The session variable of a merged variable: its groupings' statements as raw labels.
  static TSessionVar Merged(const std::string& name, int32_t dimension,
                            const std::vector<std::pair<std::string, std::string>>& groupings) {
    TSessionVar variable(name.c_str(), dimension, 0, TSessionVar::kNotSpecified);
    variable.SetName(name.c_str());
    variable.SetOrigin(TSessionVar::kMerged);
    int n = 1;
    for (const auto& [label, statement] : groupings) {
      // The order is label, value, raw label, so the statement ends up in the third place, where a
      // plain variable repeats its value.
      variable.AddFormat(label.c_str(), std::to_string(n++).c_str(), statement.c_str());
    }
    return variable;
  }
};

TEST_F(RateChecksTest, TheMatrixSizeLimitsLetTheirLimitPassAndRefuseOneMore) {
  struct Case {
    std::vector<int32_t> rows;
    std::vector<int32_t> columns;
    std::vector<int32_t> pages;
    std::string refusal;
  };
  const std::string head = "ALERT:\n\nThe resulting matrix would contain ";
  // Groupings multiply within and across dimensions, and an empty dimension counts as one. 1000 x
  // 180000 is exactly 180,000,000 and passes, while 23 x 107 x 73141 is 180,000,001. On one page,
  // 1000 x 1024 is 1,024,000 and passes, while 11 x 127 x 733 is 1,024,001. The last cases stay
  // below both cell limits, so the row or page limit is what refuses them.
  const std::vector<Case> cases = {
      {{1000}, {}, {180000}, ""},
      {{23, 107}, {}, {73141}, head + "180,000,001 cells.\n\nThe maximum allowed is 180,000,000."},
      {{1000}, {1024}, {}, ""},
      {{11, 127}, {733}, {}, head + "1,024,001 cells per page.\n\nThe maximum allowed is 1,024,000."},
      {{256000}, {}, {}, ""},
      {{256001}, {}, {}, head + "256,001 rows.\n\nThe maximum allowed is 256,000."},
      {{}, {}, {300000}, head + "300,000 pages.\n\nThe maximum allowed is 256,000."},
  };
  for (const Case& c : cases) {
    TRateDialog& dialog = Dialog(3);
    int n = 0;
    // The pairs hold pointers to the three lists, so the lists are not copied into the loop. The
    // dimension travels with its list.
    for (const auto& [counts, dimension] : {std::pair{&c.rows, TSessionVar::kRow},
                                            std::pair{&c.columns, TSessionVar::kColumn},
                                            std::pair{&c.pages, TSessionVar::kPage}}) {
      for (const int32_t count : *counts) {
        // The counter runs on through all three dimensions, so the variables get distinct names:
        // V0, V1, V2.
        dialog.Session.AddVariable(Sized("V" + std::to_string(n++), dimension, count));
      }
    }
    if (!c.refusal.empty()) {
      ui.ExpectBox(c.refusal, "Execute").WithType(kAlert).Answer(IDOK);
    }
    EXPECT_EQ(dialog.VerifySession(), c.refusal.empty()) << c.refusal;
    EXPECT_TRUE(ui.Done());
    // A refusal leads to the table tab, where the variables can be reduced. For a passing case the
    // tab is left unchecked.
    if (!c.refusal.empty()) {
      EXPECT_EQ(CurrentTab(dialog), 3);
    }
    CloseSessionWindows();
  }
}

TEST_F(RateChecksTest, AgeAdjustmentRefusesASecondAgeFieldBeforeTheMergedCheck) {
  TRateDialog& dialog = Dialog(2);
  // The merged variable draws on the age field in both groupings. Beside the plain age variable in
  // the rows, that makes two age variables in one table.
  AddMerged(*dialog.Database, "Age Merge", {{"Young", "{Age at Diagnosis} = 0-40"}, {"Old", "{Age at Diagnosis} = 41-120"}});
  dialog.Session.AddVariable(Grouped(kAge, kAge, TSessionVar::kRow, {"0-40", "41-120"}));
  // Its NOT across field kinds would refuse in the merged check.
  dialog.Session.AddVariable(Merged("Age Merge", TSessionVar::kColumn,
                                    {{"Young", "{main.Age at Diagnosis} != 1\r\nAND {main.Primary Site} = 1\r\n"},
                                     {"Old", "{main.Primary Site} = 2\r\n"}}));
  // One box is registered although the table breaks two rules. Its text is that of the age rule,
  // which proves that this check comes first and ends the verification.
  ui.ExpectBox("ALERT:\n\nInvalid combination of age variables.  You can not have more\nthan one age variable when "
               "producing age-adjusted rates/trends.",
               "Execute")
      .WithType(kAlert)
      .Answer(IDOK);
  EXPECT_FALSE(dialog.VerifySession());
  EXPECT_EQ(CurrentTab(dialog), 3);

  // Crude rates count no age fields: the merged check refuses the NOT across field kinds.
  TRateDialog& crude = Dialog(1);
  // The first grouping negates a condition on Sex and joins it with one on Primary Site, a
  // population and a non-population field. The second grouping is harmless, so one such grouping
  // is enough for a refusal.
  crude.Session.AddVariable(Merged("Mixed", TSessionVar::kRow,
                                   {{"One", "{main.Sex} != 1\r\nAND {main.Primary Site} = 1\r\n"},
                                    {"Two", "{main.Primary Site} = 2\r\n"}}));
  ui.ExpectBox("ALERT:\n\nThe following merged variable:\n\nMixed\n\nuses the \"NOT\" operator in a grouping that has "
               "fields\nof different types (e.g. population and non-population fields).\nTherefore it can not be used "
               "when producing the requested rates/trends.\n",
               "Execute")
      .WithType(kAlert)
      .Answer(IDOK);
  EXPECT_FALSE(crude.VerifySession());
  EXPECT_TRUE(ui.Done());
}

TEST_F(RateChecksTest, TheOtherGroupingOfAMergedVariableIsDroppedOnYes) {
  const std::string question =
      "ALERT:\n\nThe following merged variable:\n\nOthers\n\ncan not be used with the \"Include Other Grouping\"\n"
      "option when producing the requested rates/trends.\nOrbalux can not determine populations or\nstandard "
      "populations for the \"other\" grouping.\nWould you like to run without the \"other\" grouping?";
  for (const int answer : {IDYES, IDNO}) {
    TRateDialog& dialog = Dialog(1);
    // The negation stands alone in its grouping, with no second kind of field beside it, so the
    // rule about NOT does not apply and the question about the other grouping is reached.
    TSessionVar others = Merged("Others", TSessionVar::kRow,
                                {{"One", "{main.Primary Site} != 1\r\n"}, {"Two", "{main.Sex} = 2\r\n"}});
    others.SetAddOther(true);
    dialog.Session.AddVariable(others);
    ui.ExpectBox(question, "Execute").WithType(kQuestion).Answer(answer);
    EXPECT_EQ(dialog.VerifySession(), answer == IDYES);
    // Yes removes the setting from the dialog's session and the check passes; No leaves the
    // variable as it was and refuses.
    EXPECT_EQ(dialog.Session.GetVariable("Others")->GetAddOther(), answer == IDNO);
    // The table tab comes to the front for both answers, so a run that is allowed to go on has
    // moved the user there too.
    EXPECT_EQ(CurrentTab(dialog), 3);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

TEST_F(RateChecksTest, HiddenStatisticsFollowTheDatabaseMinimumAndTheMinimumPopulation) {
  struct Case {
    const char* minimumKey;
    double minCases;
    double usePopulation;
    double population;
    std::string refusal;
  };
  // With a database minimum of 11, a setting of 0 is refused and 11.7 passes; without the key, 0
  // is accepted. The population figure matters when its switch is on: 0 is then refused and 50000
  // passes.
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
    TRateDialog& dialog = Dialog(1);
    // A null key leaves the section untouched, which is the case of a database that sets no
    // minimum.
    if (c.minimumKey != nullptr) {
      dialog.Database->GetSection().SetString("FreqRateMinCases", c.minimumKey);
    }
    // Parameter 29 holds the number of cases for hiding, 43 the switch for the minimum population
    // and 44 its figure.
    dialog.Session.SetParameter(29, c.minCases);
    dialog.Session.SetParameter(43, c.usePopulation);
    dialog.Session.SetParameter(44, c.population);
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

TEST_F(RateChecksTest, AVariableOfOneGroupingIsAskedAbout) {
  const std::string question =
      "ALERT:\n\nThe following variable has only one grouping defined:\n\n\tSex\n\nContinue?";
  for (const int answer : {IDYES, IDNO}) {
    TRateDialog& dialog = Dialog(1);
    // Sex has one grouping and Race has two, so the question must list Sex alone.
    dialog.Session.AddVariable(Grouped("Sex", "Sex", TSessionVar::kRow, {"1"}));
    dialog.Session.AddVariable(Grouped("Race", "Race", TSessionVar::kColumn, {"1", "2"}));
    ui.ExpectBox(question, "Execute").WithType(kReportQuestion).Answer(answer);
    EXPECT_EQ(dialog.VerifySession(), answer == IDYES);
    // The table tab is selected whether the answer is Yes or No; the answer decides just the
    // result.
    EXPECT_EQ(CurrentTab(dialog), 3);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

TEST_F(RateChecksTest, APartialAgeGroupingOrAMergedAgeVariableRefusesAUserAgeAdjustment) {
  struct Case {
    bool merged;
    std::vector<std::string> table;
    std::string refusal;
  };
  // The adjusting groupings are 0-4 and 5-9. The table's 0-2 cuts 0-4 in two and is refused. Equal
  // groupings pass, and so does 0-9, since it holds both of them whole. The merged case is refused
  // for containing the age variable at all, whatever its groupings are.
  const std::vector<Case> cases = {
      {false, {"0-2", "3-9"},
       "ALERT:\n\nInvalid combination of age variables.  A grouping\ndefined in the table variable:\n\nAge "
       "Split\n\ncontains partial grouping(s) defined in the\nage-adjusting variable."},
      {false, {"0-4", "5-9"}, ""},
      {false, {"0-9"}, ""},
      {true, {},
       "ALERT:\n\nInvalid combination of age variables.  The merged\ntable variable:\n\nAge Merge\n\ncontains the age "
       "variable.\nYou can not use a merged age variable when\nusing a user-defined age-adjusting variable."},
  };
  for (const Case& c : cases) {
    TRateDialog& dialog = Dialog(2);
    // The adjusting variable sits in no table dimension and is marked by its type, so it is not
    // taken for a second age variable of the table.
    TSessionVar adjusting = Grouped("Age Groups", kAge, TSessionVar::kNotApplicable, {"0-4", "5-9"});
    adjusting.SetType(TSessionVar::kOriginalAge);
    dialog.Session.AddVariable(adjusting);
    if (c.merged) {
      AddMerged(*dialog.Database, "Age Merge", {{"Young", "{Age at Diagnosis} = 0-40"}, {"Old", "{Age at Diagnosis} = 41-120"}});
      dialog.Session.AddVariable(Merged("Age Merge", TSessionVar::kRow,
                                        {{"Young", "{main.Age at Diagnosis} = 0-40\r\n"},
                                         {"Old", "{main.Age at Diagnosis} = 41-120\r\n"}}));
    } else {
      TSessionVar split = Grouped("Age Split", kAge, TSessionVar::kRow, c.table);
      // Lies outside both adjusting groupings, so it cannot cut one of them. It also gives the 0-9
      // case a second grouping, without which the question about single groupings would come up.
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

TEST_F(RateChecksTest, ProblemVariablesRefuseTrendsAndAskForRatesWarningsAskOnlyWithoutThem) {
  const std::string problemText =
      "ALERT:\n\nThe following variable:\n\nPrimary Site <Table tab>\n\nis not a population variable and can not be "
      "used when calculating rates.";
  const std::string warningText =
      "ALERT:\n\nThe following variable:\n\nRace <Table tab>\n\nis not a population variable and may cause "
      "misleading rates.\n\nWould you like to run anyway?";
  // Crude trends: refused at once.
  {
    TRateDialog& dialog = Dialog(3);
    // The database names the problem fields in its section, so the key has to be set before the
    // check runs.
    dialog.Database->GetSection().SetString("RateProblemVars", kSite);
    dialog.Session.AddVariable(Grouped(kSite, kSite, TSessionVar::kRow, {"1", "2"}));
    // For trends the text ends after the statement of the problem and the box has just OK, as
    // there is no way to go on. For rates the same text is followed by a question.
    ui.ExpectBox(problemText, "Execute").WithType(kAlert).Answer(IDOK);
    EXPECT_FALSE(dialog.VerifySession());
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
  // Crude rates: asked; Yes blanks the rates. A warning variable beside it is not asked about.
  {
    TRateDialog& dialog = Dialog(1);
    dialog.Database->GetSection().SetString("RateProblemVars", kSite);
    dialog.Database->GetSection().SetString("RateWarningVars", "Race");
    dialog.Session.AddVariable(Grouped(kSite, kSite, TSessionVar::kRow, {"1", "2"}));
    dialog.Session.AddVariable(Grouped("Race", "Race", TSessionVar::kColumn, {"1", "2"}));
    ui.ExpectBox(problemText + "\nThe resulting matrix will contain counts only.\n\nWould you like to run anyway?",
                 "Execute")
        .WithType(kReportQuestion)
        .Answer(IDYES);
    EXPECT_TRUE(dialog.VerifySession());
    // Parameter 39 records that the user accepted counts without rates. Parameter 13 belongs to
    // the warning variables and stays 0, because Race was not asked about.
    EXPECT_EQ(dialog.Session.GetParameter(39), 1);
    EXPECT_EQ(dialog.Session.GetParameter(13), 0);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
  // A warning alone: asked; Yes sets parameter 13, No refuses.
  for (const int answer : {IDYES, IDNO}) {
    TRateDialog& dialog = Dialog(1);
    dialog.Database->GetSection().SetString("RateWarningVars", "Race");
    dialog.Session.AddVariable(Grouped("Race", "Race", TSessionVar::kColumn, {"1", "2"}));
    ui.ExpectBox(warningText, "Execute").WithType(kReportQuestion).Answer(answer);
    EXPECT_EQ(dialog.VerifySession(), answer == IDYES);
    // Parameter 13 changes with a Yes alone; after a refusal the session is as it was before.
    EXPECT_EQ(dialog.Session.GetParameter(13), answer == IDYES ? 1 : 0);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

TEST_F(RateChecksTest, RateRatiosOnOverlappingGroupingsAskOrRefuse) {
  const std::string overlap = "ALERT:\n\nThe first grouping of the last row variable:\n\nSpan\n\noverlaps with one or more "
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
  // In 0-4, 0-1, 2-4 the later groupings lie inside the first, so both methods just ask. In 0-4,
  // 3-6 the ages 3 and 4 overlap but 5 and 6 fall outside: the normal method refuses and the other
  // asks. In 0-1, 2-4 nothing overlaps: the normal method still refuses, as it needs the later
  // groupings inside the first, and the other passes silently.
  const std::vector<Case> cases = {
      {{"0-4", "0-1", "2-4"}, false, overlap + " fully contained in the first grouping.\n\n" + caution, kQuestion, true},
      {{"0-4", "0-1", "2-4"}, true, overlap + " fully contained in the first grouping.\n\n" + caution, kQuestion, true},
      {{"0-4", "3-6"}, true, overlap + " not fully contained in the first grouping.\n\n" + normal, kAlert, false},
      {{"0-4", "3-6"}, false, overlap + " not fully contained in the first grouping.\n\n" + caution, kQuestion, true},
      {{"0-1", "2-4"}, true,
       "ALERT:\n\nThe first grouping of the last row variable:\n\nSpan\n\ndoes not contain all of it's subsequent "
       "groupings.\n\n" + normal,
       kAlert, false},
      {{"0-1", "2-4"}, false, "", 0, true},
  };
  for (const Case& c : cases) {
    TRateDialog& dialog = Dialog(1);
    // Parameter 41 turns the rate ratios on and 46 selects the normal method for them.
    dialog.Session.SetParameter(41, 1);
    dialog.Session.SetParameter(46, c.normalMethod ? 1 : 0);
    // The span is the last row variable because it is the only one, so its first grouping is the
    // one the ratios compare with. Crude rates keep the age rules out of the way.
    dialog.Session.AddVariable(Grouped("Span", kAge, TSessionVar::kRow, c.groupings, TSessionVar::kUser, 10));
    if (!c.text.empty()) {
      ui.ExpectBox(c.text, "Execute").WithType(c.type).Answer(c.type == kQuestion ? IDYES : IDOK);
    }
    EXPECT_EQ(dialog.VerifySession(), c.passes) << c.text;
    // Parameter 42 becomes 2 when the user was asked and agreed. It stays 0 after a refusal and
    // also in the last case, which passes without a question.
    EXPECT_EQ(dialog.Session.GetParameter(42), c.passes && !c.text.empty() ? 2 : 0) << c.text;
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
  // Without a row variable the ratios can only be dropped.
  TRateDialog& dialog = Dialog(1);
  dialog.Session.SetParameter(41, 1);
  ui.ExpectBox("ALERT:\n\nYou have requested:\n\n\"Include Rate Ratios on the Last Row Variable Groupings\".\n\nThere "
               "are no row variables.  Would you like to run anyway\n(without producing rate ratios)?",
               "Execute")
      .WithType(kQuestion)
      .Answer(IDYES);
  EXPECT_TRUE(dialog.VerifySession());
  // Yes turns the ratios off in the session, so the run goes on without them.
  EXPECT_EQ(dialog.Session.GetParameter(41), 0);
}

TEST_F(RateChecksTest, FirstMatchingRecordSelectionWarnsBeforeTheRun) {
  for (const int answer : {IDOK, IDCANCEL}) {
    TRateDialog& dialog = Dialog(1);
    // The value 2 in parameter 5 selects the first matching record for each person, which is what
    // calls up the warning.
    dialog.Session.SetParameter(5, 2);
    std::string message;
    // The handler runs inside VerifySession and writes to a string that outlives it, so the text
    // can be compared afterwards. If the box did not appear, the string would stay empty and the
    // comparison would fail too.
    ui.ExpectDialog("WarningRepeatBox", [&message, answer](TDialogDriver& box) {
      EXPECT_EQ(box.Dialog().GetCaption(), "Execute");
      message = box.GetText(TWarningRepeatDlg::kMessageId);
      box.Click(answer);
    });
    // OK lets the run go on and Cancel refuses it; the text shown is the same for both.
    EXPECT_EQ(dialog.VerifySession(), answer == IDOK);
    EXPECT_EQ(message,
              "WARNING!\n\nWhen First Matching Record Selection is used, the population will\n\nnot be adjusted to "
              "account for people who are no longer at risk.\n\nOnce a record is included for a person, that person is "
              "no longer at risk.\n\n");
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

}  // namespace
}  // namespace session_test
