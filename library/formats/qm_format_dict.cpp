#include "library/formats/qm_format_dict.h"

#include <utility>

#include "library/core/qm_exception.h"
#include "library/formats/qm_format_raw.h"
#include "library/io/qm_file_name.h"
#include "library/io/qm_ini_file.h"

namespace {

constexpr const char* kFormatSectionPrefix = "Format=";

std::shared_ptr<QmFormat> NameProbe(const char* name) {
  auto probe = std::make_shared<QmFormat>();
  probe->SetName(name);
  return probe;
}

}  // namespace

QmFormatDict::QmFormatDict(const char* dictName, bool loadAll, char defaultLetter) try {
  SetName(dictName);
  if (!fileName_.empty()) {
    defaultLetter_ = defaultLetter;
    LoadOwner();
    if (loadAll) {
      LoadAllFormats(true);
    }
  }
}
QM_TRAIL_STD("Constructor(char *sDictName)", "QmFormatDict")

QmFormatDict::QmFormatDict(const QmFormatDict& other) try : fileName_(other.fileName_) {
  for (const std::shared_ptr<QmFormat>& format : other.formats_) {
    formats_.push_back(format->Clone());
  }
}
QM_TRAIL_STD("Constructor(QmFormatDict &rhs)", "QmFormatDict")

std::unique_ptr<QmFormatDict> QmFormatDict::Clone() const try { return std::make_unique<QmFormatDict>(*this); }
QM_TRAIL_STD("Clone()", "QmFormatDict")

void QmFormatDict::SetName(const char* dictName) try {
  if (dictName == nullptr || dictName[0] == '\0') {
    fileName_.clear();
    return;
  }
  fileName_ = QmFileName(dictName).GetFullPath().GetCString();
}
QM_TRAIL_STD("SetName()", "QmFormatDict")

std::shared_ptr<QmFormat> QmFormatDict::GetFormat(const char* name) try {
  int32_t index = GetLoadedFormatIndex(name);
  if (index != -1) {
    return formats_[index];
  }
  return LoadFormat(name, defaultLetter_);
}
QM_TRAIL("GetFormat(char *sFormatName)", "QmFormatDict")

std::shared_ptr<QmFormat> QmFormatDict::GetFormat(const char* name, char letter) try {
  int32_t index = GetLoadedFormatIndex(name);
  if (index != -1 && letter != '\0' && formats_[index]->GetDataType() != letter) {
    UnloadFormat(index);
    index = GetLoadedFormatIndex(name);
  }
  if (index != -1) {
    return formats_[index];
  }
  return LoadFormat(name, letter);
}
QM_TRAIL("GetFormat(char *sFormatName, char cType)", "QmFormatDict")

std::shared_ptr<QmFormat> QmFormatDict::GetFormat(int32_t index) try { return formats_[index]; }
QM_TRAIL("GetFormat(long lIndex)", "QmFormatDict")

const char* QmFormatDict::GetFormatName(int32_t index) const try { return formats_[index]->GetName(); }
QM_TRAIL("GetFormatName()", "QmFormatDict")

int32_t QmFormatDict::GetLoadedFormatIndex(const char* name) const {
  if (name == nullptr) {
    return -1;
  }
  for (int32_t i = 0; i < GetNumLoadedFormats(); ++i) {
    if (qm_format_raw::CompareText(formats_[i]->GetName(), name, false) == 0) {
      return i;
    }
  }
  return -1;
}

void QmFormatDict::AddFormat(const QmFormat& format) try { formats_.Add(format.Clone()); }
QM_TRAIL_STD("AddFormat()", "QmFormatDict")

void QmFormatDict::UnloadFormat(int32_t index) try {
  static_cast<void>(formats_[index]);
  formats_.erase(formats_.begin() + index);
}
QM_TRAIL("UnloadFormat()", "QmFormatDict")

void QmFormatDict::LoadOwner() try {
  if (fileName_.empty()) {
    owner_.clear();
    return;
  }
  QmIniFile file(fileName_.c_str(), false, true, QmIniFile::kOpenMode);
  owner_ = file.GetSection("DictionaryInfo")->GetString("Owner", "");
}
QM_TRAIL_STD("LoadOwner()", "QmFormatDict")

// A loaded format of the same name is updated in place, so that every holder of it sees the file's version.
std::shared_ptr<QmFormat> QmFormatDict::LoadFormat(const char* name, char letter) try {
  if (fileName_.empty() || name == nullptr) {
    return nullptr;
  }
  auto format = std::make_shared<QmFormat>(name, fileName_.c_str(), letter);
  if (format->GetNumLines() == 0) {
    return nullptr;
  }
  int32_t index = formats_.Find(format);
  if (index != -1) {
    *formats_[index] = *format;
    return formats_[index];
  }
  formats_.Add(format);
  return format;
}
QM_TRAIL_STD("LoadFormat()", "QmFormatDict")

