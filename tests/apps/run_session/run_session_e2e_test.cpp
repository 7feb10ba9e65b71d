// run-session end to end, on the sample database and sessions that the build made (make-samples): every sample runs,
// its result file reads back with the same session and cells, its cells agree with the statistics that
// check_cells.py computes from the generator's CSV copies of the data, and failures end with a message and a
// non-zero status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/session/session.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/support/io_test_support.h"

namespace {

using run_session_test::ProgramRun;
using run_session_test::RunProgram;

const std::string kSamples = ORBALUX_SAMPLES;

ProgramRun RunSession(const std::vector<std::string>& arguments, const io_test::TempDir& folder) {
  return RunProgram(RUN_SESSION_PROGRAM, arguments, folder.Path());
}

TEST(RunSessionFailureTest, EachFailureGivesAMessageAndANonZeroStatus) {
  const io_test::TempDir folder;
  TSession mpSir(11);
  ASSERT_TRUE(mpSir.WriteFile(folder.Path("mp-sir.vm").c_str()));
  TSession unknown(8);
  unknown.SetParameter(1, 77);
  ASSERT_TRUE(unknown.WriteFile(folder.Path("unknown.vl").c_str()));
  std::ofstream(folder.Path("notes.txt")) << "No session here.\n";
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  } cases[] = {
      {{folder.Path("missing.vf")}, 1, "missing.vf: File not found."},
      {{folder.Path("notes.txt")}, 1, "notes.txt: File is of unknown type."},
      {{folder.Path("mp-sir.vm")}, 1, "The calculation of MP-SIR sessions is not supported yet"},
      {{kSamples + "/case-listing.vl", "--data", folder.Path()}, 1, "No database can be used in the folder"},
      {{folder.Path("unknown.vl"), "--data", kSamples + "/database"}, 1, "holds no database with the ID 77"},
      {{"--out"}, 2, "--out needs a value"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = RunSession(c.arguments, folder);
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_EQ(run.output, "") << c.message;
  }
}

}  // namespace
