// The standard selections a database may offer to the sessions (the bits of session parameters 16 and 17):
// malignant behaviour only, male or female sex only, known age only and cases of the limited-use database only.
// Each has the database variable kind it needs (TVELLPage::DatabaseHasVariable), the database key of that variable's
// statement, and the database's note shown when the user switches it off.
#pragma once

#include <array>
#include <cstdint>

inline constexpr uint32_t kMalignantBit = 0x4;
inline constexpr uint32_t kKnownAgeBit = 0x40;
inline constexpr uint32_t kSexBit = 0x400;
inline constexpr uint32_t kLimitedUseBit = 0x800;
// A new session's standard selections: all four.
inline constexpr uint32_t kAllStandardSelections = kMalignantBit | kKnownAgeBit | kSexBit | kLimitedUseBit;
// The exclusion of death-certificate-only and autopsy-only cases, which the prevalence, MP-SIR and survival pages
// keep in their selection words beside the standard bits; it needs the database's reporting source.
inline constexpr uint32_t kReportingSourceBit = 0x10;
inline constexpr int32_t kReportingSourceKind = 5;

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
    {kMalignantBit, 4, "Behavar", "BehaVarNagText", "SelectMalignantOnly"},
    {kSexBit, 6, "SexSelectVar", "SexSelectVarNagText", "SelectOnlyMaleFemale"},
    {kKnownAgeBit, 7, "AgeSelectVar", "AgeSelectVarNagText", "SelectOnlyKnownAge"},
    {kLimitedUseBit, 8, "PublicSelectVar", "PublicSelectVarNagText", "SelectOnlyPublicCases"},
}};
