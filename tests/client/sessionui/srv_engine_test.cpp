// End to end over the sample database: survival sessions made in the survival dialog - relative survival with
// special intervals, a cumulative summary and Z tests, period survival, and a survival case listing - computed by
// the survival calculation in the program from the session the dialog hands to Execute, give the cells or records
// that run-session gives for the files the dialog saved.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "apps/run_session/session_result.h"
#include "client/sessionui/srv_parameters_page.h"
#include "client/sessionui/srv_statistic_page.h"
#include "client/sessionui/srv_table_page.h"
#include "client/sessionui/survival_dialog.h"
#include "engine/calc/calc.h"
#include "engine/calculations/session_calculations.h"
#include "engine/catalog/ob_calc_database.h"
#include "engine/catalog/ob_database.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_file_record.h"
#include "library/io/qm_io.h"
#include "library/search/qm_search.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/client/sessionui/srv_fixture.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using P = TSrvParamtersPage;

const std::string kSamples = ORBALUX_SAMPLES;

// The period switch of the Statistic page, the notice it gives for the new session's intervals, and the subset
// type of the period's diagnosis years.
constexpr int kPeriodSurvivalId = 119;
const std::string kToPeriodChanged =
    "For Period Survival, all calculations will be performed on a monthly basis.\nHowever, only annual intervals can "
    "be displayed in the summary tables and\nused for special intervals/conditional survival.\n\nTHESE PARAMETERS "
    "HAVE BEEN CHANGED.  Please verify the changes.";
constexpr int32_t kPeriodYearsSubset = 14;

// make_period_cases.py's table: (years per cohort, case file, year code) -> cases.
std::map<std::array<int32_t, 3>, int32_t> ReferencePeriodCases() {
  std::ifstream table(PERIOD_CASES_TABLE);
  std::map<std::array<int32_t, 3>, int32_t> cases;
  std::string line;
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream fields(line);
    std::array<int32_t, 3> key{};
    int32_t count = 0;
    fields >> key[0] >> key[1] >> key[2] >> count;
    cases[key] = count;
  }
  return cases;
}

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

// Period survival for the estimate year 2021 over 5 maximum years by sex, with 1 and with 3 years per cohort: the
// diagnosis-year selection the page adds takes the cases make_period_cases.py counted from the generator's CSV
// copies of the data, and the session gives the cells of the saved file.
TEST_F(SrvEngineTest, APeriodSessionSelectsTheContributingYearsAndGivesTheCellsOfTheSavedFile) {
  const std::map<std::array<int32_t, 3>, int32_t> reference = ReferencePeriodCases();
  for (const int32_t perCohort : {1, 3}) {
    const std::string name = "period-" + std::to_string(perCohort);
    TSurvivalDialog& dialog = New();
    ASSERT_TRUE(dialog.GetTablePage()->AddToAxis(dialog.GetTablePage()->GetAxisTree(), "Row", "Sex"));
    ui.ExpectBox(kToPeriodChanged, "Period Survival").Answer(IDOK);
    TDialogDriver(*dialog.GetStatisticPage()).Click(kPeriodSurvivalId);
    TDialogDriver page(Page(dialog));
    page.SetText(P::kMaximumYearsId, "5");
    page.SetText(P::kYearsPerCohortId, std::to_string(perCohort));
    page.SetText(P::kEstimateYearsId, "2021");
    ExpectSameCells(dialog, name);
    const TSubset* subset = dialog.Session.GetSubset(kPeriodYearsSubset, 0);
    ASSERT_NE(subset, nullptr) << name;
    EXPECT_EQ(dialog.Session.GetFileLinkType(), 0) << name << ": the years are a field of the case file";

    std::map<std::array<int32_t, 3>, int32_t> selected;
    TObCalcDatabase cases(&dialog.Session, TObCalcDatabase::kCases);
    for (int16_t n = 0; n < cases.GetNumFiles(); ++n) {
      cases.OpenFile(n);
      CBFFile& file = *cases.GetFile();
      file.AllRecords();
      QmExecSimpleSearch(file, subset->GetStatement(), true, QmDefaultProgress);
      const auto year = static_cast<uint16_t>(file.GetFieldNumber("Year of Diagnosis"));
      for (int32_t record = file.GotoFirstRecord(); record != 0; record = file.NextRecord()) {
        ++selected[std::array<int32_t, 3>{perCohort, n + 1, file.GetCurrentRecord()->GetFieldAsLong(year)}];
      }
    }
    std::map<std::array<int32_t, 3>, int32_t> expected;
    for (const auto& [key, count] : reference) {
      if (key[0] == perCohort) {
        expected[key] = count;
      }
    }
    EXPECT_FALSE(expected.empty()) << name;
    EXPECT_EQ(selected, expected) << name << ": " << subset->GetStatement();
    CloseSessionWindows();
  }
}

}  // namespace
}  // namespace session_test
