// The two passes' routines of the prevalence calculation on hand-set cases: cohort life tables, the known alive, lost
// and dead counts of the prevalence cells, the lost cases' survival and the averaged-survival flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/prevalence/prev_calc.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_set.h"
#include "tests/engine/support/calc_fixture.h"
#include "tests/engine/survival/survival_test_support.h"

namespace {

using survival_test::MessageOf;
constexpr auto Variable = survival_test::NumberedVariable;

struct Case {
  int32_t sex;
  int32_t stage;
  int32_t diagnosisYear, diagnosisMonth, lastYear, lastMonth, vitalStatus;
};

// One-year prevalence at January 2021 by sex, survival cohorts by stage; vital status 1 alive, 2 dead.
TSession OneYearPrevalence() {
  TSession session(12);
  session.SetParameter(prevalence_parameters::kPrevalenceMonth, 1);
  session.SetParameter(prevalence_parameters::kPrevalenceYear, 2021);
  session.SetParameter(prevalence_parameters::kDurationYears, 1);
  session.SetParameter(prevalence_parameters::kMaxIntervals, 13);
  session.SetParameter(prevalence_parameters::kStandardPrevalenceTable, 1);
  session.SetParameter(prevalence_parameters::kDecimalPlaces, 2);
  survival_test::SetPrevalenceFields(session);
  session.SetParameter(prevalence_parameters::kConfidenceLimit, 95);
  session.AddVariable(Variable("Sex", TSessionVar::kRow, TSessionVar::kNotSpecial, 2));
  session.AddVariable(Variable("Stage", TSessionVar::kNotApplicable, TSessionVar::kCohort, 2));
  return session;
}

void Set(PrevCalc& calc, const Case& c) {
  int32_t* values = calc.GetCaseValues();
  values[PrevCalc::kBeginYear] = c.diagnosisYear;
  values[PrevCalc::kBeginMonth] = c.diagnosisMonth;
  values[PrevCalc::kEndYear] = c.lastYear;
  values[PrevCalc::kEndMonth] = c.lastMonth;
  values[PrevCalc::kVitalStatus] = c.vitalStatus;
  calc.GetSurvVarValues()[0] = c.stage;
  calc.GetMatrixValues()[0] = c.sex;
}

class PrevCalcCasesTest : public ::testing::Test {
 protected:
  // The survival pass over the cases, the cohorts' survival, then the prevalence pass.
  static void Run(PrevCalc& calc, const std::vector<Case>& cases) {
    calc.Setup();
    int32_t number = 0;
    for (const Case& c : cases) {
      Set(calc, c);
      const int32_t cohort = calc.GetSurvCohortIndex(++number);
      if (cohort >= 0) {
        calc.AddSurvivalCase(cohort);
      }
    }
    calc.FinishCohorts();
    int32_t record = 0;
    for (const Case& c : cases) {
      Set(calc, c);
      calc.AddPrevalenceCase(++record);
    }
  }

