/*
 * Turns a broken session rule into a refusal that carries up to two texts: the message a dialog
 * shows and the one-line sentence a run raises. The builders look up a parameter's key and value
 * through TextOf, and TTextSection words the sentence from them. RaiseRefusal later picks the
 * sentence if there is one, and otherwise flattens the message with OneLine. The two list parsers
 * at the end build no refusal: they return true or false and report the greatest number and a bad
 * character through references.
 */
#include "engine/session/session_refusal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/special_strings.h"
#include "engine/session/text_section.h"
#include "library/core/qm_exception.h"

namespace {

constexpr std::string_view kAlert = "ALERT:\n\n";

// A message's header line: a word of capitals, alone or followed by ":" or "!" ("ALERT:", "ERROR", "WARNING!").
bool IsHeader(std::string_view line) {
  // One closing mark at most is dropped, so "ALERT:" is tested as "ALERT", while ":" alone becomes
  // empty and is no header.
  if (!line.empty() && (line.back() == ':' || line.back() == '!')) {
    line.remove_suffix(1);
  }
  return !line.empty() && std::all_of(line.begin(), line.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

// A whole number of digits alone, within int32_t.
bool WholeNumber(std::string_view text, int32_t& value) {
  // Nine digits reach at most 999999999, below the int32_t limit of 2147483647, so the sum below
  // cannot overflow. Leading zeros count towards the nine.
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), Digit)) {
    return false;
  }
  value = 0;
  for (const char c : text) {
    value = value * 10 + (c - '0');
  }
  return true;
}

// A parameter's key for the session's kind (its index without one) and its value as the text form writes it
// (session_text::QuotedValue).
struct ParameterText {
  std::string key;
  std::string value;
};

ParameterText TextOf(const TSession& session, int32_t index) {
  const session_text::ParameterKey* key = session_text::FindParameterKey(session.GetSessionType(), index);
  const double value = session.GetParameter(index);
  if (key == nullptr) {
    return {std::to_string(index), session_text::ValueText(value)};
  }
  return {key->key, session_text::QuotedValue(*key, value)};
}

std::string FlagsSection() {
  return std::string("[") + session_text::SectionsOf(false).flags + "]";
}

}  // namespace

TSessionCheck RefuseFlag(TRefusedSetting setting, const TSession& session, int32_t index, const std::string& expected,
                         const std::string& words) {
  const ParameterText text = TextOf(session, index);
  std::string sentence = TTextSection::InvalidText(FlagsSection(), text.key, text.value, expected);
  // The members are initialised in the order written, so the message copies the sentence before
  // the next member moves it away. Building the message after the move would lose the text.
  return TSessionRefusal{setting, std::string(kAlert) + sentence + (words.empty() ? "" : ". " + words),
                         std::move(sentence), FlagsSection(), text.key};
}

TSessionCheck RefuseValue(TRefusedSetting setting, std::string message, const std::string& section,
                          const std::string& key, const std::string& value, const std::string& expected) {
  return TSessionRefusal{setting, std::move(message), TTextSection::InvalidText(section, key, value, expected), section,
                         key};
}

TSessionCheck RefuseParameter(TRefusedSetting setting, std::string message, const TSession& session, int32_t index,
                              const std::string& expected) {
  const ParameterText text = TextOf(session, index);
  return RefuseValue(setting, std::move(message), FlagsSection(), text.key, text.value, expected);
}

void RaiseParameter(const char* className, const TSession& session, int32_t index, const std::string& expected) {
  const ParameterText text = TextOf(session, index);
  TTextSection::RaiseInvalid(className, FlagsSection(), text.key, text.value, expected);
}

std::string KeyOf(const TSession& session, int32_t index) {
  return TextOf(session, index).key;
}

std::string QuotedKey(const TSession& session, int32_t index) {
  return "\"" + KeyOf(session, index) + "\"";
}

std::string Mode(const TSession& session, int32_t index) {
  const ParameterText text = TextOf(session, index);
  return "\"" + text.key + "\" " + text.value;
}

