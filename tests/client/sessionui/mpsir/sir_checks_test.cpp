// The MP-SIR pre-run checks on sessions built in the dialog's copy: what is missing first, the size limits of the
// table the output type uses, the rules on the table's variables, the statistic rules of each output type, the
// uniquely named event variable, and the notices that let the run go on.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/sessionui/common/property_tab.h"
#include "client/shell/repeat_warning.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/subset.h"
#include "library/core/qm_set.h"
#include "tests/client/sessionui/frequency/freq_fixture.h"
#include "tests/client/sessionui/mpsir/sir_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

// Buttons and icons the boxes are matched on. kAlert goes with refusals and notices, kStop with
// errors about the event variable, and kYesNo with questions whose answer decides whether the run
// goes on.
constexpr uint32_t kAlert = MB_OK | MB_ICONEXCLAMATION;
constexpr uint32_t kStop = MB_OK | MB_ICONSTOP;
constexpr uint32_t kYesNo = MB_YESNO | MB_ICONQUESTION;
// Used both for the variable and for the special string that names it, and again by the cases that
// add a second variable of the same name.
constexpr const char* kEventName = "Primary Site (Event Variable)";
// The three output types, as values of the kOutputTableType parameter.
constexpr int32_t kStandard = 0;
constexpr int32_t kListing = 1;
// Not to be mixed up with statistic_codes::kFrequency: the statistic of these sessions stays
// kMpSir, and this value merely picks their frequency table.
constexpr int32_t kFrequency = 2;

// A calculated variable of the MP-SIR table with groupings of the values given.
TSessionVar Calculated(const std::string& name, int32_t dimension, const std::vector<std::string>& values) {
  // The values may be empty, which gives a calculated variable without intervals, as the Latency
  // case needs it.
  TSessionVar variable = GroupedVariable(name, dimension, values);
  variable.SetOrigin(TSessionVar::kCalculated);
  return variable;
}

// The tests write straight into dialog.Session, without going through the pages, and then call
// VerifySession. Expected boxes are queued on ui beforehand, because they are answered while
// VerifySession is still running; ui.Done() afterwards tells whether the queue was used up.
class SIRChecksTest : public SIRFixture {
 protected:
  // The dialog of a new MP-SIR session whose copy is a bare session of the output type: rates chosen (unless
  // not), an event variable with its events (all chosen, or none).
  TSIRDialog& Dialog(int32_t output, bool rates = true, bool eventVariable = true, bool events = true) {
    TSIRDialog& dialog = SIRWindow(nullptr).SIR();
    // A bare session takes the place of the new session's defaults, so a refusal comes from the
    // piece a test left out or added. Only the database ID is carried over, which keeps the copy
    // on the window's database.
    TSession session(statistic_codes::kMpSir);
    session.SetParameter(mpsir_parameters::kDatabaseId, dialog.Session.GetParameter(mpsir_parameters::kDatabaseId));
    session.SetParameter(mpsir_parameters::kOutputTableType, output);
    // 95 lies inside the permitted 0 to 100, so the confidence rule stays quiet unless a case
    // changes it.
    session.SetParameter(mpsir_parameters::kConfidenceLevel, 95);
    // A study from January 1992 to December 2022, as the Parameters page stores it before a run.
    session.SetParameter(mpsir_parameters::kStudyStartMonth, 1);
    session.SetParameter(mpsir_parameters::kStudyStartYear, 1992);
    session.SetParameter(mpsir_parameters::kCutoffMonth, 12);
    session.SetParameter(mpsir_parameters::kCutoffYear, 2022);
    if (rates) {
      session.SetParameter(mpsir_parameters::kRateTableId, kSampleTableId);
    }
    if (eventVariable) {
      // The event variable sits on no axis, so it adds nothing to the size of the table.
      TSessionVar event =
          GroupedVariable(kEventName, TSessionVar::kNotApplicable, {"1", "2", "3"}, TSessionVar::kMpSirEvent);
      // One member for each of the three groupings, all on or all off; the count must follow the
      // list of values above.
      const QmSet chosen(3, events);
      event.SetEvents(&chosen);
      session.AddVariable(event);
      // The variable and this name belong together: with either one missing the event variable
      // counts as not defined.
      session.SetSpecialString(special_strings::kMpSirEventVar, kEventName);
    }
    dialog.Session = session;
    // Starting on page 0 makes a later tab number meaningful: anything else was selected by the
    // check.
    dialog.SelectPage(0);
    return dialog;
  }
  static int CurrentTab(const TSIRDialog& dialog) { return dialog.GetTab()->Current; }
};