// Marks the loaded formats found in the file (marks kept aligned with the loaded formats as new ones are
// inserted), then unloads every unmarked one from the highest position down.
void QmFormatDict::LoadAllFormats(bool reload) try {
  if (fileName_.empty()) {
    return;
  }
  QmIniFile file(fileName_.c_str(), true, true, QmIniFile::kOpenMode);
  QmIniSection* caseSection = file.GetSection("FormatCaseSensitivity");
  QmIniSection* editSection = file.GetSection("FormatEditableByUser");
  QmIniSection* typeSection = file.GetSection("FormatDataType");
  std::vector<bool> found(formats_.size(), false);
  for (int32_t s = file.GetSectionIndex(kFormatSectionPrefix, 0, true); s != -1;
       s = file.GetSectionIndex(kFormatSectionPrefix, s + 1, true)) {
    QmIniSection& section = *file.GetSection(s);
    std::string name = QmFormat::NameOfSection(section.GetName());
    int32_t index = formats_.Find(NameProbe(name.c_str()));
    if (index != -1) {
      if (reload) {
        QmFormat& loaded = *formats_[index];
        loaded.Read(section, loaded.GetDataType(), caseSection, editSection, nullptr);
      }
      found[static_cast<size_t>(index)] = true;
    } else {
      auto format = std::make_shared<QmFormat>();
      format->Read(section, defaultLetter_, caseSection, editSection, typeSection);
      index = formats_.Add(format);
      found.insert(found.begin() + index, true);
    }
  }
  for (int32_t i = GetNumLoadedFormats() - 1; i >= 0; --i) {
    if (!found[static_cast<size_t>(i)]) {
      UnloadFormat(i);
    }
  }
}
QM_TRAIL_STD("LoadAllFormats()", "QmFormatDict")

void QmFormatDict::SaveFormat(const QmFormat& format, const char* userName) try {
  if (fileName_.empty()) {
    QmException::Throw("Can not SaveFormat() on a dictionary which does not have a file", "QmFormatDict");
  }
  if (!owner_.empty()) {
    if (userName == nullptr) {
      QmException::Throw("Username required but was not given. Save denied.", "QmFormatDict");
    }
    if (owner_ != userName) {
      QmException::Throw("Username is different from Ownername. Save denied.", "QmFormatDict");
    }
  }
  QmIniFile file(fileName_.c_str(), true, true, QmIniFile::kOpenMode);
  QmIniSection* typeSection = file.GetSection("FormatDataType");
  QmIniSection* editSection = file.GetSection("FormatEditableByUser");
  QmIniSection* caseSection = file.GetSection("FormatCaseSensitivity");
  QmIniSection* formatSection = file.GetSection(format.CreateFormatHeader().c_str());
  format.Write(*formatSection, caseSection, editSection, typeSection);
  file.Write(true, QmIniFile::kOpenMode);
}
QM_TRAIL_STD("SaveFormat()", "QmFormatDict")

void QmFormatDict::DeleteFormat(const char* name) try {
  int32_t index = GetLoadedFormatIndex(name);
  if (index != -1) {
    UnloadFormat(index);
  }
  if (fileName_.empty() || name == nullptr) {
    return;
  }
  QmIniFile file(fileName_.c_str(), true, true, QmIniFile::kOpenMode);
  file.DeleteSection((std::string(kFormatSectionPrefix) + name).c_str());
  file.Write(true, QmIniFile::kOpenMode);
}
QM_TRAIL_STD("DeleteFormat()", "QmFormatDict")

std::vector<std::string> QmFormatDict::GetAllFormatNames() const try {
  if (fileName_.empty()) {
    QmException::Throw("Cannot call GetAllFormatNames() on a dictionary without a file", "QmFormatDict");
  }
  QmIniFile file(fileName_.c_str(), false, true, QmIniFile::kOpenMode);
  std::vector<std::string> names;
  for (int32_t s = file.GetSectionIndex(kFormatSectionPrefix, 0, true); s != -1;
       s = file.GetSectionIndex(kFormatSectionPrefix, s + 1, true)) {
    names.push_back(QmFormat::NameOfSection(file.GetSectionName(s)));
  }
  return names;
}
QM_TRAIL_STD("GetAllFormatNames()", "QmFormatDict")
