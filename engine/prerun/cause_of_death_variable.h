// The cause-of-death definition of a survival session of a cause-of-death statistic (cause-specific survival, or the
// crude probability of death using the cause of death) and the treatment of a missing or unknown cause of death, as
// the Statistic page stores them; a session that lacks the definition is completed with the database's first one,
// which the page selects for it.
#pragma once

#include <string>
#include <vector>

#include "engine/prerun/pre_run_checks.h"

class TObDatabase;
class TSession;
class TWindow;

// The treatment of a missing or unknown cause of death that the page offers.
enum class TUnknownCause {
  kNone,          // not offered: no definition, or the database has no statement of unknown causes
  kExclude,       // excluded from the analysis
  kDead,          // included as dead of the specified cause
  kCensored,      // included as censored
  kDeadOfOthers,  // included as dead of other causes (the crude probability only)
};

// Whether the statistic is one of the cause of death.
bool IsCauseOfDeathStatistic(int32_t statistic);

// The definitions the page lists: the database's fields marked as cause-of-death definitions, in the order of their
// numbers, when the database names a cause of death ("CODVar1"); none otherwise.
std::vector<std::string> CauseOfDeathDefinitions(TObDatabase& database);

// Adds the definition of the name to the session (Not Applicable, type Cause of Death). False after the refusal
// "Unable to locate format" when the database has no format of the name; false also when a merged definition's
// groupings failed their check, which a window given shows.
bool AddCauseOfDeathVariable(TSession& session, TObDatabase& database, const std::string& name, TPreRunAnswers& answers,
                             TWindow* window = nullptr);

// The treatment the page shows for the session's parameters: none when it offers none; otherwise the first of
// excluded (survival_parameters::kExcludeUnknownCause), censored (kCensorUnknownCause) and dead of other causes
// (kIncludeOtherCause, for the crude probability only) that the session sets, else dead of the specified cause.
TUnknownCause UnknownCauseShown(const TSession& session, TObDatabase& database);
// The treatment's parameters as the page stores them: each set to 1 or 0.
void StoreUnknownCause(TSession& session, TUnknownCause treatment);

// The database's statement of the cases whose cause of death is missing or unknown ("UnknownCODSelect") as the
// session's one selection of the type Unknown COD (statement and display text alike), the first of its selections, as
// the Data page stores it; none when the database states none. A session that holds just that one is left as it is.
void SetUnknownCauseSelection(TSession& session, TObDatabase& database);

// What the Data and Statistic pages complete of the cause of death when they store the session: the selection of
// unknown causes (SetUnknownCauseSelection); a cause-of-death statistic without a definition gets the database's first
// (none when it lists none: the checks then refuse the statistic), and the treatment of an unknown cause is stored as
// the page shows it; any other statistic stores no treatment. False after the refusal of a definition without a
// format; a merged definition whose groupings fail their check raises "The groupings of the merged variable "<name>"
// are not valid for the database".
bool CompleteCauseOfDeath(TSession& session, TObDatabase& database, TPreRunAnswers& answers);
