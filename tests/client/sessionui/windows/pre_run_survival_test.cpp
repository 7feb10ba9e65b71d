// The survival checks before a run, alike in the program and in run-session. The refusals a text form can hold are
// opened in the program, executed there and run by run-session (pre_run_refusals.h). Every refusal, on a survival
// sample with one thing changed, is the box the survival dialog's checks show (its words, caption and tab) and the
// one line run-session states as it ends with 1 for the session's record, naming where the session holds what the box
// is about; a value the session writers refuse is written into the record as a hostile file would hold it. The
// questions and notices that let a run go on are stated by run-session, which runs the session as the program's Yes
// or OK leaves it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/survival/survival_dialog.h"
#include "client/sessionui/survival/survival_parameters_page.h"
#include "client/shell/repeat_warning.h"
#include "engine/prerun/pre_run_boxes.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/subset.h"
#include "engine/session/survival_parameters.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_io.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/apps/run_session/session_edit.h"
#include "tests/client/sessionui/common/session_fixture.h"
#include "tests/client/sessionui/windows/pre_run_refusals.h"
#include "tests/client/sessionui/windows/sample_fixture.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

namespace sp = survival_parameters;

// Both refusals and notices that take OK use this type. The merged variable's question is the
// exception, with Yes and No buttons.
constexpr uint32_t kAlert = MB_OK | MB_ICONEXCLAMATION;
// The expected lines below rest on what these samples hold. The cohort sample has 10 intervals of
// 12 months and a z-test interval of 5, the period sample counts 5 years, and the listing runs
// without the period method. Changing a sample changes those lines too.
constexpr const char* kCohort = "survival-relative.vs";
constexpr const char* kPeriod = "survival-period.vs";
constexpr const char* kListing = "survival-listing.vs";
// Serves twice: the tests select this tab before each check of a refusal, and expect it again
// afterwards where the check selects no tab of its own.
constexpr int kFirstTab = TSurvivalDialog::kDataTab;

// Reads the file anew on each call, so a change made to the returned session reaches neither the
// sample nor the session of another case.
TSession ReadSample(const std::string& sample) {
  TSession session;
  QmIO stream((kSamples + "/" + sample).c_str(), QM_IO_READ);
  session.Read(stream);
  return session;
}

// Makes an edit out of index and value pairs, for the tables below to hold and the test loops to
// apply later. The pairs are set in the order given, so a repeated index would end with its last
// value.
std::function<void(TSession&)> Set(std::vector<std::pair<int32_t, double>> parameters) {
  // The pairs are captured by copy because the function is called long after this one has
  // returned, when a reference to its argument would dangle.
  return [parameters](TSession& s) {
    for (const auto& [index, value] : parameters) {
      s.SetParameter(index, value);
    }
  };
}

// A variable of the session on another axis.
std::function<void(TSession&)> Place(const char* name, int32_t dimension) {
  // Only the pointer to the name is captured, so the name has to outlive the function, as the
  // string literals passed here do. The session must hold a variable of that name, since the
  // result of the lookup is used at once.
  return [name, dimension](TSession& s) { s.GetVariable(name)->SetDimension(dimension); };
}

// A session without the calculated variables and the selection of the period's diagnosis years that the Parameters
// page adds as it stores (a session file need not hold them), with the parameters given.
std::function<void(TSession&)> WithoutWhatThePageAdds(std::vector<std::pair<int32_t, double>> parameters) {
  // Passing no parameters gives the sample with just the page's additions taken out. The function
  // applies Set itself, so a case states its changed values and the removal in one edit.
  return [parameters](TSession& s) {
    Set(parameters)(s);
    // Counts down because removing a variable moves those behind it forward. With variables 3 and
    // 4 both calculated, removing 4 leaves 3 where it was; counting up, removing 3 would bring the
    // other to index 3 while the loop went on to 4.
    for (int32_t i = s.GetNumVariables() - 1; i >= 0; --i) {
      if (s.GetVariables()[static_cast<size_t>(i)]->GetOrigin() == TSessionVar::kCalculated) {
        s.RemoveVariable(i);
      }
    }
    s.SetSpecialString(special_strings::kSurvivalInterval, "");
    s.SetSpecialString(special_strings::kSurvivalSummaryInterval, "");
    // Holds copies of the subsets rather than the pointers GetSubset returns, because the
    // session's own subsets are removed before these are put back.
    std::vector<TSubset> kept;
    for (int32_t i = 0; i < s.GetNumSubsets(TSubset::kAny); ++i) {
      // Drops one type of subset and keeps the rest, such as the user's own selections, in their
      // order. The index runs over the subsets of all types, as kAny is used for both the count
      // and the lookup.
      if (s.GetSubset(TSubset::kAny, i)->GetType() != TSubset::kPeriodYears) {
        kept.push_back(*s.GetSubset(TSubset::kAny, i));
      }
    }
    s.RemoveAllSubsets();
    for (const TSubset& subset : kept) {
      s.AddSubset(subset);
    }
  };
}

// Variables on the pages, each with a hundred groupings of the age at diagnosis.
void AddAgePages(TSession& session, int count) {
  // The groupings multiply: three variables make 100 x 100 x 100 = 1,000,000 pages, and the
  // 2,300,000,000 cells of the expected box are 2,300 for each page. By the same product two
  // variables would give about 23,000,000 cells, below the maximum of 180,000,000, so the case
  // needs three.
  for (int n = 0; n < count; ++n) {
    TSessionVar pages("Age at Diagnosis", TSessionVar::kPage, 110, TSessionVar::kNotSpecial);
    // The variables share one source field and differ by name, "Age 1", "Age 2" and so on.
    pages.SetName(("Age " + std::to_string(n + 1)).c_str());
    // Each grouping is a single value from 0 to 99 that is also its own label.
    for (int g = 0; g < 100; ++g) {
      pages.AddFormat(std::to_string(g).c_str(), std::to_string(g).c_str(), nullptr);
    }
    // Variables are added behind those of the sample, which is why the expected line names
    // sections Var5 to Var7 for the three added to the cohort sample's four.
    session.AddVariable(pages);
  }
}

