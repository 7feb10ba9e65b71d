/*
 * Turns a session variable into rows of group offsets that counting can add up. Construction runs
 * Setup, which takes one of two paths. A plain variable gets rows sized by ValueRowLength and
 * filled once by SetupOffsets with bare group numbers, which ScaleOffsets later multiplies by the
 * stride. A merged variable gets a single row that SetMergedOffsets rewrites for each record from
 * the group record sets, already multiplied. The stride therefore has to be set before any of the
 * multiplying methods run.
 */
#include "engine/calc/calc_var.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "engine/session/grouping_ranges.h"
#include "engine/session/session_var.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/formats/qm_format_line.h"
#include "library/formats/qm_format_range.h"

namespace {

constexpr const char* kClassName = "TCalcVar";
constexpr const char* kOtherLabel = "[OTHER]";

}  // namespace

TCalcVar::TCalcVar(TSessionVar& variable) try { Setup(variable); }
QM_TRAIL_STD("Constructor (const TSessionVar& Variable)", kClassName)

TCalcVar::~TCalcVar() = default;

void TCalcVar::Setup(TSessionVar& variable) try {
  groupCount_ = variable.GetNumFormats();
  SetVarName(variable.GetName());
  merged_ = variable.GetOrigin() == TSessionVar::kMerged;
  if (merged_) {
    // Kept before the extra group is counted, because the loop below reads formats that exist in
    // the variable. With 3 formats and AddOther, groupCount_ becomes 4 and group 3 has no format
    // until AddFormat runs.
    const int32_t realGroups = groupCount_;
    otherGroup_ = variable.GetAddOther();
    if (otherGroup_) {
      ++groupCount_;
    }
    rows_ = TValueRows(1, groupCount_ + 1);
    // Clearing first destroys sets already held; resize alone would keep those at indices that
    // remain.
    groupSets_.clear();
    groupSets_.resize(static_cast<size_t>(groupCount_));
    groupStatements_.assign(static_cast<size_t>(groupCount_), std::string());
    validGroups_.assign(static_cast<size_t>(groupCount_), true);
    for (int32_t i = 0; i < realGroups; ++i) {
      TVariableFormat& format = *variable.GetFormat(i);
      groupStatements_[static_cast<size_t>(i)] = format.GetRawLabel();
      std::string label = format.GetLabel();
      // Without a "~" find gives npos and the whole label stays; "Men~x" becomes "Men".
      label = label.substr(0, label.find('~'));
      format.SetLabel(label.c_str());
    }
    if (otherGroup_) {
      variable.AddFormat(kOtherLabel, "-1", nullptr);
    }
  } else {
    if (variable.GetMaxValue() < 0) {
      // The class name follows the format text but fills none of its placeholders; their values
      // start after it.
      QmException::ThrowFormatted("MaxValue %d of %s is invalid!", kClassName, variable.GetMaxValue(),
                                  variable.GetName());
    }
    // Widened to 64 bits before adding 1, since a MaxValue of 2147483647 would overflow int32_t.
    rows_ = TValueRows(int64_t{variable.GetMaxValue()} + 1, ValueRowLength(variable));
  }
  position_ = 0;
  if (!merged_) {
    SetupOffsets(variable);
  }
}
QM_TRAIL("Setup(const TSessionVar& Variable)", kClassName)

void TCalcVar::SetupOffsets(const TSessionVar& variable) try {
  std::vector<TValueRows::GroupRange> ranges;
  for (int32_t group = 0; group < variable.GetNumFormats(); ++group) {
    const TVariableFormat& format = *variable.GetFormat(group);
    // The values the grouping holds, as the session's checks read them: "212-<222" holds 212 to 221, and
    // "220-<222,221" holds 220 and 221, each once.
    const grouping_ranges::Grouping grouping = grouping_ranges::ReadGrouping(format.GetValue());
    if (grouping.RepeatsASingleValue()) {
      QmException::ThrowFormatted("Grouping %s of %s is invalid!", kClassName, format.GetLabel(), variable.GetName());
    }
    for (const grouping_ranges::ValueRange& held : grouping.values) {
      // Rows exist only for 0 to MaxValue, so both ends are checked before the range reaches Fill.
      if (held.first < 0 || held.last > variable.GetMaxValue()) {
        QmException::ThrowFormatted("Grouping %s of %s holds values outside 0 to %d", kClassName, format.GetLabel(),
                                    variable.GetName(), variable.GetMaxValue());
      }
      ranges.push_back({group, held.first, held.last});
    }
  }
  // Fill gets the ranges of all groupings in one call and hands back a value whose row has no room
  // left. The last entry is kept for the end marker, so a length of 4 allows 3 groupings.
  if (const std::optional<int64_t> full = rows_.Fill(ranges)) {
    QmException::ThrowFormatted("Value %lld of %s lies in more groupings than %d", kClassName,
                                static_cast<long long>(*full), variable.GetName(), rows_.GetLength() - 1);
  }
}
QM_TRAIL("SetupOffsets(const TSessionVar& Variable)", kClassName)

