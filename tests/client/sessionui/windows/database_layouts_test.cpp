// A saved session runs on its database as the program finds and stores it, on every road: the program's Execute (the
// Data page's store at every store, then the checks), run-session finding the database from the session's case file,
// and run-session given the database's folder. Over a location whose files live in a folder of their own, and over a
// database whose count has no format or whose expected-rate table describes its fields in a dictionary of its own (the
// checks read each field where the run reads it), each sample gives the sample's cells; over a database changed since
// the session was saved every road gives the program's; a name that no file of the run holds is refused alike, in one
// line naming the special string.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/calc/calc.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/prefs/preferences.h"
#include "library/core/qm_ascii_case.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/client/sessionui/windows/pre_run_variants.h"
#include "tests/support/io_test_support.h"

namespace session_test {
namespace {

constexpr uint32_t kExecuteCommand = 5000;
constexpr const char* kFrequency = "frequency.vf";
constexpr const char* kCrude = "crude-rates.vi";
constexpr const char* kTrends = "age-adjusted-trends.vi";
constexpr const char* kPrevalence = "prevalence.vp";
constexpr const char* kRelative = "survival-relative.vs";
constexpr const char* kPeriod = "survival-period.vs";
constexpr const char* kMpSir = "mpsir.vm";
constexpr const char* kRateTable = "ExpectedRateTable 1";
constexpr const char* kTableRule = "a field of the expected-rate table, from which the run reads expected survival";

const std::vector<const char*> kEverySample = {kFrequency,
                                               kCrude,
                                               "age-adjusted-trends.vi",
                                               "case-listing.vl",
                                               "survival-listing.vs",
                                               kRelative,
                                               kPeriod,
                                               "referent-rates.vi",
                                               kMpSir,
                                               kPrevalence};

// The prevalence sample's own warnings: Sex on the table is no cohort field, nor is the age of the age adjustment.
const std::vector<TBoxOnTheWay> kPrevalenceWarnings = {
    {"The following variable:\n\nSex <Table tab>\n\nmight not be represented", true},
    {"The Age variable,  \"Age at Diagnosis\", might not be\nrepresented", true}};

class DatabaseLayoutsTest : public PreRunVariantsTest {
 protected:
  // The cells of the edited session in the program, which run-session gives alike from the session's case file and
  // from the copy's folder.
  std::string CellsOnEveryRoad(const std::vector<session_edit::Edit>& edits) {
    const io_test::TempDir folder;
    const std::string path = EditedSession(edits, folder);
    EXPECT_TRUE(Client().OpenFile(path));
    TMDISession* window = LastSessionWindow();
    if (window == nullptr) {
      ADD_FAILURE() << "the program did not open " << path;
      return {};
    }
    if (std::string(edits.front().sample) == kPrevalence) {
      AnswerBoxesOnTheWay(kPrevalenceWarnings);
    }
    const std::string program = Run(*window);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
    EXPECT_FALSE(program.empty());
    EXPECT_EQ(FirstDifference(program, RunSessionCells(path, {})), "") << "found from the session's case file";
    EXPECT_EQ(FirstDifference(program, RunSessionCells(path, {"--data", DatabaseCopy()})), "") << "with --data";
    return program;
  }

  // run-session's cells of the session, with the further arguments; empty after a failure.
  static std::string RunSessionCells(const std::string& session, std::vector<std::string> more) {
    const io_test::TempDir folder;
    std::vector<std::string> arguments = {session, "--cells", folder.Path("cells.tsv")};
    arguments.insert(arguments.end(), more.begin(), more.end());
    const run_session_test::ProgramRun run =
        run_session_test::RunProgram(RUN_SESSION_PROGRAM, arguments, folder.Path());
    EXPECT_EQ(run.status, 0) << session << ": " << run.errors;
    return run.status == 0 ? io_test::ReadAll(folder.Path("cells.tsv")) : std::string();
  }

  // The sample's cells over the sample database.
  const std::string& SampleCells(const char* sample) {
    std::string& cells = sampleCells_[sample];
    if (cells.empty()) {
      cells = RunSessionCells(kSamples + "/" + sample, {});
    }
    return cells;
  }

  // The value of a key of the copy's database section.
  std::string CopyKey(const std::string& key) const {
    QmIniFile ini((DatabaseCopy() + "/" + kDatabaseIniName).c_str(), true, false, kCatalogIniOpenMode);
    return ini.GetSection(kSampleDatabaseSection)->GetString(key.c_str(), "");
  }

