/*
 * Builds boxes for the callers to ask or refuse with; neither function stops a run itself. The
 * refusal doesn't compare any numbers, so its caller must already have found the session's number
 * below the one required. The question comes from one pass over the session's variables that fills
 * the printed list and the places side by side.
 */
#include "engine/prerun/frequency_rate_checks.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/var_counter.h"
#include "engine/prerun/pre_run_boxes.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"

namespace pre_run {

TPreRunBox MinimumCasesRefusal(const TSession& session, TObDatabase& database, int32_t required) {
  return Box(TPreRunBox::TForm::kAlert, TRefusedSetting::kOutput,
             "ALERT:\n\nFor this database, you must specify a number of cases for hiding statistics of " +
                 std::to_string(required) + " or greater.",
             {ParameterPlace(session, rate_parameters::kMinCasesForRate), DatabasePlace(database, "FreqRateMinCases")});
}

std::optional<TPreRunBox> SingleGroupingsQuestion(const TSession& session) {
  TVarCounter single;
  std::vector<TSessionPlace> places;
  bool lastOnAxis = false;
  for (const auto& variable : session.GetVariables()) {
    const bool onAxis = variable->IsOnTableAxis();
    // An added other group counts as a grouping: one format without it makes 1 and is listed, one
    // format with it makes 2 and is not.
    if ((onAxis || variable->GetType() == TSessionVar::kPopulation) &&
        variable->GetNumFormats() + (variable->GetAddOther() ? 1 : 0) == 1) {
      single.AddVariableInfo(variable->GetName(), nullptr, nullptr, nullptr, nullptr, false);
      places.push_back(VariablePlace(session, *variable, "Value1"));
      // Each match overwrites this, so only the last listed variable picks the tab.
      lastOnAxis = onAxis;
    }
  }
  if (single.GetNumVariables() == 0) {
    return std::nullopt;
  }
  return ReportBox(single, "<F> <v> <e><h> only one grouping defined:", "Continue?", kQuestionReport, false,
                   lastOnAxis ? TRefusedSetting::kTable : TRefusedSetting::kStatistic, std::move(places));
}

}  // namespace pre_run
