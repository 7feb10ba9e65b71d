// The trend variables a rate or frequency session of trends gets as its Statistic page stores it: the year variable the
// database offers and its trend form, trends on frequencies turned off where the database offers none, and the page's
// refusal of a trend session that has no year variable to take.
#include "engine/prerun/trend_variables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "tests/engine/catalog/database_folder.h"
#include "tests/engine/prerun/recorded_answers.h"
#include "tests/support/io_test_support.h"

namespace {

// The groupings of the session's variable of the type, as label=value.
std::vector<std::string> Groupings(const TSession& session, int32_t type) {
  std::vector<std::string> groupings;
  if (const TSessionVar* variable = session.GetVariableOfType(type)) {
    for (int32_t k = 0; k < variable->GetNumFormats(); ++k) {
      groupings.push_back(std::string(variable->GetFormat(k)->GetLabel()) + "=" + variable->GetFormat(k)->GetValue());
    }
  }
  return groupings;
}

class TrendVariablesTest : public database_test::DatabaseFixture {
 protected:
  // The database's year variable given a group of its three years, which makes it a variable of trends.
  void GroupTheYears() {
    std::string formats = database_test::kIncidenceFormats;
    const std::string years = "1992=1992\n";
    formats.insert(formats.find(years) + years.size(), "1990-1992=1990-1992\n");
    io_test::WriteAll(Data("incid.fmt"), formats);
  }
};

TEST_F(TrendVariablesTest, ATrendSessionGetsTheYearVariableAndItsTrendFormOnce) {
  GroupTheYears();
  ASSERT_TRUE(OpenDatabase());
  EXPECT_EQ(OfferedTrendVariables(database_), std::vector<std::string>{"Year"});
  const std::vector<std::string> year = {"1990=1990", "1991=1991", "1992=1992", "1990-1992=1990-1992", "Missing=65535"};
  for (const bool frequency : {false, true}) {
    SCOPED_TRACE(frequency ? "trends on frequencies" : "crude trends");
    TSession session(frequency ? statistic_codes::kFrequency : statistic_codes::kCrudeTrends);
    session.SetParameter(rate_parameters::kTrendsOnFrequencies, frequency ? 1 : 0);
    session.SetParameter(rate_parameters::kPercentagesDimension, frequency ? 2 : 0);
    TRecordedAnswers answers;
    ASSERT_TRUE(CompleteTrendVariables(session, database_, answers));
    const std::string rate = frequency ? "" : " Rate";
    const std::vector<std::string> trend = {"1990-1992 PC=1990-1992", "1990-1992 APC=1990-1992",
                                            "1990" + rate + "=1990", "1991" + rate + "=1991", "1992" + rate + "=1992"};
    EXPECT_EQ(Groupings(session, TSessionVar::kOriginalTrend), year);
    EXPECT_EQ(Groupings(session, TSessionVar::kTrend), trend);
    EXPECT_EQ(session.GetParameter(rate_parameters::kPercentagesDimension), 0);
    const int32_t variables = session.GetNumVariables();
    ASSERT_TRUE(CompleteTrendVariables(session, database_, answers));
    EXPECT_EQ(session.GetNumVariables(), variables);
    EXPECT_TRUE(answers.refused.empty() && answers.asked.empty() && answers.told.empty());
  }
}

TEST_F(TrendVariablesTest, WithoutAYearVariableToTakeFrequenciesLoseTheirTrendsAndRateTrendsAreRefused) {
  ASSERT_TRUE(OpenDatabase());
  EXPECT_TRUE(OfferedTrendVariables(database_).empty());
  TSession frequencies(statistic_codes::kFrequency);
  frequencies.SetParameter(rate_parameters::kTrendsOnFrequencies, 1);
  frequencies.SetParameter(rate_parameters::kPercentagesDimension, 1);
  TRecordedAnswers answers;
  EXPECT_TRUE(CompleteTrendVariables(frequencies, database_, answers));
  EXPECT_EQ(frequencies.GetParameter(rate_parameters::kTrendsOnFrequencies), 0);
  EXPECT_EQ(frequencies.GetParameter(rate_parameters::kPercentagesDimension), 1);
  EXPECT_TRUE(answers.refused.empty());

  TSession trends(statistic_codes::kCrudeTrends);
  EXPECT_FALSE(CompleteTrendVariables(trends, database_, answers));
  ASSERT_EQ(answers.refused.size(), 1U);
  const TPreRunBox& box = answers.refused.front();
  EXPECT_EQ(box.form, TPreRunBox::TForm::kStop);
  EXPECT_EQ(box.caption, "Trend");
  EXPECT_EQ(box.text, "ERROR:\n\nUnable to find the trend variable.");
  EXPECT_EQ(box.places, (std::vector<TSessionPlace>{{"[Flags]", "Statistic"}}));
  EXPECT_EQ(trends.GetVariableOfType(TSessionVar::kTrend), nullptr);
}

}  // namespace
