// The four kinds of result window: their statistic display tables, the rows and columns their Options command
// hides, and the footnotes that follow each page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/results/incidence_matrix.h"
#include "client/results/page_kind_matrices.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "tests/client/results/matrix_window_fixture.h"

namespace matrix_window_test {
namespace {

using W = TMDIMatrix;

// Sets flag bits on column labels of every page: {column, bits}.
void FlagColumns(VellMatrix3& matrix, const std::vector<std::pair<int32_t, uint32_t>>& columns) {
  for (int32_t page = 0; page < matrix.GetNumPages(); ++page) {
    for (const auto& [col, bits] : columns) {
      QmMatrixLabel& label = *matrix.GetPage(page)->GetColLabel(col);
      // Adds the bits to those already set, so earlier flags stay.
      label.SetFlags(label.GetFlags() | bits);
    }
  }
}

bool Hidden(const QmMatrixLabel& label) {
  return (label.GetFlags() & kLabelHidden) != 0;
}

class MatrixKindsTest : public MatrixWindowFixture {};

TEST_F(MatrixKindsTest, TheRateTableCountsStatisticsAndOptionsHideRowsAndColumns) {
  TSession rate(statistic_codes::kCrudeRates);
  rate.SetParameter(rate_parameters::kTrendsOnFrequencies, 1);
  rate.SetParameter(rate_parameters::kIncludeCountRows, 1);
  // Set before OpenedWindow, so that the window opens on a matrix that already has these flags and
  // cells.
  prepare = [](VellMatrix3& matrix) {
    FlagColumns(matrix, {{0, 0x40}, {1, 0x100}, {2, 0x200}, {3, 0x800}});
    for (int32_t page = 0; page < 2; ++page) {
      VellMatrix2& p = *matrix.GetPage(page);
      for (int32_t row = 0; row < 20; ++row) {
        // The conditional binds less tightly than the ||, so row 3 is 0 on both pages, row 4 is 0
        // on page 0 only, and the other rows hold 5.
        grid_test::SetCell(p, row, 2, row == 3 || (row == 4 && page == 0) ? 0 : 5, 0);
      }
      p.GetRowLabel(10)->SetFlags(0x40);
      p.GetRowLabel(11)->SetFlags(0x1000);
      p.GetRowLabel(12)->SetFlags(0x2000);
    }
  };
  auto& window = dynamic_cast<TMDIIncidenceMatrix&>(OpenedWindow(Path("rates.vim"), rate, {0, 0}));
  // In this table a flag lands at its bit number less 6: 0x40 (bit 6) is entry 0, 0x100 entry 2,
  // 0x200 entry 3 and 0x800 entry 5.
  EXPECT_EQ(window.DisplayTable(), (std::array<int32_t, 10>{2, 0, 2, 2, 0, 2, 0, 0, 0, 0}));
  // Four flagged columns count as five statistics, because one of them counts twice.
  EXPECT_EQ(window.GetNumStatistics(), 1 + 2 + 1 + 1);

  // The steps are registered before the command, since the dialog runs and closes within it.
  ui.ExpectDialog("MatrixOptionsBox", [](TDialogDriver& d) {
    d.Click(112);
    d.Click(116);
    d.Click(117);
    d.Click(105);
    d.Click(IDOK);
  });
  Command(TMDIMatrix::kOptions);
  const QmMatrix2& page = window.Grid().GetPage();
  // Row 3 goes because its count is 0 on both pages; row 4 stays because page 1 has 5 there. Of
  // the flagged rows, 10 and 11 go and 12 stays with these options.
  const struct {
    int32_t row;
    bool hidden;
  } rows[] = {{3, true}, {4, false}, {5, false}, {10, true}, {11, true}, {12, false}};
  for (const auto& r : rows) {
    EXPECT_EQ(Hidden(*page.GetRowLabel(r.row)), r.hidden) << r.row;
  }
  EXPECT_TRUE(Hidden(*page.GetColLabel(2))) << "the counts column";
  EXPECT_FALSE(Hidden(*page.GetColLabel(0)));
  // The entry drops from 2 to 1 when its column is hidden, which keeps it apart from 0, a
  // statistic the matrix does not have.
  EXPECT_EQ(window.DisplayTable()[3], 1);
  EXPECT_TRUE(window.Grid().IsModified());
  // Three of the choices are also kept as flags of the matrix.
  EXPECT_EQ(window.Matrix().GetFlags() & (0x100 | 0x200 | 0x2000), 0x100 | 0x200 | 0x2000);
}

TEST_F(MatrixKindsTest, TheColumnOrderLeavesTheStatisticsLevelOut) {
  prepare = [](VellMatrix3& matrix) {
    FlagColumns(matrix, {{0, 0x40}, {1, 0x100}, {2, 0x800}});
    for (int32_t page = 0; page < matrix.GetNumPages(); ++page) {
      // Together with the "Sex" level from Matrix this makes three levels, with the statistics
      // last.
      matrix.GetPage(page)->AddColLevel(-1, "Race");
      matrix.GetPage(page)->AddColLevel(-1, "Statistic");
    }
  };
  auto& window =
      dynamic_cast<TMDIIncidenceMatrix&>(OpenedWindow(Path("order.vim"), TSession(statistic_codes::kCrudeRates), {0}));
  // Three flagged columns give 1 + 2 + 1, one of them counting twice as in the rate table test.
  EXPECT_EQ(window.GetNumStatistics(), 4);
  EXPECT_TRUE(Enabled(TMDIMatrix::kOrderColumns));
  EXPECT_FALSE(Enabled(TMDIMatrix::kOrderRows)) << "one row level";
  // Copied as a string, so that the text from before the command can still be compared after it.
  const std::string before = window.Grid().GetPage().GetColLevels()->GetLabel(0);
  ui.ExpectDialog("OrderBox", [](TDialogDriver& d) {
    EXPECT_EQ(d.GetItems(100), (std::vector<std::string>{"Sex", "Race"}));
    d.Click(IDOK);
  });
  Command(TMDIMatrix::kOrderColumns);
  EXPECT_EQ(window.Grid().GetPage().GetColLevels()->GetLabel(0), before) << "an unchanged order";
  // Picks "Race", the second entry, and moves it up in front of "Sex".
  ui.ExpectDialog("OrderBox", [](TDialogDriver& d) {
    d.Select(100, 1);
    d.Click(101);
    d.Click(IDOK);
  });
  Command(TMDIMatrix::kOrderColumns);
  const QmMatrixLabel& levels = *window.Grid().GetPage().GetColLevels();
  EXPECT_EQ(std::string(levels.GetLabel(0)), "Race");
  EXPECT_EQ(std::string(levels.GetLabel(1)), "Sex");
  EXPECT_EQ(std::string(levels.GetLabel(2)), "Statistic") << "the statistics stay last";
}

TEST_F(MatrixKindsTest, TheDisplayTablesOfThePageKinds) {
  prepare = [](VellMatrix3& matrix) { FlagColumns(matrix, {{0, 0x40}, {1, 0x80000000}, {2, 0x200000}}); };
  // The cast to a reference throws if OpenedWindow made a window of another class, so it also
  // checks that this session opens a survival window.
  auto& survival = dynamic_cast<TMDISurvivalMatrix&>(
      OpenedWindow(Path("s.vsm"), TSession(statistic_codes::kRelativeSurvival), {0x80}));
  std::vector<int32_t> expected(21, 0);
  expected[11] = 2;
  EXPECT_EQ(survival.DisplayTable(), expected) << "no life page: only the summary entries of page 0";

  auto& life = dynamic_cast<TMDISurvivalMatrix&>(
      OpenedWindow(Path("l.vsm"), TSession(statistic_codes::kRelativeSurvival), {0x80, 0x40}));
  // The columns have the same flags as before; the second page, of kind 0x40, is what adds entries
  // 0 and 19 to the summary's entry 11.
  expected[0] = 2;
  expected[19] = 2;
  EXPECT_EQ(life.DisplayTable(), expected);

  TSession counts(statistic_codes::kMpSir);
  // With this table type the third column's 0x400 leaves no entry in the table, and Options opens
  // the dialog named below.
  counts.SetParameter(mpsir_parameters::kOutputTableType, 1);
  prepare = [](VellMatrix3& matrix) { FlagColumns(matrix, {{0, 0x40}, {1, 0x100}, {2, 0x400}}); };
  auto& sir = dynamic_cast<TMDISIRMatrix&>(OpenedWindow(Path("m.vmm"), counts, {0}));
  std::vector<int32_t> sirExpected(12, 0);
  sirExpected[0] = 2;
  sirExpected[2] = 2;
  EXPECT_EQ(sir.DisplayTable(), sirExpected) << "the first three entries only";
  ui.ExpectDialog("MatrixSIRFreqOptionsBox", [](TDialogDriver& d) { d.Click(IDCANCEL); });
  Command(TMDIMatrix::kOptions);

  prepare = [](VellMatrix3& matrix) { FlagColumns(matrix, {{0, 0x40}, {1, 0x20000}}); };
  auto& prevalence = dynamic_cast<TMDIPrevMatrix&>(
      OpenedWindow(Path("p.vpm"), TSession(statistic_codes::kCrudePrevalence), {0x40, 0x40}));
  // The 22 entries are two halves, one per kind of page. Both pages are of kind 0x40, so the
  // second column's 0x20000 leaves no entry.
  std::vector<int32_t> prevalenceExpected(22, 0);
  prevalenceExpected[0] = 2;
  EXPECT_EQ(prevalence.DisplayTable(), prevalenceExpected) << "pages of one kind fill one half";
}

TEST_F(MatrixKindsTest, TheFootnotesFollowEachPage) {
  prepare = [](VellMatrix3& matrix) {
    matrix.GetPage(0)->SetFootnote("One line");
    matrix.GetPage(1)->SetFootnote("First\nSecond\nThird\nFourth");
  };
  TMDIMatrix& window = OpenedWindow(Path("notes.vsm"), TSession(statistic_codes::kRelativeSurvival), {0x40, 0x40});
  EXPECT_EQ(window.Client().FootnoteStatic().GetText(), "One line");
  // Measured while page 0 is shown, for the comparison after the change of page.
  const int oneLine = window.Client().FootnoteStatic().GetWindowRect().Height();
  Command(W::kNextPage);
  EXPECT_EQ(window.Client().FootnoteStatic().GetText(), "First\nSecond\nThird\nFourth");
  // Four lines of 6 units and a margin of 5 make 29.
  EXPECT_EQ(window.Client().GetFootnoteHeight(), 4 * 6 + 5);
  EXPECT_GT(window.Client().FootnoteStatic().GetWindowRect().Height(), oneLine);
}

TEST_F(MatrixKindsTest, SurvivalOptionsHideTheColumnsOfTheVisitedPageKinds) {
  TSession survival(statistic_codes::kRelativeSurvival);
  survival.SetParameter(survival_parameters::kPeriodMethod, 1);
  survival.SetParameter(survival_parameters::kStandardLifeTable, 1);
  survival.SetParameter(survival_parameters::kPeriodDetail, 0);
  prepare = [](VellMatrix3& matrix) {
    // Columns 1 and 3 share 0x2000, but column 1 has 0x200000 as well; this difference decides
    // below which of them is hidden.
    FlagColumns(matrix, {{0, 0x40}, {1, 0x2000 | 0x200000}, {2, 0x4000}, {3, 0x2000}});
  };
  TMDIMatrix& window = OpenedWindow(Path("pairs.vsm"), survival, {0x40, 0x200});
  ui.ExpectDialog("MatrixSurvOptionsBox", [](TDialogDriver& d) {
    d.Click(139);
    d.Click(IDOK);
  });
  Command(W::kOptions);
  // On page 1 columns 1 and 2 go, while column 3, with 0x2000 alone, stays. Page 0 has the same
  // column flags but is of another kind, so its column 1 is not touched.
  const struct {
    int32_t page;
    int32_t col;
    bool hidden;
  } cases[] = {{1, 0, false}, {1, 1, true}, {1, 2, true}, {1, 3, false}, {0, 1, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(Hidden(*window.Matrix().GetPage(c.page)->GetColLabel(c.col)), c.hidden) << c.page << " " << c.col;
  }
}

}  // namespace
}  // namespace matrix_window_test
