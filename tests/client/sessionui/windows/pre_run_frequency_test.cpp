// The frequency checks before a run, refused alike by the program and by run-session, and the questions run-session
// answers Yes, its run mended as the program's Yes mends it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/client/sessionui/windows/pre_run_variants.h"
#include "tests/support/io_test_support.h"

namespace session_test {
namespace {

using session_edit::Edit;

constexpr const char* kFrequency = "frequency.vf";
constexpr int kTableTab = 3;

class PreRunFrequencyTest : public PreRunVariantsTest {
 protected:
  // The frequency sample (row percentages, three columns for each grouping of its column variables and three of
  // their total), its year (Var1, 30 single years and 8 periods) and sex (Var2, two groupings) each with count
  // groupings holding every value of the variable.
  std::vector<Edit> Widened(int years, int sexes) {
    std::vector<Edit> edits = {{kFrequency, "Var1", "Value1", "192-221"},
                               {kFrequency, "Var1", "NonDiscrete", Keep(std::to_string(years))},
                               {kFrequency, "Var2", "Value1", "1-2"},
                               {kFrequency, "Var2", "Value2", "1-2"},
                               {kFrequency, "Var2", "NonDiscrete", Keep(std::to_string(sexes))},
                               AddedGroupings(kFrequency, "Var2", 2, "Female", sexes - 2, "1-2")};
    // The year's single years become periods of every year, as its periods are.
    for (int n = 2; n <= kYearGroupings; ++n) {
      edits.push_back({kFrequency, "Var1", Keep("Value" + std::to_string(n)), "192-221"});
    }
    edits.push_back(
        AddedGroupings(kFrequency, "Var1", kYearGroupings, kLastYearLabel, years - kYearGroupings, "192-221"));
    return edits;
  }
  static TPreRunRefusal Refusal(const char* what, std::vector<Edit> edits, const std::string& box, int tab,
                                const std::vector<TSessionPlace>& places) {
    return {.what = what, .edits = std::move(edits), .box = box, .tab = tab, .line = RunSessionLine(box, places)};
  }
  // The sample without percentages, its sex (Var2) the merged variable "Site Merge" of the groupings (label,
  // statement), the "other" grouping added when asked; then the further edits.
  std::vector<Edit> SiteMerge(const std::vector<std::pair<std::string, std::string>>& groupings, bool other,
                              const std::vector<Edit>& further) {
    std::vector<Edit> edits = {{kFrequency, "Flags", "Percentages Dimension", "0 (None)"},
                               {kFrequency, "Var2", "Name", "Site Merge"},
                               {kFrequency, "Var2", "AddOther", other ? "true" : "false"}};
    for (const Edit& edit : Merged(kFrequency, "Var2", groupings, false)) {
      edits.push_back(edit);
    }
    edits.insert(edits.end(), further.begin(), further.end());
    return edits;
  }

