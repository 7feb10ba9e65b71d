// What a session may hold that no calculation can run: an unknown statistic, a dimension code out of range, a
// negative rate scale, an unknown method of expected survival. The calculation's set-up refuses them with a clear
// error, never a table; both forms' writers refuse the values their rules do not allow with the same sentence (and
// their readers, session_text_test.cpp and session_record_test.cpp), so that a calculation meets only the rate scale
// the Output page leaves to the user's preference.
#include "engine/calculations/session_calculations.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/calc/calc.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_memory_stream.h"
#include "library/io/qm_ini_file.h"
#include "tests/engine/support/stream_bytes.h"

namespace {

// A session of the statistic with one row variable.
TSession Session(double statistic, const std::function<void(TSession&)>& change) {
  TSession session(statistic_codes::kFrequency);
  session.SetParameter(survival_parameters::kStatistic, statistic);
  session.SetParameter(survival_parameters::kCaseListing, 1);  // a survival session runs as its case listing
  // The rest of what a survival dialog stores: cut-off and lost-to-follow-up dates, ten annual intervals, a 95%
  // confidence level and the first expected-rate table.
  if (statistic >= statistic_codes::kRelativeSurvival && statistic <= statistic_codes::kCauseSpecificProbSurvival &&
      statistic != statistic_codes::kCaseListing) {
    for (const auto& [index, value] :
         {std::pair{20, 1}, {22, 12}, {23, 2010}, {24, 12}, {25, 2010}, {26, 10}, {27, 12}, {52, 95}}) {
      session.SetParameter(index, value);
    }
  }
  // The two decimal places of rates the Output page stores.
  if (statistic >= statistic_codes::kFrequency && statistic < statistic_codes::kRelativeSurvival) {
    session.SetParameter(rate_parameters::kDefaultDecimalPlaces, 2);
  }
  TSessionVar sex("Sex", TSessionVar::kRow, 2, TSessionVar::kNotSpecial);
  sex.SetName("Sex");
  sex.AddFormat("Male", "1", nullptr);
  sex.AddFormat("Female", "2", nullptr);
  session.AddVariable(sex);
  change(session);
  return session;
}

// What the factory raises for the session, or "" when it makes the calculation.
std::string Refusal(const TSession& session) {
  try {
    CreateSessionCalc(session, nullptr);
    return "";
  } catch (const QmException& error) {
    return error.GetErrorMessage();
  }
}

// The same for the session that read makes, or what read raises.
std::string Refusal(const std::function<TSession()>& read) {
  try {
    return Refusal(read());
  } catch (const QmException& error) {
    return error.GetErrorMessage();
  }
}

TSession ThroughBinaryRecord(const TSession& session) {
  const std::string bytes = record_test::Written([&](QmMemoryStream& stream) { session.Write(stream); });
  TSession read;
  read.Read(*record_test::StreamOf(bytes));
  return read;
}

TSession ThroughTextForm(const TSession& session) {
  QmIniFile document;
  session.WriteText(document, false);
  TSession read;
  read.ReadText(document, false);
  return read;
}

TEST(SessionCalculationsTest, TheSetUpRefusesWhatNoCalculationCanRun) {
  const auto dimension = [](int32_t code) {
    return [code](TSession& session) {
      TSessionVar variable = *session.GetVariables().front();
      session.RemoveAllVariables();
      variable.SetDimension(code);
      session.AddVariable(variable);
    };
  };
  const auto parameter = [](int32_t index, double value) {
    return [index, value](TSession& session) { session.SetParameter(index, value); };
  };
  const auto nothing = [](TSession&) {};
  const auto rule = [](const char* section, const char* key, const char* value, const char* allowed) {
    return std::string("Invalid File - \"") + key + "\" in section [" + section + "] is not " + allowed + ": \"" +
           value + "\"";
  };
  const std::string scaleRule = "a whole number from 0 to 2147483647";
  const std::string methodRule = "a whole number from 0 to 2";
  const std::string statistics = "a code from 0 to 14";
  const std::string dimensions = "a code from 0 to 8";
  // stored: what the set-up says after both forms, or what both forms' writers refuse the session with.
  const struct {
    double statistic;
    std::function<void(TSession&)> change;
    std::string message;
    std::string stored;
  } cases[] = {
      {99, nothing, "The session's statistic 99 is unknown: the statistics are 0 to 14",
       rule("Flags", "Statistic", "99", statistics.c_str())},
      {-1, nothing, "The session's statistic -1 is unknown: the statistics are 0 to 14",
       rule("Flags", "Statistic", "-1", statistics.c_str())},
      {2.5, nothing, "The session's statistic 2.5 is unknown: the statistics are 0 to 14",
       rule("Flags", "Statistic", "2.5", statistics.c_str())},
      {1, dimension(9), rule("Var1", "Dimension", "9", dimensions.c_str()), ""},
      {8, dimension(-1), rule("Var1", "Dimension", "-1", dimensions.c_str()), ""},
      {6, dimension(12), rule("Var1", "Dimension", "12", dimensions.c_str()), ""},
      {1, parameter(rate_parameters::kRatesAsCasesPer, -5),
       rule("Flags", "Rates As Cases Per", "-5", scaleRule.c_str()), ""},
      {4, parameter(rate_parameters::kRatesAsCasesPer, 3e9),
       rule("Flags", "Rates As Cases Per", "3000000000", scaleRule.c_str()), ""},
      {0, parameter(rate_parameters::kRatesAsCasesPer, -5),
       rule("Flags", "Rates As Cases Per", "-5", scaleRule.c_str()), ""},
      // The user's preferred scale, which the dialog's Output page settles, is no scale to calculate with; a
      // frequency has none.
      {1, parameter(rate_parameters::kRatesAsCasesPer, -1),
       rule("Flags", "Rates As Cases Per", "-1",
            "a whole number of cases from 1 to 2147483647 that rates are per, or 0 for 100000, which the statistic "
            "\"Crude Rates\" needs"),
       ""},
      {0, parameter(rate_parameters::kRatesAsCasesPer, -1), "", ""},
      {5, parameter(survival_parameters::kHeterogeneity, 3),
       rule("Flags", "Adjust for Heterogeneity", "3", methodRule.c_str()), ""},
      {7, parameter(survival_parameters::kHeterogeneity, -1),
       rule("Flags", "Adjust for Heterogeneity", "-1", methodRule.c_str()), ""},
      {6, parameter(survival_parameters::kHeterogeneity, 1.5),
       rule("Flags", "Adjust for Heterogeneity", "1.5", methodRule.c_str()), ""},
      // What the calculations run: the default scale, a frequency's scale, each method.
      {1, parameter(rate_parameters::kRatesAsCasesPer, 0), "", ""},
      {0, parameter(rate_parameters::kRatesAsCasesPer, 100000), "", ""},
      {5, parameter(survival_parameters::kHeterogeneity, 2), "", ""},
      {8, dimension(4), "", ""},
  };
  for (const auto& c : cases) {
    const TSession session = Session(c.statistic, c.change);
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Refusal(session), c.message);
    // A value that a form's rules refuse is refused by its writer with the same sentence.
    const std::string stored = c.stored.empty() ? c.message : c.stored;
    const std::string binary = Refusal([&] { return ThroughBinaryRecord(session); });
    const std::string text = Refusal([&] { return ThroughTextForm(session); });
    EXPECT_EQ(binary, stored);
    EXPECT_EQ(text, stored);
  }
}

}  // namespace
