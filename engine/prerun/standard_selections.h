// The standard selections a database offers the sessions, as the session dialogs' Selection pages show and store
// them: malignant behaviour only, male or female sex only, known age only and cases of the limited-use database only
// (the bits of session_parameters::kGeneralStandardSelections and kStandardSelectionsEnabled), each offered where the
// database names its variable. A page keeps a word of the selections the session asks for, offered or not, so that a
// database chosen later that offers one gets it; what it stores are the offered ones. The pages and the copy of a saved
// session that runs both load and store the word here, so a selection whose variable the database lacks is off on
// every road.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/catalog/special_variable_kinds.h"
#include "engine/session/standard_selection_bits.h"

class TObDatabase;
class TSession;

struct TStandardSelection {
  uint32_t bit;
  // The database variable it needs (special_variable), the key of that variable's statement, and the database's note
  // shown when the user switches it off with the warning's name.
  int32_t kind;
  const char* variableKey;
  const char* nagKey;
  const char* warningName;
};

// The order of the table; the pages list their boxes in it.
enum TStandardSelectionIndex : size_t { kMalignantSelection, kSexSelection, kKnownAgeSelection, kLimitedUseSelection };

inline constexpr std::array<TStandardSelection, 4> kStandardSelections = {{
    {kMalignantBit, special_variable::kBehaviour, "Behavar", "BehaVarNagText", "SelectMalignantOnly"},
    {kSexBit, special_variable::kSexSelection, "SexSelectVar", "SexSelectVarNagText", "SelectOnlyMaleFemale"},
    {kKnownAgeBit, special_variable::kAgeSelection, "AgeSelectVar", "AgeSelectVarNagText", "SelectOnlyKnownAge"},
    {kLimitedUseBit, special_variable::kPublicSelection, "PublicSelectVar", "PublicSelectVarNagText",
     "SelectOnlyPublicCases"},
}};

// Whether the database names the standard variable of the kind (special_variable) for the session, as the pages ask:
// TObDatabase::HasSpecialVar, the year variable of a frequency with the database's switch of frequency trends.
bool DatabaseHasVariable(TObDatabase& database, const TSession& session, int32_t kind);

// Whether the known-age selection of the session's kind follows the database rather than the user: checked exactly
// where the database offers it, never switched (rate, prevalence and MP-SIR sessions).
bool KnownAgeFollowsDatabase(int32_t sessionType);

// The bits of the standard selections whose variables the database has.
uint32_t OfferedStandardSelections(TObDatabase& database, const TSession& session);

// The word a Selection page loads: kGeneralStandardSelections and the page's own bits; known age where it follows the
// database and the database offers it; and each standard selection that the database offered neither when the session
// was stored (kStandardSelectionsEnabled) nor now, so that it is on with a database that offers it.
uint32_t LoadStandardSelections(const TSession& session, TObDatabase& database, uint32_t ownBits);

// Whether the box of standard selection which shows checked for the word: known age that follows the database where
// the database offers it, any other where the database offers it and the word holds it.
bool StandardSelectionChecked(const TSession& session, TObDatabase& database, size_t which, uint32_t word);

// kStandardSelectionsEnabled (the offered bits) and kGeneralStandardSelections (the word's offered bits) stored;
// answers the offered bits.
uint32_t StoreStandardSelections(TSession& session, TObDatabase& database, uint32_t word);
