// The interval and estimate-year texts of a survival session (its "Interval", "MatrixInterval" and "Period Survival
// Estimate Years" texts), as the Parameters page converts and checks them. The input is the special intervals, "|",
// the summary intervals, "|" and the estimate years. Texts converted between months and years convert back to
// themselves; accepted estimate years rebuild to a text that is accepted again as it stands, naming the same years.
#include <string>

#include "engine/survival/surv_parameter_texts.h"
#include "fuzz/fuzz_target.h"

namespace {

using orbalux_fuzz::Check;

// The text field n of the input, split at "|".
std::string Field(const std::string& input, int n) {
  size_t start = 0;
  for (int i = 0; i < n; ++i) {
    const size_t bar = input.find('|', start);
    if (bar == std::string::npos) {
      return {};
    }
    start = bar + 1;
  }
  return input.substr(start, input.find('|', start) - start);
}

void CheckConversion(const std::string& special, const std::string& summary, bool toPeriod) {
  std::string specialOut;
  std::string summaryOut;
  if (!ConvertPeriodTexts(special, summary, toPeriod, specialOut, summaryOut)) {
    return;
  }
  std::string specialBack;
  std::string summaryBack;
  if (!ConvertPeriodTexts(specialOut, summaryOut, !toPeriod, specialBack, summaryBack)) {
    return;
  }
  std::string specialAgain;
  std::string summaryAgain;
  Check(ConvertPeriodTexts(specialBack, summaryBack, toPeriod, specialAgain, summaryAgain),
        "converted texts that converted back no longer convert");
  Check(specialAgain == specialOut && summaryAgain == summaryOut, "a conversion there and back changed the texts");
}

}  // namespace

ORBALUX_FUZZ_TARGET(survival_texts) {
  if (input.size() > 4096) {
    return;
  }
  const std::string whole(input);
  const std::string special = Field(whole, 0);
  const std::string summary = Field(whole, 1);
  CheckConversion(special, summary, true);
  CheckConversion(special, summary, false);

  // Begin years 1973 to 2004, 5 maximum years, 2 years per cohort.
  const TEstimateYears check = CheckEstimateYears(Field(whole, 2), 173, 204, 5, 2);
  if (check.outcome != TEstimateYears::kValid) {
    return;
  }
  Check(!check.codes.empty() && *check.codes.begin() >= 173 + 1 + 4 && *check.codes.rbegin() <= 204,
        "accepted estimate years outside the valid range");
  const TEstimateYears again = CheckEstimateYears(check.rebuilt, 173, 204, 5, 2);
  Check(again.outcome == TEstimateYears::kValid && !again.swapped, "the rebuilt estimate years are refused");
  Check(again.codes == check.codes && again.rebuilt == check.rebuilt, "the rebuilt estimate years name other years");
}
