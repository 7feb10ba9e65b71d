// The prevalence calculation's construction and set-up on hand-built sessions: which variables it keeps, its
// calculation variables, the prevalence cells and survival cohorts with their arrays, and the set-up refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/prevalence/prev_calc.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_exception.h"
#include "tests/engine/survival/survival_test_support.h"

namespace {

using survival_test::MessageOf;
constexpr auto Variable = survival_test::NumberedVariable;

// A 10-year prevalence session at January 2021 by sex, with survival cohorts by stage.
TSession PrevalenceSession(int32_t statistic) {
  TSession session(statistic);
  session.SetParameter(prevalence_parameters::kPrevalenceMonth, 1);
  session.SetParameter(prevalence_parameters::kPrevalenceYear, 2021);
  session.SetParameter(prevalence_parameters::kDurationYears, 10);
  session.SetParameter(prevalence_parameters::kMaxIntervals, 121);
  session.SetParameter(prevalence_parameters::kStandardPrevalenceTable, 1);
  session.SetParameter(prevalence_parameters::kSurvivalSummary, 1);
  session.SetParameter(prevalence_parameters::kDecimalPlaces, 2);
  session.SetSpecialString(special_strings::kPersonIdVars, "PID~ Reg ~");
  survival_test::SetPrevalenceFields(session);
  session.SetParameter(prevalence_parameters::kConfidenceLimit, 95);
  session.AddFile(TVellFile::kCase, "cases1.cbf");
  session.AddFile(TVellFile::kCase, "cases2.cbf");
  session.AddFile(TVellFile::kPopulation, "populations.cbf");
  session.AddVariable(Variable("Sex", TSessionVar::kRow, TSessionVar::kNotSpecial, 2));
  session.AddVariable(Variable("Stage", TSessionVar::kNotApplicable, TSessionVar::kCohort, 3));
  session.AddVariable(Variable("Site Search", TSessionVar::kRow, TSessionVar::kSearch, 2));
  session.AddVariable(Variable("Unused", TSessionVar::kNotApplicable, TSessionVar::kNotSpecial, 2));
  return session;
}

TEST(PrevCalcSetupTest, CellsAndCohorts) {
  const TSession session = PrevalenceSession(statistic_codes::kCrudePrevalence);
  PrevCalc calc(&session, nullptr);
  calc.Setup();
  EXPECT_EQ(calc.GetSession().GetNumVariables(), 2);
  EXPECT_EQ(calc.GetNumMatrixVars(), 1);
  EXPECT_EQ(calc.GetNumPrevCells(), 2);
  EXPECT_EQ(calc.GetNumIntervals(), 120);
  EXPECT_EQ(calc.GetNumCohorts(), 3);
  EXPECT_EQ(calc.GetNumCohortCells(), 360);
  EXPECT_EQ(calc.GetSurvVar(0).GetMultiplier(), 120);
  ASSERT_NE(calc.GetCohorts(), nullptr);
  EXPECT_EQ(calc.GetCohorts()->GetCells().size(), 360U);
  EXPECT_EQ(calc.GetCohorts()->GetSummaries().size(), 3U);
  EXPECT_EQ(calc.GetExpected(), nullptr);
  EXPECT_EQ(calc.GetAliveCounts().size(), 2U);
  EXPECT_EQ(calc.GetPopulations().size(), 2U);
  EXPECT_TRUE(calc.GetMinFirstInt().empty());
  EXPECT_FALSE(calc.GetAgeAtPrev());
  EXPECT_EQ(calc.GetPatientIDFields(), (std::vector<std::string>{"PID", " Reg "}));
  EXPECT_EQ(calc.GetNumCalcVars(), 8);
  // Set-up; the case selection, survival and prevalence pass of each case file; the population selection and pass;
  // the matrix.
  EXPECT_EQ(calc.GetProgress().GetNumSteps(), 1 + 3 * 2 + 2 + 1);
  EXPECT_EQ(calc.GetCaseSelection().substr(0, 37), "{main.First Malignant}=1 and ( ({main");
  EXPECT_EQ(calc.GetPopSelection(), " ({main.Year} = 221)");
  EXPECT_TRUE(calc.GetStdPopSelection().empty());
  EXPECT_TRUE(calc.GetAgeSet().empty());
  EXPECT_FALSE(calc.GetTwoYearPop());
}

// Statistic 13: the age-adjustment variable ends the calculation variables, and ages are needed at the prevalence
// date; counts need no populations.
TEST(PrevCalcSetupTest, AgeAdjustmentAndCounts) {
  TSession adjusted = PrevalenceSession(statistic_codes::kAgeAdjustedPrevalence);
  adjusted.AddVariable(Variable("Std Age", TSessionVar::kNotApplicable, TSessionVar::kPopulation, 4));
  adjusted.AddVariable(Variable("Age", TSessionVar::kColumn, TSessionVar::kUserAge, 2));
  adjusted.SetSpecialString(special_strings::kAgeVarValues, "0~0-49;1~50-84;2~85-110");
  adjusted.SetParameter(prevalence_parameters::kCasesAliveFirstInterval, 1);
  adjusted.SetParameter(prevalence_parameters::kMinimumFirstInterval, 1);
  PrevCalc calc(&adjusted, nullptr);
  calc.Setup();
  EXPECT_EQ(calc.GetNumMatrixVars(), 3);
  EXPECT_EQ(calc.GetStdAgeVar(), 2);
  EXPECT_EQ(calc.GetAgeVar(), 1);
  EXPECT_EQ(calc.GetNumStdAgeGroups(), 4);
  EXPECT_EQ(calc.GetNumAgeGroups(), 2);
  EXPECT_EQ(calc.GetNumPrevCells(), 16);
  EXPECT_TRUE(calc.GetAgeAtPrev());
  ASSERT_NE(calc.GetAgeValues(), nullptr);
  EXPECT_EQ(calc.GetAgeValues()->GetMaxAge(), 110);
  EXPECT_EQ(calc.GetMinFirstInt(), std::vector<int32_t>(16, INT32_MAX));
  EXPECT_EQ(calc.GetStdPopSelection(), " ({Year} = 0\r\n)  and  ({Std Age} = 1,2,3,4\r\n) ");

  const TSession counts = PrevalenceSession(statistic_codes::kPrevalenceCounts);
  PrevCalc countCalc(&counts, nullptr);
  countCalc.Setup();
  EXPECT_TRUE(countCalc.GetPopulations().empty());
  EXPECT_EQ(countCalc.GetAliveCounts().size(), 2U);
}

// An Age subset admits the ages of the listed age-variable values and narrows the population selections.
TEST(PrevCalcSetupTest, AgeSubset) {
  TSession session = PrevalenceSession(statistic_codes::kCrudePrevalence);
  session.SetSpecialString(special_strings::kAgeVarValues, "0~0-49;1~50-84;2~85-90");
  session.AddSubset("{main.Age Group} = 1,2", "Age", TSubset::kAge);
  PrevCalc calc(&session, nullptr);
  calc.Setup();
  EXPECT_TRUE(calc.GetAgeAtPrev());
  std::vector<bool> expected(91, true);
  std::fill(expected.begin(), expected.begin() + 50, false);
  EXPECT_EQ(calc.GetAgeSet(), expected);
  EXPECT_EQ(calc.GetPopSelection(), "({main.Age Group} = 1,2) and  ({main.Year} = 221)");
}

// The run reads the Age selection as the age variable's values it admits: a statement it cannot read so is refused
// before any record is read, naming the subset's section, its first line and what is wrong, where it used to select
// other cases than its text says (a NOT or another operator read as "=", the last line alone) or to fail after the
// records (values Age Var Values does not list, such as years of diagnosis).
TEST(PrevCalcSetupTest, AgeSubsetsTheRunCannotReadAreRefused) {
  struct Case {
    const char* statement;
    const char* problem;
  };
  const Case cases[] = {
      {"{main.Year} = 2000-2010", "it compares the field \"Year\""},
      {"{main.Age Group} != 1", "its operator is not \"=\" alone"},
      {"{main.Age Group} >= 1", "its operator is not \"=\" alone"},
      {"NOT {main.Age Group} = 1", "its operator is not \"=\" alone"},
      {"{main.Age Group} = 0\r\nOr {main.Age Group} = 2", "it holds 2 comparisons"},
      {"{main.Age Group} = 1-3", "The Age selection admits the age value 3, which Age Var Values does not list"},
      {"{main.Age Group} = {main.Year}", "Invalid item in the Age selection: \" {main.Year}\""},
  };
  for (const Case& c : cases) {
    TSession session = PrevalenceSession(statistic_codes::kCrudePrevalence);
    session.SetSpecialString(special_strings::kAgeVar, "Age Group");
    session.SetSpecialString(special_strings::kAgeVarValues, "0~0-49;1~50-84;2~85-90");
    session.AddSubset(c.statement, "Age", TSubset::kAge);
    const std::string first = std::string(c.statement).substr(0, std::string(c.statement).find('\r'));
    EXPECT_EQ(MessageOf([&] { PrevCalc calc(&session, nullptr); }),
              "Invalid File - \"Line1\" in section [Subset1] is not one comparison of the age variable \"Age Group\" "
              "with \"=\" and values that Age Var Values lists, which the prevalence run reads as the ages at the "
              "prevalence date it admits (" +
                  std::string(c.problem) + "): \"" + first + "\"")
        << c.statement;
  }
  TSession session = PrevalenceSession(statistic_codes::kCrudePrevalence);
  session.SetSpecialString(special_strings::kAgeVar, "Age Group");
  session.SetSpecialString(special_strings::kAgeVarValues, "0~0-49;1~50-84;2~85-90");
  session.AddSubset("{main.[Age Group]} = 0,2", "Age", TSubset::kAge);
  PrevCalc calc(&session, nullptr);
  calc.Setup();
  std::vector<bool> expected(91, true);
  std::fill(expected.begin() + 50, expected.begin() + 85, false);
  EXPECT_EQ(calc.GetAgeSet(), expected);
}

TEST(PrevCalcSetupTest, Refusals) {
  EXPECT_EQ(MessageOf([] {
              const TSession session = PrevalenceSession(statistic_codes::kAgeAdjustedPrevalence);
              PrevCalc calc(&session, nullptr);
            }),
            "Invalid File - \"Statistic\" in section [Flags] is not a statistic without age adjustment: it weighs the "
            "age groups of the age-adjustment variable (a variable of type 2 (Population) off the table), and the "
            "session has none: \"13 (Age-adjusted Prevalence)\"");
  TSession intervals = PrevalenceSession(statistic_codes::kCrudePrevalence);
  intervals.SetParameter(prevalence_parameters::kMaxIntervals, 61);
  EXPECT_EQ(
      MessageOf([&] {
        PrevCalc calc(&intervals, nullptr);
        calc.Setup();
      }),
      "Invalid File - \"Max Value for Intervals\" in section [Flags] is not 121, 12 x \"Duration Years\" + 1: \"61\"");
  // 16384 x 16384 prevalence cells: 2 GB of 8-byte cells, refused before any is allocated.
  TSession large = PrevalenceSession(statistic_codes::kCrudePrevalence);
  large.AddVariable(Variable("Rows", TSessionVar::kRow, TSessionVar::kNotSpecial, 16384));
  large.AddVariable(Variable("Columns", TSessionVar::kColumn, TSessionVar::kNotSpecial, 8192));
  EXPECT_EQ(MessageOf([&] {
              PrevCalc calc(&large, nullptr);
              calc.Setup();
            }),
            "Calculation would require over 2 gigabytes of contiguous memory!");
}

// A session without intervals (Max Value for Intervals 1 and no duration) is refused before any cohort array exists,
// as the Statistic tab refuses it.
TEST(PrevCalcSetupTest, NoIntervalsAreRefused) {
  TSession session = PrevalenceSession(statistic_codes::kCrudePrevalence);
  session.SetParameter(prevalence_parameters::kDurationYears, 0);
  session.SetParameter(prevalence_parameters::kMaxIntervals, 1);
  EXPECT_EQ(MessageOf([&] {
              PrevCalc calc(&session, nullptr);
              calc.Setup();
            }),
            "Invalid File - \"Duration Years\" in section [Flags] is not a whole number from 1 on: \"0\"");
}

}  // namespace
