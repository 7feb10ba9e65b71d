// run-session end to end, on the sample database and sessions that the build made (make-samples): every sample runs,
// its result file reads back with the same session and cells, its cells agree with the statistics that
// check_cells.py computes from the generator's CSV copies of the data, and failures end with a message and a
// non-zero status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/session/case_listing_parameters.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/support/io_test_support.h"
#include "tests/support/scoped_environment.h"

namespace {

using run_session_test::ProgramRun;
using run_session_test::RunProgram;

const std::string kSamples = ORBALUX_SAMPLES;

ProgramRun RunSession(const std::vector<std::string>& arguments, const io_test::TempDir& folder) {
  return RunProgram(RUN_SESSION_PROGRAM, arguments, folder.Path());
}

TEST(RunSessionFailureTest, EachFailureGivesAMessageAndANonZeroStatus) {
  const io_test::TempDir folder;
  // The MP-SIR sample over a copy of the sample database whose referent-rate table's rate file is no longer there,
  // and the sample without a referent-rate table.
  const std::string sample = io_test::ReadAll(kSamples + "/mpsir.vm.txt");
  const auto written = [&sample, &folder](const std::string& name, const std::string& line, const std::string& by) {
    std::string text = sample;
    EXPECT_NE(text.find(line), std::string::npos) << line;
    io_test::WriteAll(folder.Path(name), text.replace(text.find(line), line.size(), by));
  };
  std::filesystem::copy(kSamples + "/database", folder.Path("gone"), std::filesystem::copy_options::recursive);
  std::filesystem::remove(folder.Path("gone/DB1000/DBID.1000.rrb"));
  written("no-rates.vm.txt", "\r\nRate Table ID=1000\r\n", "\r\nRate Table ID=0\r\n");
  TSession unknown(statistic_codes::kCaseListing);
  unknown.SetParameter(case_listing_parameters::kDatabaseId, 77);
  ASSERT_TRUE(unknown.WriteFile(folder.Path("unknown.vl").c_str()));
  std::ofstream(folder.Path("notes.txt")) << "No session here.\n";
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  } cases[] = {
      {{folder.Path("missing.vf")}, 1, "missing.vf: File not found."},
      {{folder.Path("notes.txt")}, 1, "notes.txt: File is of unknown type."},
      {{kSamples + "/mpsir.vm", "--data", folder.Path("gone")},
       1,
       "Invalid File - \"Rate Table ID\" in section [Flags] is not the ID of a referent-rate table that can be used"},
      {{folder.Path("no-rates.vm.txt")},
       1,
       "Invalid File - \"Rate Table ID\" in section [Flags] is not the ID of a referent-rate table of the catalogue: "
       "\"0\""},
      {{kSamples + "/case-listing.vl", "--data", folder.Path()},
       1,
       "The folder " + folder.Path() + " holds no database.ini, the description of the database the session runs on"},
      {{folder.Path("unknown.vl")},
       1,
       "The session names no case file (\"1\" in section [Files]), so it names no database to run on"},
      {{folder.Path("unknown.vl"), "--data", kSamples + "/database"},
       1,
       "Invalid File - \"Database ID\" in section [Flags] is not the ID of a database of the folder "},
      {{"--out"}, 2, "--out needs a value"},
      {{kSamples + "/frequency.vf", "--sas", folder.Path("p.sas")}, 2, "need --export"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = RunSession(c.arguments, folder);
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_EQ(run.output, "") << c.message;
  }
}

// A result that is not an MP-SIR-compatible rate result is refused as a referent-rate table; nothing is written.
TEST(RunSessionReferentRatesTest, IncompatibleResultsAreRefused) {
  const io_test::TempDir folder;
  for (const char* sample : {"/crude-rates.vi", "/case-listing.vl"}) {
    const ProgramRun run =
        RunSession({kSamples + sample, "--referent-rates", folder.Path("rates/referent.vlm")}, folder);
    EXPECT_EQ(run.status, 1) << sample;
    EXPECT_NE(run.errors.find("Rate Session not MP-SIR compatible."), std::string::npos) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(folder.Path("rates"))) << sample;
  }
}

