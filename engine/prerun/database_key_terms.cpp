#include "engine/prerun/database_key_terms.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/special_strings.h"
#include "engine/session/text_section.h"

namespace {

// The source of the session's special string where the session holds what the store sets from it (a session the
// pages did not store may hold another text); a prevalence session's age is the format the store finds for its key.
std::optional<TObDatabase::TKeySource> StoredSource(const TSession& session, TObDatabase& database, int32_t index) {
  std::optional<TObDatabase::TKeySource> source = database.SpecialStringSource(session, index);
  const bool age = session.GetSessionType() == TSession::kPrevalence && index == special_strings::kAgeVar;
  if (source && !age && source->value != session.GetSpecialString(index)) {
    return std::nullopt;
  }
  return source;
}

// The index of a special string's key ("Year Var~0") of section [SpecialStrings]; none for any other key.
std::optional<int32_t> SpecialStringIndex(const std::string& section, const std::string& key) {
  if (section != "[" + std::string(session_text::SectionsOf(false).specialStrings) + "]") {
    return std::nullopt;
  }
  const size_t tilde = key.rfind('~');
  if (tilde == std::string::npos || tilde + 1 == key.size() ||
      key.find_first_not_of("0123456789", tilde + 1) != std::string::npos) {
    return std::nullopt;
  }
  const int32_t index = std::atoi(key.c_str() + tilde + 1);
  if (index >= TSession::kNumSpecialStrings || session_text::SpecialStringKey(index) != key) {
    return std::nullopt;
  }
  return index;
}

}  // namespace

std::string InDatabaseTerms(const std::string& message, const TSession& session, TObDatabase& database) {
  // "Invalid File - "<key>" in section <section> is not <rule>: "<value>"", perhaps after a file's name.
  constexpr std::string_view kOpening = "Invalid File - \"";
  const size_t opening = message.find(kOpening);
  if (opening == std::string::npos) {
    return message;
  }
  const size_t keyStart = opening + kOpening.size();
  const size_t keyEnd = message.find("\" in section ", keyStart);
  const size_t sectionStart = keyEnd == std::string::npos ? keyEnd : keyEnd + std::string_view("\" in section ").size();
  const size_t sectionEnd = sectionStart == std::string::npos ? sectionStart : message.find(" is not ", sectionStart);
  const size_t valueStart = message.rfind(": \"");
  if (sectionEnd == std::string::npos || valueStart == std::string::npos || valueStart < sectionEnd ||
      !message.ends_with("\"")) {
    return message;
  }
  const std::optional<int32_t> index = SpecialStringIndex(message.substr(sectionStart, sectionEnd - sectionStart),
                                                          message.substr(keyStart, keyEnd - keyStart));
  if (!index) {
    return message;
  }
  const std::optional<TObDatabase::TKeySource> source = StoredSource(session, database, *index);
  if (!source) {
    return message;
  }
  const size_t ruleStart = sectionEnd + std::string_view(" is not ").size();
  return message.substr(0, opening) + TTextSection::InvalidText(source->Place(), source->key, source->value,
                                                                message.substr(ruleStart, valueStart - ruleStart));
}

TSessionPlace InDatabaseTerms(const TSessionPlace& place, const TSession& session, TObDatabase& database) {
  if (const std::optional<int32_t> index = SpecialStringIndex(place.section, place.key)) {
    if (const std::optional<TObDatabase::TKeySource> source = StoredSource(session, database, *index)) {
      // Named as the boxes name the keys of database.ini.
      return {source->section + " of " + kDatabaseIniName, source->key};
    }
  }
  return place;
}
