// The names of a session's text form: the value lists of its coded values, the keys of the numbered parameters per
// session kind, and the special strings' names.
//
// A coded value is written as the code, a blank and the code's name in parentheses ("2 (Age-adjusted Rates)"): the
// name is the code-th entry, from 0, of a list whose entries are separated by "," (the blank after each "," is not
// part of the name); a code outside the list gives "()". Reading refuses a code that the key's list does not allow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace session_text {

// How a numbered parameter is written.
enum class ValueForm : uint8_t {
  kInteger,             // "%d" of the value truncated toward zero
  kShort,               // "%d" like an integer, of a parameter that the program holds in 16 bits: -32768 to 32767
  kFlag,                // "true" when above 0, else "false"
  kReal,                // six decimals
  kCoded,               // a coded value of the key's list
  kBitSet,              // kGeneralStandardSelections and kStandardSelectionsEnabled
  kSurvivalSelections,  // survival_parameters::kSurvivalSelections
  kIntegerOrFlag,       // "%d" like an integer; "true" and "false" of texts written as a flag read as 1 and 0
};

// The value list of a coded value: its names, and how many codes, from 0, a value may hold. Every name is a code;
// two lists have one code more that the program stores without a name: the selection operator's 3 (no operator)
// and the subset type 14 (the diagnosis years of a survival session's period analysis).
struct CodeList {
  const char* names = nullptr;
  int32_t codes = 0;
};

// The number of names of a list (an empty entry after a final "," is none).
constexpr int32_t CountNames(std::string_view names) {
  int32_t count = 0;
  for (size_t start = 0;;) {
    const size_t comma = names.find(',', start);
    const std::string_view entry = names.substr(start, comma == std::string_view::npos ? comma : comma - start);
    count += entry.find_first_not_of(' ') != std::string_view::npos ? 1 : 0;
    if (comma == std::string_view::npos) {
      return count;
    }
    start = comma + 1;
  }
}

constexpr CodeList Listed(const char* names, int32_t unnamed = 0) {
  return {names, CountNames(names) + unnamed};
}

// The values a parameter may hold, from low to high (both included, or with open both excluded): what the session
// dialogs can store there and a run can work with. An empty range (the default) stands for the form's own: a code of
// its list, 0 or 1 for a flag, 16 or 32 bits for a number, any finite number for a real, the named bits for the
// standard selections (a bit set).
struct ValueRange {
  double low = 0;
  double high = -1;
  bool open = false;
};

constexpr ValueRange Within(double low, double high) {
  return {low, high, false};
}

// Above low and below high.
constexpr ValueRange Between(double low, double high) {
  return {low, high, true};
}

// A parameter whose unchosen value (0, or the -1 of a list whose choice a preference gives) stands for nothing chosen
// (a new session's value, an edit left empty): a session being edited may hold it, but a session opened for a run
// may not where the run of its statistic needs the choice. statistics: those statistics (bit n for statistic n);
// what: the choice as a message names it (without one, the key's rule).
struct Choice {
  uint32_t statistics = 0;
  const char* what = nullptr;
  double unchosen = 0;
};

struct ParameterKey {
  int32_t index;
  const char* key;
  ValueForm form;
  CodeList list{};     // the value list of a coded value
  ValueRange range{};  // the values the dialogs store, when narrower than the form's
  Choice choice{};     // when a value stands for nothing chosen
};

// The values the key's parameter may hold: its range, else the form's own.
ValueRange AllowedValues(const ParameterKey& key);
// Whether the value is one the key's parameter may hold: finite, whole unless the form is a real, within
// AllowedValues, or the unchosen value of a key with a choice.
bool Allows(const ParameterKey& key, double value);
// The rule as a phrase for a message: "a whole number from 0 to 9999", "a code from 0 to 2", "0 or 1 (a flag)",
// "a number from 0 to 100", "a number above 0 and below 100".
std::string RuleText(const ParameterKey& key);
// Empty unless the value is the unchosen one where the run of the statistic needs the key's choice; then the rule as
// a phrase for a message: the choice, else RuleText, and when only some statistics need it the statistic ("the
// number of a standard population, which the statistic "Age-adjusted Trends" needs").
std::string ChoiceRefusal(const ParameterKey& key, double value, int32_t statistic);
// A parameter's value as a message quotes it: the shortest decimal text that reads back as the value.
std::string ValueText(double value);
// A parameter's value as a refusal quotes it, as the text form writes it: a flag's "true" or "false", a coded
// value's code and name, else ValueText.
std::string QuotedValue(const ParameterKey& key, double value);

inline constexpr CodeList kStatistics = Listed(
    "Frequency, Crude Rates, Age-adjusted Rates, Crude Trends, Age-adjusted Trends, Relative Survival, Observed "
    "Survival, Crude Prob Survival, Case Listing, Cause-specific Survival, Cause-specific Prob Survival, Multiple "
    "Primary Standardized Incidence Ratio, Crude Prevalence, Age-adjusted Prevalence, Prevalence Counts");
inline constexpr CodeList kFileTypes = Listed(
    "Any, Case, Population, Summary, Rate, Case Header, Pop Header, Summary Header, Rate Header, Std Pop, Std Pop "
    "Header, Related, Related Header,");
