/*
 * Reads and writes typed values as key and value lines in the sections of an INI document,
 * matching section names and keys without regard to ASCII case. Reads go through Find, which
 * indexes a section's lines on first use; writes go through SetText, which keeps that index in
 * step with the section. The typed getters parse strictly and throw a message naming the key, the
 * section and the value when a text does not fit. Changes to the lines made past SetText would
 * leave the index stale.
 */
#include "engine/session/text_section.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "engine/session/session_text_keys.h"
#include "library/core/qm_ascii_case.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_ini_file.h"

namespace {

// How much of a value an error message quotes.
constexpr size_t kQuotedLength = 80;
constexpr const char* kWholeNumber = "a whole number";

constexpr std::string_view kBlanks = " \t";

// The result is a view into the caller's text and must not outlive it.
std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A minus sign and decimal digits, or "0x" and hexadecimal digits, within 32 bits.
std::optional<int32_t> WholeNumberOf(std::string_view text) {
  text = Trimmed(text);
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && AsciiLower(text[1]) == 'x') {
    text.remove_prefix(2);
    base = 16;
  }
  // The conversion accepts a minus sign in base 16 too, so "0x-5" has to be refused here.
  if (text.empty() || text.front() == '+' || (base == 16 && text.front() == '-')) {
    return std::nullopt;
  }
  int64_t number = 0;
  const char* end = text.data() + text.size();
  const std::from_chars_result parsed = std::from_chars(text.data(), end, number, base);
  // Parsing into 64 bits lets the range be checked afterwards: "0xFFFFFFFF" reads as 4294967295
  // and is refused, not wrapped to -1.
  if (parsed.ec != std::errc() || parsed.ptr != end || number < std::numeric_limits<int32_t>::min() ||
      number > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(number);
}

// The words match in any case, the digits only as a single "1" or "0"; an empty text or "2" gives
// no value.
std::optional<bool> FlagOf(std::string_view text) {
  const std::string_view word = Trimmed(text);
  if (EqualsNoCase(word, "true") || EqualsNoCase(word, "yes") || word == "1") {
    return true;
  }
  if (EqualsNoCase(word, "false") || EqualsNoCase(word, "no") || word == "0") {
    return false;
  }
  return std::nullopt;
}

// Decimal syntax only: no hexadecimal, no "inf" or "nan", nothing after the number.
std::optional<double> DecimalOf(std::string_view text) {
  text = Trimmed(text);
  // The conversion would accept "inf" and "nan" by itself, so the character set is checked first.
  // "1e+3" passes and gives 1000; "1e999" passes here but fails below as out of range.
  if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) {
    return std::nullopt;
  }
  double number = 0;
  const char* end = text.data() + text.size();
  const std::from_chars_result parsed = std::from_chars(text.data(), end, number);
  if (parsed.ec != std::errc() || parsed.ptr != end || !std::isfinite(number)) {
    return std::nullopt;
  }
  return number;
}

std::string Lower(const std::string& text) {
  std::string lower(text);
  for (char& c : lower) {
    c = AsciiLower(c);
  }
  return lower;
}

}  // namespace

// Section positions are recorded once, here, so the document's sections must not be reordered or
// removed while this index is in use. Unnamed sections are skipped, and names that differ only in
// case count as duplicates.
TTextDocument::TTextDocument(QmIniFile& document) : document_(document) {
  for (int32_t i = 0; i < document.GetNumSections(); ++i) {
    const char* name = document.GetSectionName(i);
    if (name != nullptr && *name != '\0' && !indexes_.try_emplace(Lower(name), i).second) {
      QmException::ThrowFormatted("Invalid File - the section %s is given twice", "TSession", name);
    }
  }
}

QmIniSection* TTextDocument::Find(const std::string& name) {
  // The index holds names as the document gives them, brackets included, so "Main" is looked up as
  // "[main]".
  const auto found = indexes_.find(Lower("[" + name + "]"));
  return found != indexes_.end() ? document_.GetSection(found->second) : nullptr;
}

// Calling Find first also guarantees that the index exists when the append branch adds to it.
// Replacing a value drops the index, and the next Find rebuilds it from the section. An empty
// value for an absent key writes nothing, which Text reads back as the same empty string.
void TTextSection::SetText(const std::string& key, const std::string& value) {
  // A key not yet present is appended without the section's own search for it.
  if (Find(key) != nullptr) {
    section_.SetString(key.c_str(), value.c_str());
    values_.reset();
  } else if (!value.empty()) {
    section_.AddLine(key.c_str(), value.c_str());
    values_->emplace(Lower(key), value);
  }
}

