// End to end over the sample database: the prevalence sessions the dialog stores for a run, computed by the
// prevalence calculation in the program, give the cells that run-session gives for the files the dialog saved: the
// sample session opened in the dialog, and a counts-only session made from File New, displayed by discrete periods
// before the prevalence date.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "apps/run_session/matrix_text.h"
#include "client/sessionui/prev_dialog.h"
#include "client/sessionui/prev_statistic_page.h"
#include "client/sessionui/prev_table_page.h"
#include "engine/calc/calc.h"
#include "engine/calculations/session_calculations.h"
#include "engine/catalog/database_ini.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "library/io/qm_io.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/client/sessionui/prev_fixture.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

const std::string kSamples = ORBALUX_SAMPLES;

class PrevEngineTest : public PrevFixture {
 protected:
  // A copy of the sample database that offers the prevalence kind.
  PrevEngineTest() {
    const std::string copy = folder_.Path("database");
    std::filesystem::copy(kSamples + "/database", copy, std::filesystem::copy_options::recursive);
    {
      const std::string path = copy + "/" + kDatabaseIniName;
      QmIniFile ini(path.c_str(), true, false, kCatalogIniOpenMode);
      ini.GetSection("Database 1")->SetString("Prevalence", "true");
      ini.Write(true, kCatalogIniOpenMode);
    }
    catalogue_.Clear();
    catalogue_.AddLocation((copy + "/").c_str());
    EXPECT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));
  }

  // Stores the dialog's pages for a run, saves the session, and compares the cells computed here with those
  // run-session computes from the saved file.
  void ExpectSameCells(TPrevDialog& dialog, const std::string& name) {
    ASSERT_TRUE(dialog.StorePages(true));
    ASSERT_TRUE(dialog.CheckDatabaseRequirements());
    const std::string saved = folder_.Path(name + ".vp");
    ASSERT_TRUE(dialog.SaveSession(saved.c_str(), false));
    const std::string result = folder_.Path(name + ".vpm");
    const std::unique_ptr<TCalc> calc = CreateSessionCalc(dialog.Session, nullptr);
    ASSERT_EQ(calc->Calculate(result.c_str()), 0);
    VellMatrix3 matrix;
    matrix.SetTempFile(result.c_str());
    QmIO stream(result.c_str(), QM_IO_READ);
    matrix.Read(stream);
    const std::string cells = folder_.Path(name + "-cells.tsv");
    const run_session_test::ProgramRun run =
        run_session_test::RunProgram(RUN_SESSION_PROGRAM, {saved, "--cells", cells}, folder_.Path());
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string lines = run_session::MatrixCellLines(matrix);
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(lines, io_test::ReadAll(cells));
  }

  io_test::TempDir folder_;
};

TEST_F(PrevEngineTest, TheSampleSessionStoredByTheDialogGivesTheCellsOfItsSavedFile) {
  TSession sample;
  QmIO stream((kSamples + "/prevalence.vp").c_str(), QM_IO_READ);
  sample.Read(stream);
  TPrevDialog& dialog = PrevWindow(&sample).Prev();
  for (int n = 5; n >= 0; --n) {
    dialog.SelectPage(n);
  }
  EXPECT_TRUE(ui.Done());
  ExpectSameCells(dialog, "sample");
}

TEST_F(PrevEngineTest, ACountsOnlySessionByDiscreteYearsGivesTheCellsOfItsSavedFile) {
  TPrevDialog& dialog = PrevWindow(nullptr).Prev();
  for (int n = 5; n >= 0; --n) {
    dialog.SelectPage(n);
  }
  TPrevTablePage& table = *dialog.GetTablePage();
  ASSERT_TRUE(table.AddToAxis(table.GetAxisTree(), "Row", "Sex"));
  TDialogDriver statistic(*dialog.GetStatisticPage());
  statistic.SelectString(TPrevStatisticPage::kYearId, "2021");
  statistic.SetText(TPrevStatisticPage::kDurationId, "10");
  statistic.Click(TPrevStatisticPage::kCountsId);
  statistic.Click(TPrevStatisticPage::kDisplayTimeId);
  statistic.SetText(TPrevStatisticPage::kCutPointsId, "2,5");
  statistic.Click(TPrevStatisticPage::kDiscreteId);
  ExpectSameCells(dialog, "counts");
  EXPECT_EQ(dialog.Session.GetStatistic(), 14);
  EXPECT_NE(dialog.Session.GetVariable(TPrevStatisticPage::kDisplayTimeName), nullptr);
}

}  // namespace
}  // namespace session_test