  static constexpr int kYearGroupings = 38;
  static constexpr const char* kLastYearLabel = "2017-2021";
};

// The Table page gives a base variable the database's groupings, and the Output page hides at least the database's
// minimum of cases: the dialog's checks see these sessions as the file holds them.
TEST_F(PreRunFrequencyTest, TheRefusalsOfTheFrequencyChecksAreAlike) {
  const std::string head = "ALERT:\n\nThe resulting matrix would contain ";
  const std::vector<TSessionPlace> both = {Place("Var1", "Dimension"), Place("Var2", "Dimension")};
  std::vector<Edit> pages = Widened(507, 505);
  pages.push_back({kFrequency, "Var1", "Dimension", "2 (Page)"});
  pages.push_back({kFrequency, "Var2", "Dimension", "2 (Page)"});
  pages.push_back({kFrequency, "Var2", "Dimension Level", "1"});
  const std::vector<TPreRunRefusal> refusals = {
      Refusal("cells", Widened(7800, 7700), head + "180,203,400 cells.\n\nThe maximum allowed is 180,000,000.",
              kTableTab, both),
      Refusal("cells per page", Widened(600, 569),
              head + "1,026,000 cells per page.\n\nThe maximum allowed is 1,024,000.", kTableTab, both),
      Refusal("pages", pages, head + "256,035 pages.\n\nThe maximum allowed is 256,000.", kTableTab, both),
  };
  for (const TPreRunRefusal& refusal : refusals) {
    ExpectChecksRefuseAlike(refusal);
  }
}

TEST_F(PreRunFrequencyTest, RunSessionAnswersTheQuestionsYesAndRunsTheMendedSession) {
  const std::vector<Edit> rows = {{kFrequency, "Var2", "Dimension", "0 (Row)"},
                                  {kFrequency, "Var2", "Dimension Level", "1"}};
  std::vector<Edit> withoutPercentages = rows;
  withoutPercentages.push_back({kFrequency, "Flags", "Percentages Dimension", "0 (None)"});
  ExpectAnsweredAlike({"row percentages without a column variable",
                       rows,
                       {"answered Yes: " + RunSessionLine("You have requested row percentages. However, there are no "
                                                          "column variables specified on the table tab. Turn "
                                                          "percentages off and continue?",
                                                          {Place("Flags", "Percentages Dimension")})},
                       withoutPercentages});
  ExpectAnsweredAlike({"a variable of one grouping",
                       {LastGrouping(kFrequency, "Var2", 1, "Male")},
                       {"answered Yes: " + RunSessionLine("The following variable has only one grouping defined: Sex "
                                                          "Continue?",
                                                          {Place("Var2", "Value1")})}});
}

// A merged variable whose groupings select on a field the summary files lack counts from the case files, as a base
// variable's field makes the program's pages do, though its stored session says "Use Summary Files" (run-session ended
// with a bare "Primary Site", the program's job likewise): the program's Execute and run-session give the same cells.
// With trends, its "other" grouping is asked about as the program asks, where run-session reads the variable from the
// session file alone and asked nothing; Yes runs as the session without the "other" grouping.
TEST_F(PreRunFrequencyTest, MergedVariablesTheSummaryFilesCannotCountRunFromTheCaseFilesAlike) {
  const io_test::TempDir folder;
  ExpectRunsAlike(
      EditedSession(SiteMerge({{"A", "{main.Primary Site} = 1"}, {"B", "{main.Primary Site} = 2"}}, false, {}), folder),
      folder, {}, {});

  const std::vector<std::pair<std::string, std::string>> mixed = {{"A", "{main.Primary Site} = 1\nAND {main.Sex} = 1"},
                                                                  {"B", "{main.Primary Site} = 2"}};
  const Edit trends = {kFrequency, "Flags", "Trends on Frequencies", "true"};
  const std::string other =
      "ALERT:\n\nThe following merged variable:\n\nSite Merge\n\ncan not be used with the \"Include Other "
      "Grouping\"\noption when producing the requested trends.\nOrbalux can not determine populations or\nstandard "
      "populations for the \"other\" grouping.\nWould you like to run without the \"other\" grouping?";
  for (const std::vector<Edit>& files : {std::vector<Edit>{}, {{kFrequency, "Flags", "Use Summary Files", "false"}}}) {
    std::vector<Edit> further = {trends};
    further.insert(further.end(), files.begin(), files.end());
    const char* what =
        files.empty() ? "trends with the other grouping" : "trends with the other grouping from the case files";
    const std::string asked =
        "answered Yes: " + RunSessionLine(other, {Place("Var2", "AddOther"), Place("Flags", "Trends on Frequencies")});
    ExpectAnsweredAlike({what, SiteMerge(mixed, true, further), {asked}, SiteMerge(mixed, false, further)});
    // Both add the trend variables the file lacks, as the Statistic page adds them.
    SCOPED_TRACE(what);
    const io_test::TempDir program;
    ExpectRunsAlike(EditedSession(SiteMerge(mixed, true, further), program), program, {{other}}, {asked});
  }
}

// A merged grouping that names a label where the stored code belongs is refused at its line before any record is
// read, alike in the program's Execute and in run-session, where the run ended with the search's bare words ('"Male"
// is not a valid short'), from the summary files or from the case files.
TEST_F(PreRunFrequencyTest, AMergedGroupingWrittenWithLabelsIsRefusedAlike) {
  const std::string refusal =
      "Invalid File - \"RawLabel1Line1\" in section [Var2] is not a selection statement on the fields of the case "
      "files (\"Male\" is not a valid short): \"{Demographics.Sex} = 'Male'\"";
  const std::vector<std::pair<std::string, std::string>> labels = {{"Men", "{Demographics.Sex} = 'Male'"},
                                                                   {"Women", "{Demographics.Sex} = 'Female'"}};
  for (const std::vector<Edit>& files : {std::vector<Edit>{}, {{kFrequency, "Flags", "Use Summary Files", "false"}}}) {
    ExpectRefusedAlike({.what = files.empty() ? "from the summary files" : "from the case files",
                        .edits = SiteMerge(labels, false, files),
                        .box = "ALERT:\n\n" + refusal,
                        .line = refusal});
  }
}

// The Statistic page builds the trend variables from the year variable the database offers at every store of trends
// on frequencies, with the percentages off, and a database that offers no trends to frequencies turns them off: a
// file that lacks what the page adds runs as the program runs it.
TEST_F(PreRunFrequencyTest, TrendsOnFrequenciesRunAsTheStatisticPageStoresThem) {
  const Edit trends{kFrequency, "Flags", "Trends on Frequencies", "true"};
  const auto expectRunsAlike = [this](const char* what, const std::vector<Edit>& edits) {
    SCOPED_TRACE(what);
    const io_test::TempDir folder;
    ExpectRunsAlike(EditedSession(edits, folder), folder, {}, {});
  };
  expectRunsAlike("trends without their variables", {trends});
  expectRunsAlike("trends without their variables, and column percentages",
                  {trends, {kFrequency, "Flags", "Percentages Dimension", "2 (Column)"}});
  // The copy becomes the program's database too.
  std::vector<Edit> notOffered = UseDatabaseCopy(kFrequency, {{"DisableFrequencyTrends", "true"}});
  notOffered.push_back(trends);
  expectRunsAlike("trends the database does not offer", notOffered);
}

}  // namespace
}  // namespace session_test