TSessionCheck VitalStatusCodes(const TSession& session, bool dead) {
  const std::string text = session.GetSpecialString(special_strings::kVitalStatusVar);
  if (text.empty()) {
    return std::nullopt;  // no field, which the checks against the database refuse
  }
  std::vector<std::string_view> parts;
  // Empty parts are kept, so "A~~2" gives "A", "" and "2" and the gap is noticed below. The parts
  // are views into text, which must stay unchanged while they are in use.
  for (std::string_view rest = text;;) {
    const size_t tilde = rest.find('~');
    parts.push_back(rest.substr(0, tilde));
    if (tilde == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(tilde + 1);
  }
  // Without the dead code, what follows the alive code is not read.
  const size_t read = dead ? 3 : 2;
  // With dead there must be exactly three parts, without it at least two. "Vital Status~1~4"
  // passes both ways; "Vital Status~1" passes only without dead.
  if ((dead ? parts.size() == read : parts.size() >= read) &&
      std::none_of(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(std::min(read, parts.size())),
                   [](std::string_view part) { return part.empty(); })) {
    return std::nullopt;
  }
  return RefuseValue(TRefusedSetting::kNone, "ALERT:\n\nBad Alive/Dead values in Vital Status INI field.",
                     std::string("[") + session_text::SectionsOf(false).specialStrings + "]",
                     session_text::SpecialStringKey(special_strings::kVitalStatusVar), text,
                     dead ? "a field, \"~\", the alive code, \"~\" and the dead code such as \"Vital Status~1~4\""
                          : "a field, \"~\" and the alive code such as \"Vital Status~1\"");
}

std::string OneLine(const std::string& message) {
  std::string_view rest = message;
  // Only the text before the first blank line is tested as a header. A message whose first
  // paragraph is ordinary words keeps it.
  if (const size_t header = rest.find("\n\n"); header != std::string_view::npos && IsHeader(rest.substr(0, header))) {
    rest.remove_prefix(header + 2);
  }
  std::string line;
  for (const char c : rest) {
    const bool blank = c == '\n' || c == '\t' || c == '\r' || c == ' ';
    if (!blank) {
      // A blank is added only after a non-blank character, which drops leading blanks and shortens
      // runs: "ALERT:\n\nBad\n\tvalue. " becomes "Bad value.".
      line += c;
    } else if (!line.empty() && line.back() != ' ') {
      line += ' ';
    }
  }
  while (!line.empty() && line.back() == ' ') {
    line.pop_back();
  }
  return line;
}

void RaiseRefusal(const TSessionRefusal& refusal, const char* className) {
  // Refusals made by Refuse have an empty sentence and fall through to the message. Those from
  // RefuseFlag and RefuseValue carry the sentence and raise it unchanged.
  if (!refusal.sentence.empty()) {
    QmException::Throw(refusal.sentence.c_str(), className);
  }
  QmException::Throw(OneLine(refusal.message).c_str(), className);
}

bool ParseNumberList(const std::string& text, int32_t& largest, bool& charactersValid) {
  largest = 0;
  if (text.empty()) {
    return true;
  }
  // This test comes before the one for characters, so "1-5," fails with charactersValid untouched,
  // while "1;5" passes here and clears it below.
  if (!Digit(text.front()) || !Digit(text.back())) {
    return false;
  }
  if (text.find_first_not_of("0123456789-,") != std::string::npos) {
    charactersValid = false;
    return false;
  }
  std::string_view rest = text;
  for (;;) {
    const size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    const size_t dash = item.find('-');
    int32_t first = 0;
    int32_t last = 0;
    // Without a dash both ends are read from the whole item, so "8" gives 8 and 8. An empty item,
    // as in "1,,2", fails in WholeNumber, and so does a number of ten digits. "3-3" is accepted,
    // "5-3" is not. As last is at least first, testing first for 0 covers both.
    if ((dash != std::string_view::npos && item.find('-', dash + 1) != std::string_view::npos) ||
        !WholeNumber(item.substr(0, dash), first) ||
        !WholeNumber(dash == std::string_view::npos ? item : item.substr(dash + 1), last) || first > last ||
        first == 0) {
      return false;
    }
    // Ranges may come in any order, so the maximum is kept: "8,1-5" leaves 8. When a later item
    // fails, largest still holds the maximum of the items before it.
    largest = std::max(largest, last);
    if (comma == std::string_view::npos) {
      return true;
    }
    rest.remove_prefix(comma + 1);
  }
}

bool ParseSummaryIntervals(const std::string& text, int32_t& largest, bool& messageFlag) {
  largest = 0;
  if (text.empty()) {
    return true;
  }
  const auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
  if (!isDigit(text.front()) || !isDigit(text.back()) || text.find(",,") != std::string::npos) {
    return false;
  }
  if (text.find_first_not_of("0123456789,") != std::string::npos) {
    messageFlag = false;
    return false;
  }
  // Starting at -1 lets the first interval be 0.
  int64_t previous = -1;
  int64_t value = 0;
  // The loop runs one position past the last character so that the final number is compared and
  // stored like those before a comma. The end test must come first, before text[position] is read
  // as a digit.
  for (size_t position = 0; position <= text.size(); ++position) {
    if (position == text.size() || text[position] == ',') {
      if (value <= previous) {
        return false;
      }
      previous = value;
      // The limit is checked after each digit, so value stays small enough for int64_t however
      // long the text is. On failure largest remains 0.
      value = 0;
    } else if ((value = value * 10 + (text[position] - '0')) > INT32_MAX) {
      return false;
    }
  }
  largest = static_cast<int32_t>(previous);
  return true;
}
