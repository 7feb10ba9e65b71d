/*
 * Merges the session's own minimum of cases with the one the database imposes. The Shown functions
 * work out the number and whether hiding applies without changing the session, and
 * StoreMinimumCases writes their result back by session type. A database value of 0 means that it
 * imposes nothing.
 */
#include "engine/prerun/minimum_cases.h"

#include "engine/catalog/ob_database.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/survival_parameters.h"
#include "library/io/qm_ini_section.h"

namespace {

// The number shown when neither the session nor the database names one.
constexpr int32_t kDefaultMinCases = 25;
// Session records up to this version kept no separate switch of the survival suppression.
constexpr int16_t kLastVersionWithoutSwitch = 120;

}  // namespace

int32_t DatabaseRateMinCases(TObDatabase& database) {
  return database.GetSection().GetInt("FreqRateMinCases", 0);
}

int32_t DatabaseSurvivalMinCases(TObDatabase& database) {
  return database.GetSection().GetInt("SurvivalMinCases", 0);
}

// The session's minimum is read whole: the page's edit takes five digits, more than a 16-bit number holds.
TRateMinCases ShownRateMinCases(const TSession& session, TObDatabase& database) {
  TRateMinCases shown;
  shown.minimum = static_cast<int32_t>(session.GetParameter(rate_parameters::kMinCasesForRate));
  const int32_t required = DatabaseRateMinCases(database);
  // Decided before the number is adjusted below; afterwards the default of 25 would make every
  // session look as if it hid statistics. With 10 in the session and 16 required, the result is
  // 16, hidden and not switchable; with 0 and 0 it is 25, not hidden, and Stored gives 0.
  shown.hide = shown.minimum != 0 || required != 0;
  shown.switchable = required == 0;
  if (shown.minimum < required) {
    shown.minimum = required;
  }
  if (shown.minimum == 0) {
    shown.minimum = kDefaultMinCases;
  }
  return shown;
}

int32_t DefaultSurvivalMinCases(TObDatabase& database) {
  const int32_t minimum = DatabaseSurvivalMinCases(database);
  return minimum != 0 ? minimum : kDefaultMinCases;
}

bool SuppressUnderMinimum(bool chosen, bool listing, int32_t databaseMinimum) {
  return !listing && (databaseMinimum != 0 || chosen);
}

TSurvivalMinCases ShownSurvivalMinCases(const TSession& session, TObDatabase& database) {
  namespace sp = survival_parameters;
  TSurvivalMinCases shown;
  const bool older = session.GetVersion() <= kLastVersionWithoutSwitch;
  const int32_t minimum = session.IntParameter(sp::kMinimumCases);
  const bool switched = session.GetParameter(sp::kSuppressUnderMinimum) != 0;
  const int32_t databaseMinimum = DatabaseSurvivalMinCases(database);
  // The switch counts only for sessions after version 120. With the number 10 and the switch off,
  // version 120 suppresses under 10, while version 121 keeps the 10 unsuppressed.
  if (older ? minimum != 0 : minimum != 0 || switched) {
    shown.minimum = minimum;
    shown.suppress = older || switched;
  } else {
    shown.minimum = DefaultSurvivalMinCases(database);
  }
  // Applied last so that a case listing or a database minimum overrides the session's choice. It
  // changes only the suppression: a number named by the session is not raised to the database's,
  // unlike the rate minimum.
  shown.suppress = SuppressUnderMinimum(shown.suppress, session.GetParameter(sp::kCaseListing) != 0, databaseMinimum);
  return shown;
}

void StoreMinimumCases(TSession& session, TObDatabase& database) {
  switch (session.GetSessionType()) {
    case TSession::kRate:
    case TSession::kFrequency:
      session.SetParameter(rate_parameters::kMinCasesForRate, ShownRateMinCases(session, database).Stored());
      break;
    case TSession::kSurvival: {
      // Both values are worked out before either is stored, because the calculation reads the same
      // two parameters.
      const TSurvivalMinCases shown = ShownSurvivalMinCases(session, database);
      session.SetParameter(survival_parameters::kSuppressUnderMinimum, shown.suppress ? 1 : 0);
      session.SetParameter(survival_parameters::kMinimumCases, shown.minimum);
      break;
    }
    default:
      break;
  }
}
