#include "engine/prerun/cohorts_page_store.h"

#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"

namespace {

// "Survival Method" of the profile method, which reads expected rates.
constexpr int32_t kProfileMethod = 1;

}  // namespace

void StoreCohortsRateTable(TSession& session) {
  if (session.GetSessionType() == TSession::kPrevalence &&
      session.IntParameter(prevalence_parameters::kSurvivalMethod) != kProfileMethod) {
    session.SetParameter(prevalence_parameters::kRateTableId, 0);
  }
}
