#include "library/formats/qm_format_lib.h"

#include <string>
#include <utility>

#include "library/core/qm_exception.h"
#include "library/formats/qm_format_raw.h"
#include "library/io/qm_file_name.h"
#include "library/io/qm_io_interface.h"

QmFormatLib::QmFormatLib(const char* dictName, bool oldestFirst) try : oldestFirst_(oldestFirst) {
  if (dictName != nullptr) {
    AddDictionary(dictName, false, 'A');
  }
}
QM_TRAIL_STD("Constructor()", "QmFormatLib")

// A dictionary file copied from another system may differ from the stored name in letter case only; the existing
// spelling is taken then.
bool QmFormatLib::AddDictionary(const char* dictName, bool loadAll, char defaultLetter) try {
  QmFileName fileName(dictName);
  bool exists = fileName.MatchExistingCase();
  std::string path = fileName.GetFullPath().GetCString();
  std::unique_ptr<QmFormatDict> dictionary;
  if (exists) {
    dictionary = std::make_unique<QmFormatDict>(path.c_str(), loadAll, defaultLetter);
    RemoveDictionary(path.c_str());
    if (!oldestFirst_ && !dictionaries_.empty()) {
      for (const std::string& name : dictionary->GetAllFormatNames()) {
        for (const std::unique_ptr<QmFormatDict>& older : dictionaries_) {
          for (int32_t i = older->GetNumLoadedFormats() - 1; i >= 0; --i) {
            if (qm_format_raw::CompareText(older->GetFormatName(i), name.c_str(), false) == 0) {
              older->UnloadFormat(i);
            }
          }
        }
      }
    }
  } else {
    dictionary = std::make_unique<QmFormatDict>(nullptr, false, 'A');
    dictionary->SetName(path.c_str());
  }
  dictionaries_.push_back(std::move(dictionary));
  return exists;
}
QM_TRAIL_STD("AddDictionary(char *sDictName)", "QmFormatLib")

void QmFormatLib::AddDictionary(std::unique_ptr<QmFormatDict> dictionary) try {
  dictionaries_.push_back(std::move(dictionary));
}
QM_TRAIL_STD("AddDictionary(QmFormatDict *pDict)", "QmFormatLib")

QmFormatDict& QmFormatLib::GetDictionary(int32_t index) const try { return *dictionaries_[index]; }
QM_TRAIL("GetDictionary()", "QmFormatLib")

const char* QmFormatLib::GetDictionaryName(int32_t index) const try { return dictionaries_[index]->GetName(); }
QM_TRAIL("GetDictionaryName()", "QmFormatLib")

std::shared_ptr<QmFormat> QmFormatLib::GetFormat(const char* name) try {
  for (const std::unique_ptr<QmFormatDict>& dictionary : dictionaries_) {
    if (dictionary->GetLoadedFormatIndex(name) != -1) {
      return dictionary->GetFormat(name);
    }
  }
  for (int32_t n = 0; n < GetNumDictionaries(); ++n) {
    QmFormatDict& dictionary = *dictionaries_[oldestFirst_ ? n : GetNumDictionaries() - 1 - n];
    if (std::shared_ptr<QmFormat> format = dictionary.GetFormat(name)) {
      return format;
    }
  }
  return nullptr;
}
QM_TRAIL("GetFormat()", "QmFormatLib")

std::shared_ptr<QmFormat> QmFormatLib::GetFormat(const char* name, char letter) try {
  for (const std::unique_ptr<QmFormatDict>& dictionary : dictionaries_) {
    if (dictionary->GetLoadedFormatIndex(name) != -1) {
      return dictionary->GetFormat(name, letter);
    }
  }
  for (int32_t n = 0; n < GetNumDictionaries(); ++n) {
    QmFormatDict& dictionary = *dictionaries_[oldestFirst_ ? n : GetNumDictionaries() - 1 - n];
    if (std::shared_ptr<QmFormat> format = dictionary.GetFormat(name, letter)) {
      return format;
    }
  }
  return nullptr;
}
QM_TRAIL("GetFormat()", "QmFormatLib")

void QmFormatLib::RemoveDictionary(const char* dictName) try {
  if (dictName == nullptr) {
    return;
  }
  for (int32_t i = 0; i < GetNumDictionaries(); ++i) {
    if (std::string(dictionaries_[i]->GetName()) == dictName) {
      RemoveDictionary(i);
      return;
    }
  }
}
QM_TRAIL("RemoveDictionary(char *sUnloadName)", "QmFormatLib")

void QmFormatLib::RemoveDictionary(int32_t index) try {
  static_cast<void>(dictionaries_[index]);
  dictionaries_.erase(dictionaries_.begin() + index);
}
QM_TRAIL("RemoveDictionary(long lDictIndex)", "QmFormatLib")
