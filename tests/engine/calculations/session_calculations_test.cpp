// What a session may hold that no calculation can run: an unknown statistic, a dimension code out of range, a
// negative rate scale, an unknown method of expected survival. The binary record reads them as they stand (stored
// files need it), so the calculation's set-up refuses them with a clear error, never a table. The text form refuses
// the coded ones itself (session_text_test.cpp); its integers and reals reach the set-up as the binary ones do.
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
  if (statistic >= statistic_codes::kRelativeSurvival && statistic <= statistic_codes::kCauseSpecificProbSurvival) {
    for (const auto& [index, value] :
         {std::pair{20, 1}, {22, 12}, {23, 2010}, {24, 12}, {25, 2010}, {26, 10}, {27, 12}, {52, 95}}) {
      session.SetParameter(index, value);
    }
  }
  TSessionVar sex("Sex", TSessionVar::kRow, 2, TSessionVar::kNotSpecial);
  sex.SetName("Sex");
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
  const std::string scale = "The session's rate scale (Rates As Cases Per) is ";
  const std::string rates = ": rates are per 1 to 2147483647 cases (0 for 100000)";
  const std::string method = "The session's method of expected survival (Adjust for Heterogeneity) is ";
  const std::string methods = ": the methods are 0 Ederer II, 1 exact Hakulinen and 2 simplified Hakulinen";
  // text: what the set-up says after the text form, which writes integers whole ("%d" of the value cut toward zero,
  // within 32 bits), or "coded" when the text form refuses the value itself.
  const std::string coded = "coded";
  const struct {
    double statistic;
    std::function<void(TSession&)> change;
    std::string message;
    std::string text;
  } cases[] = {
      {99, nothing, "The session's statistic 99 is unknown: the statistics are 0 to 14", coded},
      {-1, nothing, "The session's statistic -1 is unknown: the statistics are 0 to 14", coded},
      {2.5, nothing, "The session's statistic 2.5 is unknown: the statistics are 0 to 14", ""},
      {1, dimension(9), "The session's variable \"Sex\" has the dimension code 9: the dimensions are 0 to 8", coded},
      {8, dimension(-1), "The session's variable \"Sex\" has the dimension code -1: the dimensions are 0 to 8", coded},
      {6, dimension(12), "The session's variable \"Sex\" has the dimension code 12: the dimensions are 0 to 8", coded},
      {1, parameter(rate_parameters::kRatesAsCasesPer, -5), scale + "-5" + rates, scale + "-5" + rates},
      {4, parameter(rate_parameters::kRatesAsCasesPer, 3e9), scale + "3000000000" + rates, ""},
      {5, parameter(survival_parameters::kHeterogeneity, 3), method + "3" + methods, method + "3" + methods},
      {7, parameter(survival_parameters::kHeterogeneity, -1), method + "-1" + methods, method + "-1" + methods},
      {6, parameter(survival_parameters::kHeterogeneity, 1.5), method + "1.5" + methods, ""},
      // What the calculations run: the default scale, a frequency's unused scale, each method.
      {1, parameter(rate_parameters::kRatesAsCasesPer, 0), "", ""},
      {0, parameter(rate_parameters::kRatesAsCasesPer, -5), "", ""},
      {5, parameter(survival_parameters::kHeterogeneity, 2), "", ""},
      {8, dimension(4), "", ""},
  };
  for (const auto& c : cases) {
    const TSession session = Session(c.statistic, c.change);
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Refusal(session), c.message);
    EXPECT_EQ(Refusal(ThroughBinaryRecord(session)), c.message);
    if (c.text == coded) {
      EXPECT_THROW(ThroughTextForm(session), QmException);
    } else {
      EXPECT_EQ(Refusal(ThroughTextForm(session)), c.text);
    }
  }
}

}  // namespace
