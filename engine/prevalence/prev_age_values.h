// The age-value map of a prevalence session: each single-year age from 0 to the highest listed age, with the value of
// the session's age variable it falls in. The text ("Age Var Values") lists entries separated by ";", each a value,
// "~" and an age or two ages joined by "-" (lowest and highest of a range), e.g. "0~0-4;1~5-9;2~10-14".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PrevAgeValues {
 public:
  // The value of an age that no entry lists: in no group.
  static constexpr int16_t kNoValue = -1;

  // Parses the text; an empty list, an entry without "~", an age or value that is not a whole number from 0 to 32767,
  // or a range whose low end is above its high end raises the session readers' sentence naming the special string's
  // section, key and text, the entry in the rule.
  explicit PrevAgeValues(const std::string& text);

  // A whole number from 0 to 32767 with blanks around it allowed, or -1.
  static int32_t ReadNumber(const std::string& text);

  // The highest age any entry lists (an entry of one age counts as well as a range's high end).
  int16_t GetMaxAge() const noexcept { return static_cast<int16_t>(values_.size() - 1); }
  // The value of an age from 0 to GetMaxAge(); kNoValue when no entry lists it.
  int16_t GetValue(int32_t age) const noexcept { return values_[static_cast<size_t>(age)]; }

 private:
  std::vector<int16_t> values_;
};