  TSession session_ = OneYearPrevalence();
};

TEST_F(PrevCalcCasesTest, CountsAndLostSurvival) {
  // Cohort stage 1, diagnosed March 2020 (10 months to the prevalence date): A followed past it, B lost in month 6,
  // C dead in month 3, D dead in month 8. Cohort stage 2: E with an unknown last contact, lost from month 0.
  const std::vector<Case> cases = {
      {1, 1, 2020, 3, 2021, 5, 1},  {1, 1, 2020, 3, 2020, 9, 1},  {2, 1, 2020, 3, 2020, 6, 2},
      {2, 1, 2020, 3, 2020, 11, 2}, {1, 2, 2020, 3, 9999, 99, 1},
  };
  PrevCalc calc(&session_, nullptr);
  Run(calc, cases);
  EXPECT_EQ(calc.GetAliveCounts(), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(calc.GetLostCounts(), (std::vector<int32_t>{2, 0}));
  EXPECT_EQ(calc.GetDeadCounts(), (std::vector<int32_t>{0, 2}));
  // B: months 6 to 9, the death in month 8 among 2 at risk; E: its cohort's averaged survival of 1.
  EXPECT_DOUBLE_EQ(calc.GetLostSurvival()[0], 0.5 + 1.0);
  EXPECT_EQ(calc.GetLostSurvival()[1], 0.0);
  const PrevCohorts& cohorts = *calc.GetCohorts();
  EXPECT_EQ(cohorts.GetCell(3).atRisk, 4);
  EXPECT_EQ(cohorts.GetCell(8).atRisk, 2);
  EXPECT_DOUBLE_EQ(cohorts.GetCell(8).survival, 0.5);
  EXPECT_EQ(cohorts.GetCell(12).atRisk, 1);
  EXPECT_EQ(cohorts.GetCell(12).withdrawn, 1);
  // E's last month was averaged: its cell is flagged.
  EXPECT_TRUE(const_cast<QmSet*>(calc.GetEstLastInt())->GetIsInSet(1));
  EXPECT_FALSE(const_cast<QmSet*>(calc.GetEstLastInt())->GetIsInSet(2));
}

TEST_F(PrevCalcCasesTest, LostCaseWithoutCohortRefused) {
  PrevCalc calc(&session_, nullptr);
  EXPECT_EQ(MessageOf([&] {
              Run(calc, {{1, 0, 2020, 3, 2020, 9, 1}});
            }),
            "Lost cases with no matching survival cohort.");
}

// An age at the prevalence date past the age-value map's highest takes the open top group's value.
TEST_F(PrevCalcCasesTest, AgePastTheMapTakesTheTopGroup) {
  session_.SetParameter(prevalence_parameters::kStatistic, statistic_codes::kAgeAdjustedPrevalence);
  session_.SetSpecialString(special_strings::kAgeVarValues, "0~0-84;1~85-110");
  session_.AddVariable(Variable("Std Age", TSessionVar::kNotApplicable, TSessionVar::kPopulation, 2));
  PrevCalc calc(&session_, nullptr);
  calc.Setup();
  int32_t* values = calc.GetCaseValues();
  values[PrevCalc::kBirthYear] = 1900;
  values[PrevCalc::kBirthMonth] = 6;
  values[PrevCalc::kBeginYear] = 2020;
  values[PrevCalc::kBeginMonth] = 3;
  values[PrevCalc::kAgeAtDiagnosis] = 115;
  calc.SetAgeAtPrevalence();
  EXPECT_EQ(calc.GetPrevAge(), 110);
  EXPECT_EQ(calc.GetMatrixValues()[calc.GetStdAgeVar()], 1);
  values[PrevCalc::kAgeAtDiagnosis] = 40;
  values[PrevCalc::kBirthYear] = 1980;
  calc.SetAgeAtPrevalence();
  EXPECT_EQ(calc.GetPrevAge(), 40);
  EXPECT_EQ(calc.GetMatrixValues()[calc.GetStdAgeVar()], 0);
}

// The Profile method with expected rates by year, age 0 to 3 and sex 1 to 2 from a table of their own.
class PrevCalcRatesTest : public calc_test::CalcFixture {
 protected:
  PrevCalcRatesTest() {
    session_ = OneYearPrevalence();
    session_.SetParameter(prevalence_parameters::kSurvivalMethod, 1);
    session_.SetParameter(prevalence_parameters::kRateTableId, 1);
    calc_test::Rows rates;
    for (int32_t sex = 1; sex <= 2; ++sex) {
      for (int32_t year = 119; year <= 121; ++year) {
        for (int32_t age = 0; age <= 3; ++age) {
          rates.push_back({std::to_string(year), std::to_string(age), std::to_string(sex), "990000"});
        }
      }
    }
    const std::string file = Table("rates", {{"YEAR", 'S'}, {"AGE", 'S'}, {"SEX", 'S'}, {"RATE", 'N', 4, 0, 1}}, rates);
    session_.AddFile(TVellFile::kRate, file.c_str());
    session_.AddFile(TVellFile::kRateHeader, (file.substr(0, file.size() - 4) + ".qds").c_str());
    session_.SetSpecialString(special_strings::kPrevalenceExpYearVar, "YEAR~119-121");
    session_.SetSpecialString(special_strings::kPrevalenceExpAgeVar, "AGE~0-3");
    session_.SetSpecialString(special_strings::kRateVar, "RATE");
    session_.SetSpecialString(special_strings::kOtherRateVar1, "SEX~1-2");
  }
};

// A negative age at diagnosis (a number field) has no rate: the look-up refuses it whatever the other rate
// variables, where sex 2's part of the offset once carried it into sex 1's oldest age.
TEST_F(PrevCalcRatesTest, ANegativeAgeIsRefusedWhateverTheOtherRateVariables) {
  PrevCalc calc(&session_, nullptr);
  ASSERT_EQ(MessageOf([&] { calc.Setup(); }), "");
  Set(calc, {2, 1, 2020, 3, 2021, 5, 1});
  int32_t* values = calc.GetCaseValues();
  values[PrevCalc::kFirstRateValue] = 2;
  values[PrevCalc::kAgeAtDiagnosis] = 2;
  const int32_t cohort = calc.GetSurvCohortIndex(1);
  ASSERT_GE(cohort, 0);
  EXPECT_EQ(MessageOf([&] { calc.AddSurvivalCase(cohort); }), "");
  values[PrevCalc::kAgeAtDiagnosis] = -1;
  EXPECT_EQ(MessageOf([&] { calc.AddSurvivalCase(cohort); }),
            "Expected rate table array index out of bounds. Offset = -1. Please contact Technical Support.");
}

}  // namespace
