// Every sample session through run-session: the result file reads back (the matrix file's reader, or
// ReadCaseListMatrixHeader) with the session as the run settles it and the same cells as --cells wrote, and the
// cells agree with the statistics check_cells.py computes from the generator's CSV copies of the data (when python3
// is installed). A session in its text form gives the cells of its binary form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "apps/run_session/case_listing_text.h"
#include "apps/run_session/matrix_text.h"
#include "engine/calc/case_list_header.h"
#include "engine/matrix/matrix_file.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/prerun/pre_run_checks.h"
#include "engine/prerun/run_copy.h"
#include "engine/session/session.h"
#include "engine/subset/session_database_setup.h"
#include "library/drivers/cbf_file.h"
#include "library/io/qm_io.h"
#include "library/startup/qm_library.h"
#include "tests/apps/run_session/cells_file.h"
#include "tests/apps/run_session/label_texts.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/support/io_test_support.h"

namespace {

using run_session_test::CellHeadings;
using run_session_test::ProgramRun;
using run_session_test::RunProgram;

const std::string kSamples = ORBALUX_SAMPLES;

class LibraryStarted : public ::testing::Environment {
 public:
  void SetUp() override { QmInitializeLibrary(); }
  void TearDown() override { QmShutdownLibrary(); }
};
[[maybe_unused]] ::testing::Environment* const theLibrary = ::testing::AddGlobalTestEnvironment(new LibraryStarted);

// The session's binary record, for comparing sessions.
std::string SessionRecord(const TSession& session, const io_test::TempDir& folder) {
  const std::string path = folder.Path("record.tmp");
  EXPECT_TRUE(session.WriteFile(path.c_str()));
  return io_test::ReadAll(path);
}

bool HavePython() {
  return std::system("command -v python3 >/dev/null 2>&1") == 0;
}

class SampleRunTest : public ::testing::TestWithParam<const char*> {
 protected:
  std::string Sample() const { return std::string(GetParam()).substr(0, std::string(GetParam()).find('.')); }
  std::string SessionFile() const { return kSamples + "/" + GetParam(); }