// One row of the refusal table. The edited session goes to the dialog, and a file goes to
// run-session: normally that same session saved, or, where record is filled, a record changed by
// key. The texts that some rows put together from shared phrases are std::string, while the others
// point to literals.
struct TRefusal {
  const char* name;
  const char* sample;
  // Applied to a freshly read sample. The result is what the dialog checks in every case, even
  // where run-session reads a file made by way of record instead.
  std::function<void(TSession&)> edit;
  // The dialog's box and the tab it shows after it (kFirstTab when the check selects none).
  std::string words;
  // "Execute" except for the two checks of the estimate years, which put up boxes with captions of
  // their own.
  const char* caption;
  int tab;
  // What run-session states after "run-session: ".
  std::string line;
  // A value the session writers refuse: the section, key and value changed in the record of the sample (as
  // recordBase changes it), the file that run-session reads.
  std::vector<const char*> record = {};
  // Used only when record is filled. The default leaves the sample as it is; the case without
  // period years passes the same removal as its edit, so that the file lacks the same variables
  // and selection as the dialog's session and differs from it in no more than how the value got
  // there.
  std::function<void(TSession&)> recordBase = [](TSession&) {};
};

// Holds the dialogs and helpers that the tests share. GoogleTest makes a new fixture object for
// each test, so dialogs are reused between the cases of one test but not between tests. A case
// must therefore set the session and the tab it relies on, as the dialog still has those of the
// case before.
class PreRunSurvivalTest : public SampleFixture {
 protected:
  // The sample's survival dialog, opened once.
  TSurvivalDialog& Dialog(const std::string& sample) {
    // try_emplace inserts the null pointer only for a sample not met before, and added tells
    // whether it did. The window is then opened once, and later calls return the pointer stored
    // here.
    auto [at, added] = dialogs_.try_emplace(sample, nullptr);
    if (added) {
      // The cast is unchecked, so the sample must be a survival session, whose window has this
      // kind of dialog. The map keeps a plain pointer and does not own the dialog.
      at->second = &static_cast<TSurvivalDialog&>(Open(sample).Dialog());
    }
    return *at->second;
  }

  // The sample changed as the case says.
  static TSession Edited(const char* sample, const std::function<void(TSession&)>& edit) {
    // Starts from the file each time, so the edits of one case do not pile up on those of another.
    TSession session = ReadSample(sample);
    edit(session);
    return session;
  }

  // Runs the program on a session, with any options after the path. The list is taken by value
  // because the path is put into it.
  run_session_test::ProgramRun RunSession(const std::string& path, std::vector<std::string> more = {}) {
    // The path has to come first: with {"--cells", file} the arguments become the path, "--cells"
    // and the file.
    more.insert(more.begin(), path);
    return run_session_test::RunProgram(RUN_SESSION_PROGRAM, more, Path(""));
  }

  // How a place names the dialog's database's section of its database.ini.
  static std::string DatabaseSection(TSurvivalDialog& dialog) {
    // Asks the pre-run code for the section instead of spelling it out, so the expected lines
    // follow the database the sample opens with.
    return pre_run::DatabasePlace(*dialog.Database, "").section;
  }

  // Keyed by the sample's file name. An entry is added by Dialog when a case first asks for that
  // sample.
  std::map<std::string, TSurvivalDialog*> dialogs_;
};

