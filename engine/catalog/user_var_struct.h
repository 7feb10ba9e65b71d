// UserVarStruct: the definition of one user-defined variable as the dictionary dialogs hand it to the opened
// database (add, replace, delete), and as the referent-rate base keeps its event variables.
#pragma once

#include <cstdint>

#include "library/core/qm_string.h"
#include "library/formats/qm_format.h"

class QmField;

struct UserVarStruct {
  enum Action : int32_t { kAdd = 0, kReplace = 1, kDelete = 2 };
  // Variable kinds.
  static constexpr int32_t kMergedKind = 2;
  static constexpr int32_t kPrevalenceAgeKind = 4;
  // Special kinds.
  static constexpr int32_t kAgeAtPrevalence = 1;
  static constexpr int32_t kMpSirEvent = 2;
  static constexpr int32_t kCauseOfDeath = 3;
  static constexpr int32_t kNoSpecialKind = 5;

  int32_t reserved = 0;
  int32_t action = kAdd;
  QmString name;
  QmString baseName;
  QmString description;
  // Empty: no user category.
  QmString categoryName;
  // The value labels.
  QmFormat format;
  // For a category change alone: the variable (not owned); else null.
  QmField* field = nullptr;
  // A merged variable's statements.
  QmFormat mergedFormat;
  int32_t variableKind = 0;
  int32_t specialKind = kNoSpecialKind;
  bool addOther = false;
  // Written to the user's format file, not only added in memory.
  bool saveToFile = false;
  // An MP-SIR event variable's event definition, kept under [MPSIR Event] by the referent-rate base.
  QmString eventText;
};
