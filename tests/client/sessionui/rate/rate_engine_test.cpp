// End to end over the sample database: the session the rate dialog hands to Execute, computed by the rate
// calculation in the program, gives the cells that run-session gives for the file the dialog saved; and the cases
// and populations of a crude-rates session made in the dialog are those that make_rate_counts.py summed from the
// generator's CSV copies of the data under the database's standard selections of malignant behaviour, known age and
// male or female sex (tests/fixtures/sessionui/rate_counts.txt).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include "apps/run_session/matrix_text.h"
#include "client/sessionui/rate/rate_dialog.h"
#include "client/sessionui/rate/rate_selection_page.h"
#include "client/sessionui/rate/rate_statistic_page.h"
#include "client/sessionui/rate/rate_table_page.h"
#include "engine/catalog/database_ini.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "tests/client/sessionui/rate/rate_fixture.h"
#include "tests/support/engine_round_trip.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

const std::string kSamples = ORBALUX_SAMPLES;
// The column heading flags of counts and populations.
constexpr uint32_t kCountColumn = 0x200;
constexpr uint32_t kPopulationColumn = 0x400;

using TSexRace = std::pair<int, int>;

// Cases and population by sex and race, as the reference script summed them.
std::map<TSexRace, std::pair<double, double>> ReferenceCounts() {
  std::ifstream table(RATE_COUNTS_TABLE);
  std::map<TSexRace, std::pair<double, double>> counts;
  std::string line;
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream fields(line);
    int sex = 0;
    int race = 0;
    double cases = 0;
    double population = 0;
    fields >> sex >> race >> cases >> population;
    counts[{sex, race}] = {cases, population};
  }
  return counts;
}

class RateEngineTest : public RateFixture {
 protected:
  RateEngineTest() {
    catalogue_.Clear();
    catalogue_.AddLocation((kSamples + "/database").c_str());
    EXPECT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));
  }

  // A new rate session of the statistic with Sex and Race as rows, made in the dialog.
  TRateDialog& Made(int statistic) {
    TRateDialog& dialog = RateWindow(nullptr).Rate();
    TRateStatisticPage& statisticPage = *dialog.GetStatisticPage();
    if (statistic >= statistic_codes::kCrudeTrends) {
      // Trends need groups of several years: the user's periods of the year of diagnosis.
      AddRegrouping(*dialog.Database, "Diagnosis Periods", "Year of Diagnosis",
                    {{"192-201", "1992-2001"}, {"202-211", "2002-2011"}, {"212-221", "2012-2021"}});
      statisticPage.UpdateTrendVar();
      statisticPage.UpdateControls();
    }
    TDialogDriver driver(statisticPage);
    driver.Click(TRateStatisticPage::kCrudeRatesId + statistic - 1);
    if (statistic >= statistic_codes::kCrudeTrends) {
      driver.Select(TRateStatisticPage::kTrendVariableId, 0);
    }
    // The populations have no field of the limited-use selection: it stays off.
    TDialogDriver(*dialog.GetPage(TRateDialog::kSelectionTab)).Click(TRateSelectionPage::kLimitedUseId);
    TRateTablePage& table = *dialog.GetTablePage();
    EXPECT_TRUE(table.AddToAxis(table.GetAxisTree(), "Row", "Sex"));
    EXPECT_TRUE(table.AddToAxis(table.GetAxisTree(), "Row", "Race"));
    return dialog;
  }
  // The Execute road up to the job: the pages stored and every check passed.
  static bool Executable(TRateDialog& dialog) {
    return dialog.StorePages(true) && dialog.VerifySession() && dialog.CheckDatabaseRequirements();
  }
  // The session computed here, its result read back.
  void Compute(const TSession& session, VellMatrix3& matrix) {
    engine_round_trip::ComputeMatrix(session, folder_.Path("computed.vim"), matrix);
  }

  io_test::TempDir folder_;
};

TEST_F(RateEngineTest, TheExecutedSessionGivesTheCellsOfTheSavedFile) {
  for (const int statistic :
       {statistic_codes::kCrudeRates, statistic_codes::kAgeAdjustedRates, statistic_codes::kCrudeTrends}) {
    TRateDialog& dialog = Made(statistic);
    ASSERT_TRUE(Executable(dialog)) << statistic;
    EXPECT_EQ(dialog.Session.GetStatistic(), statistic);
    const std::string saved = folder_.Path("saved.vi");
    ASSERT_TRUE(dialog.SaveSession(saved.c_str(), false));
    VellMatrix3 matrix;
    Compute(dialog.Session, matrix);
    const std::string lines = run_session::MatrixCellLines(matrix);
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(lines, engine_round_trip::ProgramCells(RUN_SESSION_PROGRAM, saved)) << statistic;
    CloseSessionWindows();
  }
}

TEST_F(RateEngineTest, CrudeRatesCountTheCasesAndPopulationsOfTheStandardSelections) {
  TRateDialog& dialog = Made(1);
  ASSERT_TRUE(Executable(dialog));
  EXPECT_EQ(dialog.Session.GetParameter(rate_parameters::kGeneralStandardSelections), 0x444);
  VellMatrix3 matrix;
  Compute(dialog.Session, matrix);
  const std::map<std::string, int> sexes = {{"Male", 1}, {"Female", 2}};
  const std::map<std::string, int> races = {{"White", 1}, {"Black", 2}, {"Other", 3}};
  std::map<TSexRace, std::pair<double, double>> computed;
  const VellMatrix2& cells = *matrix.GetPage(0);
  for (int32_t row = 0; row < cells.GetNumRowLabels(); ++row) {
    const QmMatrixLabel& label = *cells.GetRowLabel(row);
    if (label.GetNumLabels() < 2 || !sexes.contains(label.GetLabel(0)) || !races.contains(label.GetLabel(1))) {
      continue;
    }
    const TSexRace key{sexes.at(label.GetLabel(0)), races.at(label.GetLabel(1))};
    for (int32_t column = 0; column < cells.GetNumColLabels(); ++column) {
      const uint32_t flags = cells.GetColLabel(column)->GetFlags();
      if ((flags & kCountColumn) != 0) {
        computed[key].first = cells.GetNumber(row, column);
      } else if ((flags & kPopulationColumn) != 0) {
        computed[key].second = cells.GetNumber(row, column);
      }
    }
  }
  const std::map<TSexRace, std::pair<double, double>> expected = ReferenceCounts();
  ASSERT_EQ(expected.size(), 6u);
  EXPECT_EQ(computed, expected);
}

}  // namespace
}  // namespace session_test