// Each row goes through both sides: the edited session is put into the open dialog and verified
// there, then the file made for the row is run by run-session. The two are compared with separate
// expected texts, since the box has line breaks and an "ALERT:" heading that the line lacks.
TEST_F(PreRunSurvivalTest, EveryRefusalIsTheDialogsBoxAndTheLineOfRunSession) {
  // Shared by the boxes and the lines of the three cases about the year of diagnosis; what follows
  // it differs, as the box sets the variable on a line of its own and run-session adds the place
  // in brackets.
  const std::string period = "The following variable can not be used with the Period Method:";
  const std::string periodMode = "the period method (\"Period Method\" true)";
  // The program's words, about the key that would give output.
  const std::string place = " Select standard life, or relative rate. (\"Standard Life Table\" in section [Flags])";
  // The same words as the box in one line, with the place added. The box breaks the sentence over
  // two lines, so its text is written out separately in the table.
  const std::string noOutput = "Session will produce no output." + place;
  const std::string zTestWithoutOutput =
      "Z-Test can not be calculated without displaying either the Cumulative Summary or Standard Life pages." + place;
  // The expected lines take two forms. One names a key, the rule it breaks and, at the end, the
  // value held; the other repeats the box's words on one line and lists the places in brackets.
  // Values are often chosen just past a limit: 20 years of survival and 11 years per cohort need
  // 20 + 11 - 1 = 30 years of data where there are 29, and interval 6 is one more than the 5
  // period years.
  const std::vector<TRefusal> refusals = {
      {"special intervals that do not read", kCohort, [](TSession& s) { s.SetInterval("1-a"); },
       "ALERT:\n\nInvalid special intervals.", "Execute", TSurvivalDialog::kParametersTab,
       "Invalid File - \"Interval\" in section [Session] is not whole numbers from 1 on and rising ranges such as "
       "\"1-5,8\": \"1-a\""},
      {"special intervals beyond the intervals", kCohort, [](TSession& s) { s.SetInterval("12,24"); },
       "ALERT:\n\nInvalid special intervals.  No interval can be greater than the number of intervals.", "Execute",
       TSurvivalDialog::kParametersTab,
       "Invalid File - \"Interval\" in section [Session] is not intervals no greater than \"Number of Intervals\", "
       "10: \"12,24\""},
      {"special intervals beyond the period years", kPeriod, [](TSession& s) { s.SetInterval("6"); },
       "ALERT:\n\nInvalid special intervals.  No interval can be greater than the number of intervals.\n For Period "
       "Survival the number of intervals is the number of years.",
       "Execute", TSurvivalDialog::kParametersTab,
       "Invalid File - \"Interval\" in section [Session] is not intervals no greater than \"Period Maximum Cohort "
       "Years\", 5, the years in which " +
           periodMode + " counts the intervals: \"6\""},
      {"no cohort years", kPeriod, Set({{sp::kPeriodIntervalYears, 0}}),
       "ALERT:\n\nThe number of cohort years per interval must be greater than zero.", "Execute",
       TSurvivalDialog::kParametersTab,
       "Invalid File - \"Period Interval Years\" in section [Flags] is not a whole number from 1 to 9999, which " +
           periodMode + " needs: \"0\""},
      {"no period years",
       kPeriod,
       WithoutWhatThePageAdds({{sp::kPeriodMaxYears, 0}}),
       "ALERT:\n\nThe number of period years/intervals must be greater than zero.",
       "Execute",
       TSurvivalDialog::kParametersTab,
       "Invalid File - \"Period Maximum Cohort Years\" in section [Flags] is not a whole number from 1 to 9999, "
       "which " +
           periodMode + " needs: \"0\"",
       {"Flags", "Period Maximum Cohort Years", "0"},
       WithoutWhatThePageAdds({})},
      {"more years than the data", kPeriod, Set({{sp::kPeriodMaxYears, 20}, {sp::kPeriodIntervalYears, 11}}),
       "ALERT:\n\nThe combination of \"Maximum Years of Survival\" and \"Years per Survival Cohort\" is invalid.\n\n"
       "The number of years of data required for Period Survival is equal to one less than the sum of these\ntwo "
       "settings (the current settings would require 30 years of data).\n\nThe maximum number of years of data for "
       "the specified period year in the selected database is 29.",
       "Execute", TSurvivalDialog::kParametersTab,
       "The combination of \"Maximum Years of Survival\" and \"Years per Survival Cohort\" is invalid. The number of "
       "years of data required for Period Survival is equal to one less than the sum of these two settings (the "
       "current settings would require 30 years of data). The maximum number of years of data for the specified "
       "period year in the selected database is 29. (\"Period Maximum Cohort Years\" in section [Flags]; \"Period "
       "Interval Years\" in section [Flags]; \"Begin Year Var~8\" in section [SpecialStrings])"},
      {"an estimate year without its years of survival", kPeriod,
       [](TSession& s) {
         // The page's additions are taken out first and the estimate year is set afterwards. 1990
         // lies before 1996, the first year of the range that the box gives.
         WithoutWhatThePageAdds({})(s);
         s.SetSpecialString(special_strings::kPeriodSurvivalEstimateYears, "1990");
       },
       "ALERT:\n\nInvalid value for Period Survival Estimate Years.\n\nThe valid range of years is for the specified "
       "database and intervals is 1996-2020.",
       "Verify Period Survival Estimate Years", kFirstTab,
       "Invalid value for Period Survival Estimate Years. The valid range of years is for the specified database and "
       "intervals is 1996-2020. (\"Period Survival Estimate Years~62\" in section [SpecialStrings]; \"Period Maximum "
       "Cohort Years\" in section [Flags]; \"Period Interval Years\" in section [Flags]; \"Begin Year Var~8\" in "
       "section [SpecialStrings])"},
      {"no estimate years", kPeriod,
       [](TSession& s) { s.SetSpecialString(special_strings::kPeriodSurvivalEstimateYears, ""); },
       "ALERT:\n\nPeriod Estimate Year(s) not specified.\n\nPeriod Estimate Year is required for Period Survival "
       "analysis.",
       "Verify Period Estimate Years", kFirstTab,
       "Period Estimate Year(s) not specified. Period Estimate Year is required for Period Survival analysis. "
       "(\"Period Survival Estimate Years~62\" in section [SpecialStrings])"},
      {"no intervals",
       kListing,
       Set({{sp::kIntervalCount, 0}}),
       "ALERT:\n\nThe number of intervals must be greater than zero.",
       "Execute",
       TSurvivalDialog::kParametersTab,
       "Invalid File - \"Number of Intervals\" in section [Flags] is not a whole number from 1 to 9999, which a "
       "survival session without the period method (\"Period Method\" false) needs: \"0\"",
       {"Flags", "Number of Intervals", "0"}},
      {"no months", kListing, Set({{sp::kMonthsPerInterval, 0}}),
       "ALERT:\n\nThe months per interval must be greater than zero.", "Execute", TSurvivalDialog::kParametersTab,
       "Invalid File - \"Months per Interval\" in section [Flags] is not a whole number from 1 to 9999: \"0\""},
      {"Kaplan-Meier over years", kCohort, Set({{sp::kKaplanMeier, 1}}),
       "ALERT:\n\nSingle month intervals are required when using Kaplan-Meier method.", "Execute",
       TSurvivalDialog::kParametersTab,
       "Invalid File - \"Months per Interval\" in section [Flags] is not 1, which the Kaplan-Meier method "
       "(\"Kaplan-Meier Method\" true) needs: \"12\""},
      {"a confidence level of 150",
       kCohort,
       Set({{sp::kConfidenceLevel, 150}}),
       "ALERT:\n\nConfidence interval level must be greater than 0.0 and less than 100.0 percent.",
       "Execute",
       TSurvivalDialog::kStatisticTab,
       "Invalid File - \"Confidence Interval Level\" in section [Flags] is not a number above 0 and below 100: "
       "\"150\"",
       {"Flags", "Confidence Interval Level", "150"}},
      {"a million age pages", kCohort, [](TSession& s) { AddAgePages(s, 3); },
       "ALERT:\n\nThe resulting matrix would contain approximately 2,300,000,000 cells.\n\nThe maximum allowed is "
       "180,000,000.",
       "Execute", TSurvivalDialog::kTableTab,
       "The resulting matrix would contain approximately 2,300,000,000 cells. The maximum allowed is 180,000,000. "
       "(\"Dimension\" in section [Var1]; \"Dimension\" in section [Var2]; \"Dimension\" in section [Var5]; "
       "\"Dimension\" in section [Var6]; \"Dimension\" in section [Var7])"},
      {"standard errors of 101 percent", kCohort, Set({{sp::kSePercentage, 101}}),
       "ALERT:\n\nStandard errors must fall in the range of 0-100 percent.", "Execute", TSurvivalDialog::kOutputTab,
       "Invalid File - \"Standard Error Percentage Value\" in section [Flags] is not a whole number from 0 to 100: "
       "\"101\""},
      {"z tests without a table variable", kCohort,
       [](TSession& s) {
         // The cohort sample has two variables on its table, Stage and Sex, and both must go: with
         // either left in place the z tests would still have a table variable. The z-test interval
         // stays at the sample's 5, which is what the refusal is about.
         Place("Stage", TSessionVar::kNotApplicable)(s);
         Place("Sex", TSessionVar::kNotApplicable)(s);
       },
       "ALERT:\n\nAt least one table variable is required to produce z-test intervals.", "Execute",
       TSurvivalDialog::kTableTab,
       "Invalid File - \"Z-test Interval\" in section [Flags] is not 0 in a session without a variable on the "
       "table's rows, columns or pages: \"5\""},
      {"a summary without intervals", kCohort, Set({{sp::kCumulativeSummary, 1}, {sp::kCumObserved, 1}}),
       "ALERT:\n\nSummary intervals must be defined in order to produce relative rate summary.", "Execute",
       TSurvivalDialog::kParametersTab,
       "Invalid File - \"MatrixInterval\" in section [Session] is not summary intervals, which the cumulative "
       "summary (\"Cumulative Summary Table\" true) needs without special intervals: \"\""},
      {"summary intervals falling", kCohort,
       [](TSession& s) {
         // The summary is switched on together with one of its statistics, so that the missing
         // statistic, which has a refusal of its own, is not what stops the run. That leaves the
         // order of the intervals: 3 is not greater than the 5 before it.
         Set({{sp::kCumulativeSummary, 1}, {sp::kCumObserved, 1}})(s);
         s.SetMatrixInterval("5,3");
       },
       "ALERT:\n\nInvalid summary intervals.  Please enter intervals in ascending order.", "Execute",
       TSurvivalDialog::kParametersTab,
       "Invalid File - \"MatrixInterval\" in section [Session] is not whole numbers separated by \",\", each greater "
       "than the one before: \"5,3\""},
      {"summary intervals beyond the intervals", kCohort,
       [](TSession& s) {
         // These intervals rise, so they pass the rule on order and reach the one on size: 12 is
         // greater than the sample's 10 intervals.
         Set({{sp::kCumulativeSummary, 1}, {sp::kCumObserved, 1}})(s);
         s.SetMatrixInterval("5,12");
       },
       "ALERT:\n\nInvalid summary intervals.  No interval can be greater than the number of intervals.", "Execute",
       TSurvivalDialog::kParametersTab,
       "Invalid File - \"MatrixInterval\" in section [Session] is not summary intervals no greater than \"Number of "
       "Intervals\", 10: \"5,12\""},
      {"summary intervals beyond the period years", kPeriod, [](TSession& s) { s.SetMatrixInterval("1,3,6"); },
       "ALERT:\n\nInvalid summary intervals.  No interval can be greater than the number of years/intervals.",
       "Execute", TSurvivalDialog::kParametersTab,
       "Invalid File - \"MatrixInterval\" in section [Session] is not summary intervals no greater than \"Period "
       "Maximum Cohort Years\", 5, the years in which " +
           periodMode + " counts them: \"1,3,6\""},
      {"flagged errors of 0 percent", kCohort, Set({{sp::kSePercentageOn, 1}, {sp::kSePercentage, 0}}),
       "ALERT:\n\nA value greater than zero is required\nto flag Relative Cumulative SEs\non output.", "Execute",
       TSurvivalDialog::kOutputTab,
       "Invalid File - \"Standard Error Percentage Value\" in section [Flags] is not a whole number from 1 to 100, "
       "which \"Standard Error Percentage\" true needs: \"0\""},
      {"no output but z tests", kCohort, Set({{sp::kStandardLifeTable, 0}}),
       "ALERT:\n\nZ-Test can not be calculated without displaying either\nthe Cumulative Summary or Standard Life "
       "pages.\nSelect standard life, or relative rate.",
       "Execute", TSurvivalDialog::kParametersTab, zTestWithoutOutput},
      {"no output", kCohort, Set({{sp::kStandardLifeTable, 0}, {sp::kZTestInterval, 0}}),
       "ALERT:\n\nSession will produce no output.\nSelect standard life, or relative rate.", "Execute",
       TSurvivalDialog::kParametersTab, noOutput},
      {"a summary without its statistics", kCohort,
       [](TSession& s) {
         // The reverse of the cases above: the summary has valid intervals, rising and within 10,
         // but no statistic is switched on, and the sample itself has none.
         Set({{sp::kCumulativeSummary, 1}})(s);
         s.SetMatrixInterval("1,5");
       },
       "ALERT:\n\nIn order to display cumulative summary tables,\nat least one summary statistic must be included.",
       "Execute", TSurvivalDialog::kParametersTab,
       "Invalid File - \"Cum Observed Rate in Summary\" in section [Flags] is not true, as \"Cum Expected Rate in "
       "Summary\", \"Cum Relative Rate in Summary\", \"Cum Crude Rate in Summary\", \"Cum SE for Obs and/or Rel Rate "
       "in Summary\" are false and the cumulative summary (\"Cumulative Summary Table\" true) shows one at least: "
       "\"false\""},
      {"the year of diagnosis on a column", kPeriod, Place("Year of Diagnosis", TSessionVar::kColumn),
       "ALERT:\n\n" + period + "\n\n\tYear of Diagnosis\n", "Execute", kFirstTab,
       period + " Year of Diagnosis (\"Dimension\" in section [Var2])"},
      {"a variable of the year of diagnosis on a page", kPeriod,
       [](TSession& s) {
         // A variable with its own name that still draws on the year of diagnosis is refused as
         // well. Since its name differs from the field, the box and the line show both, the field
         // in square brackets. The groupings pair each year with a stored value 1800 lower, so
         // 1992-2001 is written 192-201.
         TSessionVar years("Year of Diagnosis", TSessionVar::kPage, 221, TSessionVar::kNotSpecial);
         years.SetName("Decades of Diagnosis");
         years.AddFormat("1992-2001", "192-201", nullptr);
         years.AddFormat("2002-2011", "202-211", nullptr);
         years.AddFormat("2012-2021", "212-221", nullptr);
         // Becomes the seventh variable of the period sample, hence section Var7 in the expected
         // line.
         s.AddVariable(years);
       },
       "ALERT:\n\n" + period + "\n\n\tDecades of Diagnosis [Year of Diagnosis]\n", "Execute", kFirstTab,
       period + " Decades of Diagnosis [Year of Diagnosis] (\"Dimension\" in section [Var7])"},
      {"a selection of the years of diagnosis", kPeriod,
       [](TSession& s) { s.AddSubset("{main.Year of Diagnosis}=200-221", "", TSubset::kSurvival); },
       "ALERT:\n\n" + period + "\n\nYear of Diagnosis <Selection tab>\n", "Execute", kFirstTab,
       period + " Year of Diagnosis <Selection tab> (\"Line1\" in section [Subset3])"},
  };
  for (const TRefusal& r : refusals) {
    SCOPED_TRACE(r.name);
    // Each case gets a folder named after it, because all of them write files of the same names.
    const std::string folder = Folder(r.name);
    TSurvivalDialog& dialog = Dialog(r.sample);
    // Replaces the session the previous case on this sample left in the shared dialog.
    dialog.Session = Edited(r.sample, r.edit);
    std::string path = folder + "/session.vs";
    if (r.record.empty()) {
      // Saved before VerifySession is called, so run-session reads the session as the case made it
      // and not as the dialog's checks may leave it. A failure here is reported without ending the
      // loop, and the remaining cases still run.
      EXPECT_NO_THROW(dialog.Session.SaveRecord(path.c_str()));
    } else {
      const std::string base = folder + "/base.vs";
      // An exception from the writer is turned into a failure with its message, so that it does
      // not end the whole test.
      try {
        Edited(r.sample, r.recordBase).SaveRecord(base.c_str());
      } catch (const QmException& refusal) {
        ADD_FAILURE() << refusal.GetErrorMessage();
      }
      // The base is saved with values the writer accepts, and the one value it refuses is then put
      // into the saved record. A filled record must hold exactly a section, a key and a value,
      // such as "Flags", "Number of Intervals" and "0". From here on path is the changed file.
      path = session_edit::BinaryForm({base.c_str(), r.record[0], r.record[1], r.record[2]}, folder);
    }
    // Without this the tab compared below could be the one an earlier case on the same dialog left
    // selected.
    dialog.SelectPage(kFirstTab);
    // The expectation has to be set before VerifySession, because the box comes up inside that
    // call and needs its answer for the call to return.
    ui.ExpectBox(r.words, r.caption).WithType(kAlert).Answer(IDOK);
    EXPECT_FALSE(dialog.VerifySession());
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(dialog.GetTab()->Current, r.tab);

    const run_session_test::ProgramRun run = RunSession(path);
    EXPECT_EQ(run.status, 1);
    // The whole error text is compared, not searched, so a second message or a stray warning
    // beside the refusal fails the case.
    EXPECT_EQ(run.errors, "run-session: " + r.line + "\n");
  }
}