void TTextSection::SetInteger(const std::string& key, int32_t value) {
  SetText(key, std::to_string(value));
}

void TTextSection::SetFlag(const std::string& key, bool value) {
  SetText(key, value ? "true" : "false");
}

void TTextSection::SetReal(const std::string& key, double value) {
  // The fixed form with six decimals in every locale.
  char text[400];
  // The largest double has 309 digits before the point; with a sign, the point and six decimals
  // that is 317 characters, so the buffer suffices.
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  SetText(key, std::string(text, written.ptr));
}

void TTextSection::SetCoded(const std::string& key, int32_t code, const session_text::CodeList& list) {
  // Reading would refuse it: a text that cannot be read back is not written.
  if (code < 0 || code >= list.codes) {
    QmException::ThrowFormatted("\"%s\" in section %s holds the code %d; the session text form holds only 0 to %d",
                                className_, key.c_str(), Name().c_str(), code, list.codes - 1);
  }
  SetText(key, session_text::CodedValue(code, list));
}

void TTextSection::SetLines(const std::string& prefix, const std::vector<std::string>& lines) {
  int32_t number = 0;
  for (const std::string& line : lines) {
    // Empty lines take no number, because Lines stops at the first gap: "a", "", "b" are stored as
    // 1 and 2 and read back as "a", "b".
    if (!line.empty()) {
      SetText(prefix + std::to_string(++number), line);
    }
  }
}

// The returned pointer refers into the index and is lost once SetText replaces a value. The map is
// filled locally and moved in at the end, so a duplicate key throws again on a later call instead
// of leaving half an index.
const std::string* TTextSection::Find(const std::string& key) {
  if (!values_) {
    std::unordered_map<std::string, std::string> values;
    for (int32_t i = 0; i < section_.GetNumLines(); ++i) {
      const QmIniLine& line = section_.GetLine(i);
      if (*line.GetKey() != '\0' && !values.try_emplace(Lower(line.GetKey()), line.GetValue()).second) {
        QmException::ThrowFormatted("Invalid File - \"%s\" in section %s is given twice", className_, line.GetKey(),
                                    Name().c_str());
      }
    }
    values_ = std::move(values);
  }
  const auto found = values_->find(Lower(key));
  return found != values_->end() ? &found->second : nullptr;
}

std::string TTextSection::Text(const std::string& key) {
  const std::string* value = Find(key);
  return value != nullptr ? *value : std::string();
}

bool TTextSection::Has(const std::string& key) {
  const std::string* value = Find(key);
  return value != nullptr && !value->empty();
}

// Only a missing key yields the default; a key present with an empty value is an error.
// RaiseInvalid throws, so the number is set when it is dereferenced.
int32_t TTextSection::Integer(const std::string& key, int32_t defaultValue) {
  const std::string* value = Find(key);
  if (value == nullptr) {
    return defaultValue;
  }
  const std::optional<int32_t> number = WholeNumberOf(*value);
  if (!number) {
    RaiseInvalid(key, *value, kWholeNumber);
  }
  return *number;
}

int16_t TTextSection::Short(const std::string& key) {
  const int32_t value = Integer(key);
  if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max()) {
    RaiseInvalid(key, Text(key), "a number from -32768 to 32767");
  }
  return static_cast<int16_t>(value);
}

bool TTextSection::Flag(const std::string& key) {
  const std::string* value = Find(key);
  if (value == nullptr) {
    return false;
  }
  const std::optional<bool> flag = FlagOf(*value);
  if (!flag) {
    RaiseInvalid(key, *value, "\"true\" or \"false\"");
  }
  return *flag;
}

double TTextSection::Real(const std::string& key) {
  const std::string* value = Find(key);
  if (value == nullptr) {
    return 0;
  }
  const std::optional<double> number = DecimalOf(*value);
  if (!number) {
    RaiseInvalid(key, *value, "a decimal number");
  }
  return *number;
}

