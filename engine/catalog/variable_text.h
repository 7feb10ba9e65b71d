// Small text rules shared by the opened database and the referent-rate base, and the values of their format files.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "library/core/qm_string.h"
#include "library/core/qm_text_split.h"
#include "library/io/qm_ini_file.h"

// The sections of a format file that define its variables, each keyed by the variable's name, and the prefix of a
// merged variable's statements format.
namespace format_file {
constexpr const char* kFieldLinks = "Field Links";
constexpr const char* kCategories = "Categories";
constexpr const char* kAddOther = "Add Other";
constexpr const char* kCauseOfDeath = "Survival Cause of Death";
constexpr const char* kMpSirEvent = "MPSIR Event";
constexpr const char* kAgeAtPrevalence = "Age at Prevalence";
constexpr const char* kDescriptions = "Variable Descriptions";
constexpr const char* kMergedPrefix = "MergedVar~";
}  // namespace format_file

// The text up to its first "~" (the whole text when it has none).
inline QmString FirstTildeToken(const char* text) {
  QmString token(text);
  const int32_t tilde = token.FindChar('~');
  if (tilde >= 0) {
    token.Truncate(tilde);
  }
  return token;
}

// A session variable's user description as a definition's description: a text in square brackets (the generated
// description) counts as none.
inline QmString DefinitionDescription(const char* userDescription) {
  const size_t length = userDescription != nullptr ? std::strlen(userDescription) : 0;
  if (length > 0 && userDescription[0] == '[' && userDescription[length - 1] == ']') {
    return QmString();
  }
  return QmString(userDescription);
}

// The text split at every separator, empty pieces included; an empty text gives one empty piece.
inline std::vector<QmString> SplitText(const char* text, char separator) {
  std::vector<QmString> pieces;
  for (const std::string_view piece : QmSplitText(text != nullptr ? text : "", separator)) {
    pieces.emplace_back(std::string(piece).c_str());
  }
  return pieces;
}

// The value of a key in a section of a format file's document, empty when either is missing; the section is not
// added to the document.
inline QmString SectionValue(QmIniFile& document, const char* section, const char* key) {
  const int32_t index = document.GetSectionIndex(section, 0, false);
  return QmString(index < 0 ? "" : document.GetSection(index)->GetString(key, ""));
}

// Whether a key of a section of a format file's document is "true" (or another true word).
inline bool SectionSwitch(QmIniFile& document, const char* section, const char* key) {
  const int32_t index = document.GetSectionIndex(section, 0, false);
  return index >= 0 && document.GetSection(index)->GetBool(key, false);
}
