// What the kinds' Selection pages take from the database's section when they load a session, beside the four standard
// selections (standard_selections.h): the choices a database without the variable they select on cannot offer, and
// the first matching record per person that a database asks for. The pages show and store them by these rules, and a
// saved session that runs is stored by them too (StoreSelectionsFromDatabase), so that it selects as the program's
// pages would have stored it over the database as it is now.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/catalog/special_variable_kinds.h"
#include "engine/prerun/pre_run_checks.h"
#include "engine/session/standard_selection_bits.h"

class TObDatabase;
class TSession;

// The note of a rate or frequency Selection page that turns the first matching record per person on.
inline constexpr const char* kFirstMatchTurnedOnText =
    "ALERT:\n\nThe \"Select Only the First Matching Record for Each Person\" option has\nbeen turned on.  When "
    "working with the currently selected database,\nit is recommended that only one record per person is "
    "analyzed.\n";
// The note of a frequency or case-listing Selection page that turns a person selection off.
inline constexpr const char* kNoPersonIdentifiersText =
    "ALERT:\n\nThe session uses person selection, however the selected database\ndoes not support it.  Person "
    "selection will be turned off in this session.";

// Whether the database turns the first matching record per person on for a session that selects all matches: it names
// its person identifiers ("PersonIDVars") and says "SelectFirstMatchingRecord". The rate page turns it on as it loads
// a session, the frequency page when its database changes; both only while the session is unedited or the page stores
// quietly.
bool DatabaseTurnsFirstMatchOn(const TSession& session, TObDatabase& database);

// The survival Selection page's boxes beside the standard selections that a database variable offers, by their bits of
// survival_parameters::kSurvivalSelections.
struct TSurvivalDatabaseSelection {
  uint32_t bit;
  int32_t kind;
};
inline constexpr std::array<TSurvivalDatabaseSelection, 3> kSurvivalDatabaseSelections = {{
    {survival_selection::kMicroscopicBit, special_variable::kMicroscopicConfirmed},
    {survival_selection::kActiveFollowBit, special_variable::kActiveFollowUp},
    {kReportingSourceBit, special_variable::kReportingSource},
}};

// The survival selection word's exclusion of multiple primaries as the database offers it: none without two record
// sequence variables ("SeqNumVar"); with two but not three, the exclusion of every case of a person with several
// becomes that of the later primaries; an exclusion of neither kind stays none.
uint32_t OfferedMultiplePrimaries(uint32_t survivalSelections, TObDatabase& database);

// The prevalence multiple-primary options (prevalence_parameters::kMultiplePrimaryType), 0 to kMultiplePrimaryOptions
// - 1; each offered where the database names the variable it selects on ("FirstMaligVar", "PersonIDVars", "SeqNumVar";
// option 1, all tumours, always).
inline constexpr int32_t kMultiplePrimaryOptions = 5;
bool MultiplePrimaryOptionOffered(int32_t option, TObDatabase& database);
// The note of a multiple-primary option the database does not offer, of a new session ("default") or a stored one.
std::string MultiplePrimaryOptionMissingText(bool newSession);

// The MP-SIR rules of the index tumour (mpsir_parameters::kIndexTumorRule), in the page's order.
enum TIndexTumorRule : int32_t {
  kFirstPrimaryBySequence = 0,
  kFirstPrimary = 1,
  kFirstMalignantAssumed = 2,
  kFirstMalignant = 3,
  kFirstMatching = 4,
};

// The MP-SIR rules of the index tumour (mpsir_parameters::kIndexTumorRule): the first primary by sequence number (two
// sequence variables), the first malignant primary with unreported tumours assumed malignant (behaviour and
// "FirstMaligVar"), the first malignant primary (behaviour); the first primary in the database and the first record
// matching the selection always.
bool IndexTumorRuleOffered(int32_t rule, const TSession& session, TObDatabase& database);
// Whether the rule chooses a malignant primary, which the page's malignant box holds on.
bool IndexTumorRuleIsMalignant(int32_t rule);

// A saved session's selections stored as its kind's Selection page loads and stores them over the database: the
// standard selections (those the database lacks off, a rate or frequency's malignant behaviour with them), and
//   rate:               the first matching record per person turned on where the database asks for it
//                       (DatabaseTurnsFirstMatchOn), told through answers;
//   frequency, listing: a person selection, and the first matching record, off without person identifiers, the
//                       person selection with a notice through answers;
//   survival:           the boxes of kSurvivalDatabaseSelections and the malignant behaviour off where the database
//                       lacks their variables, the multiple primaries as offered (OfferedMultiplePrimaries);
//   prevalence:         the exclusion of death-certificate and autopsy cases exactly where the database names the
//                       reporting source, a multiple-primary option it does not offer replaced by the first it does,
//                       with a notice;
//   MP-SIR:             a rule of the index tumour it does not offer replaced by the first it does, the malignant
//                       behaviour on with a malignant rule and off without behaviour, the exclusion of
//                       death-certificate and autopsy cases off without the reporting source.
void StoreSelectionsFromDatabase(TSession& session, TObDatabase& database, TPreRunAnswers& answers);