// The key is required: a missing one reads as empty, has no blank and is refused. "5 Name" gives
// 5, and the name itself is not compared with anything.
int32_t TTextSection::Coded(const std::string& key) {
  const std::string value = Text(key);
  constexpr const char* kCodedValue = "a whole number followed by a blank and a name";
  const size_t blank = value.find(' ');
  if (blank == std::string::npos) {
    RaiseInvalid(key, value, kCodedValue);
  }
  return WholeNumber(key, value, value.substr(0, blank), kCodedValue);
}

int32_t TTextSection::Coded(const std::string& key, const session_text::CodeList& list) {
  const int32_t code = Coded(key);
  if (code < 0 || code >= list.codes) {
    const std::string expected = "a code from 0 to " + std::to_string(list.codes - 1);
    RaiseInvalid(key, Text(key), expected.c_str());
  }
  return code;
}

int32_t TTextSection::IntegerOrFlag(const std::string& key) {
  const std::string* value = Find(key);
  if (value == nullptr) {
    return 0;
  }
  // The number is tried first, so "1" and "0" are taken as numbers and only words reach the flag
  // test.
  if (const std::optional<int32_t> number = WholeNumberOf(*value)) {
    return *number;
  }
  const std::optional<bool> flag = FlagOf(*value);
  if (!flag) {
    RaiseInvalid(key, *value, "a whole number, \"true\" or \"false\"");
  }
  return *flag ? 1 : 0;
}

int32_t TTextSection::Bits(const std::string& key) {
  const std::string value = Text(key);
  // Without a blank the whole text is the number, so "68" and "68 Name" both give 68. Only decimal
  // digits are read here, unlike in Integer, which also takes "0x".
  return value.empty() ? 0 : WholeNumber(key, value, value.substr(0, value.find(' ')), "a whole number");
}

std::vector<std::string> TTextSection::Lines(const std::string& prefix) {
  std::vector<std::string> lines;
  // Numbering starts at 1 and ends at the first missing or empty key: with 1, 2 and 4 present, two
  // lines are returned.
  for (std::string line; !(line = Text(prefix + std::to_string(lines.size() + 1))).empty();) {
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> TTextSection::SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    // Either LF or CR LF ends a line. The end > start test keeps a text that begins with LF from
    // being indexed before its first character. A final line break adds no empty line.
    lines.push_back(text.substr(start, end - start - (end > start && text[end - 1] == '\r' ? 1 : 0)));
    start = end + 1;
  }
  return lines;
}

std::string TTextSection::JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The separator goes between lines only, so a text split at bare LF comes back with CR LF and
    // without a final break.
    text += (i > 0 ? "\r\n" : "") + lines[i];
  }
  return text;
}

// Parses the number part alone but quotes the whole value in the error. Nothing is trimmed, so a
// leading blank or a plus sign is refused, as is a number beyond 32 bits.
int32_t TTextSection::WholeNumber(const std::string& key, const std::string& value, const std::string& number,
                                  const char* expected) const {
  int32_t result = 0;
  const char* end = number.data() + number.size();
  const std::from_chars_result parsed = std::from_chars(number.data(), end, result);
  if (number.empty() || parsed.ec != std::errc() || parsed.ptr != end) {
    RaiseInvalid(key, value, expected);
  }
  return result;
}

void TTextSection::RaiseInvalid(const std::string& key, const std::string& value, const char* expected) const {
  RaiseInvalid(className_, Name(), key, value, expected);
}

void TTextSection::RaiseInvalid(const char* className, const std::string& section, const std::string& key,
                                const std::string& value, const std::string& expected) {
  QmException::Throw(InvalidText(section, key, value, expected).c_str(), className);
}

std::string TTextSection::Reason(const QmException& failure) {
  std::string text = failure.GetErrorMessage();
  // Keeps the first line of the message, less one closing period; a message without a line break
  // is kept whole.
  text = text.substr(0, text.find('\n'));
  if (!text.empty() && text.back() == '.') {
    text.pop_back();
  }
  return text;
}

std::string TTextSection::InvalidText(const std::string& section, const std::string& key, const std::string& value,
                                      const std::string& expected) {
  return "Invalid File - \"" + key + "\" in section " + section + " is not " + expected + ": \"" +
         value.substr(0, kQuotedLength) + "\"";
}

std::string TTextSection::Name() const {
  const char* name = section_.GetName();
  return name != nullptr && *name != '\0' ? name : "[]";
}
