// What the session pages store from the database, on every road: a saved session over a database whose section
// leaves an optional key out, asks for a least number of cases or names its standard population otherwise runs in the
// program's Execute, in run-session from its case file and with --data alike, as the program's pages store it; and a
// value of database.ini that no run can use is refused alike, naming its key of database.ini.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/prerun/selection_page_store.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/client/sessionui/windows/pre_run_variants.h"
#include "tests/support/io_test_support.h"

namespace session_test {
namespace {

constexpr const char* kFrequency = "frequency.vf";
constexpr const char* kCrude = "crude-rates.vi";
constexpr const char* kTrends = "age-adjusted-trends.vi";
constexpr const char* kReferent = "referent-rates.vi";
constexpr const char* kMpSir = "mpsir.vm";
constexpr const char* kPrevalence = "prevalence.vp";

class DatabaseStoresTest : public PreRunVariantsTest {
 protected:
  // The cells file's lines: page, row, column, value, flags.
  static std::vector<std::vector<std::string>> Cells(const std::string& text) {
    std::vector<std::vector<std::string>> cells;
    for (const std::string& line : SplitText(text, '\n')) {
      if (!line.empty()) {
        cells.push_back(SplitText(line, '\t'));
      }
    }
    return cells;
  }

  static std::vector<std::string> SplitText(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end = text.find(separator); end != std::string::npos; end = text.find(separator, start)) {
      parts.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
  }
};

// The crude-rates sample's rows count at least 823 cases: a database minimum of 11 hides nothing, one of 1000 hides the
// rate of every row of fewer cases, and the rows of more keep the sample's cells.
TEST_F(DatabaseStoresTest, TheDatabasesLeastNumberOfCasesRaisesASavedSessionsOnEveryRoad) {
  const std::string& sample = SampleCells(kCrude);
  ASSERT_FALSE(sample.empty());
  EXPECT_EQ(FirstDifference(CellsOnEveryRoad(UseDatabaseCopy(kCrude, {{"FreqRateMinCases", "11"}})), sample), "");
  constexpr int kRate = 0;
  constexpr int kCount = 4;
  const std::vector<std::vector<std::string>> before = Cells(sample);
  const std::vector<std::vector<std::string>> after =
      Cells(CellsOnEveryRoad(UseDatabaseCopy(kCrude, {{"FreqRateMinCases", "1000"}})));
  ASSERT_EQ(after.size(), before.size());
  int hidden = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    if (std::stoi(before[i][2]) != kRate) {
      continue;
    }
    // The row's count is the line four columns on.
    const bool few = std::stod(before[i + kCount][3]) < 1000;
    hidden += few ? 1 : 0;
    EXPECT_EQ(after[i][3], few ? "." : before[i][3]) << "row " << before[i][1];
  }
  EXPECT_GT(hidden, 0);
  // A frequency with its percentages hidden under the database's minimum runs alike too.
  EXPECT_NE(FirstDifference(CellsOnEveryRoad(UseDatabaseCopy(kFrequency, {{"FreqRateMinCases", "300"}})),
                            SampleCells(kFrequency)),
            "");
}

// The dialog's own check refuses fewer cases than the database asks where its pages have not stored the session
// (Execute stores them first, raising the minimum, as every road does).
TEST_F(DatabaseStoresTest, TheDialogsCheckRefusesFewerCasesThanTheDatabaseAsksBeforeItsPagesStore) {
  for (const char* sample : {kCrude, kFrequency}) {
    SCOPED_TRACE(sample);
    const io_test::TempDir folder;
    ASSERT_TRUE(Client().OpenFile(EditedSession(UseDatabaseCopy(sample, {{"FreqRateMinCases", "11"}}), folder)));
    TMDISession* window = LastSessionWindow();
    ASSERT_NE(window, nullptr);
    ui.ExpectBox(
          "ALERT:\n\nFor this database, you must specify a number of cases for hiding statistics of 11 or "
          "greater.",
          "Execute")
        .WithType(MB_OK | MB_ICONEXCLAMATION)
        .Answer(IDOK);
    EXPECT_FALSE(window->Dialog().VerifySession());
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

struct TLeftOut {
  const char* key;
  std::vector<const char*> samples;
  // The boxes the program shows as it opens the session (text, caption), and those of its Execute.
  std::vector<std::pair<std::string, std::string>> opening = {};
  std::vector<TBoxOnTheWay> execute = {};
};

// Each key is one the samples read; the run over a database without it is the one the program's pages store.
TEST_F(DatabaseStoresTest, ADatabaseWithoutAnOptionalKeyRunsAlikeOnEveryRoad) {
  const std::vector<TLeftOut> keys = {
      {"Geogvar", {kCrude, kPrevalence, kReferent}},
      {"Behavar", {kCrude, kMpSir}},
      {"AgeSelectVar", {kTrends, kMpSir, kPrevalence}},
      {"SexSelectVar", {kCrude}},
      {"PublicSelectVar", {kReferent}},
      {"RptSrcvar", {kMpSir, kPrevalence}},
      {"FirstMaligVar",
       {kPrevalence},
       {{MultiplePrimaryOptionMissingText(false), "Load Multiple Primary Selection"}},
       {{"The following variable:\n\nSex <Table tab>\n\nmight not be represented", true},
        {"\"All Tumors Matching the Selection Criteria\" has been selected.", true},
        {"The Age variable,  \"Age at Diagnosis\", might not be\nrepresented", true}}},
  };
  for (const TLeftOut& left : keys) {
    for (const char* sample : left.samples) {
      SCOPED_TRACE(std::string(left.key) + " left out: " + sample);
      EXPECT_FALSE(CellsOnEveryRoad(UseDatabaseCopy(sample, {{left.key, ""}}), left.opening, left.execute).empty());
    }
  }
}

// A saved session without the label of its standard population gets the label of its number, as the Statistic page
// stores it: the sample's cells.
TEST_F(DatabaseStoresTest, AnEmptyStandardYearIsFilledFromTheStandardPopulationsNumber) {
  for (const char* sample : {kTrends, kPrevalence}) {
    SCOPED_TRACE(sample);
    std::vector<session_edit::Edit> edits = UseDatabaseCopy(sample, {});
    edits.push_back({sample, "Session", "StandardYear", ""});
    EXPECT_EQ(FirstDifference(CellsOnEveryRoad(edits), SampleCells(sample)), "");
  }
}

struct TWrongKey {
  const char* what;
  const char* sample;
  const char* key;
  const char* value;
  std::string rule;
  // Whether the program refuses it alike at Execute. A value a page's store refuses is refused there in the page's
  // box; the program relates no file to a session that reads no linked field.
  bool atExecute = true;
  // Whether the session reads the linked database, by a selection on one of its fields, as a value of the link needs.
  bool readsLinked = false;
};

TEST_F(DatabaseStoresTest, AValueOfDatabaseIniThatNoRunCanUseIsRefusedNamingItsKey) {
  const std::vector<TWrongKey> wrong = {
      {"a year variable that names no field", kCrude, "Yearvar", "Y", "a field of the database"},
      {"a link to the database itself", kCrude, "LinkDBID1", "1",
       "the ID of a database whose files are not this database's own: the run would read its file \"" +
           std::string("<copy>") + "/cases1.cbf\", this database's 1 (Case), as 11 (Related)",
       false, true},
      {"no population files", kCrude, "Pop1", "",
       "the name of a population file, which the run reads the populations "
       "from"},
      {"no age values for the age at the prevalence date", kPrevalence, "AgeVarValues", "",
       "entries of a value, \"~\" and an age or the lowest and highest age of a range such as \"0~0-4\", separated "
       "by \";\" (it lists no ages)"},
      {"an age variable that names no field", kPrevalence, "Agevar", "No Such Age",
       "a field of the standard population file, which the age adjustment reads", false},
      {"a negative population divisor", kCrude, "PopulationCountDivisor", "-5", "a whole number from 0 to 2147483647",
       false},
  };
  for (const TWrongKey& key : wrong) {
    SCOPED_TRACE(key.what);
    std::vector<session_edit::Edit> edits = UseDatabaseCopy(key.sample, {{key.key, key.value}});
    if (key.readsLinked) {
      edits.push_back({nullptr, "Subset+", "2 (Secondary)", "{link.Marital Status}=1"});
      edits.push_back({nullptr, "Flags", "File Link Type", "1 (Search)"});
    }
    std::string rule = key.rule;
    if (const size_t copy = rule.find("<copy>"); copy != std::string::npos) {
      rule.replace(copy, 6, DatabaseCopy());
    }
    const std::string refusal = "Invalid File - \"" + std::string(key.key) + "\" in section [" +
                                kSampleDatabaseSection + "] of " + DatabaseCopy() + "/database.ini is not " + rule +
                                ": \"" + key.value + "\"";
    const io_test::TempDir folder;
    const std::string path = EditedSession(edits, folder);
    if (key.atExecute) {
      ASSERT_TRUE(Client().OpenFile(path));
      TMDISession* window = LastSessionWindow();
      ASSERT_NE(window, nullptr);
      ui.ExpectBox("ALERT:\n\n" + refusal, "Execute").WithType(MB_OK | MB_ICONEXCLAMATION).Answer(IDOK);
      window->DoCommand(TMDISession::kExecuteCommand);
      EXPECT_TRUE(ui.Done());
      CloseSessionWindows();
    }
    ExpectRefusedOnBothRoads(path, folder.Path(), refusal);
  }
}

// The Cohorts page stores an expected-rate table for the profile method alone: a prevalence session of the observed
// method runs without the table it names, on every road; one of the profile method whose table the catalogue lacks is
// refused naming its key of the session.
TEST_F(DatabaseStoresTest, APrevalenceSessionReadsItsExpectedRateTableOnlyForTheProfileMethod) {
  std::vector<session_edit::Edit> observed = UseDatabaseCopy(kPrevalence, {});
  observed.push_back({kPrevalence, "Flags", "Rate Table ID", "32767"});
  EXPECT_EQ(FirstDifference(CellsOnEveryRoad(observed), SampleCells(kPrevalence)), "");

  const io_test::TempDir folder;
  const std::string profile = EditedSession(
      {{kPrevalence, "Flags", "Rate Table ID", "32767"}, {kPrevalence, "Flags", "Survival Method", "1 (Profile)"}},
      folder);
  const run_session_test::ProgramRun run = run_session_test::RunProgram(RUN_SESSION_PROGRAM, {profile}, folder.Path());
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_EQ(LastLine(run.errors),
            "run-session: Invalid File - \"Rate Table ID\" in section [Flags] is not the ID of an expected-rate table "
            "of the catalogue: \"32767\"");
}

}  // namespace
}  // namespace session_test
