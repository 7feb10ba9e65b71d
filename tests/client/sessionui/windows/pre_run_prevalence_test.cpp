// The limited-duration prevalence checks before a run: each refusal alike in the program's Execute and in run-session,
// and the questions and warnings that the program asks and run-session answers Yes or states, its run going on with
// the cells the program's job gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/variable_text.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/client/sessionui/windows/pre_run_refusals.h"
#include "tests/client/sessionui/windows/pre_run_variants.h"
#include "tests/support/io_test_support.h"

namespace session_test {
namespace {

// Names the sample without ".txt", the extension of its text form, which OnDatabaseCopy reads and
// rewrites. Added takes another sample in its place when a case must start from a database copy.
constexpr const char* kSample = "prevalence.vp";
// The sample's own warnings: Sex on the table is no cohort field, nor is the age of the age adjustment.
const TBoxOnTheWay kSexWarning{"The following variable:\n\nSex <Table tab>\n\nmight not be represented", true};
// The text is a fragment of the box, with the box's own double space and line break kept, while
// the flag is true for boxes that only warn and false for those that ask whether to go on.
const TBoxOnTheWay kAgeWarning{"The Age variable,  \"Age at Diagnosis\", might not be\nrepresented", true};
// A run-session line carries the whole message with each run of spaces and line breaks made one
// space, then the keys of the session file that led to it. A change to the message therefore
// touches this line even where the shorter box fragment still holds.
const std::string kSexWarningLine =
    "warning: The following variable: Sex <Table tab> might not be represented in the survival cohorts. This may "
    "cause misleading results if survival differs for this variable. Press OK to continue executing. (\"BaseName\" in "
    "section [Var4])";
const std::string kAgeWarningLine =
    "warning: The Age variable, \"Age at Diagnosis\", might not be represented in the survival cohort table. This may "
    "produce misleading results when creating age-adjusted percents. Press OK to continue executing. (\"Age Var~1\" "
    "in section [SpecialStrings]; \"Statistic\" in section [Flags])";

// A variable added to the sample: its section's keys, and its groupings' values (each its own label); a merged one
// also its groupings' statements, their lines separated by "~".
struct TAddedVariable {
  // The name is the variable's own, while base is the database field it regroups. Messages show
  // both when they differ, as in "Sex [used in One Sex]".
  const char* name;
  const char* base;
  const char* type;
  // Rows, columns, pages and "not applicable" each have their number and word here, written to the
  // file as given. Cohort variables use "3 (Not Applicable)", since they are not on the table.
  const char* dimension;
  // The level is the position within the dimension. The sample already has Sex as a row, so added
  // rows start at 1, while added columns and pages start at 0.
  int level;
  int maxValue;
  std::vector<std::string> values;
  // Left empty, the variable is written as a user's one; with any statement it is written as
  // merged. Statement g belongs to value g, and a value beyond the end of the list gets no
  // statement lines.
  std::vector<std::string> statements = {};
};

// The values from 0 up, count of them, each below modulo.
std::vector<std::string> Values(int count, int modulo) {
  // With count above modulo the values repeat: Values(600, 110) runs 0 to 109 and starts again at
  // 0. This gives more groupings than the field has values. Where groupings must not overlap, as
  // in the cohort cases, count must not exceed modulo.
  std::vector<std::string> values;
  for (int n = 0; n < count; ++n) {
    values.push_back(std::to_string(n % modulo));
  }
  return values;
}

// Each case is a list of edits applied one after another to a sample, and the resulting session is
// put both to the program and to run-session. The helpers build the edits, own the strings that
// the edits point to, and can move the sample onto an altered copy of the database.
class PreRunPrevalenceTest : public PreRunRefusalTest {
 protected:
  // A text the edits point to, kept for the test.
  const char* Keep(std::string text) { return kept_.emplace_back(std::move(text)).c_str(); }

