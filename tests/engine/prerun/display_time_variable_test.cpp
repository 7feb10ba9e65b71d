// The display-time variable of a prevalence session built again at every store: the same variable in the same place
// however often, none left behind when the display by time is off, and the cut points' own check whether or not it
// is on.
#include "engine/prerun/display_time_variable.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "tests/engine/prerun/recorded_answers.h"

namespace {

TSessionVar Variable(const char* name, int32_t dimension, int32_t type) {
  TSessionVar variable(name, dimension, 2, type);
  variable.SetName(name);
  variable.AddFormat("One", "1", nullptr);
  variable.AddFormat("Two", "2", nullptr);
  return variable;
}

// A prevalence session of 10 years (121 intervals) by sex (rows) and registry (columns), displayed by time before
// the prevalence date at the cut points given, in years and cumulative.
TSession Displayed(const char* cutPoints) {
  TSession session(statistic_codes::kPrevalenceCounts);
  session.SetParameter(prevalence_parameters::kDurationYears, 10);
  session.SetParameter(prevalence_parameters::kMaxIntervals, 121);
  session.SetParameter(prevalence_parameters::kDisplayByTimePrior, 1);
  session.SetInterval(cutPoints);
  session.AddVariable(Variable("Sex", TSessionVar::kRow, TSessionVar::kPopulation));
  session.AddVariable(Variable("Registry", TSessionVar::kColumn, TSessionVar::kPopulation));
  return session;
}

// Each variable as name, dimension, level and its groupings (label=value).
std::vector<std::string> Layout(const TSession& session) {
  std::vector<std::string> layout;
  for (const auto& variable : session.GetVariables()) {
    std::string line = std::string(variable->GetName()) + " " + std::to_string(variable->GetDimension()) + "/" +
                       std::to_string(variable->GetDimensionLevel());
    for (int32_t k = 0; k < variable->GetNumFormats(); ++k) {
      line += " " + std::string(variable->GetFormat(k)->GetLabel()) + "=" + variable->GetFormat(k)->GetValue();
    }
    layout.push_back(line);
  }
  return layout;
}

TEST(DisplayTimeVariableTest, ItIsBuiltOnceInItsPlaceHoweverOftenTheSessionIsStored) {
  TSession session = Displayed("1,5");
  TRecordedAnswers answers;
  ASSERT_TRUE(BuildDisplayTimeVariable(session, answers));
  const std::vector<std::string> built = {
      "Sex 0/0 One=1 Two=2",
      std::string(kDisplayTimeName) + " 0/1 <=10 Years Duration=0-121 <=1 Year Duration=1-12 <=5 Years Duration=1-60",
      "Registry 1/0 One=1 Two=2"};
  EXPECT_EQ(Layout(session), built);
  ASSERT_TRUE(BuildDisplayTimeVariable(session, answers));
  EXPECT_EQ(Layout(session), built);
  EXPECT_TRUE(answers.refused.empty() && answers.asked.empty() && answers.told.empty());
}

TEST(DisplayTimeVariableTest, AVariableLeftFromAnotherStoreGoesAndTheRowsCloseUp) {
  TSession session = Displayed("1,5");
  session.SetParameter(prevalence_parameters::kDisplayByTimePrior, 0);
  // A file that holds the display-time variable on the first row, the sex on the second: the sex moves up.
  session.AddVariable(Variable(kDisplayTimeName, TSessionVar::kRow, TSessionVar::kPrevalenceDisplayTime));
  session.GetVariableOfType(TSessionVar::kPrevalenceDisplayTime)->SetDimensionLevel(0);
  session.GetVariable("Sex")->SetDimensionLevel(1);
  TRecordedAnswers answers;
  ASSERT_TRUE(BuildDisplayTimeVariable(session, answers));
  EXPECT_EQ(Layout(session), (std::vector<std::string>{"Sex 0/0 One=1 Two=2", "Registry 1/0 One=1 Two=2"}));
}

TEST(DisplayTimeVariableTest, CutPointsItCannotBuildFromAreRefusedInThePagesWords) {
  struct Case {
    const char* cutPoints;
    bool displayed;
    std::string text;
    std::string caption;
    std::string key;
  };
  const std::vector<Case> cases = {
      {"10,5", false, "The value \"10,5\" is not valid for Cut-Points.", "Invalid Input", ""},
      {"10,5", true, "The value \"10,5\" is not valid for Cut-Points.", "Invalid Input", ""},
      {"", true, "ALERT:\n\nCut-Points required when displaying by time before prevalence.", "Cut-Point",
       "Display by Time Prior to Pravalence Date"},
      {"10", true, "Invalid Cut-Points were found for display time.", "Invalid Display Time Cut-Point",
       "Duration Years"},
      {"357913942", true, "Cut-Point value exceeds the maximum time.", "Invalid Display Time Cut-Point",
       "Max Value for Intervals"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cutPoints);
    TSession session = Displayed(c.cutPoints);
    session.SetParameter(prevalence_parameters::kDisplayByTimePrior, c.displayed ? 1 : 0);
    TRecordedAnswers answers;
    EXPECT_FALSE(BuildDisplayTimeVariable(session, answers));
    ASSERT_EQ(answers.refused.size(), 1U);
    EXPECT_TRUE(answers.asked.empty() && answers.told.empty());
    const TPreRunBox& box = answers.refused.front();
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.caption, c.caption);
    ASSERT_FALSE(box.places.empty());
    EXPECT_EQ(box.places.front(), (TSessionPlace{"[Session]", "Interval"}));
    EXPECT_EQ(box.places.size() > 1 ? box.places[1].key : "", c.key);
    EXPECT_EQ(session.GetVariableOfType(TSessionVar::kPrevalenceDisplayTime), nullptr);
  }
}

}  // namespace
