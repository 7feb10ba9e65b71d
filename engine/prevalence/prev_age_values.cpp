/*
 * Turns the text of ages and values into a table indexed by single year of age. The constructor
 * splits the text at semicolons, ParseEntry reads each piece into a value and an age range, and a
 * second pass sizes the table to the highest age and fills it. A fault ends in Refuse, which does
 * not return, so a constructed object covers at least one age.
 */
#include "engine/prevalence/prev_age_values.h"

#include <algorithm>

#include "engine/prevalence/prev_calc_parameters.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/special_strings.h"
#include "engine/session/text_section.h"
#include "library/core/qm_exception.h"

namespace {

// One parsed entry, both ends of the range included. ReadNumber's limit of 32767 is what lets the
// numbers be narrowed to 16 bits without loss.
struct Entry {
  int16_t value;
  int16_t low;
  int16_t high;
};

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

constexpr const char* kEntries =
    "entries of a value, \"~\" and an age or the lowest and highest age of a range such as \"0~0-4\", separated by "
    "\";\"";

// The refusal of the text, naming the special string's section and key; why says what in it is wrong.
[[noreturn]] void Refuse(const std::string& text, const std::string& why) {
  TTextSection::RaiseInvalid(
      prev_calc::kClassName, "[" + std::string(session_text::SectionsOf(false).specialStrings) + "]",
      session_text::SpecialStringKey(special_strings::kAgeVarValues), text, std::string(kEntries) + " (" + why + ")");
}

// Reads "1~5-9" as value 1 for ages 5 to 9, and "3~85" as value 3 for age 85 alone. The whole text
// is passed along only for the message of a refusal.
Entry ParseEntry(const std::string& text, const std::string& entry) {
  const auto refuse = [&text, &entry] { Refuse(text, "\"" + entry + "\" is none"); };
  const size_t tilde = entry.find('~');
  if (tilde == std::string::npos) {
    refuse();
  }
  const std::string ages = entry.substr(tilde + 1);
  const size_t dash = ages.find('-');
  const int32_t value = PrevAgeValues::ReadNumber(entry.substr(0, tilde));
  // Without a dash the count is npos, so this takes the whole age text.
  const int32_t low = PrevAgeValues::ReadNumber(ages.substr(0, dash));
  const int32_t high = dash == std::string::npos ? low : PrevAgeValues::ReadNumber(ages.substr(dash + 1));
  // ReadNumber's -1 marks unreadable text. A bad high end needs no test of its own, since -1 is
  // below a valid low end.
  if (value < 0 || low < 0 || high < low) {
    refuse();
  }
  return {static_cast<int16_t>(value), static_cast<int16_t>(low), static_cast<int16_t>(high)};
}

}  // namespace

int32_t PrevAgeValues::ReadNumber(const std::string& text) {
  const std::string digits = Trimmed(text);
  // Five digits at most keeps std::stoi from overflowing: 99999 still converts and is then turned
  // down by the limit below, as 32768 is.
  if (digits.empty() || digits.size() > 5 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return -1;
  }
  const int32_t number = std::stoi(digits);
  return number <= INT16_MAX ? number : -1;
}

PrevAgeValues::PrevAgeValues(const std::string& text) try {
  std::vector<Entry> entries;
  size_t start = 0;
  // The last piece ends at the size of the text, which puts start one past it and stops the loop.
  // Blank pieces are skipped, so a trailing semicolon does no harm.
  while (start <= text.size()) {
    const size_t end = std::min(text.find(';', start), text.size());
    const std::string entry = Trimmed(text.substr(start, end - start));
    if (!entry.empty()) {
      entries.push_back(ParseEntry(text, entry));
    }
    start = end + 1;
  }
  if (entries.empty()) {
    Refuse(text, "it lists no ages");
  }
  int16_t maxAge = 0;
  for (const Entry& entry : entries) {
    maxAge = std::max(maxAge, entry.high);
  }
  // One slot more than the highest age, because age 0 has its own: "0~0-4;1~5-9" gives 10 slots.
  // Ages between the entries keep kNoValue.
  values_.assign(static_cast<size_t>(maxAge) + 1, kNoValue);
  // Entries are applied in the order of the text, so where two overlap the later one wins.
  for (const Entry& entry : entries) {
    std::fill(values_.begin() + entry.low, values_.begin() + entry.high + 1, entry.value);
  }
}
QM_TRAIL("SetupAgeValues()", prev_calc::kClassName)