// The period sample's text form with its year of diagnosis on a column, which run-session once ran to an estimate for
// every year of diagnosis.
TEST_F(PreRunSurvivalTest, TheTextFormOfAPeriodSessionWithItsBeginYearOnAColumnIsRefused) {
  // An edit names the sample, the section, the key and the new value. In the text form a dimension
  // is written as its number with the name in brackets.
  const std::string path = session_edit::TextForm({kPeriod, "Var2", "Dimension", "1 (Column)"}, Folder("text"));
  const run_session_test::ProgramRun run = RunSession(path);
  EXPECT_EQ(run.status, 1);
  // The refusal must come before any result: nothing may have reached standard output by the time
  // the program ends.
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors,
            "run-session: The following variable can not be used with the Period Method: Year of Diagnosis "
            "(\"Dimension\" in section [Var2])\n");
}

// The database's minimum of cases for suppressing pages, from its section in the program and from a copy of the
// sample database with the key in run-session.
TEST_F(PreRunSurvivalTest, TheDatabasesMinimumOfCasesIsRefusedInBoth) {
  TSurvivalDialog& dialog = Dialog(kCohort);
  // The key is set in the section of the already open database, so the dialog's check sees it
  // without any file being changed.
  dialog.Database->GetSection().SetInt("SurvivalMinCases", 50);
  // The session is the unedited sample. The database's key alone causes the refusal, as the sample
  // asks for fewer than 50 cases.
  dialog.Session = ReadSample(kCohort);
  dialog.SelectPage(kFirstTab);
  // This sentence has no line breaks in the box, so the box and the line can share one text, each
  // adding its own beginning or end.
  const std::string words =
      "For this database, you must specify a number of cases for suppressing pages of 50 or greater.";
  ui.ExpectBox("ALERT:\n\n" + words, "Execute").WithType(kAlert).Answer(IDOK);
  EXPECT_FALSE(dialog.VerifySession());
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(dialog.GetTab()->Current, TSurvivalDialog::kOutputTab);

  const std::string database = Path("database");
  // Works on a copy, because the key must be in a file for run-session and the sample database
  // serves the other tests too.
  std::filesystem::copy(kSamples + "/database", database, std::filesystem::copy_options::recursive);
  std::string ini = io_test::ReadAll(database + "/database.ini");
  // The inner search finds the section's header, the outer one the end of that line, and adding 1
  // moves to the start of the next. The key thus becomes the first line of the section. This
  // relies on the header being present in the file.
  ini.insert(ini.find('\n', ini.find("[Database 1]")) + 1, "SurvivalMinCases=50\r\n");
  io_test::WriteAll(database + "/database.ini", ini);
  // The option points run-session to the copied database, while the session is still the sample's
  // own file.
  const run_session_test::ProgramRun run = RunSession(kSamples + "/" + kCohort, {"--data", database});
  EXPECT_EQ(run.status, 1);
  // Two places are named because the refusal compares two values: the number in the session and
  // the minimum in the database.
  EXPECT_EQ(run.errors, "run-session: " + words +
                            " (\"Suppress Pages under Min Cases Value\" in section [Flags]; \"SurvivalMinCases\" in "
                            "section " +
                            DatabaseSection(dialog) + ")\n");
}

