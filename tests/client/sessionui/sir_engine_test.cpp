// End to end over the sample database: the sample MP-SIR session opened in the dialog and handed to Execute (its
// pages stored, every check passed), computed by the MP-SIR calculation in the program, gives the cells that
// run-session gives for the file the dialog saved.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "apps/run_session/matrix_text.h"
#include "engine/calc/calc.h"
#include "engine/calculations/session_calculations.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "library/io/qm_io.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/client/sessionui/sir_fixture.h"
#include "tests/support/io_test_support.h"

namespace session_test {
namespace {

class SIREngineTest : public SIRFixture {
 protected:
  io_test::TempDir folder_;
};

TEST_F(SIREngineTest, TheExecutedSampleSessionGivesTheCellsOfTheSavedFile) {
  const TSession sample = SampleSession();
  TSIRDialog& dialog = SIRWindow(&sample).SIR();
  ASSERT_TRUE(dialog.StorePagesForRun());
  ASSERT_TRUE(dialog.VerifySession());
  ASSERT_TRUE(dialog.CheckDatabaseRequirements());
  EXPECT_TRUE(ui.Done());
  // The copy handed to Execute, with the variables only a run needs.
  const TSession executed = dialog.Session;
  const std::string saved = folder_.Path("saved.vm");
  ASSERT_TRUE(dialog.SaveSession(saved.c_str(), false));

  const std::string result = folder_.Path("computed.vim");
  const std::unique_ptr<TCalc> calc = CreateSessionCalc(executed, nullptr);
  ASSERT_EQ(calc->Calculate(result.c_str()), 0);
  VellMatrix3 matrix;
  matrix.SetTempFile(result.c_str());
  QmIO stream(result.c_str(), QM_IO_READ);
  matrix.Read(stream);

  const std::string cells = folder_.Path("cells.tsv");
  const run_session_test::ProgramRun run =
      run_session_test::RunProgram(RUN_SESSION_PROGRAM, {saved, "--cells", cells}, folder_.Path());
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::string lines = run_session::MatrixCellLines(matrix);
  EXPECT_FALSE(lines.empty());
  EXPECT_EQ(lines, io_test::ReadAll(cells));
}

}  // namespace
}  // namespace session_test
