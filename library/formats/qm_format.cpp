#include "library/formats/qm_format.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "library/core/qm_exception.h"
#include "library/formats/qm_format_intervals.h"
#include "library/formats/qm_format_raw.h"
#include "library/io/qm_ini_file.h"

namespace {

constexpr const char* kFormatDataTypeSection = "FormatDataType";
constexpr const char* kCaseSensitivitySection = "FormatCaseSensitivity";
constexpr const char* kEditableSection = "FormatEditableByUser";
constexpr size_t kFormatSectionPrefixLength = 8;  // "[Format="

}  // namespace

QmFormat::QmFormat() = default;

QmFormat::QmFormat(const char* name, const char* dictFileName, char letter) try {
  SetName(name);
  SetDataType(letter);
  LoadFormat(dictFileName, name, letter);
}
QM_TRAIL("Constructor(char *sFormatName)", "QmFormat")

QmFormat::QmFormat(const QmFormat& other) try : lines_(other.lines_) { Copy(other); }
QM_TRAIL_STD("Constructor(QmFormat &rhs)", "QmFormat")

QmFormat& QmFormat::operator=(const QmFormat& other) try {
  if (this != &other) {
    lines_ = other.lines_;
    Copy(other);
  }
  return *this;
}
QM_TRAIL_STD("Assignment operator", "QmFormat")

std::unique_ptr<QmFormat> QmFormat::Clone() const try { return std::make_unique<QmFormat>(*this); }
QM_TRAIL_STD("Clone()", "QmFormat")

void QmFormat::Copy(const QmFormat& source) try {
  name_ = source.name_;
  dataType_ = source.dataType_;
  caseSensitive_ = source.caseSensitive_;
  editableByUser_ = source.editableByUser_;
}
QM_TRAIL_STD("Copy()", "QmFormat")

bool QmFormat::operator==(const QmFormat& other) const {
  return name_ == other.name_ && dataType_ == other.dataType_ && lines_ == other.lines_;
}

void QmFormat::InsertLine(QmFormatLine line, int32_t position) {
  if (position < 0) {
    lines_.push_back(std::move(line));
    return;
  }
  if (position > GetNumLines()) {
    QmException::ThrowFormatted("Index %d out of range; array is from %d to %d", "QmVector", position, 0,
                                GetNumLines());
  }
  lines_.insert(lines_.begin() + position, std::move(line));
}

void QmFormat::AddLine(const char* value, const char* label, int32_t position) try {
  InsertLine(QmFormatLine(value, label, dataType_), position);
}
QM_TRAIL_STD("AddLine(char *sValue, char *sLabel)", "QmFormat")

void QmFormat::AddLine(const QmFormatLine& line, int32_t position) try {
  InsertLine(QmFormatLine(line.GetValue(), line.GetLabel(), dataType_), position);
}
QM_TRAIL_STD("AddLine(QmFormatLine &rhs)", "QmFormat")

QmFormatLine& QmFormat::GetLine(int32_t index) try { return lines_[index]; }
QM_TRAIL("GetLine()", "QmFormat")

const QmFormatLine& QmFormat::GetLine(int32_t index) const try { return lines_[index]; }
QM_TRAIL("GetLine()", "QmFormat")

void QmFormat::SetName(const char* name) try { name_ = name != nullptr ? name : ""; }
QM_TRAIL_STD("SetName()", "QmFormat")

std::string QmFormat::NameOfSection(const char* sectionName) {
  std::string name(sectionName != nullptr ? sectionName : "");
  name.erase(0, std::min(name.size(), kFormatSectionPrefixLength));
  if (!name.empty() && name.back() == ']') {
    name.pop_back();
  }
  return name;
}

std::string QmFormat::CreateFormatHeader() const try { return "Format=" + name_; }
QM_TRAIL_STD("CreateFormatHeader()", "QmFormat")

int32_t QmFormat::Format(const void* value, bool isText, bool allowLeadingBlanks, std::string& label) const try {
  if (value == nullptr) {
    QmException::Throw("Null buffer", "QmFormat");
  }
  int32_t index = GetIndexFromValue(value, isText, allowLeadingBlanks);
  if (index != -1) {
    label = lines_[index].GetLabel();
  }
  return index;
}
QM_TRAIL_STD("Format()", "QmFormat")

bool QmFormat::UnFormat(const char* label, void* buffer) const try {
  if (buffer == nullptr) {
    QmException::Throw("Null buffer", "QmFormat");
  }
  int32_t index = GetIndexFromLabel(label);
  if (index == -1) {
    return false;
  }
  lines_[index].GetRange(0).GetLow(buffer, dataType_);
  return true;
}
QM_TRAIL("UnFormat()", "QmFormat")

int32_t QmFormat::GetIndexFromValue(const void* value, bool isText, bool allowLeadingBlanks) const try {
  if (value == nullptr) {
    QmException::Throw("Null buffer", "QmFormat");
  }
  for (int32_t i = 0; i < GetNumLines(); ++i) {
    if (lines_[i].GetIsInFormatLine(value, dataType_, isText, allowLeadingBlanks, caseSensitive_)) {
      return i;
    }
  }
  return -1;
}
QM_TRAIL("GetIndexFromValue()", "QmFormat")

int32_t QmFormat::GetIndexFromLabel(const char* label) const {
  if (label == nullptr) {
    return -1;
  }
  for (int32_t i = 0; i < GetNumLines(); ++i) {
    if (qm_format_raw::CompareText(lines_[i].GetLabel(), label, caseSensitive_) == 0) {
      return i;
    }
  }
  return -1;
}