// The notice of another expected-rate table than the database's (OK), the question of a case listing's merged
// variable (Yes) and the notice of consolidated estimate years (which the session and the Parameters page take):
// the dialog goes on after each, and run-session states each and runs the session as the dialog leaves it.
TEST_F(PreRunSurvivalTest, TheQuestionsAndNoticesLetBothGoOn) {
  // One row of the notices. The expected box is given as a function because the rows expect
  // different kinds of box; calling it just before the check also keeps the expectations of later
  // rows from being set up while an earlier one runs.
  struct TNotice {
    const char* name;
    const char* sample;
    std::function<void(TSession&)> edit;
    std::function<void()> expect;
    std::string line;
  };
  // Filled by the dialog handler of the first row and examined after the loop, so it must outlive
  // the table, whose functions refer to it.
  std::string warning;
  const std::string merged =
      "The following variable: Mixed is a merged variable. Orbalux can not determine if merged variables contain "
      "overlapping groupings. For each merged variable, Orbalux will use the first grouping that the record "
      "matches. For example, if the first grouping is \"Total\", every record will have \"Total\" as the value "
      "for the variable.";
  // The line begins with "warning: " for a notice answered OK and with "answered Yes: " for a
  // question. Building the first row already opens the cohort sample's dialog, to learn its
  // database's section; the loop then gets the same dialog back.
  const std::vector<TNotice> notices = {
      {"observed survival on another table", kCohort,
       Set({{session_parameters::kStatistic, statistic_codes::kObservedSurvival}, {sp::kRateTableId, 2}}),
       [&] {
         // This warning is a dialog with controls of its own rather than a message box, so the
         // handler reads the text from its message control and clicks OK itself. Without the click
         // the dialog would stay open and VerifySession would not return.
         ui.ExpectDialog("WarningRepeatBox", [&warning](TDialogDriver& box) {
           EXPECT_EQ(box.Dialog().GetCaption(), "Execute");
           warning = box.GetText(TWarningRepeatDlg::kMessageId);
           box.Click(IDOK);
         });
       },
       "warning: The expected rate table selected for this analysis is not the default for the specified database. "
       "Even though the expected rate table is not used in the survival calculations, it does affect the case "
       "exclusions. Please note that the case exclusions could vary depending on the expected rate table selected. "
       "(\"Rate Table ID\" in section [Flags]; \"ExpRateTableID\" in section " +
           DatabaseSection(Dialog(kCohort)) + ")"},
      {"a merged row of a case listing", kListing,
       [](TSession& s) {
         // One merged variable on the rows is enough to raise the question. It is added behind the
         // listing's 13 variables and so becomes section Var14.
         s.AddVariable(MergedVariable("Mixed", TSessionVar::kRow, {{"Young", "{main.Age at Diagnosis} = 0-40"}}));
       },
       [&] {
         // The box sets the variable's name on a line of its own and breaks the text at fixed
         // places, while run-session gives the same words in one line.
         ui.ExpectBox(
               "ALERT:\n\nThe following variable:\n\n\tMixed\n\nis a merged variable.  Orbalux can not "
               "determine if\nmerged variables contain overlapping groupings.\n\nFor each merged variable, "
               "Orbalux will use the\nfirst grouping that the record matches.  For example,\nif the first "
               "grouping is \"Total\", every record will\nhave \"Total\" as the value for the variable.\n\n",
               "Execute")
             .WithType(MB_YESNO | MB_ICONQUESTION)
             .Answer(IDYES);
       },
       "answered Yes: " + merged + " (\"Origin\" in section [Var14])"},
      {"estimate years of one year as a range", kPeriod,
       [](TSession& s) { s.SetSpecialString(special_strings::kPeriodSurvivalEstimateYears, "2020-2020"); },
       [&] {
         // The range "2020-2020" covers one year and is reduced to "2020", which the checks after
         // the loop look for.
         ui.ExpectBox("ALERT:\n\nPeriod Estimate Year ranges have been consolidated.", "Verify Period Estimate Years")
             .WithType(kAlert)
             .Answer(IDOK);
       },
       "warning: Period Estimate Year ranges have been consolidated. (\"Period Survival Estimate Years~62\" in section "
       "[SpecialStrings])"},
  };
  for (const TNotice& n : notices) {
    SCOPED_TRACE(n.name);
    TSurvivalDialog& dialog = Dialog(n.sample);
    // Reads the sample again, since the dialog is shared and VerifySession may have changed the
    // session it held.
    dialog.Session = ReadSample(n.sample);
    n.edit(dialog.Session);
    const std::string path = Folder(n.name) + "/session.vs";
    // Saved before the dialog consolidates anything, so that run-session meets the same
    // "2020-2020" and has to state the notice on its own.
    EXPECT_NO_THROW(dialog.Session.SaveRecord(path.c_str()));
    TSrvParamtersPage& parameters = *dialog.GetParametersPage();
    // Empties the field first, so that the years found in it after the loop are those that
    // VerifySession stored and not a text from before.
    parameters.SetDlgItemText(TSrvParamtersPage::kEstimateYearsId, "");
    n.expect();
    // True here means that the dialog went on after its box, in contrast to the refusals, where
    // the same call gives false.
    EXPECT_TRUE(dialog.VerifySession());
    EXPECT_TRUE(ui.Done());

    // The file is named after the case, and the comparison at the end of the test opens it by that
    // name. Renaming the case with the estimate years means changing it there as well.
    const std::string cells = Path(std::string(n.name) + ".tsv");
    const run_session_test::ProgramRun run = RunSession(path, {"--cells", cells});
    EXPECT_EQ(run.status, 0) << run.errors;
    // Searches for the line instead of comparing the whole text, because a run that goes on also
    // reports its progress there.
    EXPECT_NE(run.errors.find("run-session: " + n.line + "\n"), std::string::npos) << run.errors;
    // Cells in the file show that the job was carried out after the notice and did not merely end
    // with status 0.
    EXPECT_FALSE(io_test::ReadAll(cells).empty());
  }
  // The box wraps the notice's lines at 80 characters.
  EXPECT_TRUE(warning.starts_with("WARNING!\n\nThe expected rate table selected for this analysis")) << warning;
  // The consolidated years are the session's and the Parameters page's; the run's cells are the sample's own.
  TSurvivalDialog& period = Dialog(kPeriod);
  // The dialog still holds the state of the period case, as no later row uses that sample.
  EXPECT_STREQ(period.Session.GetSpecialString(special_strings::kPeriodSurvivalEstimateYears), "2020");
  EXPECT_EQ(period.GetParametersPage()->GetDlgItemText(TSrvParamtersPage::kEstimateYearsId), "2020");
  const std::string own = Path("own.tsv");
  // The untouched sample is the reference for the comparison, so the test stops here if that run
  // fails.
  ASSERT_EQ(RunSession(kSamples + "/" + kPeriod, {"--cells", own}).status, 0);
  // The range was just another way to write the sample's estimate year, so the two runs must give
  // the same cells. An empty result means that no difference was found.
  EXPECT_EQ(FirstDifference(io_test::ReadAll(Path("estimate years of one year as a range.tsv")), io_test::ReadAll(own)),
            "");
}

