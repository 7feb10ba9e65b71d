/*
 * Loads, stores and edits the options of an export through one visitor that pairs each preference
 * name with its member, so reading, writing and setting by name share a single list. Construction
 * fills the object from the preferences; later setter calls change only the object until
 * SetRegistry stores it. The text getters turn the stored codes into the characters that go into
 * the output.
 */
#include "engine/export/export_settings.h"

#include <cstring>
#include <type_traits>

#include "engine/prefs/preferences.h"
#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClassName = "TExportSettings";

}  // namespace

// Self is deduced as const or non-const, so the const SetRegistry can use the same list as the
// loaders. An option added here is loaded, stored and settable by name at once.
template <class Self, class Visitor>
void TExportSettings::VisitStoredValues(Self& self, Visitor&& visit) {
  visit("ExpDelimiter", self.delimiter_);
  visit("ExpSaveAsGZip", self.saveAsGZip_);
  visit("ExpMissing", self.missing_);
  visit("ExpUseQuotes", self.useQuotes_);
  visit("ExpRemoveFlags", self.removeFlags_);
  visit("ExpRemoveSeparators", self.removeSeparators_);
  visit("ExpUnixFile", self.unixFile_);
  visit("ExpVariableFormat", self.variableFormat_);
  visit("ExpFieldNames", self.fieldNames_);
  visit("ExpColumnVars", self.columnVars_);
}

TExportSettings::TExportSettings() try { Init(); }
QM_TRAIL("Constructor", kClassName)

void TExportSettings::Init() try { LoadFromRegistry(); }
QM_TRAIL("Init()", kClassName)

void TExportSettings::LoadFromRegistry() try {
  const TPreferences preferences;
  VisitStoredValues(*this, [&](const char* name, auto& member) {
    if constexpr (std::is_same_v<std::remove_reference_t<decltype(member)>, bool>) {
      member = preferences.GetBool(name, false);
    } else {
      member = preferences.GetInt(name, 0);
    }
  });
}
QM_TRAIL("LoadFromRegistry()", kClassName)

void TExportSettings::SetRegistry() const try {
  const TPreferences preferences;
  VisitStoredValues(*this, [&](const char* name, const auto& member) {
    // The members are const here, so const must be stripped as well: "const bool" is not "bool",
    // and the flags would otherwise go to SetInt.
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(member)>, bool>) {
      preferences.SetBool(name, member);
    } else {
      preferences.SetInt(name, member);
    }
  });
}
QM_TRAIL("SetRegistry()", kClassName)

bool TExportSettings::SetByValueName(const char* name, int32_t value) {
  bool found = false;
  VisitStoredValues(*this, [&](const char* stored, auto& member) {
    if (name != nullptr && std::strcmp(name, stored) == 0) {
      // For a flag the cast turns any value but 0 into true, so 5 sets it.
      member = static_cast<std::remove_reference_t<decltype(member)>>(value);
      found = true;
    }
  });
  return found;
}

char* TExportSettings::GetDelimiter(char* buffer) const {
  switch (delimiter_) {
    case kSpace:
      std::strcpy(buffer, " ");
      break;
    case kComma:
      std::strcpy(buffer, ",");
      break;
    case kSemicolon:
      std::strcpy(buffer, ";");
      break;
    // Takes kTab and also any unknown code read from the preferences.
    default:
      std::strcpy(buffer, "\t");
      break;
  }
  return buffer;
}

char* TExportSettings::GetEndLine(char* buffer) const {
  std::strcpy(buffer, unixFile_ ? "\n" : "\r\n");
  return buffer;
}

char* TExportSettings::GetMissing(char* buffer) const {
  std::strcpy(buffer, missing_ == kPeriod ? "." : " ");
  return buffer;
}