// The cases supply one more piece each time, which fixes the order of the checks: referent rates,
// then the event variable, then its chosen events. The first case lacks all three and still gives
// a single box.
TEST_F(SIRChecksTest, OnlyTheFirstMissingPieceIsReported) {
  struct Case {
    bool rates;
    bool eventVariable;
    bool events;
    const char* message;
    uint32_t type;
    int tab;
  };
  // Missing events lead the user to tab 4. The other two cases end on tab 0, where the dialog
  // started.
  const Case cases[] = {
      {false, false, false, "ALERT:\n\nNo referent rates were selected.  Referent rates are required.", kAlert, 0},
      {true, false, false, "ERROR:\n\nThe Event Variable was not defined.\n", kStop, 0},
      {true, true, false, "ALERT:\n\nNo events have been selected in the Events Tab.", kAlert, 4},
  };
  for (const Case& c : cases) {
    TSIRDialog& dialog = Dialog(kStandard, c.rates, c.eventVariable, c.events);
    ui.ExpectBox(c.message, "Execute").WithType(c.type).Answer(IDOK);
    EXPECT_FALSE(dialog.VerifySession()) << c.message;
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(CurrentTab(dialog), c.tab) << c.message;
    CloseSessionWindows();
  }
  // An event variable without the name of special string 37 is not defined either.
  TSIRDialog& dialog = Dialog(kStandard);
  dialog.Session.SetSpecialString(special_strings::kMpSirEventVar, "");
  ui.ExpectBox("ERROR:\n\nThe Event Variable was not defined.\n", "Execute").WithType(kStop).Answer(IDOK);
  EXPECT_FALSE(dialog.VerifySession());
  EXPECT_TRUE(ui.Done());
}