// The ranges of every line as integer intervals (both ends included whatever the kind), in line order. The answer
// is the one a walk in that order gives that marks every value in a record-number set: true at the first value met
// twice, the set's error at the first negative value, whichever comes first.
bool QmFormat::GetAnyOverlap(char letter) const try {
  if (!qm_format_raw::IsIntegerType(letter)) {
    qm_format_raw::ThrowInvalidType("QmFormat");
  }
  alignas(8) char raw[QmFormatRange::kMaxRawSize] = {};
  GetMaxValue(raw, letter);
  const int32_t setSize = qm_format_intervals::SetSizeFor(qm_format_raw::ToInteger(raw, letter, "QmFormat"),
                                                          "check for overlaps", "QmFormat");
  std::vector<qm_format_intervals::Interval> values;
  for (const QmFormatLine& line : lines_) {
    qm_format_intervals::Append(line, letter, "QmFormat", values);
  }
  const size_t negative = qm_format_intervals::FindNegative(values);
  std::vector<qm_format_intervals::Interval> before(values.begin(), values.begin() + static_cast<ptrdiff_t>(negative));
  if (qm_format_intervals::AnyOverlap(before)) {
    return true;
  }
  if (negative < values.size()) {
    qm_format_intervals::ThrowNegative(values[negative].low, setSize);
  }
  return false;
}
QM_TRAIL("GetAnyOverlap()", "QmFormat")

void QmFormat::GetExtremeValue(void* buffer, char letter, bool largest) const {
  if (!qm_format_raw::IsDataType(letter)) {
    qm_format_raw::ThrowInvalidType("QmFormat");
  }
  alignas(8) char best[QmFormatRange::kMaxRawSize] = {};
  alignas(8) char candidate[QmFormatRange::kMaxRawSize] = {};
  bool found = false;
  for (const QmFormatLine& line : lines_) {
    if (line.GetNumRanges() == 0) {
      continue;
    }
    if (largest) {
      line.GetMaxValue(candidate, letter);
    } else {
      line.GetMinValue(candidate, letter);
    }
    int order = qm_format_raw::Compare(candidate, best, letter, "QmFormat");
    if (!found || (largest ? order > 0 : order < 0)) {
      std::memcpy(best, candidate, sizeof best);
      found = true;
    }
  }
  if (found) {
    qm_format_raw::Copy(buffer, best, letter);
  }
}

void QmFormat::GetMaxValue(void* buffer, char letter) const try { GetExtremeValue(buffer, letter, true); }
QM_TRAIL("GetMaxValue()", "QmFormat")

void QmFormat::GetMinValue(void* buffer, char letter) const try { GetExtremeValue(buffer, letter, false); }
QM_TRAIL("GetMinValue()", "QmFormat")

void QmFormat::LoadFormat(const char* dictFileName, const char* name, char letter) try {
  SetName(name);
  SetDataType(letter);
  QmIniFile file(dictFileName, true, true, QmIniFile::kOpenMode);
  QmIniSection& section = *file.GetSection(CreateFormatHeader().c_str());
  QmIniSection& typeSection = *file.GetSection(kFormatDataTypeSection);
  QmIniSection& caseSection = *file.GetSection(kCaseSensitivitySection);
  QmIniSection& editSection = *file.GetSection(kEditableSection);
  const char letterText[2] = {letter, '\0'};
  char recorded = typeSection.GetString(name_.c_str(), letterText)[0];
  if (recorded != '\0') {
    SetDataType(recorded);
  }
  caseSensitive_ = caseSection.GetBool(name_.c_str(), true);
  editableByUser_ = editSection.GetBool(name_.c_str(), true);
  lines_.clear();
  for (int32_t i = 0; i < section.GetNumLines(); ++i) {
    AddLine(section.GetLine(i).GetKey(), section.GetLine(i).GetValue(), -1);
  }
}
QM_TRAIL_STD("LoadFormat()", "QmFormat")

void QmFormat::Read(QmIniSection& section, char defaultLetter, QmIniSection* caseSection, QmIniSection* editSection,
                    QmIniSection* typeSection) try {
  SetName(NameOfSection(section.GetName()).c_str());
  char recorded = typeSection != nullptr ? typeSection->GetString(name_.c_str(), "")[0] : '\0';
  SetDataType(recorded != '\0' ? recorded : defaultLetter);
  caseSensitive_ = caseSection == nullptr || caseSection->GetBool(name_.c_str(), true);
  editableByUser_ = editSection == nullptr || editSection->GetBool(name_.c_str(), true);
  lines_.clear();
  for (int32_t i = 0; i < section.GetNumLines(); ++i) {
    AddLine(section.GetLine(i).GetKey(), section.GetLine(i).GetValue(), -1);
  }
}
QM_TRAIL_STD("Read()", "QmFormat")

void QmFormat::Write(QmIniSection& section, QmIniSection* caseSection, QmIniSection* editSection,
                     QmIniSection* typeSection) const try {
  section.ClearSection();
  section.SetName(CreateFormatHeader().c_str());
  for (const QmFormatLine& line : lines_) {
    section.AddLine(line.GetValue(), line.GetLabel());
  }
  if (caseSection != nullptr) {
    caseSection->SetBool(name_.c_str(), caseSensitive_);
  }
  if (editSection != nullptr) {
    editSection->SetBool(name_.c_str(), editableByUser_);
  }
  if (typeSection != nullptr) {
    const char letterText[2] = {dataType_, '\0'};
    typeSection->SetString(name_.c_str(), letterText);
  }
}
QM_TRAIL_STD("Write()", "QmFormat")
