// End to end over the sample database: the relative survival sample opened in the survival dialog and changed on
// four pages gives, as the dialog hands it to Execute and computed by the survival calculation in the program, the
// cells that run-session gives for the file the dialog saved; and the same session made observed survival in the
// dialog, without the expected-rate exclusions (and the Z test) and with four standard selections, starts each cohort
// with the cases that make_survival_counts.py counted from the generator's CSV copies of the data
// (tests/fixtures/sessionui/survival_counts.txt).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/run_session/matrix_text.h"
#include "client/sessionui/survival/survival_output_page.h"
#include "client/sessionui/survival/survival_parameters_page.h"
#include "client/sessionui/survival/survival_selection_page.h"
#include "client/sessionui/survival/survival_statistic_page.h"
#include "client/sessionui/survival/survival_table_page.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/io/qm_io.h"
#include "tests/client/sessionui/survival/survival_fixture.h"
#include "tests/support/engine_round_trip.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

const std::string kSamples = ORBALUX_SAMPLES;

std::map<int, double> ReferenceCounts() {
  std::ifstream table(SURVIVAL_COUNTS_TABLE);
  std::map<int, double> counts;
  std::string line;
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream fields(line);
    int cohort = 0;
    double cases = 0;
    fields >> cohort >> cases;
    counts[cohort] = cases;
  }
  return counts;
}

class SurvivalEngineTest : public SurvivalFixture {
 protected:
  SurvivalEngineTest() {
    catalogue_.Clear();
    catalogue_.AddLocation((kSamples + "/database").c_str());
    EXPECT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));
  }

  // The relative survival sample in a survival window, marked edited so that it keeps its settings; without its Z
  // test when asked (observed survival has none).
  TSurvivalDialog& Opened(bool zTest = true) {
    sample_ = TSession();
    QmIO stream((kSamples + "/survival-relative.vs").c_str(), QM_IO_READ);
    sample_.Read(stream);
    sample_.SetParameter(survival_parameters::kModified, 1);
    if (!zTest) {
      sample_.SetParameter(survival_parameters::kZTestInterval, 0);
    }
    return SurvivalWindow(&sample_).Survival();
  }
  // Stores the pages, passes the checks and saves the session; false (after a test failure) when any step fails.
  bool Ready(TSurvivalDialog& dialog, const std::string& saved) {
    EXPECT_TRUE(dialog.StorePages(true));
    EXPECT_TRUE(dialog.VerifySession());
    EXPECT_TRUE(dialog.CheckDatabaseRequirements());
    EXPECT_TRUE(dialog.SaveSession(saved.c_str(), false));
    return !HasFailure();
  }
  void Compute(const TSession& session, VellMatrix3& matrix) {
    engine_round_trip::ComputeMatrix(session, folder_.Path("computed.vsm"), matrix);
  }

  TSession sample_;
  io_test::TempDir folder_;
};

TEST_F(SurvivalEngineTest, TheExecutedSessionGivesTheCellsOfTheSavedFile) {
  TSurvivalDialog& dialog = Opened();
  dialog.SelectPage(TSurvivalDialog::kStatisticTab);
  TDialogDriver(*dialog.GetStatisticPage()).SetText(TSrvStatisticPage::kConfidenceId, "90");
  dialog.SelectPage(TSurvivalDialog::kSelectionTab);
  TDialogDriver(*dialog.GetSelectionPage()).Click(TSrvSelectionPage::kReportingId);
  TSrvTablePage& table = *dialog.GetTablePage();
  ASSERT_TRUE(table.AddToAxis(table.GetAxisTree(), "Column", "Race"));
  dialog.SelectPage(TSurvivalDialog::kOutputTab);
  TDialogDriver(*dialog.GetOutputPage()).SetText(TSrvOutputPage::kTitleId, "Relative survival, edited");
  const std::string saved = folder_.Path("saved.vs");
  ASSERT_TRUE(Ready(dialog, saved));
  EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kConfidenceLevel), 90);
  EXPECT_EQ(static_cast<int32_t>(dialog.Session.GetParameter(survival_parameters::kSurvivalSelections)) & 0x10, 0x10);
  VellMatrix3 matrix;
  Compute(dialog.Session, matrix);
  const std::string lines = run_session::MatrixCellLines(matrix);
  EXPECT_FALSE(lines.empty());
  EXPECT_EQ(lines, engine_round_trip::ProgramCells(RUN_SESSION_PROGRAM, saved));
}

TEST_F(SurvivalEngineTest, ObservedSurvivalStartsEachCohortWithTheReferenceCases) {
  TSurvivalDialog& dialog = Opened(false);
  dialog.SelectPage(TSurvivalDialog::kStatisticTab);
  TDialogDriver(*dialog.GetStatisticPage()).Click(TSrvStatisticPage::kObservedId);
  dialog.SelectPage(TSurvivalDialog::kSelectionTab);
  TDialogDriver selection(*dialog.GetSelectionPage());
  for (const int id :
       {TSrvSelectionPage::kAgeNotFoundId, TSrvSelectionPage::kInvalidYearId, TSrvSelectionPage::kOtherNotFoundId}) {
    ASSERT_TRUE(selection.IsChecked(id)) << id;
    selection.Click(id);
  }
  for (const int id : {TSrvSelectionPage::kMalignantId, TSrvSelectionPage::kReportingId, TSrvSelectionPage::kSexId,
                       TSrvSelectionPage::kMultiplePrimariesId}) {
    ASSERT_FALSE(selection.IsChecked(id)) << id;
    selection.Click(id);
  }
  // The new statistic's defaults check the cumulative summary, for which the sample has no intervals.
  dialog.SelectPage(TSurvivalDialog::kParametersTab);
  TDialogDriver parameters(*dialog.GetParametersPage());
  ASSERT_TRUE(parameters.IsChecked(TSrvParamtersPage::kCumulativeSummaryId));
  parameters.Click(TSrvParamtersPage::kCumulativeSummaryId);
  const std::string saved = folder_.Path("observed.vs");
  ASSERT_TRUE(Ready(dialog, saved));
  EXPECT_EQ(dialog.Session.GetStatistic(), statistic_codes::kObservedSurvival);
  EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kSurvivalSelections), 0x04 | 0x08 | 0x10);
  EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kGeneralStandardSelections), 0x400);
  VellMatrix3 matrix;
  Compute(dialog.Session, matrix);
  std::map<int, double> computed;
  // The Table page keeps the database's five stages (in situ to unknown) by sex: the reference's stages 1 to 3 are
  // pages 2 to 7.
  std::vector<std::string> names;
  matrix.GetPageLabels([&names](const char* name) { names.emplace_back(name); }, nullptr);
  ASSERT_EQ(names.size(), 10u);
  EXPECT_EQ(names[2], "Localized/Male");
  EXPECT_EQ(names[7], "Distant/Female");
  for (int32_t cohort = 0; cohort < 6; ++cohort) {
    const VellMatrix2& page = *matrix.GetPage(cohort + 2);
    ASSERT_EQ(page.GetColLabel(0)->GetLabel(0), std::string("Alive at")) << cohort;
    computed[cohort] = page.GetNumber(0, 0);
  }
  EXPECT_EQ(computed, ReferenceCounts());
}

}  // namespace
}  // namespace session_test