 private:
  std::map<std::string, std::string> sampleCells_;
};

TEST_F(DatabaseLayoutsTest, EverySampleRunsOverALocationWhoseFilesLiveInASubfolder) {
  for (const char* sample : kEverySample) {
    SCOPED_TRACE(sample);
    const std::vector<session_edit::Edit> edits = UseDatabaseCopyIn(sample, "reg");
    EXPECT_EQ(CopyKey("Case1").rfind("reg/", 0), 0u);
    EXPECT_EQ(FirstDifference(CellsOnEveryRoad(edits), SampleCells(sample)), "");
  }
}

// database.ini written on another system: its keys in capitals and its file names with back-slashes
// ("CASE1=reg\cases1.cbf", "SUM1_1=reg\DB1000\DBID.1000.rrb"). The samples that read each kind of file (summary,
// case and population files, a standard population, an expected-rate and a referent-rate table) give their cells on
// every road.
TEST_F(DatabaseLayoutsTest, KeysInCapitalsAndBackSlashesRunOnEveryRoad) {
  for (const char* sample : {kFrequency, kCrude, kRelative, kMpSir}) {
    SCOPED_TRACE(sample);
    const std::vector<session_edit::Edit> edits = UseDatabaseCopyIn(sample, "reg");
    {
      QmIniFile ini((DatabaseCopy() + "/" + kDatabaseIniName).c_str(), true, false, kCatalogIniOpenMode);
      for (int32_t i = 0; i < ini.GetNumSections(); ++i) {
        QmIniSection& section = *ini.GetSection(i);
        for (int32_t k = 0; k < section.GetNumLines(); ++k) {
          QmIniLine& line = section.GetLine(k);
          std::string key = line.GetKey();
          std::string value = line.GetValue();
          if (value.starts_with("reg/")) {
            std::transform(key.begin(), key.end(), key.begin(), [](char c) { return AsciiUpper(c); });
            std::replace(value.begin(), value.end(), '/', '\\');
            line.SetKey(key.c_str());
            line.SetValue(value.c_str());
          }
        }
      }
      ini.Write(true, kCatalogIniOpenMode);
    }
    ChangeDatabaseCopy({});
    EXPECT_EQ(CopyKey("CASE1"), "reg\\cases1.cbf");
    EXPECT_EQ(FirstDifference(CellsOnEveryRoad(edits), SampleCells(sample)), "");
  }
}

// The expected-rate table in a data location of its own, both locations named in the preferences that the program
// and run-session read: the survival samples give their cells on every road.
TEST_F(DatabaseLayoutsTest, AnExpectedRateTableInALocationOfItsOwnServesEveryRoad) {
  for (const char* sample : {kRelative, kPeriod}) {
    SCOPED_TRACE(sample);
    const std::string& expected = SampleCells(sample);
    const std::vector<session_edit::Edit> edits = UseDatabaseCopy(sample, {});
    const io_test::TempDir rates;
    {
      QmIniFile ini((DatabaseCopy() + "/" + kDatabaseIniName).c_str(), true, false, kCatalogIniOpenMode);
      QmIniFile table(rates.Path(kDatabaseIniName).c_str(), true, true, kCatalogIniOpenMode);
      table.AddSection(*ini.GetSection(kRateTable));
      table.Write(true, kCatalogIniOpenMode);
      ini.DeleteSection(kRateTable);
      ini.Write(true, kCatalogIniOpenMode);
    }
    for (const auto& entry : std::filesystem::directory_iterator(DatabaseCopy())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("expected_rates.")) {
        std::filesystem::rename(entry.path(), rates.Path(name));
      } else if (name == "registry.fmt") {
        std::filesystem::copy_file(entry.path(), rates.Path(name));
      }
    }
    TPreferences().SetDataLocation((DatabaseCopy() + "/").c_str(), 1, true);
    TPreferences().SetDataLocation((rates.Path() + "/").c_str(), 2, true);
    GetObData().LoadLocations();
    EXPECT_TRUE(GetObData().VerifyDataLocations(nullptr, false));
    EXPECT_EQ(FirstDifference(CellsOnEveryRoad(edits), expected), "");
  }
}

// Two database.ini describe one database: the location the preferences name, and another beside the case files with
// a population divisor of its own. Every road runs on the catalogue's database, as the program does; without the
// preferences, run-session takes the one beside the case files.
TEST_F(DatabaseLayoutsTest, ThePreferencesDatabaseComesBeforeAnotherBesideTheCaseFiles) {
  const std::string& expected = SampleCells(kCrude);
  const std::vector<session_edit::Edit> edits = UseDatabaseCopyIn(kCrude, "reg");
  std::string beside = io_test::ReadAll(kSamples + "/database/" + kDatabaseIniName);
  const std::string id = "\r\nID=1\r\n";
  beside.replace(beside.find(id), id.size(), id + "PopulationCountDivisor=10\r\n");
  io_test::WriteAll(DatabaseCopy() + "/reg/" + kDatabaseIniName, beside);
  const io_test::TempDir folder;
  const std::string session = EditedSession(edits, folder);
  EXPECT_NE(FirstDifference(RunSessionCells(session, {}), expected), "") << "the database beside the case files";

  TPreferences().SetDataLocation((DatabaseCopy() + "/").c_str(), 1, true);
  GetObData().LoadLocations();
  EXPECT_TRUE(GetObData().VerifyDataLocations(nullptr, false));
  EXPECT_EQ(FirstDifference(CellsOnEveryRoad(edits), expected), "");
}

struct TLayout {
  const char* what;
  synthetic_registry::TableFormats formats;
  // The samples whose runs read the fields it describes otherwise.
  std::vector<const char*> samples;
};

TEST_F(DatabaseLayoutsTest, TheSamplesGiveTheirCellsWhereTheTablesFieldsHaveNoFormatOfTheDatabase) {
  const TLayout layouts[] = {
      {"a count without a format", {.count = false}, {kFrequency, kCrude, kTrends, kPrevalence}},
      {"an expected-rate table with a format file of its own", {.rateTableApart = true}, {kRelative, kPeriod}},
  };
  for (const TLayout& layout : layouts) {
    for (const char* sample : layout.samples) {
      SCOPED_TRACE(std::string(layout.what) + ": " + sample);
      const std::vector<session_edit::Edit> edits = UseLaidOutDatabaseCopy(sample, layout.formats);
      const std::string& expected = SampleCells(sample);
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(FirstDifference(CellsOnEveryRoad(edits), expected), "");
    }
  }
}

// A database changed after the session was saved: every road runs on it as it is now, as the program's Data page
// stores it at Execute, and its cells are not the saved database's.
TEST_F(DatabaseLayoutsTest, ADatabaseChangedSinceTheSaveRunsAsTheProgramStoresIt) {
  struct Change {
    const char* what;
    const char* sample;
    std::vector<std::pair<std::string, std::string>> lines;
  };
  // The keys are read from a copy made for reading them.
  UseDatabaseCopy("crude-rates.vi", {});
  const std::string secondCases = CopyKey("Case2");
  const std::string behaviour = CopyKey("Behavar");
  const std::string person = CopyKey("PersonIDVars") + "~" + CopyKey("RecordOrderVar");
  const std::vector<Change> changes = {
      {"a third case file", "survival-relative.vs", {{"Case3", "more-" + secondCases}}},
      {"another behaviour", "crude-rates.vi", {{"Behavar", behaviour.substr(0, behaviour.find('~')) + "~2"}}},
      {"another person", "case-listing.vl", {{"PersonIDVars", person}}},
      {"a population divisor", "crude-rates.vi", {{"PopulationCountDivisor", "10"}}},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    const std::vector<session_edit::Edit> edits = UseDatabaseCopy(change.sample, {});
    // The second case file with its index and log, as a third.
    const std::string stem = secondCases.substr(0, secondCases.find('.') + 1);
    for (const auto& entry : std::filesystem::directory_iterator(DatabaseCopy())) {
      if (const std::string name = entry.path().filename().string(); name.starts_with(stem)) {
        std::filesystem::copy_file(entry.path(), DatabaseCopy() + "/more-" + name);
      }
    }
    ChangeDatabaseCopy(change.lines);
    EXPECT_NE(FirstDifference(CellsOnEveryRoad(edits), SampleCells(change.sample)), "");
  }
}

struct TMissingName {
  const char* what;
  const char* sample;
  // The key of database.ini that names the field, in its section.
  const char* section;
  const char* key;
  const char* value;
  // The special string the session takes it into, and its rule.
  const char* specialString;
  std::string rule;
};

TEST_F(DatabaseLayoutsTest, ANameNoFileOfTheRunHoldsIsRefusedAlikeNamingItsSpecialString) {
  const TMissingName names[] = {
      {"a count the summary files lack", kFrequency, kSampleDatabaseSection, "Countvar", "No Such Count", "Count Var~3",
       "a field of the summary files, which the count pass adds up"},
      {"a count the population files lack", kCrude, kSampleDatabaseSection, "Countvar", "No Such Count", "Count Var~3",
       TCalc::kPopulationCountRule},
      {"a rate the expected-rate table lacks", kRelative, kRateTable, "Ratevar", "No Such Rate", "Rate Var~24",
       kTableRule},
      {"a year the expected-rate table lacks", kPeriod, kRateTable, "Yearvar", "No Such Year~90-123", "Year Var~0",
       kTableRule},
  };
  for (const TMissingName& name : names) {
    SCOPED_TRACE(name.what);
    const std::string refusal = "Invalid File - \"" + std::string(name.specialString) +
                                "\" in section [SpecialStrings] is not " + name.rule + ": \"" + name.value + "\"";
    const std::vector<session_edit::Edit> edits = UseDatabaseCopy(name.sample, {{name.key, name.value}}, name.section);
    const io_test::TempDir folder;
    ASSERT_TRUE(Client().OpenFile(EditedSession(edits, folder)));
    TMDISession* window = LastSessionWindow();
    ASSERT_NE(window, nullptr);
    ui.ExpectBox("ALERT:\n\n" + refusal, "Execute").WithType(MB_OK | MB_ICONEXCLAMATION).Answer(IDOK);
    window->DoCommand(kExecuteCommand);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{EditedSession(edits, folder)},
          std::vector<std::string>{kSamples + "/" + name.sample, "--data", DatabaseCopy()}}) {
      const run_session_test::ProgramRun run =
          run_session_test::RunProgram(RUN_SESSION_PROGRAM, arguments, folder.Path());
      EXPECT_EQ(run.status, 1) << run.errors;
      EXPECT_EQ(LastLine(run.errors), "run-session: " + refusal) << run.errors;
    }
  }
}

}  // namespace
}  // namespace session_test
