// A saved session runs on its database as the program finds and stores it, on every road: the program's Execute (the
// Data page's store at every store, then the checks), run-session finding the database from the session's case file,
// and run-session given the database's folder. Over a location whose files live in a folder of their own each sample
// gives the sample's cells; over a database changed since the session was saved every road gives the program's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/database_ini.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/client/sessionui/windows/pre_run_variants.h"
#include "tests/support/io_test_support.h"

namespace session_test {
namespace {

const std::vector<const char*> kEverySample = {
    "frequency.vf",         "crude-rates.vi",     "age-adjusted-trends.vi", "case-listing.vl", "survival-listing.vs",
    "survival-relative.vs", "survival-period.vs", "referent-rates.vi",      "mpsir.vm",        "prevalence.vp"};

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
    if (std::string(edits.front().sample) == "prevalence.vp") {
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

  // run-session's cells of the session, with the further arguments.
  static std::string RunSessionCells(const std::string& session, std::vector<std::string> more) {
    const io_test::TempDir folder;
    std::vector<std::string> arguments = {session, "--cells", folder.Path("cells.tsv")};
    arguments.insert(arguments.end(), more.begin(), more.end());
    const run_session_test::ProgramRun run =
        run_session_test::RunProgram(RUN_SESSION_PROGRAM, arguments, folder.Path());
    EXPECT_EQ(run.status, 0) << session << ": " << run.errors;
    return io_test::ReadAll(folder.Path("cells.tsv"));
  }

  // The value of a key of the copy's database section.
  std::string CopyKey(const std::string& key) const {
    QmIniFile ini((DatabaseCopy() + "/" + kDatabaseIniName).c_str(), true, false, kCatalogIniOpenMode);
    return ini.GetSection("Database 1")->GetString(key.c_str(), "");
  }
};

TEST_F(DatabaseLayoutsTest, EverySampleRunsOverALocationWhoseFilesLiveInASubfolder) {
  for (const char* sample : kEverySample) {
    SCOPED_TRACE(sample);
    const std::vector<session_edit::Edit> edits = UseDatabaseCopyIn(sample, "reg");
    EXPECT_EQ(CopyKey("Case1").rfind("reg/", 0), 0u);
    EXPECT_EQ(FirstDifference(CellsOnEveryRoad(edits), RunSessionCells(kSamples + "/" + sample, {})), "");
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
    EXPECT_NE(FirstDifference(CellsOnEveryRoad(edits), RunSessionCells(kSamples + "/" + change.sample, {})), "");
  }
}

}  // namespace
}  // namespace session_test
