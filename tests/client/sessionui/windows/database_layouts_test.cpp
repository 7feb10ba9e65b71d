// The checks of a session against its database read each field of its population and expected-rate tables where the
// run reads it, not in the database's format dictionaries: on a copy of the sample database whose count has no format,
// or whose expected-rate table describes its fields in a dictionary of its own, the samples give their own cells in
// the program's Execute and in run-session --data; a name that no file of the run holds is refused alike, in one line
// naming the special string.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/calc/calc.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/client/sessionui/windows/pre_run_variants.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/dialog_driver.h"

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

class DatabaseLayoutsTest : public PreRunVariantsTest {
 protected:
  // The cells run-session writes for the session, with --data folder when one is given; empty after a failure.
  static std::string RunSessionCells(const std::string& session, const std::string& data) {
    const io_test::TempDir folder;
    std::vector<std::string> arguments = {session, "--cells", folder.Path("cells.tsv")};
    if (!data.empty()) {
      arguments.insert(arguments.end(), {"--data", data});
    }
    const run_session_test::ProgramRun run =
        run_session_test::RunProgram(RUN_SESSION_PROGRAM, arguments, folder.Path());
    EXPECT_EQ(run.status, 0) << run.errors;
    return run.status == 0 ? io_test::ReadAll(folder.Path("cells.tsv")) : std::string();
  }

  // The sample's cells over the sample database.
  const std::string& SampleCells(const char* sample) {
    std::string& cells = sampleCells_[sample];
    if (cells.empty()) {
      cells = RunSessionCells(kSamples + "/" + sample, "");
    }
    return cells;
  }

  // The sample opened in the program over the database the edits name and executed there, the warnings its run shows
  // answered OK: the cells of its result.
  std::string ProgramCells(const std::vector<session_edit::Edit>& edits, int warnings) {
    for (int w = 0; w < warnings; ++w) {
      ui.ExpectDialog("WarningRepeatBox", [](TDialogDriver& box) { box.Click(IDOK); });
    }
    const io_test::TempDir folder;
    EXPECT_TRUE(Client().OpenFile(EditedSession(edits, folder)));
    TMDISession* window = LastSessionWindow();
    if (window == nullptr) {
      ADD_FAILURE() << "no session window";
      return {};
    }
    std::string cells = Run(*window);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
    return cells;
  }

 private:
  std::map<std::string, std::string> sampleCells_;
};

// A sample, and the number of warnings its run shows (the prevalence sample's cohorts are by year of diagnosis alone).
struct TLaidOutSample {
  const char* file;
  int warnings = 0;
};

struct TLayout {
  const char* what;
  synthetic_registry::TableFormats formats;
  // The samples whose runs read the fields it describes otherwise.
  std::vector<TLaidOutSample> samples;
};

TEST_F(DatabaseLayoutsTest, TheSamplesGiveTheirCellsWhereTheTablesFieldsHaveNoFormatOfTheDatabase) {
  const TLayout layouts[] = {
      {"a count without a format", {.count = false}, {{kFrequency}, {kCrude}, {kTrends}, {kPrevalence, 2}}},
      {"an expected-rate table with a format file of its own", {.rateTableApart = true}, {{kRelative}, {kPeriod}}},
  };
  for (const TLayout& layout : layouts) {
    for (const TLaidOutSample& sample : layout.samples) {
      SCOPED_TRACE(std::string(layout.what) + ": " + sample.file);
      const std::vector<session_edit::Edit> edits = UseLaidOutDatabaseCopy(sample.file, layout.formats);
      const std::string& expected = SampleCells(sample.file);
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(FirstDifference(ProgramCells(edits, sample.warnings), expected), "");
      EXPECT_EQ(FirstDifference(RunSessionCells(kSamples + "/" + sample.file, DatabaseCopy()), expected), "");
    }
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

    const run_session_test::ProgramRun run = run_session_test::RunProgram(
        RUN_SESSION_PROGRAM, {kSamples + "/" + name.sample, "--data", DatabaseCopy()}, folder.Path());
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_EQ(LastLine(run.errors), "run-session: " + refusal) << run.errors;
  }
}

}  // namespace
}  // namespace session_test