// The refusals of survival sessions that a text form can hold, opened in the program and executed there, and run by
// run-session.
using PreRunSurvivalTextTest = PreRunRefusalTest;

// These cases take the longer way through File Open and Execute, where the first test calls the
// dialog's check directly. They are limited to values that survive being written as text and
// opened again.
TEST_F(PreRunSurvivalTextTest, TheSurvivalRefusalsOfTextFormsAreAlike) {
  const std::string period = "The following variable can not be used with the Period Method:";
  const std::string periodMode = "the period method (\"Period Method\" true)";
  // Caption and type are left at their defaults, an "Execute" box with OK. The last two cases name
  // no tab, so none is checked. The case without summary statistics starts from the period sample,
  // whose summary is on already, and switches four statistics off; the fifth is false in the
  // sample. "Subset+" adds a selection, which becomes Subset3 behind the sample's two.
  const std::vector<TPreRunRefusal> refusals = {
      {.what = "special intervals beyond the intervals",
       .edits = {{kCohort, "Session", "Interval", "12,24"}},
       .box = "ALERT:\n\nInvalid special intervals.  No interval can be greater than the number of intervals.",
       .tab = TSurvivalDialog::kParametersTab,
       .line = "Invalid File - \"Interval\" in section [Session] is not intervals no greater than \"Number of "
               "Intervals\", 10: \"12,24\""},
      {.what = "more years than the data",
       .edits = {{kPeriod, "Flags", "Period Maximum Cohort Years", "20"},
                 {kPeriod, "Flags", "Period Interval Years", "11"}},
       .box = "ALERT:\n\nThe combination of \"Maximum Years of Survival\" and \"Years per Survival Cohort\" is "
              "invalid.\n\nThe number of years of data required for Period Survival is equal to one less than the sum "
              "of these\ntwo settings (the current settings would require 30 years of data).\n\nThe maximum number of "
              "years of data for the specified period year in the selected database is 29.",
       .tab = TSurvivalDialog::kParametersTab,
       .line = "The combination of \"Maximum Years of Survival\" and \"Years per Survival Cohort\" is invalid. The "
               "number of years of data required for Period Survival is equal to one less than the sum of these two "
               "settings (the current settings would require 30 years of data). The maximum number of years of data "
               "for the specified period year in the selected database is 29. (\"Period Maximum Cohort Years\" in "
               "section [Flags]; \"Period Interval Years\" in section [Flags]; \"Begin Year Var~8\" in section "
               "[SpecialStrings])"},
      {.what = "no intervals",
       .edits = {{kListing, "Flags", "Number of Intervals", "0"}},
       .box = "ALERT:\n\nThe number of intervals must be greater than zero.",
       .tab = TSurvivalDialog::kParametersTab,
       .line = "Invalid File - \"Number of Intervals\" in section [Flags] is not a whole number from 1 to 9999, which "
               "a survival session without the period method (\"Period Method\" false) needs: \"0\""},
      {.what = "Kaplan-Meier over years",
       .edits = {{kCohort, "Flags", "Kaplan-Meier Method", "true"}},
       .box = "ALERT:\n\nSingle month intervals are required when using Kaplan-Meier method.",
       .tab = TSurvivalDialog::kParametersTab,
       .line = "Invalid File - \"Months per Interval\" in section [Flags] is not 1, which the Kaplan-Meier method "
               "(\"Kaplan-Meier Method\" true) needs: \"12\""},
      {.what = "standard errors of 101 percent",
       .edits = {{kCohort, "Flags", "Standard Error Percentage Value", "101"}},
       .box = "ALERT:\n\nStandard errors must fall in the range of 0-100 percent.",
       .tab = TSurvivalDialog::kOutputTab,
       .line = "Invalid File - \"Standard Error Percentage Value\" in section [Flags] is not a whole number from 0 to "
               "100: \"101\""},
      {.what = "z tests without a table variable",
       .edits = {{kCohort, "Var1", "Dimension", "3 (Not Applicable)"},
                 {kCohort, "Var2", "Dimension", "3 (Not Applicable)"}},
       .box = "ALERT:\n\nAt least one table variable is required to produce z-test intervals.",
       .tab = TSurvivalDialog::kTableTab,
       .line = "Invalid File - \"Z-test Interval\" in section [Flags] is not 0 in a session without a variable on the "
               "table's rows, columns or pages: \"5\""},
      {.what = "a summary without intervals",
       .edits = {{kCohort, "Flags", "Cumulative Summary Table", "true"},
                 {kCohort, "Flags", "Cum Observed Rate in Summary", "true"}},
       .box = "ALERT:\n\nSummary intervals must be defined in order to produce relative rate summary.",
       .tab = TSurvivalDialog::kParametersTab,
       .line = "Invalid File - \"MatrixInterval\" in section [Session] is not summary intervals, which the cumulative "
               "summary (\"Cumulative Summary Table\" true) needs without special intervals: \"\""},
      {.what = "summary intervals beyond the period years",
       .edits = {{kPeriod, "Session", "MatrixInterval", "1,3,6"}},
       .box = "ALERT:\n\nInvalid summary intervals.  No interval can be greater than the number of years/intervals.",
       .tab = TSurvivalDialog::kParametersTab,
       .line = "Invalid File - \"MatrixInterval\" in section [Session] is not summary intervals no greater than "
               "\"Period Maximum Cohort Years\", 5, the years in which " +
               periodMode + " counts them: \"1,3,6\""},
      {.what = "no output but z tests",
       .edits = {{kCohort, "Flags", "Standard Life Table", "false"}},
       .box = "ALERT:\n\nZ-Test can not be calculated without displaying either\nthe Cumulative Summary or Standard "
              "Life pages.\nSelect standard life, or relative rate.",
       .tab = TSurvivalDialog::kParametersTab,
       .line = "Z-Test can not be calculated without displaying either the Cumulative Summary or Standard Life "
               "pages. Select standard life, or relative rate. (\"Standard Life Table\" in section [Flags])"},
      {.what = "a summary without its statistics",
       .edits = {{kPeriod, "Flags", "Cum Observed Rate in Summary", "false"},
                 {kPeriod, "Flags", "Cum Expected Rate in Summary", "false"},
                 {kPeriod, "Flags", "Cum Relative Rate in Summary", "false"},
                 {kPeriod, "Flags", "Cum Crude Rate in Summary", "false"}},
       .box = "ALERT:\n\nIn order to display cumulative summary tables,\nat least one summary statistic must be "
              "included.",
       .tab = TSurvivalDialog::kParametersTab,
       .line = "Invalid File - \"Cum Observed Rate in Summary\" in section [Flags] is not true, as \"Cum Expected Rate "
               "in Summary\", \"Cum Relative Rate in Summary\", \"Cum Crude Rate in Summary\", \"Cum SE for Obs "
               "and/or Rel Rate in Summary\" are false and the cumulative summary (\"Cumulative Summary Table\" true) "
               "shows one at least: \"false\""},
      {.what = "the year of diagnosis on a column",
       .edits = {{kPeriod, "Var2", "Dimension", "1 (Column)"}},
       .box = "ALERT:\n\n" + period + "\n\n\tYear of Diagnosis\n",
       .line = period + " Year of Diagnosis (\"Dimension\" in section [Var2])"},
      {.what = "a selection of the years of diagnosis",
       .edits = {{kPeriod, "Subset+", "4 (Survival)", "{main.Year of Diagnosis}=200-221"}},
       .box = "ALERT:\n\n" + period + "\n\nYear of Diagnosis <Selection tab>\n",
       .line = period + " Year of Diagnosis <Selection tab> (\"Line1\" in section [Subset3])"},
  };
  for (const TPreRunRefusal& refusal : refusals) {
    // Applies the edits, opens and executes the session in the program, and then runs it with
    // run-session; the name in the row's first field marks any failure.
    ExpectRefusedAlike(refusal);
  }
}

