// The largest value a session variable may give its table rows, and the values a calculated variable can take, as
// the session checks refuse them: one case per rule, each a session of the kind with the variables the rule looks
// at and the sentence that refuses it (none when it is accepted).
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "tests/support/qm_test_support.h"

namespace {

using qm_test::RaisedMessage;
using Groupings = std::vector<std::pair<const char*, const char*>>;

TSessionVar Variable(const char* baseName, const char* name, int32_t origin, int32_t maxValue,
                     const Groupings& groupings) {
  TSessionVar variable(baseName, TSessionVar::kNotApplicable, maxValue, TSessionVar::kNotSpecial);
  variable.SetName(name);
  variable.SetOrigin(origin);
  for (const auto& [label, value] : groupings) {
    variable.AddFormat(label, value, nullptr);
  }
  return variable;
}

TSessionVar Calculated(const char* name, int32_t maxValue, const Groupings& groupings) {
  return Variable("Year of Diagnosis", name, TSessionVar::kCalculated, maxValue, groupings);
}

// A period analysis estimating 2004 over 5 maximum cohort years of 3 years each: its life pages are the diagnosis
// years 1998 to 2004 (codes 198 to 204).
TSession Period() {
  TSession session(statistic_codes::kRelativeSurvival);
  session.SetParameter(survival_parameters::kPeriodMethod, 1);
  session.SetParameter(survival_parameters::kPeriodMaxYears, 5);
  session.SetParameter(survival_parameters::kPeriodIntervalYears, 3);
  session.SetSpecialString(special_strings::kPeriodSurvivalEstimateYears, "2004");
  return session;
}

struct Case {
  const char* rule;
  std::function<TSession()> session;
  // The refusal's sentence, or "" when the session is accepted.
  const char* refusal;
};

void PrintTo(const Case& check, std::ostream* out) {
  *out << check.rule;
}

class VariableValuesTest : public ::testing::TestWithParam<Case> {};

TEST_P(VariableValuesTest, RefusesWhatNoFieldHoldsAndNoCalculationGives) {
  const TSession session = GetParam().session();
  const std::string refusal = GetParam().refusal;
  EXPECT_EQ(RaisedMessage([&] { session.CheckValues(); }), refusal.empty() ? "(nothing raised)" : refusal);
}

// A session of the statistic with the variables.
std::function<TSession()> With(int32_t statistic, std::vector<TSessionVar> variables) {
  return [statistic, variables] {
    TSession session(statistic);
    for (const TSessionVar& variable : variables) {
      session.AddVariable(variable);
    }
    return session;
  };
}

std::function<TSession()> InPeriod(const TSessionVar& variable) {
  return [variable] {
    TSession session = Period();
    session.AddVariable(variable);
    return session;
  };
}

const TSessionVar kSex = Variable("Sex", "Sex", TSessionVar::kBase, 2, {{"Male", "1"}, {"Female", "2"}});

TSessionVar WithMaxValue(TSessionVar variable, int32_t maxValue) {
  variable.SetMaxValue(maxValue);
  return variable;
}

// Read alone, a variable of the database may hold any code of a record's 32-bit field: the dialogs give a variable
// the largest code of its field's format (a five-digit recode's 99999 with groupings of some of its codes), and the
// value rows follow the groupings, not the MaxValue.
INSTANTIATE_TEST_SUITE_P(
    DatabaseVariables, VariableValuesTest,
    ::testing::Values(
        Case{"a code beyond 16 bits that no grouping names",
             With(statistic_codes::kCrudeRates, {WithMaxValue(kSex, 65536)}), ""},
        Case{"a 32-bit field whose grouping reaches its largest code",
             With(statistic_codes::kCaseListing,
                  {Variable("Patient ID", "Patient ID", TSessionVar::kBase, 2147483647, {{"All", "1-2147483647"}})}),
             ""},
        Case{"a five-digit recode whose groupings name some of its codes",
             With(statistic_codes::kFrequency,
                  {Variable("Site Recode", "Site Recode", TSessionVar::kBase, 99999,
                            {{"Oral Cavity", "20010-20100"}, {"Lung", "22030"}, {"Other", "37000"}})}),
             ""},
        Case{"a regrouping of a 32-bit field alone",
             With(statistic_codes::kFrequency,
                  {Variable("Zip", "Zip Regions", TSessionVar::kUser, 99999, {{"West", "90000-96199"}})}),
             ""},
        Case{"a negative MaxValue", With(statistic_codes::kFrequency, {WithMaxValue(kSex, -1)}),
             "Invalid File - \"MaxValue\" in section [Var1] is not a whole number from 0 to 2147483647, the largest "
             "code of a 32-bit field: \"-1\""}));

INSTANTIATE_TEST_SUITE_P(
    CalculatedVariables, VariableValuesTest,
    ::testing::Values(
        Case{"the life pages of a period estimate",
             InPeriod(Calculated("Contributing Life Page Years (Calc)", 204,
                                 {{"2002-2004", "202-204"}, {"1998-2000", "198-200"}})),
             ""},
        Case{"a life page before those of the period estimate",
             InPeriod(Calculated("Contributing Life Page Years (Calc)", 204, {{"2004", "204"}, {"1997", "197"}})),
             "Invalid File - \"Value2\" in section [Var1] is not values from 198 to 204, the year codes (years less "
             "1800) of the diagnosis years that contribute to the period estimate years \"2004\" over 5 maximum "
             "cohort years: \"197\""},
        Case{"an estimate year the session does not estimate",
             InPeriod(Calculated("Period Estimate Years (Calculated)", 221, {{"2003 Estimate", "203"}})),
             "Invalid File - \"Value1\" in section [Var1] is not values from 204 to 204, the year codes (years less "
             "1800) of the period estimate years \"2004\": \"203\""},
        Case{"an outcome the survival listing does not give",
             With(statistic_codes::kRelativeSurvival,
                  {Calculated("End Calc Vital Status (Adjusted)", 2, {{"Alive", "0"}, {"Other", "6"}})}),
             "Invalid File - \"Value2\" in section [Var1] is not values from 0 to 5, the outcomes of the survival "
             "listing, 0 (Alive) to 5 (Unknown): \"6\""},
        Case{"a listing's column of numbers",
             With(statistic_codes::kRelativeSurvival, {Calculated("Cumulative Expected (Calculated)", 10000000, {})}),
             ""},
        Case{"more events than the MP-SIR calculation counts",
             With(statistic_codes::kMpSir, {Calculated("Total Number of Events", 50, {{"3+", "3-51"}})}),
             "Invalid File - \"Value1\" in section [Var1] is not values from 0 to 50, the values the MP-SIR "
             "calculation gives \"Total Number of Events\": \"3-51\""},
        Case{"an exit reason beyond the MP-SIR dialog's codes",
             With(statistic_codes::kMpSir, {Calculated("Reason for Exit", 256, {{"Death", "2"}})}),
             "Invalid File - \"MaxValue\" in section [Var1] is not a whole number from 0 to 255, the largest the "
             "MP-SIR dialog gives the event and exit codes: \"256\""},
        Case{"a duration beyond the session's largest",
             [] {
               TSession session(statistic_codes::kCrudePrevalence);
               session.SetParameter(prevalence_parameters::kMaxIntervals, 121);
               session.AddVariable(
                   Calculated("Time Prior To Prevalence Date", 121, {{"All", "0-121"}, {"Longer", "122-240"}}));
               return session;
             },
             "Invalid File - \"Value2\" in section [Var1] is not values from 0 to 121, the durations before the "
             "prevalence date up to the session's Max Value for Intervals: \"122-240\""}));

}  // namespace
