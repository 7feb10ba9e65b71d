// TCaseListVar: how one column of a case-listing table is shown: which codes have labels, how missing values, plain
// numbers, conversions and leading zeros appear. The table window and the export of case listings make one per
// table field from the table's field and the session variables that produced it, and ask it for the display text of
// the field in each record.
//
// Label entries: first the variable's own formats (unless it is a database variable), then those of its base
// variable, the database variable it regroups (unless it is a calculated or merged variable). With numeric codes an
// entry's code is its format's value and formats that hold a range are left out; otherwise the code is the format's
// index. User flags of the field: 0x100000 shows the plain number, 0x200000 takes labels from the base variable's
// entries only.
#pragma once

#include <cstdint>
#include <vector>

#include "library/core/qm_string.h"

class QmField;
class QmFileRecord;
class TSessionVar;

class TCaseListVar {
 public:
  static constexpr uint32_t kPlainNumberFlag = 0x100000;
  static constexpr uint32_t kBaseLabelsFlag = 0x200000;

  TCaseListVar() = default;

  // From the table field, the session variable of its name and that variable's base variable (the variable itself
  // for a database variable). numericCodesOff: the codes are the formats' indexes.
  void Setup(const QmField& field, const TSessionVar* variable, const TSessionVar* baseVariable, bool numericCodesOff);
  // The display text of the field in the record; also returned.
  const char* GetValueText(const QmFileRecord& record, QmString& text) const;
  // The label of a code, searching from the first entry or from the first base-variable entry; leading blanks
  // removed. False when no entry has the code.
  bool GetLabel(QmString& text, int32_t code, bool fromFirst) const;
  int16_t GetFormatIndex(int32_t n) const;
  int32_t GetValue(int32_t n) const;
  int16_t GetNumLabels() const noexcept { return static_cast<int16_t>(codes_.size()); }
  // The entries taken from the variable itself; the base variable's follow.
  int16_t GetOwnLabelCount() const noexcept { return ownLabelCount_; }

  // What the export of a case listing reads. The session variable and its base variable: null before Setup.
  const TSessionVar* GetVariable() const noexcept { return variable_; }
  const TSessionVar* GetBaseVariable() const noexcept { return baseVariable_; }
  // The field's type letter: 'N' numeric, 'S', 'U'.
  char GetType() const noexcept { return type_; }
  // Replaces the two display bits of the converter's copy of the field's user flags (0, kPlainNumberFlag or
  // kBaseLabelsFlag), as the grid does when a column is displayed in another way; the other bits stay.
  void SetDisplayBits(uint32_t bits) noexcept {
    userFlags_ = (userFlags_ & ~(kPlainNumberFlag | kBaseLabelsFlag)) | (bits & (kPlainNumberFlag | kBaseLabelsFlag));
  }
  // Shown as the plain number (user flag 0x100000).
  bool IsShownUnformatted() const noexcept { return (userFlags_ & kPlainNumberFlag) != 0; }
  // The value text comes from the field's own display formatting.
  bool IsFieldFormatted() const noexcept { return hasDisplayFilter_; }
  int16_t GetZeroPadWidth() const noexcept { return zeroPadWidth_; }
  // 98 base 11, 99 base 26_11, another value a plain offset; 0 for none.
  int16_t GetConversionKind() const noexcept { return conversionKind_; }
  int16_t GetConversionOffset() const noexcept { return conversion_[2]; }
  int16_t GetConversionMin() const noexcept { return conversion_[0]; }
  int16_t GetConversionMax() const noexcept { return conversion_[1]; }

 private:
  // Refuses an entry number outside the entries.
  void CheckEntry(int32_t n) const;
  // Adds an entry for each format of the variable (ranges skipped with numeric codes).
  void AddEntries(const TSessionVar& variable, bool numericCodes, bool formatValues);

  const TSessionVar* variable_ = nullptr;
  const TSessionVar* baseVariable_ = nullptr;
  std::vector<int32_t> codes_;
  std::vector<int16_t> formatIndexes_;
  int16_t ownLabelCount_ = 0;
  int16_t conversionKind_ = 0;
  int16_t conversion_[3] = {0, 0, 0};
  int16_t zeroPadWidth_ = 0;
  int16_t fieldNumber_ = 0;
  uint32_t userFlags_ = 0;
  char type_ = 'S';
  bool hasDisplayFilter_ = false;
  int32_t divisor_ = -1;
};