// Each limit on a frequency table is tried with a product exactly at it and with one grouping
// combination beyond it. The variables on one dimension multiply, so two row variables of 500 and
// 512 groupings make 256,000 rows.
TEST_F(SIRChecksTest, TheSizeLimitsMeasureTheTableOfTheOutputTypeAndLetTheirLimitPass) {
  struct Case {
    int32_t output;
    std::vector<std::pair<int32_t, int32_t>> dimensions;  // dimension, groupings
    std::string refusal;
  };
  const std::string head = "ALERT:\n\nThe resulting matrix would contain ";
  // Dimensions 0, 1 and 2 are pages, rows and columns; the offset turns them into their Alt
  // counterparts, which a frequency table uses.
  const auto alt = [](int32_t dimension) { return dimension + TSessionVar::kAltPage; };
  // At the limits: 1000 x 400 x 450 is 180,000,000 cells and 1000 x 1024 is 1,024,000 cells per
  // page. Beyond them: 23 x 107 x 73141 is 180,000,001, 11 x 127 x 733 is 1,024,001, and 59 x 4339
  // is 256,001 rows. In the standard table 78769 x 13 is 1,023,997 and passes, while 78770 x 13 is
  // 1,024,010. The 600 x 500 plain rows would break the row limit if a frequency table measured
  // them.
  const std::vector<Case> cases = {
      // Frequency tables count their cells alone: the Alt dimensions are measured.
      {kFrequency, {{alt(1), 1000}, {alt(0), 400}, {alt(0), 450}}, ""},
      {kFrequency,
       {{alt(1), 23}, {alt(1), 107}, {alt(0), 73141}},
       head + "180,000,001 cells.\n\nThe maximum allowed is 180,000,000."},
      {kFrequency, {{alt(1), 1000}, {alt(2), 1024}}, ""},
      {kFrequency,
       {{alt(1), 11}, {alt(1), 127}, {alt(2), 733}},
       head + "1,024,001 cells per page.\n\nThe maximum allowed is 1,024,000."},
      {kFrequency, {{alt(1), 500}, {alt(1), 512}}, ""},
      {kFrequency, {{alt(1), 59}, {alt(1), 4339}}, head + "256,001 rows.\n\nThe maximum allowed is 256,000."},
      {kFrequency, {{TSessionVar::kRow, 600}, {TSessionVar::kRow, 500}}, ""},
      // A standard table has 13 columns for every column grouping.
      {kStandard, {{TSessionVar::kRow, 78769}}, ""},
      {kStandard,
       {{TSessionVar::kRow, 78770}},
       head + "1,024,010 cells per page.\n\nThe maximum allowed is 1,024,000."},
      // A case listing has no size limits.
      {kListing, {{TSessionVar::kRow, 600}, {TSessionVar::kRow, 500}, {TSessionVar::kPage, 1000}}, ""},
  };
  for (const Case& c : cases) {
    TSIRDialog& dialog = Dialog(c.output);
    int n = 0;
    for (const auto& [dimension, count] : c.dimensions) {
      // Numbering gives the variables of a case distinct names, V0, V1 and so on, so no name clash
      // can get in the way of the size check.
      dialog.Session.AddVariable(SizedVariable("V" + std::to_string(n++), dimension, count));
    }
    // An empty refusal stands for a table that passes, so no box is queued and VerifySession must
    // return true.
    if (!c.refusal.empty()) {
      ui.ExpectBox(c.refusal, "Execute").WithType(kAlert).Answer(IDOK);
    }
    EXPECT_EQ(dialog.VerifySession(), c.refusal.empty()) << c.refusal << " output " << c.output;
    EXPECT_TRUE(ui.Done());
    // A size refusal takes the user to tab 6, the same tab that refused table variables lead to in
    // the next test.
    if (!c.refusal.empty()) {
      EXPECT_EQ(CurrentTab(dialog), 6);
    }
    CloseSessionWindows();
  }
}