std::span<const int32_t> TCalcVar::GetRow(int32_t value) const try {
  if (value < 0 || value >= rows_.GetValueCount()) {
    QmException::ThrowFormatted("Row %d is not a row of %s", kClassName, value, name_.c_str());
  }
  return {rows_.ValueRow(value), static_cast<size_t>(rows_.GetLength())};
}
QM_TRAIL("GetRow()", kClassName)

bool TCalcVar::HasSeveralGroups() const noexcept {
  // Two entries hold one group and the marker, so no row can list a second; this also keeps the
  // index 1 below inside the row.
  if (rows_.GetLength() <= 2) {
    return false;
  }
  for (int32_t row = 0; row < rows_.GetRowCount(); ++row) {
    if (rows_.Row(row)[1] != -1) {
      return true;
    }
  }
  return false;
}

// Entries are written already multiplied, so a ScaleOffsets run afterwards would multiply them
// again.
void TCalcVar::SetAllOffsets(int32_t value) try {
  if (value < 0 || value >= rows_.GetValueCount()) {
    QmException::Throw("Invalid row passed to SetAllOffsets", kClassName);
  }
  // The row gets room for all groups and the end marker.
  rows_.SeparateValue(value);
  rows_.Widen(groupCount_ + 1);
  // Looked up only after SeparateValue and Widen, as both may change the table this pointer leads
  // into.
  int32_t* entries = rows_.Row(rows_.RowOf(value));
  // Filling with -1 first sets the end marker and clears old entries: 3 groups with stride 4 in a
  // row of 5 give 0, 4, 8, -1, -1.
  std::fill(entries, entries + rows_.GetLength(), -1);
  for (int32_t group = 0; group < groupCount_; ++group) {
    entries[group] = group * stride_;
  }
}
QM_TRAIL("SetAllOffsets()", kClassName)

void TCalcVar::ScaleOffsets() {
  for (int32_t& entry : rows_.GetEntries()) {
    // The marker must stay -1, or readers would run past the end of the row. Each call multiplies
    // again, so it is meant to run once per filling.
    if (entry != -1) {
      entry *= stride_;
    }
  }
}

void TCalcVar::SetOffsetTable(std::span<const int32_t> rows) try {
  const std::span<int32_t> entries = rows_.GetEntries();
  if (rows.size() != entries.size()) {
    QmException::ThrowFormatted("An offset table of %zu entries cannot replace one of %zu", kClassName, rows.size(),
                                entries.size());
  }
  std::copy(rows.begin(), rows.end(), entries.begin());
}
QM_TRAIL("SetOffsetTable()", kClassName)

void TCalcVar::CheckGroup(int32_t group) const {
  // The bound is the number of group sets, which includes the "[OTHER]" group. A newly constructed
  // plain variable has none, so every group number raises.
  if (group < 0 || group >= static_cast<int32_t>(groupSets_.size())) {
    QmException::ThrowFormatted("Group %d is not a group of the merged variable %s", kClassName, group, name_.c_str());
  }
}

void TCalcVar::SetValidGroup(bool valid, int32_t group) try {
  CheckGroup(group);
  validGroups_[static_cast<size_t>(group)] = valid;
}
QM_TRAIL("SetValidGroup()", kClassName)

bool TCalcVar::IsValidGroup(int32_t group) const try {
  CheckGroup(group);
  return validGroups_[static_cast<size_t>(group)];
}
QM_TRAIL("IsValidGroup()", kClassName)

void TCalcVar::SetFormatSet(std::unique_ptr<QmSet> set, int32_t group) try {
  CheckGroup(group);
  // The set held before is destroyed here, which invalidates pointers GetFormatSet gave out for
  // this group.
  groupSets_[static_cast<size_t>(group)] = std::move(set);
}
QM_TRAIL("SetFormatSet()", kClassName)

