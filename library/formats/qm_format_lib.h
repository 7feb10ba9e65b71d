// QmFormatLib: an ordered set of open format dictionaries searched by format name. Oldest first (the default) the
// earliest dictionary that defines a format wins; newest first the latest added does, and adding a dictionary
// unloads the formats of the same names from the older ones.
#pragma once

#include <cstdint>
#include <memory>

#include "library/core/qm_vector.h"
#include "library/formats/qm_format_dict.h"

class QmFormatLib {
 public:
  // With a dictionary name, that dictionary is added (formats loaded on demand, default letter 'A').
  explicit QmFormatLib(const char* dictName = nullptr, bool oldestFirst = true);
  QmFormatLib(const QmFormatLib&) = delete;
  QmFormatLib& operator=(const QmFormatLib&) = delete;
  virtual ~QmFormatLib() = default;

  // Appends the dictionary dictName (made a full path) and returns whether its file exists. An existing file
  // replaces a dictionary of the same path; a missing one gives a dictionary that creates the file on first use.
  bool AddDictionary(const char* dictName, bool loadAll, char defaultLetter);
  // Appends a dictionary made by the caller, such as one without a file whose formats live in memory only.
  void AddDictionary(std::unique_ptr<QmFormatDict> dictionary);
  // index from 0; outside the dictionaries "Index %d out of range; array is from %d to %d".
  QmFormatDict& GetDictionary(int32_t index) const;
  const char* GetDictionaryName(int32_t index) const;
  int32_t GetNumDictionaries() const noexcept { return static_cast<int32_t>(dictionaries_.size()); }

  // A dictionary that has the format loaded answers first; otherwise the dictionaries are asked in search order.
  // Null when none has it.
  std::shared_ptr<QmFormat> GetFormat(const char* name);
  std::shared_ptr<QmFormat> GetFormat(const char* name, char letter);

  // Removes the first dictionary whose stored path equals dictName byte for byte; none: nothing.
  void RemoveDictionary(const char* dictName);
  void RemoveDictionary(int32_t index);
  void RemoveAllDictionaries() noexcept { dictionaries_.clear(); }

 private:
  QmVector<std::unique_ptr<QmFormatDict>> dictionaries_;
  bool oldestFirst_;
};
