// End to end over the sample database: the frequency session the dialog hands to Execute, computed by the
// frequency calculation in the program, gives the cells that run-session gives for the file the dialog saved; and
// its counts by year of diagnosis and sex are those that make_frequency_counts.py took from the generator's CSV
// copies of the data under the database's standard selections of malignant behaviour, known age and male or female
// sex (tests/fixtures/sessionui/frequency_counts.txt).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "apps/run_session/matrix_text.h"
#include "client/sessionui/common/selection_page.h"
#include "client/sessionui/frequency/freq_dialog.h"
#include "client/sessionui/frequency/freq_statistic_page.h"
#include "client/sessionui/frequency/freq_table_page.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/frequency_parameters.h"
#include "engine/session/session.h"
#include "tests/client/sessionui/frequency/freq_fixture.h"
#include "tests/support/engine_round_trip.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

const std::string kSamples = ORBALUX_SAMPLES;
// The column heading flag of counts.
constexpr uint32_t kCountColumn = 0x200;

using TYearSex = std::pair<int, int>;

std::map<TYearSex, double> ReferenceCounts() {
  std::ifstream table(FREQUENCY_COUNTS_TABLE);
  std::map<TYearSex, double> counts;
  std::string line;
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream fields(line);
    int year = 0;
    int sex = 0;
    double cases = 0;
    fields >> year >> sex >> cases;
    counts[{year, sex}] = cases;
  }
  return counts;
}

class FreqEngineTest : public FreqFixture {
 protected:
  FreqEngineTest() {
    catalogue_.Clear();
    catalogue_.AddLocation((kSamples + "/database").c_str());
    EXPECT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));
  }

  // Counts by year of diagnosis (rows) and sex (columns) with row percentages (the groupings of the years
  // overlap, which column percentages refuse), made in the dialog.
  TFreqDialog& Made() {
    TFreqDialog& dialog = FreqWindow(nullptr).Freq();
    dialog.SelectPage(TFreqDialog::kStatisticTab);
    TDialogDriver(*dialog.GetStatisticPage()).Click(TFreqStatisticPage::kRowId);
    // As for the rate sessions, the limited-use selection stays off.
    dialog.SelectPage(TFreqDialog::kSelectionTab);
    TDialogDriver(*dialog.GetPage(TFreqDialog::kSelectionTab)).Click(TSelectionPage::kLimitedUseId);
    TFreqTablePage& table = *dialog.GetTablePage();
    EXPECT_TRUE(table.AddToAxis(table.GetAxisTree(), "Row", "Year of Diagnosis"));
    EXPECT_TRUE(table.AddToAxis(table.GetAxisTree(), "Column", "Sex"));
    return dialog;
  }

  io_test::TempDir folder_;
};

TEST_F(FreqEngineTest, TheExecutedSessionGivesTheCellsOfTheSavedFileAndTheReferenceCounts) {
  TFreqDialog& dialog = Made();
  ASSERT_TRUE(dialog.StorePages(true) && dialog.VerifySession() && dialog.CheckDatabaseRequirements());
  EXPECT_EQ(dialog.Session.GetParameter(frequency_parameters::kPercentagesDimension), 1);
  EXPECT_EQ(dialog.Session.GetParameter(frequency_parameters::kGeneralStandardSelections), 0x444);
  const std::string saved = folder_.Path("saved.vf");
  ASSERT_TRUE(dialog.SaveSession(saved.c_str(), false));
  VellMatrix3 matrix;
  engine_round_trip::ComputeMatrix(dialog.Session, folder_.Path("computed.vfm"), matrix);
  const std::string lines = run_session::MatrixCellLines(matrix);
  EXPECT_FALSE(lines.empty());
  EXPECT_EQ(lines, engine_round_trip::ProgramCells(RUN_SESSION_PROGRAM, saved));

  const std::map<std::string, int> sexes = {{"Male", 1}, {"Female", 2}};
  std::map<TYearSex, double> computed;
  const VellMatrix2& page = *matrix.GetPage(0);
  for (int32_t row = 0; row < page.GetNumRowLabels(); ++row) {
    const std::string year = page.GetRowLabel(row)->GetLabel(0);
    if (year.size() != 4 || year.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    for (int32_t column = 0; column < page.GetNumColLabels(); ++column) {
      const QmMatrixLabel& label = *page.GetColLabel(column);
      if ((label.GetFlags() & kCountColumn) != 0 && sexes.contains(label.GetLabel(0))) {
        computed[{std::stoi(year) - 1800, sexes.at(label.GetLabel(0))}] = page.GetNumber(row, column);
      }
    }
  }
  const std::map<TYearSex, double> expected = ReferenceCounts();
  ASSERT_EQ(expected.size(), 60u);
  EXPECT_EQ(computed, expected);
}

}  // namespace
}  // namespace session_test
