// A rule of a session dialog's pre-run checks that a session breaks: the dialog's message and the setting it is
// about. The dialog selects its tab that holds the setting and shows the message; a calculation's set-up raises the
// message as the library's exception, so that a session file that the dialog would refuse does not run either.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// The settings a refusal is about, by the page of the session dialogs that holds them; each dialog maps them to its
// own tabs. kNone: the check selects no tab.
enum class TRefusedSetting { kNone, kStatistic, kTable, kParameters, kOutput };

struct TSessionRefusal {
  TRefusedSetting setting = TRefusedSetting::kNone;
  std::string message;
};

// A rule's answer: the refusal, or nothing when the session keeps the rule.
using TSessionCheck = std::optional<TSessionRefusal>;

// The years the dialogs' year lists offer: year codes 1 to 250 after 1800 (codes above are special values).
inline constexpr int32_t kFirstOfferedYear = 1801;
inline constexpr int32_t kLastOfferedYear = 2050;

// A rule's refusal with the dialog's message, about the setting.
inline TSessionCheck Refuse(TRefusedSetting setting, std::string message) {
  return TSessionRefusal{setting, std::move(message)};
}

// A rule's refusal of the value of a key of the Flags section, in the session readers' one sentence that names
// section, key and value (TTextSection::InvalidText: "... is not <expected>: "<value>""), the rule's own words after
// it on the same line (after ". ").
TSessionCheck RefuseFlag(TRefusedSetting setting, const char* key, double value, const std::string& expected,
                         const std::string& words = {});

// Raises the refusal's message, without its leading "ALERT:" and blank line, as the library's exception of the class.
[[noreturn]] void RaiseRefusal(const TSessionRefusal& refusal, const char* className);

// A list of whole numbers and ranges such as "1-5,8,10-12" (an empty text is one): each number above 0, each range
// rising; largest becomes the greatest number (0 for an empty text). False for any other text; charactersValid is
// only ever cleared, when the text begins and ends with a digit but holds a character other than digits, "-" and ",".
bool ParseNumberList(const std::string& text, int32_t& largest, bool& charactersValid);

// Summary intervals such as "12,24,36": whole numbers, each greater than the one before; largest becomes the last
// (0 for an empty text). messageFlag is only ever cleared, when a character other than digits and "," occurs.
bool ParseSummaryIntervals(const std::string& text, int32_t& largest, bool& messageFlag);
