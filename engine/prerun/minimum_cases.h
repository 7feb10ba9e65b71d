// The least number of cases under which the Output pages hide statistics, as the database may impose it: a rate or
// frequency session's "Min Cases For Rate" under the database's "FreqRateMinCases", a survival session's suppression of
// pages with few cases under its "SurvivalMinCases". The pages show and store the session's number by these rules as
// they load it, and a saved session that runs is stored by them too (StoreMinimumCases), so that it hides on every
// road what the program hides.
#pragma once

#include <cstdint>

class TObDatabase;
class TSession;

// The database's "FreqRateMinCases" and "SurvivalMinCases", read whole (0 without one).
int32_t DatabaseRateMinCases(TObDatabase& database);
int32_t DatabaseSurvivalMinCases(TObDatabase& database);

// What the rate and frequency Output page shows of the session's minimum over the database's: statistics hidden when
// the session hides them or the database asks for a minimum, which the user may then not switch off; the number the
// session's, raised to the database's, 25 when neither names one.
struct TRateMinCases {
  bool hide = false;
  bool switchable = true;
  int32_t minimum = 0;

  // The page's store of it: the number when hidden, else 0.
  int32_t Stored() const noexcept { return hide ? minimum : 0; }
};
TRateMinCases ShownRateMinCases(const TSession& session, TObDatabase& database);

// The survival number the Output page offers where the session names none: the database's minimum, else 25.
int32_t DefaultSurvivalMinCases(TObDatabase& database);

// Whether a survival session suppresses the pages with few cases: never while it lists its cases, always under a
// database minimum, else as chosen.
bool SuppressUnderMinimum(bool chosen, bool listing, int32_t databaseMinimum);

// What the survival Output page shows of the session's suppression as it loads it: the session's switch and number
// where the session names them (a session stored before the switch was kept apart suppresses by any number), else the
// database's minimum (25 without one) unsuppressed; then SuppressUnderMinimum.
struct TSurvivalMinCases {
  bool suppress = false;
  int32_t minimum = 0;
};
TSurvivalMinCases ShownSurvivalMinCases(const TSession& session, TObDatabase& database);

// The session's minimum stored as its kind's Output page loads and stores it over the database (rate and frequency:
// ShownRateMinCases; survival: ShownSurvivalMinCases); other kinds are left as they are.
void StoreMinimumCases(TSession& session, TObDatabase& database);
