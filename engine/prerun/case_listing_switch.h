// The switch of a survival or MP-SIR session between its case listing and its tables, which a database can hold off
// ("DisableSurvivalCaseList", "DisableMPSIRCaseList" in its section): the session dialogs switch a listing off when
// they see such a database, and a saved session that lists its cases runs its tables there, as the dialogs would
// have stored it, on every road from the session to its run.
#pragma once

#include <cstdint>

#include "engine/prerun/pre_run_checks.h"

class QmField;
class TObDatabase;
class TSession;

// Whether the database lets a session of the type (TSession::kSurvival, ...) list its cases: a survival session
// unless the database's section says "DisableSurvivalCaseList", an MP-SIR session unless it says
// "DisableMPSIRCaseList"; a session of any other type always.
bool CaseListingAllowed(int32_t sessionType, TObDatabase& database);

// Whether a table variable of the field is one only a survival case listing takes: a stored number that is no merged
// variable.
bool IsListingOnlyField(const QmField& field);

// What switching a session's case listing off does to the session, as the dialogs switch it:
//   survival: the listing off (survival_parameters::kCaseListing 0); its columns (the Case Listing dimension) and the
//             table variables only a listing takes (IsListingOnlyField) removed; what the Parameters and Output pages
//             turn off while the listing is on left off (the standard life table, the cumulative summary, the zeroth
//             and the special intervals, the z test, the period contribution detail, the flagged standard errors),
//             so that such a session produces no output until one is chosen; both adjustments of relative rates on
//             again as the Output page sets them (CompleteSurvivalChoices turns off what the statistic does not
//             offer), and the suppression of pages with few cases on exactly under a database minimum
//             ("SurvivalMinCases");
//   MP-SIR:   the SIR tables (mpsir_parameters::kOutputTableType 0), without the limit to persons with events.
// A session of any other kind is left as it is.
void SwitchCaseListingOff(TSession& session, TObDatabase& database);

// A survival or MP-SIR session that lists its cases over a database that does not allow it (CaseListingAllowed):
// told through answers.Tell that its listing is switched off, with the survival table variables that only a listing
// takes in the Table page's words, and switched off (SwitchCaseListingOff). The dialogs switch the listing
// off as they load the session, so a session their pages stored tells nothing.
void CompleteCaseListingAllowed(TSession& session, TObDatabase& database, TPreRunAnswers& answers);