// Every case starts from a complete standard session that would run, and build adds the one thing
// to be judged. An answer of 0 goes with an empty message, where no box is expected.
TEST_F(SIRChecksTest, TheTableVariablesMustFitTheIntervalsAndTheEventVariable) {
  struct Case {
    const char* name;
    std::function<void(TSession&)> build;
    std::string message;
    std::string caption;  // "Repeat": the warning box of "IntervalsNoTableVar"
    int answer;
    bool runs;
  };
  // The population type is what triggers the question: the Stage case below also has a single
  // grouping, but of the default type, and passes without a box.
  const auto population = [](TSession& s) {
    s.AddVariable(GroupedVariable("Sex", TSessionVar::kRow, {"1"}, TSessionVar::kPopulation));
  };
  const std::string single = "ALERT:\n\nThe following variable:\n\n\tSex\n\nhas only one grouping defined.  Continue?";
  const std::string merged =
      std::string("ALERT:\n\nThe event variable:\n\n") + kEventName +
      "\n\nis a merged variable.  \"Selected Events\" must be included\nin the table when the event variable is a "
      "merged variable.";
  // GetVariable hands back a pointer into the session, so the change of origin reaches the
  // session's own event variable.
  const auto mergedEvent = [](TSession& s) { s.GetVariable(kEventName)->SetOrigin(TSessionVar::kMerged); };
  // Some cases come in pairs that differ in one point. Selected Events satisfies the merged rule
  // on the page axis but not on no axis. A second variable with the event variable's name is
  // refused on no axis, yet passes as a listing column, since this is a standard table.
  const std::vector<Case> cases = {
      {"single population grouping, Yes", population, single, "", IDYES, true},
      {"single population grouping, No", population, single, "", IDNO, false},
      {"single grouping of another type passes",
       [](TSession& s) { s.AddVariable(GroupedVariable("Stage", TSessionVar::kRow, {"1"})); }, "", "", 0, true},
      {"calculated variable without groupings",
       [](TSession& s) { s.AddVariable(Calculated("Latency", TSessionVar::kColumn, {})); },
       "ALERT:\n\nThe following variable:\n\n\tLatency\n\nhas no intervals defined in the parameters.", "", IDOK,
       false},
      {"merged event variable without Selected Events", mergedEvent, merged, "", IDOK, false},
      {"merged event variable with Selected Events on an axis",
       [&](TSession& s) {
         mergedEvent(s);
         s.AddVariable(Calculated("Selected Events", TSessionVar::kPage, {"1"}));
       },
       "", "", 0, true},
      {"merged event variable with Selected Events on no axis",
       [&](TSession& s) {
         mergedEvent(s);
         s.AddVariable(Calculated("Selected Events", TSessionVar::kNotApplicable, {"1"}));
       },
       merged, "", IDOK, false},
      {"attained age cut points without the variable",
       [](TSession& s) { s.SetSpecialString(special_strings::kAttainedAge, "0-49,50+"); },
       "WARNING!\n\nThe following variable:\n\n\tAttained Age\n\nhas intervals defined in the parameters\nbut it "
       "is not included in the table.",
       "Repeat", IDOK, true},
      {"attained age cut points without the variable, cancelled",
       [](TSession& s) { s.SetSpecialString(special_strings::kAttainedAge, "0-49,50+"); },
       "WARNING!\n\nThe following variable:\n\n\tAttained "
       "Age\n\nhas intervals defined in the parameters\nbut it is not included in the table.",
       "Repeat", IDCANCEL, false},
      {"two interval variables without their variables",
       [](TSession& s) {
         // Two interval variables without their table variables share one box with the plural
         // wording, not one box each.
         s.SetSpecialString(special_strings::kLatency, "0-11,12+");
         s.SetSpecialString(special_strings::kAttainedYears, "2000-2009,2010+");
       },
       "WARNING!\n\nThe following variables:\n\n\tLatency\n\tAttained Calendar Year\n\neach have intervals defined "
       "in the parameters\nbut are not included in the table.",
       "Repeat", IDOK, true},
      {"attained age cut points with the variable on an axis",
       [](TSession& s) {
         // On an axis the cut points are read as the run reads them, within the ages and years of the date and age
         // variables.
         s.SetSpecialString(special_strings::kAttainedAge, "50");
         s.SetSpecialString(special_strings::kBeginMonthVar, "Month of Diagnosis");
         s.SetSpecialString(special_strings::kBeginYearVar, "Year of Diagnosis");
         s.SetSpecialString(special_strings::kEndMonthVar, "Month of Last Contact");
         s.SetSpecialString(special_strings::kEndYearVar, "Year of Last Contact");
         s.SetSpecialString(special_strings::kAgeInYearsVar, "Age at Diagnosis");
         // The single cut point 50 splits the ages into 0-49 and 50-99, which are the two
         // groupings given here.
         s.AddVariable(Calculated("Attained Age", TSessionVar::kRow, {"0-49", "50-99"}));
       },
       "", "", 0, true},
      {"a variable named like the event variable on no axis",
       [](TSession& s) {
         s.AddVariable(GroupedVariable(kEventName, TSessionVar::kNotApplicable, {"1", "2"}));
       },
       std::string("ERROR:\n\nThe session contains a variable\n\t") + kEventName +
           "\nwhich has the same name as the true event variable.\nThe event variable (named in this way) must have "
           "a unique name.",
       "", IDOK, false},
      {"a variable named like the event variable in a listing column only",
       [](TSession& s) {
         s.AddVariable(GroupedVariable(kEventName, TSessionVar::kCaseListing, {"1", "2"}));
       },
       "", "", 0, true},
  };
  for (const Case& c : cases) {
    TSIRDialog& dialog = Dialog(kStandard);
    c.build(dialog.Session);
    // Filled by the handler while the box is open and compared after VerifySession has returned,
    // since the box cannot be asked for its text any more by then.
    std::string shown;
    if (c.caption == "Repeat") {
      ui.ExpectDialog("WarningRepeatBox", [&shown, &c](TDialogDriver& box) {
        EXPECT_EQ(box.Dialog().GetCaption(), "Execute");
        // Cancel has to be there, because this warning lets the user stop the run as well as go
        // on.
        EXPECT_TRUE(box.IsVisible(IDCANCEL));
        // The cast is to a reference, so a dialog of another class would throw here instead of
        // yielding a wrong text.
        shown = dynamic_cast<TWarningRepeatDlg&>(box.Dialog()).GetMessage();
        box.Click(c.answer);
      });
    } else if (!c.message.empty()) {
      // The box type is left unchecked here, as the table mixes alerts, an error and questions and
      // has no field for it.
      ui.ExpectBox(c.message, "Execute").Answer(c.answer);
    }
    EXPECT_EQ(dialog.VerifySession(), c.runs) << c.name;
    EXPECT_TRUE(ui.Done()) << c.name;
    if (c.caption == "Repeat") {
      // ALERT boxes about table variables lead to tab 6, even when the question is answered Yes
      // and the run goes on. The ERROR and WARNING texts are left out of this check.
      EXPECT_EQ(shown, c.message) << c.name;
    } else if (!c.message.empty() && c.message.starts_with("ALERT")) {
      EXPECT_EQ(CurrentTab(dialog), 6) << c.name;
    }
    CloseSessionWindows();
  }
}

