// A rule of a session dialog's pre-run checks that a session breaks: the dialog's message and the setting it is
// about. The dialog selects its tab that holds the setting and shows the message; a calculation's set-up raises the
// message as the library's exception, so that a session file that the dialog would refuse does not run either.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

class TSession;

// The settings a refusal is about, by the page of the session dialogs that holds them; each dialog maps them to its
// own tabs. kNone: the check selects no tab.
enum class TRefusedSetting { kNone, kStatistic, kTable, kParameters, kOutput, kSelection, kCohorts, kEvents };

struct TSessionRefusal {
  TRefusedSetting setting = TRefusedSetting::kNone;
  std::string message;
  // What a run raises instead of the message when the rule refuses one value of the session: the session readers'
  // one sentence that names section, key and value and states the rule; and that section (in brackets) and key.
  std::string sentence;
  std::string section;
  std::string key;
};

// A rule's answer: the refusal, or nothing when the session keeps the rule.
using TSessionCheck = std::optional<TSessionRefusal>;

// The years the dialogs' year lists offer: year codes 1 to 250 after 1800 (codes above are special values).
inline constexpr int32_t kFirstOfferedYear = 1801;
inline constexpr int32_t kLastOfferedYear = 2050;

// A rule's refusal with the dialog's message, about the setting.
inline TSessionCheck Refuse(TRefusedSetting setting, std::string message) {
  return TSessionRefusal{setting, std::move(message), {}, {}, {}};
}

// A rule's refusal of the value of a key of the Flags section, in the session readers' one sentence that names
// section, key and value (TTextSection::InvalidText: "... is not <expected>: "<value>""); the dialog's message is
// that sentence with the rule's own words after it (after ". ").
TSessionCheck RefuseFlag(TRefusedSetting setting, const TSession& session, int32_t index, const std::string& expected,
                         const std::string& words = {});

// A rule's refusal of one value of the session: the dialog's message, and for a run the session readers' one
// sentence naming the section (in brackets), the key and the value (TTextSection::InvalidText: "... is not
// <expected>: "<value>""). expected names the mode that needs the value where another mode would keep it ("...,
// which the period method ("Period Method" true) needs").
TSessionCheck RefuseValue(TRefusedSetting setting, std::string message, const std::string& section,
                          const std::string& key, const std::string& value, const std::string& expected);

// RefuseValue for a parameter of the Flags section: its key for the session's kind and its value as the text form
// writes it (session_text::QuotedValue).
TSessionCheck RefuseParameter(TRefusedSetting setting, std::string message, const TSession& session, int32_t index,
                              const std::string& expected);

// The session readers' sentence alone refusing a parameter of the Flags section, its key and value as RefuseParameter
// names them, raised as the library's exception of the class.
[[noreturn]] void RaiseParameter(const char* className, const TSession& session, int32_t index,
                                 const std::string& expected);

// A parameter's key for the session's kind ("Period Method"), and in quotes, as a rule names another value
// ("\"Period Method\"").
std::string KeyOf(const TSession& session, int32_t index);
std::string QuotedKey(const TSession& session, int32_t index);
// A parameter's key in quotes and its value, as a rule names the mode that needs a value ("\"Period Method\" true").
std::string Mode(const TSession& session, int32_t index);

// The vital-status special string that a run reads the alive and dead codes from: a field, "~" and the alive code,
// and with dead also "~" and the dead code, none of them empty (without dead, what follows the alive code is not
// read); refused in the calculation's words. An empty one names no field: the checks against the database refuse it.
TSessionCheck VitalStatusCodes(const TSession& session, bool dead);

// The message's words on one line: without a leading header line ("ALERT:", "ERROR", "WARNING!") and its blank line,
// every run of line ends, tabs and blanks one blank.
std::string OneLine(const std::string& message);

// Raises the refusal's sentence, or without one its message without the leading "ALERT:" and blank line, as the
// library's exception of the class.
[[noreturn]] void RaiseRefusal(const TSessionRefusal& refusal, const char* className);

// The rules of the special and the summary intervals, as refusals state them.
inline constexpr const char* kNumberListRule = "whole numbers from 1 on and rising ranges such as \"1-5,8\"";
inline constexpr const char* kSummaryIntervalsRule =
    "whole numbers separated by \",\", each greater than the one before";

// A list of whole numbers and ranges such as "1-5,8,10-12" (an empty text is one): each number above 0, each range
// rising; largest becomes the greatest number (0 for an empty text). False for any other text; charactersValid is
// only ever cleared, when the text begins and ends with a digit but holds a character other than digits, "-" and ",".
bool ParseNumberList(const std::string& text, int32_t& largest, bool& charactersValid);

// Summary intervals such as "12,24,36": whole numbers, each greater than the one before; largest becomes the last
// (0 for an empty text). messageFlag is only ever cleared, when a character other than digits and "," occurs.
bool ParseSummaryIntervals(const std::string& text, int32_t& largest, bool& messageFlag);
