// The standard selections a database may offer to rate, frequency and case-listing sessions (the bits of session
// parameters 16 and 17): malignant behaviour only, male or female sex only, known age only and cases of the
// limited-use database only. Each has the database variable kind it needs (TVELLPage::DatabaseHasVariable), the
// database key of that variable's statement, and the database's note shown when the user switches it off.
#pragma once

#include <array>
#include <cstdint>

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
    {0x4, 4, "Behavar", "BehaVarNagText", "SelectMalignantOnly"},
    {0x400, 6, "SexSelectVar", "SexSelectVarNagText", "SelectOnlyMaleFemale"},
    {0x40, 7, "AgeSelectVar", "AgeSelectVarNagText", "SelectOnlyKnownAge"},
    {0x800, 8, "PublicSelectVar", "PublicSelectVarNagText", "SelectOnlyPublicCases"},
}};