  // The edits that add the variables after the sample's six.
  std::vector<session_edit::Edit> Added(const std::vector<TAddedVariable>& variables, const char* sample = kSample) {
    // The text begins as the value of Label38 in Var6, and the new sections follow it after line
    // breaks, so one edit of one value adds whole sections. Label38 has to be the last key of the
    // file for this, or the keys after it would fall into the last added section.
    std::string sections = "2017-2021";
    // The sample ends at Var6, so the first added variable is Var7. After the loop the number is
    // one past the last variable: with two added it is 9, and the count written below is 8.
    int number = 7;
    for (const TAddedVariable& variable : variables) {
      sections += "\r\n\r\n[Var" + std::to_string(number++) + "]\r\nName=" + variable.name +
                  "\r\nBaseName=" + variable.base + "\r\nType=" + variable.type +
                  "\r\nDimension=" + variable.dimension + "\r\nDimension Level=" + std::to_string(variable.level) +
                  "\r\nAddOther=false\r\nOrigin=" + (variable.statements.empty() ? "1 (User)" : "2 (Merged)") +
                  "\r\nRecordType=0 (Any)\r\nMaxValue=" + std::to_string(variable.maxValue) +
                  "\r\nUngrouped=0\r\nNonDiscrete=" +
                  std::to_string(std::ranges::count_if(variable.values, [](const std::string& value) {
                    // A value with a dash or a comma is a range or a list and counts as
                    // non-discrete. For the groupings "0-1", "2-3" and "9" the key becomes 2.
                    return value.find_first_of("-,") != std::string::npos;
                  }));
      // Groupings are numbered from 1 in the file but from 0 in the vectors, so g + 1 goes into
      // the key names.
      for (size_t g = 0; g < variable.values.size(); ++g) {
        const std::string n = std::to_string(g + 1);
        sections += "\r\nValue" + n + "=" + variable.values[g] + "\r\nLabel" + n + "=" + variable.values[g];
        // A merged grouping's statement is written twice, under Label and under RawLabel, with the
        // line count starting again at 1 for each.
        for (const char* label : {"Label", "RawLabel"}) {
          int line = 0;
          // The statement "{main.Sex} != 1~AND {main.Primary Site} = 1" of grouping 1 gives
          // Label1Line1 and Label1Line2. The size check comes first because user variables have
          // values but no statements, and the empty vector then writes nothing.
          for (const QmString& text : g < variable.statements.size() ? SplitText(variable.statements[g].c_str(), '~')
                                                                     : std::vector<QmString>()) {
            sections += "\r\n" + std::string(label) + n + "Line" + std::to_string(++line) + "=" + text.GetCString();
          }
        }
      }
    }
    // The two edits belong together: the second raises the variable count in Session to cover the
    // added sections. The strings go through Keep because an edit holds only pointers, and the
    // local text ends with this method.
    return {{sample, "Var6", "Label38", Keep(sections)},
            {sample, "Session", "Variables", Keep(std::to_string(number - 1))}};
  }

  // The session of the edits opened in the program and executed, each box answered Yes or OK; then run by
  // run-session: status 0, the lines it states, and the cells of the program's job.
  void ExpectAnsweredAlike(const char* what, const std::vector<session_edit::Edit>& edits,
                           const std::vector<TBoxOnTheWay>& boxes, const std::vector<std::string>& lines) {
    // The trace puts the case's name on every failure below, which matters because one test runs
    // several cases through this method.
    SCOPED_TRACE(what);
    const io_test::TempDir folder;
    // With no edits the loop is skipped and the sample itself is run, as the first test does.
    std::string path = kSamples + "/" + kSample;
    for (size_t n = 0; n < edits.size(); ++n) {
      // The edit is copied because its sample may be replaced, while the caller's list is const.
      session_edit::Edit edit = edits[n];
      if (n > 0) {
        // From the second edit on, the start is the session that the edit before has written to
        // the folder, so the edits add up. Only the first edit's own sample counts; the ones named
        // by later edits are overwritten here.
        edit.sample = Keep(folder.Path("session"));
      }
      path = session_edit::TextForm(edit, folder.Path());
    }
    // The boxes and the lines are each given in the order in which they are expected.
    ExpectRunsAlike(path, folder, boxes, lines);
  }