// The rules that depend on the output type, seen from the other two types. What draws a warning or
// passes in a standard table in the test above is judged differently here.
TEST_F(SIRChecksTest, IntervalsOutsideAFrequencyTableAndADuplicateNameInAListingAreJudgedByTheirOwnRules) {
  TSIRDialog& frequency = Dialog(kFrequency);
  // The same cut points without their variable that bring up the repeat warning in a standard
  // table; a frequency table must run without a box.
  frequency.Session.SetSpecialString(special_strings::kAttainedAge, "0-49,50+");
  EXPECT_TRUE(frequency.VerifySession());
  EXPECT_TRUE(ui.Done());
  CloseSessionWindows();

  TSIRDialog& listing = Dialog(kListing);
  // In a listing the case-listing columns are the table, so the clash of names that a standard
  // table lets pass is refused.
  listing.Session.AddVariable(GroupedVariable(kEventName, TSessionVar::kCaseListing, {"1", "2"}));
  ui.ExpectBox(std::string("ERROR:\n\nThe session contains a variable\n\t") + kEventName +
                   "\nwhich has the same name as the true event variable.\nThe event variable (named in this way) "
                   "must have a unique name.",
               "Execute")
      .WithType(kStop)
      .Answer(IDOK);
  EXPECT_FALSE(listing.VerifySession());
  EXPECT_TRUE(ui.Done());
  CloseSessionWindows();

  const std::string question =
      "ALERT:\n\nThe following variable:\n\n\tSites\n\nis a merged variable.  Orbalux can not determine if\nmerged "
      "variables contain overlapping groupings.\n\nFor each merged variable, Orbalux will use the\nfirst grouping "
      "that the record matches.  For example,\nif the first grouping is \"Total\", every record will\nhave "
      "\"Total\" as the value for the variable.\n\nWould you like to continue?";
  for (const int answer : {IDYES, IDNO}) {
    TSIRDialog& dialog = Dialog(kListing);
    // A single grouping cannot overlap another, yet the question is still asked: the rule goes by
    // the variable being merged and not by what its groupings contain.
    dialog.Session.AddVariable(MergedVariable("Sites", TSessionVar::kCaseListing, {{"Lung", "{Primary Site} = 1"}}));
    ui.ExpectBox(question, "Execute").WithType(kYesNo).Answer(answer);
    EXPECT_EQ(dialog.VerifySession(), answer == IDYES);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

// Confidence belongs to the standard table here; event number and percentages to the frequency
// table. An expected tab of 0 means that the check left the dialog where it started, which also
// holds for the Yes/No questions.
TEST_F(SIRChecksTest, TheStatisticRulesOfEachOutputType) {
  struct Case {
    const char* name;
    int32_t output;
    std::function<void(TSession&)> build;
    std::string message;
    uint32_t type;
    int answer;
    bool runs;
    int tab;
  };
  const std::string level = "ALERT:\n\nConfidence interval level must fall in the range of 0.0-100.0 percent.";
  const std::string noColumns =
      "ALERT:\n\nYou have requested row percentages.\nHowever, there are no column variables\nspecified on the table "
      "tab.\n\nTurn percentages off and continue?";
  // Both ends of the confidence range are allowed: 0 and 100 pass, while -1 and 100.5 are refused
  // and lead to tab 3. A frequency table does not look at the level, so even 200 passes there. For
  // percentages, 1 means row percentages, which are judged by the column variables, and 2 means
  // column percentages, judged by the row variables.
  const std::vector<Case> cases = {
      {"confidence 100", kStandard, [](TSession& s) { s.SetParameter(mpsir_parameters::kConfidenceLevel, 100); }, "", 0,
       0, true, 0},
      {"confidence 0", kStandard, [](TSession& s) { s.SetParameter(mpsir_parameters::kConfidenceLevel, 0); }, "", 0, 0,
       true, 0},
      {"confidence 100.5", kStandard, [](TSession& s) { s.SetParameter(mpsir_parameters::kConfidenceLevel, 100.5); },
       level, kAlert, IDOK, false, 3},
      {"confidence -1", kStandard, [](TSession& s) { s.SetParameter(mpsir_parameters::kConfidenceLevel, -1); }, level,
       kAlert, IDOK, false, 3},
      {"confidence is no frequency rule", kFrequency,
       [](TSession& s) { s.SetParameter(mpsir_parameters::kConfidenceLevel, 200); }, "", 0, 0, true, 0},
      {"event number without counted event records", kFrequency,
       [](TSession& s) { s.AddVariable(Calculated("Event Number", TSessionVar::kAltRow, {"1"})); },
       "ALERT:\n\nThe following variable:\n\n\tEvent Number\n\ncan not be used in the table when Event Records are "
       "not counted.",
       kAlert, IDOK, false, 6},
      {"event number with counted event records", kFrequency,
       [](TSession& s) {
         s.AddVariable(Calculated("Event Number", TSessionVar::kAltRow, {"1"}));
         // The variable is the same as in the preceding case; counting event records is what makes
         // it acceptable.
         s.SetParameter(mpsir_parameters::kEventRecordsForFrequency, 1);
       },
       "", 0, 0, true, 0},
      {"row percentages without column variables, Yes", kFrequency,
       [](TSession& s) { s.SetParameter(mpsir_parameters::kPercentagesDimension, 1); }, noColumns, kYesNo, IDYES, true,
       0},
      {"row percentages without column variables, No", kFrequency,
       [](TSession& s) { s.SetParameter(mpsir_parameters::kPercentagesDimension, 1); }, noColumns, kYesNo, IDNO, false,
       0},
      {"row percentages over overlapping column groupings", kFrequency,
       [](TSession& s) {
         s.SetParameter(mpsir_parameters::kPercentagesDimension, 1);
         // The groupings share the ages 3 to 5. A record aged 4 would fall into both columns and
         // be counted twice in a row total that is the sum of its columns.
         s.AddVariable(GroupedVariable("Ages", TSessionVar::kAltColumn, {"1-5", "3-9"}));
       },
       "ALERT:\n\nThe following variable:\n\n\tAges\n\nis a column variable containing overlapping groupings.\n"
       "Percentages can not be calculated based on this\nvariable.\n\nTurn percentages off and continue?",
       kYesNo, IDYES, true, 0},
      {"column percentages over a merged row variable", kFrequency,
       [](TSession& s) {
         // This question offers to continue, not to turn percentages off, so after the answer No
         // the run stops and the 2 must still be in the session.
         s.SetParameter(mpsir_parameters::kPercentagesDimension, 2);
         s.AddVariable(MergedVariable("Sites", TSessionVar::kAltRow, {{"Lung", "{Primary Site} = 1"}}));
       },
       "ALERT:\n\nThe following variable:\n\n\tSites\n\nis a merged variable (row).  Orbalux can not determine if\n"
       "merged variables contain overlapping groupings.\n\nOverlapping groupings would produce percentages with "
       "incorrect\ndenominators and totals.  Please verify that you do not have\noverlapping groupings in this "
       "variable before continuing.\n\nWould you like to continue?",
       kYesNo, IDNO, false, 0},
  };
  for (const Case& c : cases) {
    TSIRDialog& dialog = Dialog(c.output);
    c.build(dialog.Session);
    // Asked after build, since build is what sets the parameter; of these cases only the one with
    // counted event records does.
    if (dialog.Session.GetParameter(mpsir_parameters::kEventRecordsForFrequency) != 0) {
      // The session holds the events of interest of the counted event records, as the Statistic page stores them.
      dialog.Session.SetSpecialString(special_strings::kMpSirFrequencyEventVar, "1,2,3+");
    }
    // Read before VerifySession, which may set the parameter to 0, so that the comparison at the
    // end has the old value.
    const double percentages = dialog.Session.GetParameter(mpsir_parameters::kPercentagesDimension);
    if (!c.message.empty()) {
      ui.ExpectBox(c.message, "Execute").WithType(c.type).Answer(c.answer);
    }
    EXPECT_EQ(dialog.VerifySession(), c.runs) << c.name;
    EXPECT_TRUE(ui.Done()) << c.name;
    EXPECT_EQ(CurrentTab(dialog), c.tab) << c.name;
    // Percentages go off only after a Yes to a question that offers it. With row percentages and
    // no column variables, Yes turns 1 into 0, while No leaves the 1 and stops the run.
    const bool turnedOff =
        c.answer == IDYES && c.type == kYesNo && c.message.find("Turn percentages off") != std::string::npos;
    EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kPercentagesDimension), turnedOff ? 0 : percentages)
        << c.name;
    CloseSessionWindows();
  }
}

