// End to end over the sample database: survival sessions made in the survival dialog - relative survival with
// special intervals, a cumulative summary and Z tests, and a survival case listing - computed by
// the survival calculation in the program from the session the dialog hands to Execute, give the cells or records
// that run-session gives for the files the dialog saved.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "apps/run_session/session_result.h"
#include "client/sessionui/srv_parameters_page.h"
#include "client/sessionui/srv_table_page.h"
#include "client/sessionui/survival_dialog.h"
#include "engine/calc/calc.h"
#include "engine/calculations/session_calculations.h"
#include "engine/catalog/ob_database.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "library/io/qm_io.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/client/sessionui/srv_fixture.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using P = TSrvParamtersPage;

const std::string kSamples = ORBALUX_SAMPLES;

class SrvEngineTest : public SurvivalFixture {
 protected:
  SrvEngineTest() {
    catalogue_.Clear();
    catalogue_.AddLocation((kSamples + "/database").c_str());
    EXPECT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));
    TPreferences().SetWarning("Survival Case Listing", false);
  }
  ~SrvEngineTest() override { TPreferences().RestoreWarning("Survival Case Listing"); }

  // A new survival session from File New on the sample database, its Parameters page shown.
  TSurvivalDialog& New() {
    TSurvivalDialog& dialog = SurvivalWindow(nullptr).Survival();
    dialog.SelectPage(TSurvivalDialog::kParametersTab);
    return dialog;
  }
  static P& Page(TSurvivalDialog& dialog) { return *dialog.GetParametersPage(); }

  // The session computed here and by run-session on the saved file: both cell lines, equal and not empty.
  void ExpectSameCells(TSurvivalDialog& dialog, const std::string& name) {
    ASSERT_TRUE(dialog.StorePages(true) && dialog.VerifySession() && dialog.CheckDatabaseRequirements()) << name;
    EXPECT_TRUE(ui.Done()) << name;
    const std::string saved = folder_.Path(name + ".vs");
    ASSERT_TRUE(dialog.SaveSession(saved.c_str(), false)) << name;
    const std::string output = folder_.Path(name + ".out");
    const std::unique_ptr<TCalc> calc = CreateSessionCalc(dialog.Session, nullptr);
    ASSERT_EQ(calc->Calculate(output.c_str()), 0) << name;
    const std::unique_ptr<run_session::SessionResult> result =
        run_session::ReadSessionResult(output.c_str(), dialog.Session);
    const std::string computed = folder_.Path(name + "-computed.tsv");
    {
      QmIO stream(computed.c_str(), QM_IO_WRITE | QM_IO_CREATE);
      result->WriteCellLines(stream);
    }
    const std::string cells = folder_.Path(name + "-cells.tsv");
    const run_session_test::ProgramRun run =
        run_session_test::RunProgram(RUN_SESSION_PROGRAM, {saved, "--cells", cells}, folder_.Path());
    ASSERT_EQ(run.status, 0) << name << ": " << run.errors;
    const std::string mine = io_test::ReadAll(computed);
    EXPECT_FALSE(mine.empty()) << name;
    EXPECT_TRUE(mine == io_test::ReadAll(cells)) << name;
  }

  io_test::TempDir folder_;
};

TEST_F(SrvEngineTest, ACohortSessionWithSpecialIntervalsSummaryAndZTestsGivesTheCellsOfTheSavedFile) {
  TSurvivalDialog& dialog = New();
  TSrvTablePage& table = *dialog.GetTablePage();
  ASSERT_TRUE(table.AddToAxis(table.GetAxisTree(), "Row", "Sex"));
  TDialogDriver page(Page(dialog));
  page.SetText(P::kIntervalCountId, "10");
  page.SetText(P::kMonthsPerIntervalId, "12");
  page.SetText(P::kSpecialIntervalsId, "1-5,3-5");
  page.SetText(P::kSummaryIntervalsId, "1,3,5");
  page.Click(P::kSpecialInSummaryId);
  page.Click(P::kStandardLifeId);
  page.Click(P::kZTestId);
  page.Select(P::kZTestIntervalId, 5);
  ExpectSameCells(dialog, "cohort");
  EXPECT_EQ(dialog.Session.GetParameter(28), 5);
  EXPECT_EQ(dialog.Session.GetParameter(55), 1);
}

TEST_F(SrvEngineTest, ASurvivalCaseListingGivesTheRecordsOfTheSavedFile) {
  TSurvivalDialog& dialog = New();
  dialog.ToggleCaseListing();
  ExpectSameCells(dialog, "listing");
  EXPECT_EQ(dialog.Session.GetParameter(44), 1);
}

}  // namespace
}  // namespace session_test
