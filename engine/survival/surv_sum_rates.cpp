#include "engine/survival/surv_sum_rates.h"

#include "engine/session/session.h"
#include "engine/survival/surv_calc_parameters.h"

bool SurvSumRates::IsAskedFor(const TSession& session) {
  return session.GetParameter(surv_calc::kCumulativeSummary) != 0 &&
         (*session.GetMatrixInterval() != '\0' ||
          (session.GetParameter(surv_calc::kSpecialInSummary) != 0 && *session.GetInterval() != '\0'));
}

int32_t SurvSumRates::ComputeNumPages(const TSession& session) {
  if (!IsAskedFor(session)) {
    return 0;
  }
  int32_t pages = 1;
  for (const auto& variable : session.GetVariables()) {
    if (variable->GetDimension() == TSessionVar::kPage) {
      pages *= variable->GetNumFormats();
    }
  }
  return pages;
}
