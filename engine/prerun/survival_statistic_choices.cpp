/*
 * Sets to zero the survival parameters that do not go with the session's statistic, case listing
 * or period method, then derives one last parameter from what is left.
 */
#include "engine/prerun/survival_statistic_choices.h"

#include <initializer_list>

#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"

namespace survival_choices {

// Tests by exclusion: a statistic not named here passes, while the two tests below admit only
// those they name.
bool ZTestOffered(int32_t statistic, bool listing, bool period) {
  return statistic != statistic_codes::kObservedSurvival && statistic != statistic_codes::kCauseSpecificSurvival &&
         statistic != statistic_codes::kCauseSpecificProbSurvival && !listing && !period;
}

bool ExpectedSurvivalChoices(int32_t statistic) {
  return statistic == statistic_codes::kRelativeSurvival || statistic == statistic_codes::kCrudeProbSurvival;
}

bool CrudeRateOffered(int32_t statistic) {
  return statistic == statistic_codes::kCrudeProbSurvival || statistic == statistic_codes::kCauseSpecificProbSurvival;
}

}  // namespace survival_choices

// The order matters, as later steps read back parameters that earlier ones may have cleared. A
// second run changes nothing more.
void CompleteSurvivalChoices(TSession& session) {
  namespace sp = survival_parameters;
  using namespace survival_choices;
  const int32_t statistic = session.GetStatistic();
  const bool listing = session.GetParameter(sp::kCaseListing) != 0;
  const bool period = session.GetParameter(sp::kPeriodMethod) != 0;
  const auto off = [&session](std::initializer_list<int32_t> parameters) {
    for (const int32_t parameter : parameters) {
      session.SetParameter(parameter, 0);
    }
  };
  const auto on = [&session](int32_t parameter) { return session.GetParameter(parameter) != 0; };
  if (!ZTestOffered(statistic, listing, period)) {
    off({sp::kZTestInterval});
  }
  if (!ExpectedSurvivalChoices(statistic)) {
    off({sp::kCumRelative, sp::kCumExpected, sp::kHeterogeneity});
  }
  if (!CrudeRateOffered(statistic)) {
    off({sp::kCumCrude});
  }
  // Must follow the two steps above: if only kCumRelative was set under cause-specific survival,
  // it is already 0 here, so the standard errors and summary intervals go too.
  if (!on(sp::kCumObserved) && !on(sp::kCumRelative) && !on(sp::kCumCrude)) {
    off({sp::kCumStandardErrors, sp::kSummaryIntervals});
  }
  if (!period || listing) {
    off({sp::kPeriodDetail});
  }
  if (!ExpectedSurvivalChoices(statistic) || listing) {
    off({sp::kSePercentageOn, sp::kAdjustOverOne, sp::kAdjustIncreasing});
  }
  // Written either way, so an earlier value never survives. In a case listing kAdjustOverOne was
  // just cleared, which makes this 0 even for the crude probability.
  session.SetParameter(sp::kCrudeBelowZero,
                       on(sp::kAdjustOverOne) && statistic == statistic_codes::kCrudeProbSurvival ? 1 : 0);
}