QmSet* TCalcVar::GetFormatSet(int32_t group) const try {
  CheckGroup(group);
  return groupSets_[static_cast<size_t>(group)].get();
}
QM_TRAIL("GetFormatSet()", kClassName)

void TCalcVar::SetGroupStatement(const char* text, int32_t group) try {
  CheckGroup(group);
  // A null text is stored as an empty string, because a std::string cannot be assigned from a null
  // pointer.
  groupStatements_[static_cast<size_t>(group)] = text != nullptr ? text : "";
}
QM_TRAIL("SetGroupStatement()", kClassName)

const char* TCalcVar::GetGroupStatement(int32_t group) const try {
  CheckGroup(group);
  return groupStatements_[static_cast<size_t>(group)].c_str();
}
QM_TRAIL("GetGroupStatement()", kClassName)

namespace {

// Record numbers start at 1. A missing set, or a number beyond the set's record count, counts as
// not held, and the set is then not asked.
bool SetHolds(QmSet* set, int32_t recordNumber) {
  return set != nullptr && recordNumber >= 1 && recordNumber <= set->GetNumRecords() && set->GetIsInSet(recordNumber);
}

}  // namespace

// A return of 0 leaves -1 as the row's first entry, which is a marker and not an offset, so the
// count has to be checked before the row is used.
int32_t TCalcVar::SetMergedOffsets(int32_t recordNumber) try { return GetMergedOffsets(recordNumber, rows_.Row(0)); }
QM_TRAIL("SetMergedOffsets()", kClassName)

int32_t TCalcVar::GetMergedOffsets(int32_t recordNumber, int32_t* offsets) const try {
  int32_t written = 0;
  for (int32_t group = 0; group < static_cast<int32_t>(groupSets_.size()); ++group) {
    if (SetHolds(groupSets_[static_cast<size_t>(group)].get(), recordNumber)) {
      offsets[written++] = group * stride_;
    }
  }
  offsets[written] = -1;
  return written;
}
QM_TRAIL("GetMergedOffsets()", kClassName)

void TCalcVar::ExpandMergedVarSets() {
  for (const std::unique_ptr<QmSet>& set : groupSets_) {
    if (set != nullptr && set->GetIsCompressed()) {
      set->PrivateExpand();
    }
  }
}

// Gives the bare group number, not multiplied by the stride; a record in groups 1 and 3 yields 1.
int32_t TCalcVar::GetMergedGroup(int32_t recordNumber) const try {
  for (int32_t group = 0; group < static_cast<int32_t>(groupSets_.size()); ++group) {
    if (SetHolds(groupSets_[static_cast<size_t>(group)].get(), recordNumber)) {
      return group;
    }
  }
  return -1;
}
QM_TRAIL("GetMergedGroup()", kClassName)

void TCalcVar::FreeMergedVarSets() noexcept {
  // The vector keeps its length, so CheckGroup still accepts the groups, while lookups then find
  // no record in them.
  for (std::unique_ptr<QmSet>& set : groupSets_) {
    set.reset();
  }
}

int32_t ValueRowLength(const TSessionVar& variable) try {
  std::vector<grouping_ranges::ValueRange> ranges;
  for (int32_t group = 0; group < variable.GetNumFormats(); ++group) {
    // A grouping that does not read is refused by filling the rows.
    if (const auto grouping = grouping_ranges::TryReadGrouping(variable.GetFormat(group)->GetValue())) {
      ranges.insert(ranges.end(), grouping->values.begin(), grouping->values.end());
    }
  }
  // With no readable grouping, widest is still 1. Groupings 1-5, 4-8 and 20 overlap at most twice,
  // giving widest 2 and 3 entries, provided NonDiscrete is at least 1; with 0 the cap makes it 2.
  const int32_t widest = std::max(1, grouping_ranges::MostRangesOfAValue(ranges));
  return std::max(1, std::min(widest + 1, variable.GetNonDiscrete() + 2));
}
QM_TRAIL("ValueRowLength()", kClassName)

bool IsInFormat(const QmFormatLine* line, int32_t value) try {
  if (line == nullptr) {
    return false;
  }
  for (int32_t r = 0; r < line->GetNumRanges(); ++r) {
    if (line->GetRange(r).GetIsInRange(value)) {
      return true;
    }
  }
  return false;
}
QM_TRAIL("IsInFormat(QmFormatLine *pLine, long lValue)", "Calc")
