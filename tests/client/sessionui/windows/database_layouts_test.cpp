// A saved session runs on its database as the program finds and stores it, on every road: the program's Execute (the
// Data page's store at every store, then the checks), run-session finding the database from the session's case file,
// and run-session given the database's folder. Over a location whose files live in a folder of their own, and over a
// database whose count has no format or whose expected-rate table describes its fields in a dictionary of its own (the
// checks read each field where the run reads it), each sample gives the sample's cells; over a database changed since
// the session was saved every road gives the program's; a name that no file of the run holds is refused alike, in one
// line naming the special string.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/calc/calc.h"
#include "engine/catalog/database_ini.h"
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
constexpr const char* kRateTable = "ExpectedRateTable 1";
constexpr const char* kTableRule = "a field of the expected-rate table, from which the run reads expected survival";

const std::vector<const char*> kEverySample = {
    kFrequency, kCrude,  "age-adjusted-trends.vi", "case-listing.vl", "survival-listing.vs",
    kRelative,  kPeriod, "referent-rates.vi",      "mpsir.vm",        kPrevalence};

class DatabaseLayoutsTest : public PreRunVariantsTest {
 protected:
  // The value of a key of the copy's database section.
  std::string CopyKey(const std::string& key) const {
    QmIniFile ini((DatabaseCopy() + "/" + kDatabaseIniName).c_str(), true, false, kCatalogIniOpenMode);
    return ini.GetSection(kSampleDatabaseSection)->GetString(key.c_str(), "");
  }
};

TEST_F(DatabaseLayoutsTest, EverySampleRunsOverALocationWhoseFilesLiveInASubfolder) {
  for (const char* sample : kEverySample) {
    SCOPED_TRACE(sample);
    const std::vector<session_edit::Edit> edits = UseDatabaseCopyIn(sample, "reg");
    EXPECT_EQ(CopyKey("Case1").rfind("reg/", 0), 0u);
    EXPECT_EQ(FirstDifference(CellsOnEveryRoad(edits), SampleCells(sample)), "");
  }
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
  std::string rule;
};

// The name comes from database.ini, and the refusal names it there: its file, section and key.
TEST_F(DatabaseLayoutsTest, ANameNoFileOfTheRunHoldsIsRefusedAlikeNamingItsKeyOfDatabaseIni) {
  const TMissingName names[] = {
      {"a count the summary files lack", kFrequency, kSampleDatabaseSection, "Countvar", "No Such Count",
       "a field of the summary files, which the count pass adds up"},
      {"a count the population files lack", kCrude, kSampleDatabaseSection, "Countvar", "No Such Count",
       TCalc::kPopulationCountRule},
      {"a rate the expected-rate table lacks", kRelative, kRateTable, "Ratevar", "No Such Rate", kTableRule},
      {"a year the expected-rate table lacks", kPeriod, kRateTable, "Yearvar", "No Such Year~90-123", kTableRule},
  };
  for (const TMissingName& name : names) {
    SCOPED_TRACE(name.what);
    const std::vector<session_edit::Edit> edits = UseDatabaseCopy(name.sample, {{name.key, name.value}}, name.section);
    const std::string refusal = "Invalid File - \"" + std::string(name.key) + "\" in section [" + name.section +
                                "] of " + DatabaseCopy() + "/database.ini is not " + name.rule + ": \"" + name.value +
                                "\"";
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
