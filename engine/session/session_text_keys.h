// The names of a session's text form: the value lists of its coded values, the keys of the numbered parameters per
// session kind, and the special strings' names.
//
// A coded value is written as the code, a blank and the code's name in parentheses ("2 (Age-adjusted Rates)"): the
// name is the code-th entry, from 0, of a list whose entries are separated by "," (the blank after each "," is not
// part of the name); a code outside the list gives "()".
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace session_text {

// How a numbered parameter is written.
enum class ValueForm : uint8_t {
  kInteger,             // "%d" of the value truncated toward zero
  kFlag,                // "true" when above 0, else "false"
  kReal,                // six decimals
  kCoded,               // a coded value of the key's list
  kBitSet,              // the standard selections (parameters 16 and 17)
  kSurvivalSelections,  // the standard selections of a survival session (parameter 21)
};

struct ParameterKey {
  int32_t index;
  const char* key;
  ValueForm form;
  const char* list = nullptr;  // the value list of a coded value
};

inline constexpr const char* kStatistics =
    "Frequency, Crude Rates, Age-adjusted Rates, Crude Trends, Age-adjusted Trends, Relative Survival, Observed "
    "Survival, Crude Prob Survival, Case Listing, Cause-specific Survival, Cause-specific Prob Survival, Multiple "
    "Primary Standardized Incidence Ratio, Crude Prevalence, Age-adjusted Prevalence, Prevalence Counts";
inline constexpr const char* kFileTypes =
    "Any, Case, Population, Summary, Rate, Case Header, Pop Header, Summary Header, Rate Header, Std Pop, Std Pop "
    "Header, Related, Related Header,";
inline constexpr const char* kSubsetTypes =
    "Any, Primary, Secondary, Age, Survival, CaseList, Std Primary, Std Secondary, Std Age, Person Specific, Unknown "
    "COD, MPSIR, SIRExit, Prev Survival,";
inline constexpr const char* kSpecialTypes =
    "Not Special, User Age, Population, Trend, Original Trend, Search, Original Age, Sort, NotSpecified, Cause Of "
    "Death, MPSIR Event, Cohort, MPSIR Event Base, Prevalence Display Time, MPSIR Rate Inclusion,";
inline constexpr const char* kDimensions =
    "Row, Column, Page, Not Applicable, Case Listing, Case Listing Special, Alt Page, Alt Row, Alt Column,";
inline constexpr const char* kOrigins = "Base, User, Merged, Calculated, Calculated Age,";
inline constexpr const char* kRecordTypes = "Any, Index, Event, First Event,";

// The keys of parameters 0 to 17, which every kind has, in writing order.
std::span<const ParameterKey> CommonParameterKeys();
// The keys of the parameters from 20 on that the session kind has, in writing order.
std::span<const ParameterKey> KindParameterKeys(int32_t kind);

// The name of special string index (0 to 62), the key of its line before "~" and the index.
const char* SpecialStringName(int32_t index);

// "code (name)".
std::string CodedValue(int32_t code, const char* list);
// The number and in parentheses the names of its set bits joined by ", ", or "None" for 0.
std::string StandardSelectionsText(int32_t bits);
// The number, then "(Multiple Primaries" or "(Not Multiple Primaries" and ", " and the name of each set bit, then ")".
std::string SurvivalSelectionsText(int32_t bits);

}  // namespace session_text