  // The sample database copied with its Database 1 section's keys set as given ("Key=value"), made the program's data
  // location, and the sample's text form with its files in the copy: the sample the edits start from.
  const char* OnDatabaseCopy(const std::vector<std::string>& keys) {
    // The counter is raised first, so a second call in the same test gets a folder of its own and
    // the earlier copy keeps its keys.
    const std::string folder = Folder("database" + std::to_string(++copies_));
    std::filesystem::copy(kSamples + "/database", folder, std::filesystem::copy_options::recursive);
    std::string ini = io_test::ReadAll(folder + "/database.ini");
    // All searches below start at this header, so database.ini must have a "[Database 1]" line
    // ending in a carriage return and line feed.
    const size_t section = ini.find("[Database 1]\r\n");
    for (const std::string& line : keys) {
      // The line break before the key and the equals sign after it make the match a whole key:
      // "StudyCutMonth=6" is sought as a line that starts with "StudyCutMonth=", not as part of a
      // longer name. Every given line therefore needs an equals sign.
      const std::string key = "\r\n" + line.substr(0, line.find('=') + 1);
      const size_t at = ini.find(key, section);
      // A hit beyond the next section header belongs to another section and must stay as it is. If
      // Database 1 is the last section, the search for that header gives npos, and any hit passes.
      if (at != std::string::npos && at < ini.find("\r\n[", section)) {
        // The 2 skips the line break that the key was matched with, so only the old line up to its
        // end is replaced. On a last line without a line break the length runs past the end, and
        // replace cuts it to what is there.
        ini.replace(at + 2, ini.find("\r\n", at + 2) - at - 2, line);
      } else {
        // A key the section lacks goes directly below the header, which keeps it inside Database 1
        // wherever the section ends.
        ini.insert(ini.find("\r\n", section) + 2, line + "\r\n");
      }
    }
    io_test::WriteAll(folder + "/database.ini", ini);
    // The old locations are cleared before the copy is added, so the copy is the one location
    // given. The data object is shared, so code after this call in the same test works with the
    // copy too.
    GetObData().Clear();
    GetObData().AddLocation(folder.c_str());
    EXPECT_TRUE(GetObData().VerifyDataLocations(nullptr, false));
    std::string text = io_test::ReadAll(kSamples + "/" + kSample + ".txt");
    // The slash at the end limits the replacement to paths inside the database folder.
    const std::string samples = kSamples + "/database/";
    for (size_t at = text.find(samples); at != std::string::npos; at = text.find(samples, at)) {
      text.replace(at, samples.size(), folder + "/");
    }
    io_test::WriteAll(folder + "/" + kSample + ".txt", text);
    // The name is returned without ".txt", like kSample, so it can stand as the sample of an edit.
    return Keep(folder + "/" + kSample);
  }

