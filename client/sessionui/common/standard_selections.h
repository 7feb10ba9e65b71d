// The standard selections a database may offer to the sessions (the bits of
// session_parameters::kGeneralStandardSelections and kStandardSelectionsEnabled): malignant behaviour only, male or
// female sex only, known age only and cases of the limited-use database only. Each has the database variable kind it
// needs (TVELLPage::DatabaseHasVariable), the database key of that variable's statement, and the database's note shown
// when the user switches it off.
#pragma once

#include <array>
#include <cstdint>

#include "engine/catalog/special_variable_kinds.h"
#include "engine/session/standard_selection_bits.h"

struct TStandardSelection {
  uint32_t bit;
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