inline constexpr CodeList kSubsetTypes = Listed(
    "Any, Primary, Secondary, Age, Survival, CaseList, Std Primary, Std Secondary, Std Age, Person Specific, Unknown "
    "COD, MPSIR, SIRExit, Prev Survival,",
    1);
inline constexpr CodeList kSpecialTypes = Listed(
    "Not Special, User Age, Population, Trend, Original Trend, Search, Original Age, Sort, NotSpecified, Cause Of "
    "Death, MPSIR Event, Cohort, MPSIR Event Base, Prevalence Display Time, MPSIR Rate Inclusion,");
inline constexpr CodeList kDimensions =
    Listed("Row, Column, Page, Not Applicable, Case Listing, Case Listing Special, Alt Page, Alt Row, Alt Column,");
inline constexpr CodeList kOrigins = Listed("Base, User, Merged, Calculated, Calculated Age,");
inline constexpr CodeList kRecordTypes = Listed("Any, Index, Event, First Event,");

// The names of the sections of a session, and of a referent-rate session nested in an MP-SIR session ("Rate
// Session", "RateVar"n, ...). The numbered sections ("Subset"n, "Var"n) add their number, from 1, to the name.
struct SectionNames {
  const char* session;
  const char* files;
  const char* subset;
  const char* variable;
  const char* specialStrings;
  const char* flags;
};
const SectionNames& SectionsOf(bool rate);
// The bracketed name of the numbered section at position (from 0) of those named prefix + n: "[Var3]".
std::string NumberedSection(const char* prefix, size_t position);

// The keys of a variable's section that the reader and the refusals naming them share.
struct VariableKeys {
  const char* name = "Name";
  const char* baseName = "BaseName";
  const char* type = "Type";
  const char* dimension = "Dimension";
  const char* dimensionLevel = "Dimension Level";
  const char* origin = "Origin";
  const char* maxValue = "MaxValue";
};
inline constexpr VariableKeys kVariableKeys;

// The rule of a grouping's "Value"n, as messages state it.
inline constexpr const char* kGroupingValues = "a grouping's values: whole numbers and ranges such as \"1-5,8\"";

// What a special string names.
enum class Names : uint8_t {
  kField,               // a field of the database (the part before the first "~" when values follow it)
  kFields,              // fields of the database, separated by "~"
  kVariable,            // a variable of the session (the part before the first "~" when values follow it)
  kDictionaryVariable,  // a field of the population or expected-rate tables that the database's description names:
                        // of each file the run reads it from (the population, summary and standard population files,
                        // the expected-rate table; the part before the first "~"), with or without a format
};

// What the names are, as a rule's phrase ("a field of the database", ...).
std::string NamesText(Names names);

// A special string of a kind that names something: its index, what it names, and the statistic codes whose
// calculation needs it (bit n for statistic n; for the others an empty one names nothing and stands for none).
struct SpecialStringRule {
  int32_t index;
  Names names;
  uint32_t requiredBy = 0;

  bool RequiredBy(int32_t statistic) const noexcept {
    return statistic >= 0 && statistic < 32 && ((requiredBy >> statistic) & 1) != 0;
  }
};
// The special strings of the kind that name something; every other one holds text.
std::span<const SpecialStringRule> SpecialStringRules(int32_t kind);

// The names of the variables a calculation of the kind makes itself: a variable of the Calculated or Calculated Age
// origin names one of them (letter case counts), or the calculation has nothing to fill it with.
std::span<const char* const> CalculatedVariableNames(int32_t kind);
// Those the calculations make from a database's fields (all but a referent-rate session's statistics), which a
// user's own variable may not take.
std::span<const char* const> AllCalculatedVariableNames();

// The rule of a key of the text form of a session of the kind, as a phrase ("a code from 0 to 8", "a field of the
// database", ...): what the key's value holds and what it must name. The section is named as in the document, a
// numbered one with its number ("Var3", "RateSubset1"), and so is the key ("Value12", "Label2Line1", "Birth
// Year~43"). Empty for a key that the kind's text form does not hold.
std::string KeyRule(int32_t kind, std::string_view section, std::string_view key);

// The keys of parameters 0 to 17, which every kind has, in writing order.
std::span<const ParameterKey> CommonParameterKeys();
// The keys of the parameters from 20 on that the session kind has, in writing order.
std::span<const ParameterKey> KindParameterKeys(int32_t kind);
// The key of parameter index in a session of the kind (a common key or the kind's own), or null without one.
const ParameterKey* FindParameterKey(int32_t kind, int32_t index);

// The name of special string index (0 to 62), the key of its line before "~" and the index.
const char* SpecialStringName(int32_t index);
// The key of special string index's line: its name, "~" and the index ("Age Var Values~48").
std::string SpecialStringKey(int32_t index);

// "code (name)".
std::string CodedValue(int32_t code, const CodeList& list);
// The code's name in the list ("" for a code outside it).
std::string_view ListEntryOf(const CodeList& list, int32_t code);
// The number and in parentheses the names of its set bits joined by ", ", or "None" for 0.
std::string StandardSelectionsText(int32_t bits);
// The number, then "(Multiple Primaries" or "(Not Multiple Primaries" and ", " and the name of each set bit, then ")".
std::string SurvivalSelectionsText(int32_t bits);

}  // namespace session_text