// Exports that cannot be made end with a message and leave no file behind; a saved result is exported without a
// calculation, and --data is refused for it.
TEST(RunSessionExportFailureTest, EachRefusedExportGivesAMessage) {
  const io_test::TempDir folder;
  const io_test::TempDir profile;
  const test_support::ScopedEnvironment config("XDG_CONFIG_HOME", profile.Path().c_str());
  const std::string saved = folder.Path("saved.vfm");
  ASSERT_EQ(RunSession({kSamples + "/frequency.vf", "--out", saved}, folder).status, 0);
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{saved, "--export", folder.Path("x.txt"), "--export-option", "ExpTabs=1"}, "Unknown export option \"ExpTabs\""},
      {{saved, "--export", folder.Path("x.txt"), "--dictionary", folder.Path("X.TXT")},
       "You must use unique file names for the Data File and Dictionary File."},
      {{saved, "--export", folder.Path("x.txt"), "--sas", folder.Path("x.dic")},
       "You must use unique file names for the Data File and Dictionary File and for the SAS File."},
      {{saved, "--data", kSamples + "/database"}, "is a saved result: --data and --server need a session"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = RunSession(c.arguments, folder);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
  }
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"saved.vfm", "stderr.txt", "stdout.txt"}));
  const ProgramRun exported = RunSession({saved, "--export", folder.Path("x.txt")}, folder);
  EXPECT_EQ(exported.status, 0) << exported.errors;
  EXPECT_EQ(exported.errors.find("Accumulating"), std::string::npos) << "nothing is calculated";
  EXPECT_NE(io_test::ReadAll(folder.Path("x.dic")).find("Matrix filename=" + saved + "\r\n"), std::string::npos);
}

// An export whose data file, dictionary or SAS program cannot be written (a full device in its place) changes none
// of the three: the other two targets keep their old files, and no new file is left beside them.
TEST(RunSessionExportFailureTest, AnExportReplacesAllThreeFilesOrNone) {
  if (access("/dev/full", W_OK) != 0) {
    GTEST_SKIP() << "no /dev/full";
  }
  const io_test::TempDir folder;
  const test_support::ScopedEnvironment config("XDG_CONFIG_HOME", folder.Path("config").c_str());
  const std::string saved = folder.Path("saved.vfm");
  ASSERT_EQ(RunSession({kSamples + "/frequency.vf", "--out", saved}, folder).status, 0);
  const io_test::TempDir targets;
  const char* kinds[] = {"data", "dictionary", "SAS program"};
  for (int full = 0; full < 3; ++full) {
    std::vector<std::string> names = {targets.Path("x.txt"), targets.Path("x.dic"), targets.Path("x.sas")};
    names[static_cast<size_t>(full)] = "/dev/full";
    for (int kept = 0; kept < 3; ++kept) {
      if (kept != full) {
        io_test::WriteAll(names[static_cast<size_t>(kept)], std::string("old ") + kinds[kept]);
      }
    }
    const std::vector<std::string> before = targets.Names();
    const ProgramRun run =
        RunSession({saved, "--export", names[0], "--dictionary", names[1], "--sas", names[2]}, folder);
    EXPECT_EQ(run.status, 1) << kinds[full];
    EXPECT_NE(run.errors.find("Could not write \"/dev/full\""), std::string::npos) << run.errors;
    for (int kept = 0; kept < 3; ++kept) {
      if (kept != full) {
        EXPECT_EQ(io_test::ReadAll(names[static_cast<size_t>(kept)]), std::string("old ") + kinds[kept])
            << "with the " << kinds[full] << " on a full device";
      }
    }
    EXPECT_EQ(targets.Names(), before) << kinds[full];
  }
}

// A row variable whose name is longer than the 41 characters a result keeps of it cannot be exported: the run says
// so and leaves the cells' file and the result file it was asked for as they were, and prints no page.
TEST(RunSessionExportFailureTest, AVariableNameTooLongToExportChangesNoOutput) {
  const io_test::TempDir folder;
  const test_support::ScopedEnvironment config("XDG_CONFIG_HOME", folder.Path("config").c_str());
  const std::string longName(42, 'S');
  std::string text = io_test::ReadAll(kSamples + "/crude-rates.vi.txt");
  const std::string sex = "\nName=Sex\r\n";
  const size_t name = text.find(sex);
  ASSERT_NE(name, std::string::npos);
  text.replace(name, sex.size(), "\nName=" + longName + "\r\n");
  io_test::WriteAll(folder.Path("long.txt"), text);
  io_test::WriteAll(folder.Path("c.tsv"), "old cells");
  io_test::WriteAll(folder.Path("o.vim"), "old result");
  const ProgramRun run = RunSession({folder.Path("long.txt"), "--cells", folder.Path("c.tsv"), "--out",
                                     folder.Path("o.vim"), "--export", folder.Path("e.txt")},
                                    folder);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("run-session: The variable \"" + longName +
                            "\" cannot be exported: its name is longer than the 41 characters a result keeps of it\n"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(io_test::ReadAll(folder.Path("c.tsv")), "old cells");
  EXPECT_EQ(io_test::ReadAll(folder.Path("o.vim")), "old result");
  EXPECT_FALSE(std::filesystem::exists(folder.Path("e.txt")));
}

}  // namespace
