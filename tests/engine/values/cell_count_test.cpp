// The cell count of a limited-duration prevalence result: the standard output's columns x rows x pages, the survival
// outputs' dimension 3, both, or neither; worked by hand from the dimension rules.
#include "engine/values/cell_count.h"
#include "engine/session/statistic_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"

namespace {

TSessionVar Grouped(int32_t dimension, int32_t formats, int32_t type = TSessionVar::kNotSpecial) {
  TSessionVar variable("V", dimension, formats, TSessionVar::kNotSpecial);
  for (int32_t i = 0; i < formats; ++i) {
    variable.AddFormat(std::to_string(i).c_str(), std::to_string(i).c_str(), nullptr);
  }
  variable.SetType(type);
  return variable;
}

TEST(CellCountTest, EachOutputAddsItsCells) {
  // Statistic 12 (crude prevalence percents): 7 columns without parameter 24; 4 rows; 3 pages; a cohort variable of
  // 2 groups multiplies dimension 3, which is 8 for the survival summary and 2 x 7 for two detailed intervals.
  TSession session(statistic_codes::kCrudePrevalence);
  session.AddVariable(Grouped(TSessionVar::kRow, 4));
  session.AddVariable(Grouped(TSessionVar::kPage, 3));
  session.AddVariable(Grouped(TSessionVar::kRow, 2, TSessionVar::kCohort));
  session.SetParameter(prevalence_parameters::kMaxIntervals, 2);
  struct Case {
    double standard, summary, detailed;
    int32_t cells;
  };
  const int32_t standard = 7 * (4 * 2 * 3);
  const std::vector<Case> cases = {
      {0, 0, 0, 0},         {1, 0, 0, standard},        {0, 1, 0, 8 * 2},
      {0, 0, 1, 2 * 7 * 2}, {0, 1, 1, (8 + 2 * 7) * 2}, {1, 1, 1, standard + (8 + 2 * 7) * 2}};
  for (const Case& c : cases) {
    session.SetParameter(prevalence_parameters::kStandardPrevalenceTable, c.standard);
    session.SetParameter(prevalence_parameters::kSurvivalSummary, c.summary);
    session.SetParameter(prevalence_parameters::kDetailedSurvival, c.detailed);
    EXPECT_EQ(ComputeCellCount(session), c.cells) << c.standard << c.summary << c.detailed;
  }
}

TEST(CellCountTest, ACountBeyondThirtyTwoBitsIsHeldAtTheLargest) {
  TSession session(statistic_codes::kAgeAdjustedPrevalence);
  session.SetParameter(prevalence_parameters::kStandardPrevalenceTable, 1);
  for (int i = 0; i < 4; ++i) {
    session.AddVariable(Grouped(TSessionVar::kRow, 1000));
  }
  EXPECT_EQ(ComputeCellCount(session), 2147483647);
}

}  // namespace