// The Statistic page gives a cause-of-death statistic whose session holds no definition the database's first one, and
// stores the treatment of an unknown cause of death it shows (dead of other causes only for the crude probability); the
// Data page adds the database's selection of the unknown causes: run-session runs such a file as the program does.
TEST_F(PreRunSurvivalTextTest, ACauseOfDeathStatisticRunsWithTheDefinitionTheStatisticPageGivesIt) {
  // Changes nothing but the statistic, so the session is left without a definition of the cause of
  // death and the run depends on the one the page supplies.
  const session_edit::Edit causeSpecific{kCohort, "Flags", "Statistic", "9 (Cause-specific Survival)"};
  const session_edit::Edit crude{kCohort, "Flags", "Statistic", "10 (Cause-specific Prob Survival)"};
  // Asks for unknown causes to count as dead of other causes. It is combined with both statistics
  // below, because the page keeps that treatment for the crude probability but not for
  // cause-specific survival, and run-session has to follow it in each.
  const session_edit::Edit othersDead{kCohort, "Flags", "Include Other Cause of Death", "true"};
  const std::vector<std::pair<const char*, std::vector<session_edit::Edit>>> cases = {
      {"cause-specific survival", {causeSpecific}},
      {"cause-specific survival, unknown causes dead of other causes", {causeSpecific, othersDead}},
      {"crude probability, unknown causes dead of other causes", {crude, othersDead}},
  };
  for (const auto& [what, edits] : cases) {
    SCOPED_TRACE(what);
    const io_test::TempDir folder;
    // The two empty lists are expectations: the program shows no box on the way, and run-session
    // states no line besides its progress.
    ExpectRunsAlike(EditedSession(edits, folder), folder, {}, {});
  }
  // The Data page gives every survival session the database's selection of the unknown causes of death.
  SCOPED_TRACE("cause-specific survival without the selection of unknown causes");
  const io_test::TempDir folder;
  // Starts from the text of the first case above, from which the selection is then cut by hand.
  std::string text = io_test::ReadAll(EditedSession({causeSpecific}, folder));
  const size_t subset = text.find("[Subset1]\r\n");
  // The position is used for erasing, so the test stops if the section is not there.
  ASSERT_NE(subset, std::string::npos);
  // Erases from the header through the blank line that ends the section. The 4 covers the two line
  // ends themselves: with the header at 100 and the blank line found at 180, 180 + 4 - 100 = 84
  // characters go.
  text.erase(subset, text.find("\r\n\r\n", subset) + 4 - subset);
  // The count has to agree with the sections left in the file. The 13 is the length of the
  // searched text, 9 characters and two line ends of 2 each; including the line ends makes the
  // match a whole line. The sample must hold exactly one subset, or the text is not found and
  // replace throws.
  text.replace(text.find("\r\nSubsets=1\r\n"), 13, "\r\nSubsets=0\r\n");
  const std::string path = folder.Path("without.vs.txt");
  io_test::WriteAll(path, text);
  ExpectRunsAlike(path, folder, {}, {});
}

