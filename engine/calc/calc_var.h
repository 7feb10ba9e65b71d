// TCalcVar: one session variable prepared for counting. A plain variable has a value row for each value 0 to
// MaxValue (TValueRows: a row per value where the values are few, else a row per range of values in the same groups);
// a row lists the groups (groupings, in format order) that hold the value, as offsets ended by -1, so that a
// record's flat cell index is the sum over the variables of the offset at each variable's position in the row of its
// value. A value may lie in several groups (overlapping groupings); the positions then turn like an odometer and the
// record counts in every combination of its groups. Once ScaleOffsets has run an offset is group number x stride.
//
// A merged variable has one row, filled for each record from the record sets of its groups (one per grouping, whose
// selection statement defines it, and with AddOther the extra "[OTHER]" group of the records in no valid group).
//
// A row is as long as the most groups any one value lies in, and its end marker (ValueRowLength).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/calc/value_rows.h"

class QmFormatLine;
class QmSet;
class TSessionVar;

class TCalcVar {
 public:
  // Sets up the variable; a merged variable's formats in the session variable are changed as Setup says.
  explicit TCalcVar(TSessionVar& variable);
  TCalcVar(const TCalcVar&) = delete;
  TCalcVar& operator=(const TCalcVar&) = delete;
  ~TCalcVar();

  // Group count and name from the variable; a merged variable gets one row of group count + 1 entries, its group
  // statements (the formats' raw labels; the formats' labels cut at their first "~") and, with AddOther, the
  // "[OTHER]" group, whose format (label "[OTHER]", value "-1") is appended to the variable; a plain variable gets
  // value rows for the values 0 to MaxValue of ValueRowLength entries, filled by SetupOffsets. A negative MaxValue is
  // refused.
  void Setup(TSessionVar& variable);
  // Writes each grouping's number into the rows of its values. A grouping whose values repeat one value ("5,5") is
  // refused ("Grouping ... of ... is invalid!"), and so is one with a value outside 0 to MaxValue or a value that
  // would lie in more groups than its row holds.
  void SetupOffsets(const TSessionVar& variable);

  void SetVarName(const char* name) { name_ = name != nullptr ? name : ""; }
  const char* GetVarName() const noexcept { return name_.c_str(); }
  void SetMultiplier(int32_t stride) noexcept { stride_ = stride; }
  int32_t GetMultiplier() const noexcept { return stride_; }
  void SetMatrixMultiplier(int32_t stride) noexcept { matrixStride_ = stride; }
  int32_t GetMatrixMultiplier() const noexcept { return matrixStride_; }
  void SetTrendVar(bool trend) noexcept { trend_ = trend; }
  bool IsTrendVar() const noexcept { return trend_; }
  bool IsMerged() const noexcept { return merged_; }
  bool HasOtherGroup() const noexcept { return otherGroup_; }
  // The values that have a row: 0 to MaxValue (a merged variable's one row: 0).
  int64_t GetValueCount() const noexcept { return rows_.GetValueCount(); }
  int32_t GetRowLength() const noexcept { return rows_.GetLength(); }
  const TValueRows& GetValueRows() const noexcept { return rows_; }
  int32_t GetGroupCount() const noexcept { return groupCount_; }
  int32_t GetPosition() const noexcept { return position_; }
  // The entries of a value's row (row length of them); a value without a row raises.
  std::span<const int32_t> GetRow(int32_t value) const;
  // Whether some row lists more than one group.
  bool HasSeveralGroups() const noexcept;

  // Makes the value's row (a row of its own) list every group: 0, stride, 2 x stride, ... then -1 (the rows widen
  // when they are too short). A value without a row raises "Invalid row passed to SetAllOffsets".
  void SetAllOffsets(int32_t value);
  // Multiplies every entry that is not -1 by the stride.
  void ScaleOffsets();
  // Replaces the rows' entries by a table laid out as GetValueRows().GetEntries().
  void SetOffsetTable(std::span<const int32_t> rows);
  // Advances the position in the value's row by one, or back to 0 after the row's last group; true when it advanced.
  bool NextPosition(int32_t value) noexcept {
    const int32_t* entries = rows_.ValueRow(value);
    if (entries[position_ + 1] == -1) {
      position_ = 0;
      return false;
    }
    ++position_;
    return true;
  }
  // The entry at the position in a value's row (the caller has checked the value).
  int32_t OffsetAt(int32_t value) const noexcept { return rows_.ValueRow(value)[position_]; }

  // The groups of a merged variable.
  void SetValidGroup(bool valid, int32_t group);
  bool IsValidGroup(int32_t group) const;
  // Takes the set (null for none) as the group's record set.
  void SetFormatSet(std::unique_ptr<QmSet> set, int32_t group);
  QmSet* GetFormatSet(int32_t group) const;
  void SetGroupStatement(const char* text, int32_t group);
  const char* GetGroupStatement(int32_t group) const;
  // Fills row 0 with group number x stride for every group whose record set holds the record, in group order, then
  // -1; returns the number of groups written.
  int32_t SetMergedOffsets(int32_t recordNumber);
  // The same offsets and -1 written into offsets (room for the group count + 1), the variable unchanged. The group
  // sets must not be compressed: then several threads may ask at once.
  int32_t GetMergedOffsets(int32_t recordNumber, int32_t* offsets) const;
  // Expands compressed group sets.
  void ExpandMergedVarSets();
  // The first group whose record set holds the record, or -1.
  int32_t GetMergedGroup(int32_t recordNumber) const;
  // Deletes the group record sets.
  void FreeMergedVarSets() noexcept;

 private:
  void CheckGroup(int32_t group) const;

  TValueRows rows_;
  int32_t stride_ = 0;
  int32_t matrixStride_ = 0;
  int32_t position_ = 0;
  int32_t groupCount_ = 0;
  std::string name_;
  bool trend_ = false;
  bool merged_ = false;
  bool otherGroup_ = false;
  std::vector<bool> validGroups_;
  std::vector<std::unique_ptr<QmSet>> groupSets_;
  std::vector<std::string> groupStatements_;
};

// The entries of each value row of a plain variable: the most of its groupings any one value lies in (one at least)
// and the end marker, but no more than NonDiscrete + 2, the room for one grouping of single values and every one of
// ranges or lists, beyond which filling the rows refuses a value. Many groupings that do not overlap give rows of two
// entries, not of the grouping count.
int32_t ValueRowLength(const TSessionVar& variable);

// Whether the value lies in one of the line's ranges, tested in order.
bool IsInFormat(const QmFormatLine* line, int32_t value);