  io_test::TempDir folder_;
};

TEST_P(SampleRunTest, ItsResultReadsBackAndItsCellsAgreeWithTheRecords) {
  const std::string result = folder_.Path("result");
  const std::string cells = folder_.Path("cells.tsv");
  const ProgramRun run =
      RunProgram(RUN_SESSION_PROGRAM, {SessionFile(), "--out", result, "--cells", cells}, folder_.Path());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_FALSE(run.output.empty());

  // The session as the run makes it into the copy that runs (the variables only a run needs from its database, a case
  // listing's person shading).
  TSession original;
  {
    QmIO stream(SessionFile().c_str(), QM_IO_READ);
    original.Read(stream);
  }
  OpenStoredDatabase(original, [&original](TObDatabase& database) {
    TUnwatchedAnswers answers;
    MakeRunCopyOrRaise(original, database, answers, TRunPlace::kHere, TSessionForm::kSaved);
  });
  TSession read;
  std::string headings;
  if (original.IsCaseListing() != 0) {
    CBFFile table;
    ASSERT_EQ(ReadCaseListMatrixHeader(result.c_str(), read, table), kCaseListOpened);
    EXPECT_EQ(run_session::CaseListingCellLines(table), io_test::ReadAll(cells));
    table.Close();
  } else {
    VellMatrix3 matrix;
    ASSERT_TRUE(ReadMatrixFile(result.c_str(), read, matrix));
    EXPECT_EQ(run_session::MatrixCellLines(matrix), io_test::ReadAll(cells));
    headings = folder_.Path("headings.tsv");
    std::ofstream(headings) << CellHeadings(matrix);
  }
  EXPECT_EQ(SessionRecord(read, folder_), SessionRecord(original, folder_));

  if (!HavePython()) {
    GTEST_SKIP() << "python3 is not installed: the cells are not checked against the records";
  }
  const ProgramRun check =
      RunProgram("python3", {CHECK_CELLS_SCRIPT, kSamples + "/database", Sample(), cells, headings}, folder_.Path());
  EXPECT_EQ(check.status, 0) << check.output << check.errors;
}

// The samples read nothing of the linked patients' database: each runs on a copy of the sample database without that
// database's data file and gives the cells it gives beside it, as no record source opens a file the run does not read.
TEST_P(SampleRunTest, ItRunsWithoutTheLinkedDataFileItDoesNotRead) {
  const std::string database = folder_.Path("database");
  std::filesystem::copy(kSamples + "/database", database, std::filesystem::copy_options::recursive);
  ASSERT_TRUE(std::filesystem::remove(database + "/patients.cbf"));
  std::filesystem::remove(database + "/patients.000");
  const std::string whole = folder_.Path("whole.tsv");
  const std::string without = folder_.Path("without.tsv");
  ASSERT_EQ(RunProgram(RUN_SESSION_PROGRAM, {SessionFile(), "--cells", whole}, folder_.Path()).status, 0);
  const ProgramRun run =
      RunProgram(RUN_SESSION_PROGRAM, {SessionFile(), "--data", database, "--cells", without}, folder_.Path());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(io_test::ReadAll(without), io_test::ReadAll(whole));
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleRunTest,
                         ::testing::Values("frequency.vf", "crude-rates.vi", "age-adjusted-trends.vi",
                                           "case-listing.vl", "survival-listing.vs", "survival-relative.vs",
                                           "survival-period.vs", "prevalence.vp", "mpsir.vm"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           name = name.substr(0, name.find('.'));
                           std::erase(name, '-');
                           return name;
                         });

// The result file with the name of the temporary table a case listing records in it made the same.
std::string WithoutTableName(const std::string& bytes) {
  static const std::regex kTableName("run[A-Za-z0-9]{6}\\.cbf");
  return std::regex_replace(bytes, kTableName, "run.cbf");
}

// The record passes cut the records into runs by the number of worker threads; one, two and eight threads give the
// same bytes in --cells and --out (but for the temporary table's name).
TEST_P(SampleRunTest, AnyNumberOfThreadsGivesTheSameFiles) {
  std::string cells;
  std::string result;
  for (const char* threads : {"1", "2", "8"}) {
    const std::string out = folder_.Path(std::string("result") + threads);
    const std::string lines = folder_.Path(std::string("cells") + threads + ".tsv");
    ASSERT_EQ(setenv("ORBALUX_THREADS", threads, 1), 0);
    const ProgramRun run =
        RunProgram(RUN_SESSION_PROGRAM, {SessionFile(), "--out", out, "--cells", lines}, folder_.Path());
    unsetenv("ORBALUX_THREADS");
    ASSERT_EQ(run.status, 0) << run.errors;
    if (cells.empty()) {
      cells = io_test::ReadAll(lines);
      result = WithoutTableName(io_test::ReadAll(out));
      ASSERT_FALSE(cells.empty());
    } else {
      EXPECT_EQ(io_test::ReadAll(lines), cells) << threads << " threads";
      EXPECT_TRUE(WithoutTableName(io_test::ReadAll(out)) == result) << threads << " threads";
    }
  }
}

// The text form, and the session set up again from its database folder (--data), give the cells of the binary form.
TEST(SampleFormsTest, TheTextFormAndTheDataFolderGiveTheSameCells) {
  const io_test::TempDir folder;
  for (const char* sample :
       {"case-listing.vl", "survival-listing.vs", "survival-relative.vs", "survival-period.vs", "prevalence.vp"}) {
    const std::string session = kSamples + "/" + sample;
    const std::string binary = folder.Path("binary.tsv");
    ASSERT_EQ(RunProgram(RUN_SESSION_PROGRAM, {session, "--cells", binary}, folder.Path()).status, 0) << sample;
    const std::vector<std::vector<std::string>> others = {{session + ".txt"},
                                                          {session, "--data", kSamples + "/database"}};
    for (std::vector<std::string> arguments : others) {
      const std::string cells = folder.Path("other.tsv");
      arguments.insert(arguments.end(), {"--cells", cells});
      const ProgramRun run = RunProgram(RUN_SESSION_PROGRAM, arguments, folder.Path());
      ASSERT_EQ(run.status, 0) << run.errors;
      EXPECT_EQ(io_test::ReadAll(cells), io_test::ReadAll(binary)) << arguments[0] << " " << arguments[1];
    }
  }
}

// The relative survival sample's text as observed survival (statistic 6) runs with the sample's other settings: its
// life pages hold the relative sample's observed columns (which check_cells.py checks against the records). The
// sample's Z-test interval is not run, as the Parameters page does not offer the Z test for observed survival: no page
// of Z pairs follows.
TEST(SampleFormsTest, TheRelativeSampleAsObservedSurvivalGivesItsObservedColumns) {
  const io_test::TempDir folder;
  const std::string relative = kSamples + "/survival-relative.vs";
  std::string text = io_test::ReadAll(relative + ".txt");
  const std::string statistic = "Statistic=5 (Relative Survival)";
  const size_t at = text.find(statistic);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, statistic.size(), "Statistic=6 (Observed Survival)");
  const std::string observed = folder.Path("observed.vs.txt");
  std::ofstream(observed, std::ios::binary) << text;
  const std::string relativeCells = folder.Path("relative.tsv");
  const std::string observedCells = folder.Path("observed.tsv");
  ASSERT_EQ(RunProgram(RUN_SESSION_PROGRAM, {relative, "--cells", relativeCells}, folder.Path()).status, 0);
  const ProgramRun run = RunProgram(RUN_SESSION_PROGRAM, {observed, "--cells", observedCells}, folder.Path());
  ASSERT_EQ(run.status, 0) << run.errors;
  const auto expected = run_session_test::CellsOf(relativeCells);
  const auto cells = run_session_test::CellsOf(observedCells);
  ASSERT_FALSE(cells.empty());
  std::set<int> lifePages;
  for (const auto& [where, cell] : cells) {
    if (std::get<2>(where) > 1) {
      lifePages.insert(std::get<0>(where));
    }
  }
  ASSERT_FALSE(lifePages.empty());
  bool zPair = false;
  for (const auto& [where, cell] : cells) {
    const auto [page, row, column] = where;
    if (lifePages.contains(page)) {
      // Observed columns 7 to 12 (standard errors and limits) are the relative page's 11 to 16.
      const int relativeColumn = column < 7 ? column : column + 4;
      EXPECT_EQ(cell, expected.at({page, row, relativeColumn})) << page << " " << row << " " << column;
    } else if (column > row) {
      zPair = true;
    }
  }
  EXPECT_FALSE(zPair);
}

}  // namespace