// The Parameters page builds the interval variables from the intervals it stores, the period variables from the
// period years, and a case listing's columns: a file that lacks them, or holds them built for other settings, runs in
// run-session as the program's store builds them (run-session refused the summary intervals 1 and 3 of the period
// sample, and listed only the sex of a listing without its columns).
TEST_F(PreRunSurvivalTextTest, WhatTheParametersPageAddsIsBuiltForTheRunAsTheProgramBuildsIt) {
  // These cases change one key and leave the variables in the file as they were built for the old
  // value. With "12", for example, the interval variables still belong to the sample's 10
  // intervals, and the run has to use rebuilt ones.
  const std::vector<std::pair<const char*, std::vector<session_edit::Edit>>> texts = {
      {"twelve intervals", {{kCohort, "Flags", "Number of Intervals", "12"}}},
      {"period summary intervals 1 and 3", {{kPeriod, "Session", "MatrixInterval", "1,3"}}},
      {"a period summary at 0 years", {{kPeriod, "Session", "MatrixInterval", "0"}}},
  };
  for (const auto& [what, edits] : texts) {
    SCOPED_TRACE(what);
    const io_test::TempDir folder;
    // Nothing may be said about the rebuilding: no box is expected in the program and no stated
    // line from run-session.
    ExpectRunsAlike(EditedSession(edits, folder), folder, {}, {});
  }
  // For changes that take more than a new value for a key, such as removing variables. They are
  // made on the session in memory and saved as a record.
  struct TRecord {
    const char* what;
    const char* sample;
    std::function<void(TSession&)> edit;
  };
  const std::vector<TRecord> records = {
      {"five intervals without the interval variables", kCohort, WithoutWhatThePageAdds({{sp::kIntervalCount, 5}})},
      {"a period analysis without its variables and selection", kPeriod, WithoutWhatThePageAdds({})},
      {"a cohort's summary with its special interval", kCohort,
       [](TSession& s) {
         // The summary gets a statistic and valid intervals, so that it passes the checks before
         // the run and the case is left with what the page builds for the special interval.
         Set({{sp::kCumulativeSummary, 1}, {sp::kCumObserved, 1}, {sp::kSpecialInSummary, 1}})(s);
         s.SetMatrixInterval("1,5");
       }},
      {"a listing without its columns", kListing,
       [](TSession& s) {
         // Goes from the last variable to the first, so that taking one out cannot shift the index
         // of one still to be looked at.
         for (int32_t i = s.GetNumVariables() - 1; i >= 0; --i) {
           if (s.GetVariables()[static_cast<size_t>(i)]->GetDimension() == TSessionVar::kCaseListing) {
             s.RemoveVariableFromItsDimension(i);
           }
         }
       }},
      {"a listing of observed survival with the expected columns", kListing,
       Set({{session_parameters::kStatistic, statistic_codes::kObservedSurvival}})},
  };
  for (const TRecord& r : records) {
    SCOPED_TRACE(r.what);
    const io_test::TempDir folder;
    TSession session = ReadSample(r.sample);
    r.edit(session);
    const std::string path = folder.Path("session.vs");
    // Without the file there is nothing to run, so a failed save ends the test here, along with
    // the cases that would follow.
    ASSERT_NO_THROW(session.SaveRecord(path.c_str()));
    ExpectRunsAlike(path, folder, {}, {});
  }
}

}  // namespace
}  // namespace session_test
