// What the session pages complete in a session when they store it, and what they refuse at their store, in one home
// that the pages' stores and the copy of a saved session that runs both reach: a session written by hand or by an
// older build that lacks what a page adds runs as the pages would have stored it, or is refused in the page's words.
// Each completion leaves a session the pages stored as it is.
#pragma once

#include "engine/prerun/pre_run_checks.h"

class TObDatabase;
class TSession;

// What the session pages of the session's kind complete in the session when they store it, from its opened
// database, and what they refuse at their store. False once a refusal was shown through answers.Refuse.
//   rate, frequency:  the table variables' types (ClassifyTableVariables) and the trend variables
//                     (CompleteTrendVariables);
//   survival:         a case listing the database does not allow switched off (CompleteCaseListingAllowed), the
//                     table variables' types, the choices only some statistics offer (CompleteSurvivalChoices), the
//                     cause of death (CompleteCauseOfDeath) and the variables the Parameters page adds (the
//                     intervals, the period estimate years, a case listing's columns: CompleteSurvivalPageVariables);
//   prevalence:       the table variables' types and the display-time variable (BuildDisplayTimeVariable), over
//                     the database with the age at the prevalence date, as every road opens it for the kind
//                     (OpenCatalogueDatabase);
//   MP-SIR:           a case listing the database does not allow switched off (CompleteCaseListingAllowed), and the
//                     refusal of a frequency table that counts no kind of record (CheckFrequencyRecordKinds);
//   case listing:     nothing.
bool CompleteAsPagesStore(TSession& session, TObDatabase& database, TPreRunAnswers& answers);