// Notices differ from refusals in that OK lets VerifySession return true. Both conditions are set
// at once, so one check has to show two boxes.
TEST_F(SIRChecksTest, TheNoticesLetTheRunGoOn) {
  const std::string earlyExit =
      "ALERT:\n\nBecause you have selected the\n\n  \"Early Exit At Next Record Matching the Following Criteria\"\n\n"
      "but have not specified any criteria, the system will automatically\nexit individuals at the next record "
      "following their index record.";
  const std::string historic =
      "ALERT:\n\nYou have selected the Historic Compatiblity Option.\nThis option only exists to match analyses "
      "pre-dating\nthe release of MP-SIR.\n";
  TSIRDialog& dialog = Dialog(kStandard);
  dialog.Session.SetParameter(mpsir_parameters::kStopAtMatchingRecord, 1);
  dialog.Session.SetParameter(mpsir_parameters::kHistoricCompatibility, 1);
  // Queued in the order in which the check shows them: early exit first, then historic
  // compatibility.
  ui.ExpectBox(earlyExit, "Execute").WithType(kAlert).Answer(IDOK);
  ui.ExpectBox(historic, "Execute").WithType(kAlert).Answer(IDOK);
  EXPECT_TRUE(dialog.VerifySession());
  EXPECT_TRUE(ui.Done());
  // With early exit criteria the first notice stays away.
  dialog.Session.AddSubset("{Primary Site} = 1", "{Primary Site} = 1", TSubset::kSirExit);
  // The same dialog is checked a second time. The historic notice is expected again, so having
  // been shown once does not silence it.
  ui.ExpectBox(historic, "Execute").WithType(kAlert).Answer(IDOK);
  EXPECT_TRUE(dialog.VerifySession());
  EXPECT_TRUE(ui.Done());
}

}  // namespace
}  // namespace session_test
