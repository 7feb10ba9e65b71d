#include "engine/catalog/database_ini.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "library/core/qm_ascii_case.h"
#include "library/io/qm_ini_section.h"

namespace {

// The number at the start of text after leading blanks, with an optional sign; no digits give 0. Values beyond 32
// bits are held at the nearest bound.
int64_t LeadingNumber(const char* text) {
  while (*text == ' ' || *text == '\t') {
    ++text;
  }
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') {
    ++text;
  }
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = std::min<int64_t>(value * 10 + (*text - '0'), int64_t{1} << 32);
  }
  return negative ? -value : value;
}

int32_t ToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The text of a section name between its kind word and the closing bracket.
std::string Rest(const char* name, size_t wordLength) {
  std::string rest(name + wordLength);
  const size_t bracket = rest.find(']');
  return bracket == std::string::npos ? rest : rest.substr(0, bracket);
}

std::vector<int64_t> VersionFields(const std::string& text) {
  std::vector<int64_t> fields;
  if (text.empty()) {
    return fields;
  }
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    fields.push_back(LeadingNumber(text.substr(start, dot - start).c_str()));
    if (dot == std::string::npos) {
      return fields;
    }
    start = dot + 1;
  }
}

}  // namespace

bool IsNamedStdMilID(int32_t id) noexcept {
  return id > kNamedStdMilBase - 1;
}

TCatalogSection ClassifySection(QmIniSection& section, int32_t position) {
  struct Numbered {
    const char* word;
    int16_t list;
  };
  static constexpr Numbered kNumbered[] = {{"[Database", kDatabaseList},
                                           {"[ExpectedRateTable", kExpectedRateList},
                                           {"[ReferentRateTable", kReferentRateList}};
  TCatalogSection kind;
  const char* name = section.GetName() != nullptr ? section.GetName() : "";
  for (const Numbered& numbered : kNumbered) {
    const size_t length = std::strlen(numbered.word);
    if (std::strncmp(name, numbered.word, length) == 0) {
      kind.list = numbered.list;
      kind.id = section.GetInt("ID", 0);
      kind.number = static_cast<int16_t>(ToInt32(LeadingNumber(Rest(name, length).c_str()) - 1));
      return kind;
    }
  }
  constexpr const char* kNumberedStd = "[StdMilID.";
  constexpr const char* kNamedStd = "[StdMil.";
  if (std::strncmp(name, kNumberedStd, std::strlen(kNumberedStd)) == 0) {
    kind.list = kStdPopulationList;
    kind.id = ToInt32(LeadingNumber(Rest(name, std::strlen(kNumberedStd)).c_str()));
  } else if (std::strncmp(name, kNamedStd, std::strlen(kNamedStd)) == 0) {
    kind.list = kStdPopulationList;
    kind.id = kNamedStdMilBase + position;
    kind.name = Rest(name, std::strlen(kNamedStd)).c_str();
  }
  return kind;
}

QmString GetSectionTestFile(QmIniSection& section) {
  for (const char* key : {"CaseHeader", "Case1", "Sum1Header", "Sum1_1"}) {
    const QmString value(section.GetString(key, ""));
    if (!value.IsEmpty()) {
      return value;
    }
  }
  return QmString();
}

namespace {

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the key names a file of the section.
bool IsFileKey(std::string_view key) {
  const auto after = [&key](std::string_view prefix, std::string_view& rest) {
    if (key.size() < prefix.size() || CompareNoCase(key.substr(0, prefix.size()), prefix) != 0) {
      return false;
    }
    rest = key.substr(prefix.size());
    return true;
  };
  std::string_view rest;
  if (CompareNoCase(key, "Format") == 0 || CompareNoCase(key, "StdFormat") == 0 ||
      ((after("Case", rest) || after("Pop", rest)) && (AllDigits(rest) || CompareNoCase(rest, "Header") == 0))) {
    return true;
  }
  if (!after("Sum", rest)) {
    return false;
  }
  const size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
  const std::string_view tail = rest.substr(digits);
  return digits > 0 && (CompareNoCase(tail, "Header") == 0 || (tail.starts_with('_') && AllDigits(tail.substr(1))));
}

// Whether a name, with either separator, climbs above the folder it is named in. A separator at its start leads
// nowhere: the name follows the folder's own separator.
bool LeavesFolder(std::string_view name) {
  int32_t depth = 0;
  while (!name.empty()) {
    const size_t separator = std::min(name.find_first_of("/\\"), name.size());
    const std::string_view part = name.substr(0, separator);
    name.remove_prefix(std::min(separator + 1, name.size()));
    if (part == "..") {
      if (--depth < 0) {
        return true;
      }
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
  }
  return false;
}

}  // namespace

QmString GetClimbingFileLine(QmIniSection& section) {
  for (int32_t i = 0; i < section.GetNumLines(); ++i) {
    const QmIniLine& line = section.GetLine(i);
    if (IsFileKey(line.GetKey()) && LeavesFolder(line.GetValue())) {
      return QmString(line.GetKey()) << "=" << line.GetValue();
    }
  }
  return QmString();
}

QmString LocationFileName(const char* folder, const char* name) {
  QmString file(folder);
  if (file.IsEmpty()) {
    return file << name;
  }
  std::string relative(name != nullptr ? name : "");
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return file << relative.c_str();
}

std::vector<QmString> GetNumberedValues(QmIniSection& section, const char* prefix) {
  std::vector<QmString> values;
  for (int32_t n = 1;; ++n) {
    QmString value(section.GetString(QmString(prefix) << n, ""));
    if (value.IsEmpty()) {
      return values;
    }
    values.push_back(std::move(value));
  }
}

std::vector<QmString> GetSectionDataFiles(QmIniSection& section) {
  std::vector<QmString> files = GetNumberedValues(section, "Case");
  for (int32_t set = 1;; ++set) {
    const std::vector<QmString> summaries = GetNumberedValues(section, QmString("Sum") << set << "_");
    if (summaries.empty()) {
      return files;
    }
    files.insert(files.end(), summaries.begin(), summaries.end());
  }
}

bool MeetsMinimumVersion(const char* programVersion, const char* minimumVersion) {
  if (minimumVersion == nullptr || *minimumVersion == '\0') {
    return true;
  }
  std::string program(programVersion != nullptr ? programVersion : "");
  program = program.substr(0, program.find('-'));
  const std::vector<int64_t> have = VersionFields(program);
  const std::vector<int64_t> need = VersionFields(minimumVersion);
  for (size_t i = 0; i < need.size(); ++i) {
    if (i == have.size()) {
      return false;
    }
    if (have[i] != need[i]) {
      return have[i] > need[i];
    }
  }
  return true;
}
