// The rule of the interval texts a user types into the session pages (interval numbers, confidence levels,
// cut-points, summary intervals): a list of strictly increasing numbers or number pairs, and the words that refuse
// one. The pages' interval edits check their text by it, and the completions of a stored session check the text the
// edit stored.
#pragma once

#include <string>

// Whether text is a valid interval list: empty, or strictly increasing items (each a pair "low-high" with pairs,
// more than one item only with list), each number digits with at most one "." among them, the first above -1.
bool IsIntervalList(const std::string& text, bool pairs, bool list);

// The words that refuse the text of an interval edit whose value is named valueName ("Cut-Points"), and their
// caption.
std::string InvalidIntervalText(const std::string& text, const std::string& valueName);
inline constexpr const char* kInvalidIntervalCaption = "Invalid Input";
