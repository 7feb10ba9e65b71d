// The level labels of the MP-SIR result layout: a leading "* " dropped at the first level only, the text cut at its
// first "~", blanks trimmed, "Total" past the groups of "Event Number", one empty page text without page variables,
// and the cell of a page, row and column group from the variables' strides.
#include "engine/sir/sir_matrix.h"
#include "engine/session/statistic_codes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/calc/calc_var.h"
#include "engine/session/session.h"
#include "tests/engine/sir/sir_test_support.h"

namespace {

using sir_test::Variable;

class SIRMatrixTest : public ::testing::Test {
 protected:
  SIRMatrixTest() {
    session_.AddVariable(Variable("Site", TSessionVar::kRow, 9, 0, {{"* Lung~and bronchus", "3"}, {"* Colon", "5"}}));
    session_.AddVariable(Variable("Sex", TSessionVar::kColumn, 2, 0, {{"  Male  ", "1"}, {"Female ~2", "2"}}));
    TSessionVar number = Variable("Event Number", TSessionVar::kPage, 50, 0, {{"Event 1", "1"}, {"Event 2", "2"}});
    number.SetOrigin(TSessionVar::kCalculated);
    session_.AddVariable(number);
    // "Event Number" has its Total group as the calculation builds it.
    TSessionVar withTotal(number);
    withTotal.AddFormat("Total", "0-50", nullptr);
    vars_.push_back(std::make_unique<TCalcVar>(*session_.GetVariable("Site")));
    vars_.push_back(std::make_unique<TCalcVar>(*session_.GetVariable("Sex")));
    vars_.push_back(std::make_unique<TCalcVar>(withTotal));
    // Cells run site, sex, event number (the fastest); each dimension has one variable.
    vars_[0]->SetMultiplier(6);
    vars_[1]->SetMultiplier(3);
    vars_[2]->SetMultiplier(1);
    for (auto& var : vars_)
      var->SetMatrixMultiplier(1);
  }

  TSession session_{statistic_codes::kMpSir};
  std::vector<std::unique_ptr<TCalcVar>> vars_;
};

TEST_F(SIRMatrixTest, LevelLabelsAndCells) {
  const SIRMatrix matrix(session_, vars_,
                         {SIRMatrix::Levels{{2, 2}}, SIRMatrix::Levels{{0, 0}}, SIRMatrix::Levels{{1, 1}}});
  EXPECT_EQ(matrix.GetNumPages(), 3);
  EXPECT_EQ(matrix.GetNumRows(), 2);
  EXPECT_EQ(matrix.GetNumCols(), 2);
  const struct {
    SIRMatrix::Label label;
    std::vector<std::string> texts;
    std::vector<int16_t> levels;
  } cases[] = {
      {matrix.GetRowLabel(0), {"Lung"}, {0}},     // "* " and the text after "~" go at level 0
      {matrix.GetRowLabel(1), {"* Colon"}, {1}},  // an asterisk at another level stays
      {matrix.GetColLabel(0), {"Male"}, {0}},     // blanks trimmed
      {matrix.GetColLabel(1), {"Female "}, {1}},  // cut at the first "~"
      {matrix.GetPageLabel(1), {"Event 2"}, {1}},
      {matrix.GetPageLabel(2), {"Total"}, {2}},  // past the groups of "Event Number"
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.label.texts, c.texts);
    EXPECT_EQ(c.label.levels, c.levels);
  }
  EXPECT_EQ(matrix.CellIndex(2, 1, 0), 1 * 6 + 0 * 3 + 2);

  const SIRMatrix flat(session_, vars_, {SIRMatrix::Levels{}, SIRMatrix::Levels{{0, 0}}, SIRMatrix::Levels{}});
  EXPECT_EQ(flat.GetNumPages(), 1);
  EXPECT_EQ(flat.GetNumCols(), 1);
  EXPECT_EQ(flat.GetPageLabel(0).texts, std::vector<std::string>{""});
  EXPECT_TRUE(flat.GetColLabel(0).texts.empty());
}

}  // namespace