 private:
  // A deque, because adding at its end leaves the existing strings where they are. In a vector,
  // growth would move them, and the pointers Keep gave out earlier, above all to short strings,
  // would dangle.
  std::deque<std::string> kept_;
  int copies_ = 0;
};

// These two warnings come from the unedited sample, so they recur in the cases below that run to
// the end, in this order, unless an edit changes the wording.
TEST_F(PreRunPrevalenceTest, TheSampleWarnsInTheProgramAndInRunSessionAndRunsAlike) {
  ExpectAnsweredAlike("the sample", {}, {kSexWarning, kAgeWarning}, {kSexWarningLine, kAgeWarningLine});
}

// The boxes listed as coming before a refusal also fix the order of the checks. The table's size,
// the merged negation and the overlapping cohort are refused before the Sex warning; the cohort
// count, the minimums and the populations after it. The age warning precedes none of the refusals,
// so it comes later than all of them.
TEST_F(PreRunPrevalenceTest, EveryRefusalIsRefusedAlike) {
  const std::string head = "ALERT:\n\nThe resulting matrix would contain ";
  const std::string minimum =
      "ALERT:\n\nA value greater than zero is required on the output tab\nto flag statistics for minimum ";
  // Counts only: one column of statistics.
  const session_edit::Edit counts{kSample, "Flags", "Statistic", "14 (Prevalence Counts)"};
  // The survival summary adds a page of its own, so it is turned off where the size must be an
  // exact product. The "pages" case leaves it on: 510 x 510 = 260,100, and the summary makes it
  // 260,101.
  const session_edit::Edit noSummary{kSample, "Flags", "Survival Summary", "false"};
  // With one column of statistics and no summary, the size is the product of the groupings alone,
  // which keeps the expected numbers easy to work out.
  const auto sized = [&](std::vector<TAddedVariable> variables) {
    std::vector<session_edit::Edit> edits = Added(variables);
    edits.insert(edits.end(), {counts, noSummary});
    return edits;
  };
  // The table cases all regroup the one age field with values below 110, since here just the
  // number of groupings matters, not whether they overlap.
  const auto table = [](const char* name, const char* dimension, int level, int groupings) {
    return TAddedVariable{name, "Age at Diagnosis", "0 (Not Special)", dimension, level, 253, Values(groupings, 110)};
  };
  // The sample's Sex row gives a factor of 2. Cells: 2 x 600 x (600 x 300) = 216,000,000. Cells
  // per page: 2 x 1,013 x 600 = 1,215,600. Rows: 2 x 400 x 400 = 320,000. Columns: 400 x 700 =
  // 280,000, without the row. Each of these four passes its own limit and stays within the others,
  // so the intended check is the one that answers. The cohorts come to 110 x 110 times the 10 of
  // Var5, which is 121,000.
  const std::vector<TPreRunRefusal> refusals = {
      {.what = "cells",
       .edits = sized({table("Columns", "1 (Column)", 0, 600), table("Pages A", "2 (Page)", 0, 600),
                       table("Pages B", "2 (Page)", 1, 300)}),
       .box = head + "216,000,000 cells.\n\nThe maximum allowed is 180,000,000.",
       .tab = 3,
       .line = "The resulting matrix would contain 216,000,000 cells. The maximum allowed is 180,000,000. "
               "(\"Dimension\" in section [Var4]; \"Dimension\" in section [Var7]; \"Dimension\" in section [Var8]; "
               "\"Dimension\" in section [Var9])"},
      {.what = "cells per page",
       .edits = sized({table("Rows", "0 (Row)", 1, 1013), table("Columns", "1 (Column)", 0, 600)}),
       .box = head + "1,215,600 cells per page.\n\nThe maximum allowed is 1,024,000.",
       .tab = 3,
       .line = "The resulting matrix would contain 1,215,600 cells per page. The maximum allowed is 1,024,000. "
               "(\"Dimension\" in section [Var4]; \"Dimension\" in section [Var7]; \"Dimension\" in section [Var8])"},
      {.what = "rows",
       .edits = sized({table("Rows A", "0 (Row)", 1, 400), table("Rows B", "0 (Row)", 2, 400)}),
       .box = head + "320,000 rows.\n\nThe maximum allowed is 256,000.",
       .tab = 3,
       .line = "The resulting matrix would contain 320,000 rows. The maximum allowed is 256,000. (\"Dimension\" in "
               "section [Var4]; \"Dimension\" in section [Var7]; \"Dimension\" in section [Var8])"},
      {.what = "columns",
       .edits = sized({table("Columns A", "1 (Column)", 0, 400), table("Columns B", "1 (Column)", 1, 700)}),
       .box = head + "280,000 columns.\n\nThe maximum allowed is 256,000.",
       .tab = 3,
       .line = "The resulting matrix would contain 280,000 columns. The maximum allowed is 256,000. (\"Dimension\" in "
               "section [Var7]; \"Dimension\" in section [Var8])"},
      {.what = "pages",
       .edits = Added({table("Pages A", "2 (Page)", 0, 510), table("Pages B", "2 (Page)", 1, 510)}),
       .box = head + "260,101 pages.\n\nThe maximum allowed is 256,000.",
       .tab = 3,
       .line = "The resulting matrix would contain 260,101 pages. The maximum allowed is 256,000. (\"Dimension\" in "
               "section [Var7]; \"Dimension\" in section [Var8]; \"Survival Summary\" in section [Flags])"},
      {.what = "merged negation",
       .edits = Added({{"Not Men Sites",
                        "Sex",
                        "0 (Not Special)",
                        "0 (Row)",
                        1,
                        0,
                        {"1", "2"},
                        {"{main.Sex} != 1~AND {main.Primary Site} = 1", "{main.Primary Site} = 2"}}}),
       .box = "ALERT:\n\nThe following merged variable:\n\nNot Men Sites\n\nuses the \"NOT\" operator in a grouping "
              "that has "
              "fields\nof different types (e.g. population and non-population fields).\nTherefore it can not be used "
              "when producing the requested rates/trends.\n",
       .tab = 3,
       .line = "The following merged variable: Not Men Sites uses the \"NOT\" operator in a grouping that has fields "
               "of different types (e.g. population and non-population fields). Therefore it can not be used when "
               "producing the requested rates/trends. (\"Origin\" in section [Var7])"},
      {.what = "overlapping cohort",
       .edits = {{kSample, "Var5", "Value2", "211"}},
       .box =
           "ALERT:\n\nThe following variable:\n\n\tDiagnosis Years 2011-2020\n\nis a survival cohort variable "
           "containing overlapping groupings,\nand can not be used for survival calculations.\n\nEach record needs to "
           "match one and only one grouping for\neach survival cohort variable.",
       .tab = 4,
       .line = "The following variable: Diagnosis Years 2011-2020 is a survival cohort variable containing overlapping "
               "groupings, and can not be used for survival calculations. Each record needs to match one and only "
               "one grouping for each survival cohort variable. (\"Value1\" in section [Var5])"},
      {.what = "too many cohorts",
       .edits = Added(
           {{"Cohort Ages A", "Age at Diagnosis", "11 (Cohort)", "3 (Not Applicable)", 5, 253, Values(110, 110)},
            {"Cohort Ages B", "Age at Diagnosis", "11 (Cohort)", "3 (Not Applicable)", 6, 253, Values(110, 110)}}),
       .before = {kSexWarning},
       .box = "ALERT:\n\nThe requested calculation requires 121,000 survival cohorts.\n\nThe maximum allowed is "
              "100,000.",
       .tab = 4,
       .line = "The requested calculation requires 121,000 survival cohorts. The maximum allowed is 100,000. "
               "(\"Value1\" in section [Var5]; \"Value1\" in section [Var7]; \"Value1\" in section [Var8])"},
      {.what = "minimum cases",
       .edits = {{kSample, "Flags", "Hide Stat Less Than Min", "true"}},
       .before = {kSexWarning},
       .box = minimum + "number of prevalent cases.",
       .tab = 5,
       .line = "Invalid File - \"Min Cases For Statistic\" in section [Flags] is not a whole number from 1 on, which "
               "\"Hide Stat Less Than Min\" true needs: \"0\""},
      {.what = "minimum population",
       .edits = {{kSample, "Flags", "Use Min Population For Stats", "true"},
                 {kSample, "Flags", "Min Population For Stats", "0"}},
       .before = {kSexWarning},
       .box = minimum + "population count.",
       .tab = 5,
       .line = "Invalid File - \"Min Population For Stats\" in section [Flags] is not a whole number from 1 on, which "
               "\"Use Min Population For Stats\" true needs: \"0\""},
      {.what = "minimum first interval",
       .edits = {{kSample, "Flags", "Cases Alive First Interval", "true"}},
       .before = {kSexWarning},
       .box = minimum + "number of cases alive at\nstart of first interval.",
       .tab = 5,
       .line = "Invalid File - \"Min Cases First Interval\" in section [Flags] is not a whole number from 1 on, which "
               "\"Cases Alive First Interval\" true needs: \"0\""},
      {.what = "minimum last interval",
       .edits = {{kSample, "Flags", "Cases Last Used Interval", "true"}},
       .before = {kSexWarning},
       .box = minimum + "number of cases alive at\nstart of last used interval.",
       .tab = 5,
       .line = "Invalid File - \"Min Cases Last Used Interval\" in section [Flags] is not a whole number from 1 on, "
               "which \"Cases Last Used Interval\" true needs: \"0\""},
      {.what = "populations",
       .edits = {{kSample, "Flags", "Month of Prevalence", "7"}},
       .before = {kSexWarning},
       .box = "ALERT:\n\nDatabase does not contain sufficient populations for the selected prevalence date.",
       // The year of diagnosis is the database's, named by its key of database.ini.
       .line = "Database does not contain sufficient populations for the selected prevalence date. (\"Year of "
               "Prevalence\" in section [Flags]; \"Month of Prevalence\" in section [Flags]; \"BeginDateYearvar1\" in "
               "section [Database 1] of database.ini)"},
  };
  // In the four minimum cases the two sides refuse with different texts: the program asks for a
  // value above zero, and run-session calls the stored "0" invalid in the file. In the others both
  // give the same message.
  for (const TPreRunRefusal& refusal : refusals) {
    ExpectRefusedAlike(refusal);
  }
}

TEST_F(PreRunPrevalenceTest, RefusalsOfTheDatabaseKeysAreRefusedAlike) {
  // Both keys are set in one copy, and each case below trips one of them. The first keeps the
  // sample's prevalence date, and the second puts no Primary Site on the table.
  const char* sample = OnDatabaseCopy({"RateProblemVars=Primary Site", "StudyCutMonth=6"});
  // Added is given the copy's sample, as the default would start from the session that points to
  // the original database. This refusal comes before the Sex warning, so no earlier box is listed.
  ExpectRefusedAlike(
      {.what = "problem variable",
       .edits = Added({{"Site", "Primary Site", "0 (Not Special)", "0 (Row)", 1, 2, {"1", "2"}}}, sample),
       .box = "ALERT:\n\nThe following variable is not a population variable and can not be used when\ncalculating "
              "percentages:\n\nPrimary Site [used in Site] <Table tab>\n",
       .line = "The following variable is not a population variable and can not be used when calculating percentages: "
               "Primary Site [used in Site] <Table tab> (\"BaseName\" in section [Var7])"});
  // Month 7 makes the date 7/2021, one month past the cut-off of 6/2021. The same edit on the
  // original database is refused for its populations instead, so the cut-off is checked before the
  // populations.
  ExpectRefusedAlike(
      {.what = "study cut-off",
       .edits = {{sample, "Flags", "Month of Prevalence", "7"}},
       .before = {kSexWarning},
       .box = "ALERT:\n\nPrevalence Date cannot be later than the database's study cutoff date (6/2021).",
       .line = "Prevalence Date cannot be later than the database's study cutoff date (6/2021). (\"Month "
               "of Prevalence\" in section [Flags]; \"Year of Prevalence\" in section [Flags]; "
               "\"StudyCutMonth\" in section [Database 1] of database.ini)"});
}

// The Output page always stores the standard prevalence table, the Survival Cohorts page an expected-rate table for
// the profile method, and the Statistic page a duration within the years the database offers: a file that holds
// otherwise runs in the program as its pages store it, and run-session refuses it.
TEST_F(PreRunPrevalenceTest, RunSessionRefusesWhatThePagesStoreOtherwise) {
  // These cases go to run-session alone, since the program would store other values and run. The
  // first turns the survival summary off as well, because the refusal applies when that and the
  // detailed survival are both false.
  const std::vector<std::pair<std::vector<session_edit::Edit>, std::string>> cases = {
      {{{kSample, "Flags", "Standard Prevalence Table", "false"}, {kSample, "Flags", "Survival Summary", "false"}},
       "Invalid File - \"Standard Prevalence Table\" in section [Flags] is not true, as \"Survival Summary\" and "
       "\"Detailed Survival\" are false: \"false\""},
      {{{kSample, "Flags", "Survival Method", "1 (Profile)"}},
       "Invalid File - \"Rate Table ID\" in section [Flags] is not the ID of an expected-rate table, which the profile "
       "method (\"Survival Method\" 1 (Profile)) needs: \"0\""},
      {{{kSample, "Flags", "Duration Years", "40"}, {kSample, "Flags", "Max Value for Intervals", "481"}},
       "The maximum Prevalence Duration for the selected Prevalence Date and database is 29 years. The selected "
       "Prevalence Duration (40 years) is not valid. (\"Duration Years\" in section [Flags]; \"Year of Prevalence\" "
       "in section [Flags])"},
  };
  for (const auto& [edits, line] : cases) {
    SCOPED_TRACE(line);
    const io_test::TempDir folder;
    std::string path;
    // Taken by value, so that the sample can be replaced without touching the list of cases.
    for (session_edit::Edit edit : edits) {
      // An empty path marks the first edit, which starts from its own sample; each later one
      // starts from the session just written.
      if (!path.empty()) {
        edit.sample = Keep(folder.Path("session"));
      }
      path = session_edit::TextForm(edit, folder.Path());
    }
    const run_session_test::ProgramRun run = run_session_test::RunProgram(RUN_SESSION_PROGRAM, {path}, folder.Path());
    EXPECT_EQ(run.status, 1) << run.errors;
    // Only the end is compared, so other output may come before, but the refusal has to be the
    // last thing stated.
    EXPECT_TRUE(run.errors.ends_with("run-session: " + line + "\n")) << run.errors;
  }
}

TEST_F(PreRunPrevalenceTest, QuestionsAndWarningsAreAnsweredAlike) {
  // The wording is plural once a second variable joins Sex on the table. With Sex alone, as in the
  // later cases of this test, it is the singular kSexWarning.
  const TBoxOnTheWay uncovered{"The following variables:\n\nSex <Table tab>\n", true};
  // The one grouping "1-2" is enough to bring up the question, which comes before both warnings.
  // The added variable regroups Sex, so it also joins the list of variables that the cohorts might
  // not represent.
  ExpectAnsweredAlike(
      "single grouping", Added({{"One Sex", "Sex", "0 (Not Special)", "0 (Row)", 1, 2, {"1-2"}}}),
      {{"ALERT:\n\nThe following variable has only one grouping defined:\n\n\tOne Sex\n\nContinue?", false},
       uncovered,
       kAgeWarning},
      {"answered Yes: The following variable has only one grouping defined: One Sex Continue? "
       "(\"Value1\" in section [Var7])",
       "warning: The following variables: Sex <Table tab> Sex [used in One Sex] <Table tab> might not be "
       "represented in the survival cohorts. This may cause misleading results if survival differs for "
       "these variables. Press OK to continue executing. (\"BaseName\" in section [Var4]; \"BaseName\" in "
       "section [Var7])",
       kAgeWarningLine});
  // The two edits put the sample's Var2 on the table as a second row, at level 1 below Sex. No
  // variable is added, so the keys named are those of Var2 and Var4.
  ExpectAnsweredAlike(
      "age at diagnosis", {{kSample, "Var2", "Dimension", "0 (Row)"}, {kSample, "Var2", "Dimension Level", "1"}},
      {{"The following variable:\n\n     Age at Diagnosis <Table tab>\n\nis not a population variable "
        "for prevalence.",
        true},
       uncovered,
       kAgeWarning},
      {"warning: The following variable: Age at Diagnosis <Table tab> is not a population variable for "
       "prevalence. When used as a selection or table variable to calculate limited-duration it might "
       "generate cells with zero or small values. Although they represent what can be observed given the "
       "limited range of year of diagnosis from Vell, the meaning of these cells might be misleading. "
       "Populations are based on age at prevalence including more cohorts than those used to generate "
       "limited duration prevalence for a limited selection of age at diagnosis. For correct "
       "interpretation of these cells please see help. Press OK to continue executing. (\"BaseName\" in "
       "section [Var2])",
       "warning: The following variables: Age at Diagnosis <Table tab> Sex <Table tab> might not be "
       "represented in the survival cohorts. This may cause misleading results if survival differs for "
       "these variables. Press OK to continue executing. (\"BaseName\" in section [Var2]; \"BaseName\" in "
       "section [Var4])",
       kAgeWarningLine});
  // The statements divide the years at 215, so no record can match both groupings. The question
  // comes all the same, because overlap is not determined for merged variables, whereas a user's
  // overlapping cohort is refused outright.
  ExpectAnsweredAlike(
      "merged cohort",
      Added({{"Merged Years",
              "Year of Diagnosis",
              "11 (Cohort)",
              "3 (Not Applicable)",
              5,
              0,
              {"1", "2"},
              {"{main.Year of Diagnosis} <= 215", "{main.Year of Diagnosis} > 215"}}}),
      {{"ALERT:\n\nThe following variable:\n\n\tMerged Years\n\nis a merged survival cohort variable.  "
        "Orbalux can not\ndetermine if merged variables contain overlapping groupings.\n\nEach record "
        "needs to match one and only one grouping for\neach survival cohort variable.  If overlapping "
        "groupings exist,\neach record will only count in the first grouping it matches.\n\nPlease "
        "verify that you do not have overlapping groupings\nin your merged variable(s) before proceeding.  "
        "Continue?",
        false},
       kSexWarning,
       kAgeWarning},
      {"answered Yes: The following variable: Merged Years is a merged survival cohort variable. Orbalux "
       "can not determine if merged variables contain overlapping groupings. Each record needs to match "
       "one and only one grouping for each survival cohort variable. If overlapping groupings exist, "
       "each record will only count in the first grouping it matches. Please verify that you do not "
       "have overlapping groupings in your merged variable(s) before proceeding. Continue? (\"Origin\" "
       "in section [Var7])",
       kSexWarningLine, kAgeWarningLine});
  // Sex, on the sample's table, made a variable the populations may not follow.
  const char* sample = OnDatabaseCopy({"RateWarningVars=Sex", "NumInconsistentYearsForGeoAreas=20"});
  // This case comes last because the database copy replaces the program's data location. The
  // maximum duration is 29 years, as the refusal of 40 years shows; less the 20 inconsistent years
  // that leaves 9, which the sample's 10 years exceed. The two questions are not adjacent: the Sex
  // warning stands between them and the age warning follows, so the boxes must keep this order.
  ExpectAnsweredAlike(
      "database questions", {{sample, "Flags", "Run With Pop Warning Var", "false"}},
      {{"ALERT:\n\nThe following variable is not a population variable and may produce misleading "
        "results:\n\nSex <Table tab>\n\nWould you like to run anyway?",
        false},
       kSexWarning,
       {"ALERT:\n\nThe maximum recommended Prevalence Duration for the selected\nPrevalence Date and "
        "database is 9 years due to inconsistent registry\nstart dates, that is, the date that a each "
        "registry joined the Vell program.\nPlease visit the Vell Web site (https://registry.example.org) "
        "for the registry start dates.\n\nThe selected Prevalence Duration (10 years) exceeds the "
        "recommended\nvalue and may cause misleading results.  Continue?",
        false},
       kAgeWarning},
      {"answered Yes: The following variable is not a population variable and may produce misleading "
       "results: Sex <Table tab> Would you like to run anyway? (\"BaseName\" in section [Var4])",
       kSexWarningLine,
       "answered Yes: The maximum recommended Prevalence Duration for the selected Prevalence Date and "
       "database is 9 years due to inconsistent registry start dates, that is, the date that a each "
       "registry joined the Vell program. Please visit the Vell Web site (https://registry.example.org) "
       "for the registry start dates. The selected Prevalence Duration (10 years) exceeds the recommended "
       "value and may cause misleading results. Continue? (\"Duration Years\" in section [Flags]; "
       "\"NumInconsistentYearsForGeoAreas\" in section [Database 1] of database.ini)",
       kAgeWarningLine});
}

// The Table page builds the display-time variable at every validating store from what the Statistic page stored, and
// refuses the cut points it cannot build it from: a file without the variable runs as the program runs it, and its
// cut points are refused alike, whether or not the display by time is asked for.
TEST_F(PreRunPrevalenceTest, TheDisplayTimeVariableIsBuiltOrItsCutPointsAreRefusedAlike) {
  // The key is spelled as the session file spells it, and the refusal lines below name it in the
  // same way. Another spelling would be another key.
  const session_edit::Edit displayed{kSample, "Flags", "Display by Time Prior to Pravalence Date", "true"};
  // The sample has no Interval: it follows the kind.
  const auto cutPoints = [this](const char* points) {
    return session_edit::Edit{kSample, "Session", "Type",
                              Keep(std::string("Limited-Duration Prevalence\r\nInterval=") + points)};
  };
  // Both cut points lie below the sample's duration of 10 years. The variable built from them
  // brings no box of its own, so only the sample's two warnings are expected.
  ExpectAnsweredAlike("years, cumulative", {displayed, cutPoints("1,5")}, {kSexWarning, kAgeWarning},
                      {kSexWarningLine, kAgeWarningLine});
  // Here the cut points count months, and the last, 36, is well within the 120 months of the
  // duration.
  ExpectAnsweredAlike("months, discrete",
                      {displayed,
                       cutPoints("6,12,36"),
                       {kSample, "Flags", "Cut Point Months", "true"},
                       {kSample, "Flags", "Interval Years", "1"}},
                      {kSexWarning, kAgeWarning}, {kSexWarningLine, kAgeWarningLine});
  const std::string required = "ALERT:\n\nCut-Points required when displaying by time before prevalence.";
  const std::string invalid = "Invalid Cut-Points were found for display time.";
  // Three conditions are covered: cut points must be there when the display by time is asked for,
  // must rise, and must stay below the duration, so that 10 is refused for a duration of 10 years.
  // The second case leaves out the display edit on purpose, to show that the order of the cut
  // points is checked regardless.
  const std::vector<TPreRunRefusal> refusals = {
      {.what = "no cut points",
       .edits = {displayed},
       .box = required,
       .caption = "Cut-Point",
       .line = RunSessionLine(
           required, {Place("Session", "Interval"), Place("Flags", "Display by Time Prior to Pravalence Date")})},
      {.what = "cut points not rising, without the display by time",
       .edits = {cutPoints("10,5")},
       .box = "The value \"10,5\" is not valid for Cut-Points.",
       .caption = "Invalid Input",
       .line = RunSessionLine("The value \"10,5\" is not valid for Cut-Points.", {Place("Session", "Interval")})},
      {.what = "a cut point at the duration",
       .edits = {displayed, cutPoints("10")},
       .box = invalid,
       .caption = "Invalid Display Time Cut-Point",
       .line = RunSessionLine(invalid, {Place("Session", "Interval"), Place("Flags", "Duration Years")})},
  };
  for (const TPreRunRefusal& refusal : refusals) {
    ExpectRefusedAlike(refusal);
  }
}

// The Table page stores each variable of the table as Not Special and classifies it by its field: a user's
// regrouping of the sex stored as Not Special counts the populations by sex, and one of the stage stored as Population
// reads no population field (which the population files lack), in run-session as in the program.
TEST_F(PreRunPrevalenceTest, TheTypeOfATableVariableIsTheOneThePagesGiveIt) {
  // Only the stored types vary between the calls; the groupings stay the same, so any difference
  // in the result would come from the type.
  const auto regroupings = [this](const char* sexType, const char* stageType) {
    return Added({{"Sexes", "Sex", sexType, "0 (Row)", 1, 2, {"1", "2"}},
                  {"Stages", "Stage", stageType, "1 (Column)", 0, 9, {"0-1", "2-3", "9"}}});
  };
  // The sample's own Sex row stays on the table beside its regrouping, so Sex is listed twice, the
  // second time with the name of the variable that uses it.
  const TBoxOnTheWay uncovered{
      "The following variables:\n\nSex <Table tab>\nSex [used in Sexes] <Table tab>\nStage [used in Stages] <Table "
      "tab>\n",
      true};
  const std::string uncoveredLine =
      "warning: The following variables: Sex <Table tab> Sex [used in Sexes] <Table tab> Stage [used in Stages] <Table "
      "tab> might not be represented in the survival cohorts. This may cause misleading results if survival differs "
      "for these variables. Press OK to continue executing. (\"BaseName\" in section [Var4]; \"BaseName\" in section "
      "[Var7]; \"BaseName\" in section [Var8])";
  // Both pairs are held to the same boxes and lines, which is the point of the test: the stored
  // type must make no difference. The string literals become plain pointers in the pairs, so both
  // have one type, as the braced list needs.
  for (const auto& [sex, stage] :
       {std::pair{"0 (Not Special)", "0 (Not Special)"}, std::pair{"2 (Population)", "2 (Population)"}}) {
    ExpectAnsweredAlike(sex, regroupings(sex, stage), {uncovered, kAgeWarning}, {uncoveredLine, kAgeWarningLine});
  }
}

}  // namespace
}  // namespace session_test
