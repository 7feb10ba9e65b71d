#include "engine/calc/calc_var.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "engine/session/session_var.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/formats/qm_format_line.h"
#include "library/formats/qm_format_range.h"

namespace {

constexpr const char* kClassName = "TCalcVar";
constexpr const char* kOtherLabel = "[OTHER]";

int32_t IntegerBound(const QmFormatRange& range, bool high) {
  int32_t value = 0;
  if (high && range.GetRangeType() != QmFormatRange::kSingleValue) {
    range.GetHigh(&value, 'I');
  } else {
    range.GetLow(&value, 'I');
  }
  return value;
}

}  // namespace

TCalcVar::TCalcVar(TSessionVar& variable) try { Setup(variable); }
QM_TRAIL_STD("Constructor (const TSessionVar& Variable)", kClassName)

TCalcVar::~TCalcVar() = default;

void TCalcVar::Setup(TSessionVar& variable) try {
  groupCount_ = variable.GetNumFormats();
  SetVarName(variable.GetName());
  merged_ = variable.GetOrigin() == TSessionVar::kMerged;
  if (merged_) {
    const int32_t realGroups = groupCount_;
    otherGroup_ = variable.GetAddOther();
    if (otherGroup_) {
      ++groupCount_;
    }
    rowCount_ = 1;
    rowLength_ = groupCount_ + 1;
    groupSets_.clear();
    groupSets_.resize(static_cast<size_t>(groupCount_));
    groupStatements_.assign(static_cast<size_t>(groupCount_), std::string());
    validGroups_.assign(static_cast<size_t>(groupCount_), true);
    for (int32_t i = 0; i < realGroups; ++i) {
      TVariableFormat& format = *variable.GetFormat(i);
      groupStatements_[static_cast<size_t>(i)] = format.GetRawLabel();
      std::string label = format.GetLabel();
      label = label.substr(0, label.find('~'));
      format.SetLabel(label.c_str());
    }
    if (otherGroup_) {
      variable.AddFormat(kOtherLabel, "-1", nullptr);
    }
  } else {
    if (variable.GetMaxValue() < 0) {
      QmException::ThrowFormatted("MaxValue %d of %s is invalid!", kClassName, variable.GetMaxValue(),
                                  variable.GetName());
    }
    if (variable.GetMaxValue() == std::numeric_limits<int32_t>::max()) {
      QmException::ThrowFormatted("MaxValue %d of %s leaves no room for a table row per value", kClassName,
                                  variable.GetMaxValue(), variable.GetName());
    }
    rowCount_ = variable.GetMaxValue() + 1;
    rowLength_ = ValueRowLength(variable);
  }
  position_ = 0;
  rows_.assign(static_cast<size_t>(rowCount_) * static_cast<size_t>(rowLength_), -1);
  if (!merged_) {
    SetupOffsets(variable);
  }
}
QM_TRAIL("Setup(const TSessionVar& Variable)", kClassName)

void TCalcVar::SetupOffsets(const TSessionVar& variable) try {
  for (int32_t group = 0; group < variable.GetNumFormats(); ++group) {
    const TVariableFormat& format = *variable.GetFormat(group);
    QmFormatLine line(format.GetValue(), format.GetLabel(), 'I');
    if (line.GetHasDuplicateValues('I')) {
      line.CompressLine('I');
      if (line.GetIsUniqueValue()) {
        QmException::ThrowFormatted("Grouping %s of %s is invalid!", kClassName, format.GetLabel(), variable.GetName());
      }
    }
    for (int32_t r = 0; r < line.GetNumRanges(); ++r) {
      const QmFormatRange& range = line.GetRange(r);
      const int32_t low = IntegerBound(range, false);
      const int32_t high = IntegerBound(range, true);
      if (low < 0 || high > variable.GetMaxValue()) {
        QmException::ThrowFormatted("Grouping %s of %s holds values outside 0 to %d", kClassName, format.GetLabel(),
                                    variable.GetName(), variable.GetMaxValue());
      }
      for (int32_t value = low; value <= high; ++value) {
        if (!range.GetIsInRange(value)) {
          continue;
        }
        int32_t* row = rows_.data() + static_cast<size_t>(value) * static_cast<size_t>(rowLength_);
        int32_t* end = row + rowLength_ - 1;
        int32_t* slot = std::find(row, end, -1);
        if (slot == end) {
          QmException::ThrowFormatted("Value %d of %s lies in more groupings than %d", kClassName, value,
                                      variable.GetName(), rowLength_ - 1);
        }
        *slot = group;
      }
    }
  }
}
QM_TRAIL("SetupOffsets(const TSessionVar& Variable)", kClassName)

std::span<const int32_t> TCalcVar::GetRow(int32_t row) const try {
  if (row < 0 || row >= rowCount_) {
    QmException::ThrowFormatted("Row %d is not a row of %s", kClassName, row, name_.c_str());
  }
  return {rows_.data() + static_cast<size_t>(row) * static_cast<size_t>(rowLength_), static_cast<size_t>(rowLength_)};
}
QM_TRAIL("GetRow()", kClassName)

bool TCalcVar::HasSeveralGroups() const noexcept {
  if (rowLength_ <= 2) {
    return false;
  }
  for (int32_t row = 0; row < rowCount_; ++row) {
    if (rows_[static_cast<size_t>(row) * static_cast<size_t>(rowLength_) + 1] != -1) {
      return true;
    }
  }
  return false;
}

void TCalcVar::SetAllOffsets(int32_t row) try {
  if (row < 0 || row >= rowCount_) {
    QmException::Throw("Invalid row passed to SetAllOffsets", kClassName);
  }
  if (groupCount_ + 1 > rowLength_) {
    // Every row gets room for all groups and the end marker.
    const int32_t length = groupCount_ + 1;
    std::vector<int32_t, QmAllocator<int32_t>> wider(static_cast<size_t>(rowCount_) * static_cast<size_t>(length), -1);
    for (int32_t r = 0; r < rowCount_; ++r) {
      std::copy_n(rows_.begin() + static_cast<ptrdiff_t>(r) * rowLength_, rowLength_,
                  wider.begin() + static_cast<ptrdiff_t>(r) * length);
    }
    rows_.swap(wider);
    rowLength_ = length;
  }
  int32_t* entries = rows_.data() + static_cast<size_t>(row) * static_cast<size_t>(rowLength_);
  std::fill(entries, entries + rowLength_, -1);
  for (int32_t group = 0; group < groupCount_; ++group) {
    entries[group] = group * stride_;
  }
}
QM_TRAIL("SetAllOffsets()", kClassName)

void TCalcVar::ScaleOffsets() {
  for (int32_t& entry : rows_) {
    if (entry != -1) {
      entry *= stride_;
    }
  }
}

void TCalcVar::SetOffsetTable(std::span<const int32_t> rows) try {
  if (rows.size() != rows_.size()) {
    QmException::ThrowFormatted("An offset table of %zu entries cannot replace one of %zu", kClassName, rows.size(),
                                rows_.size());
  }
  std::copy(rows.begin(), rows.end(), rows_.begin());
}
QM_TRAIL("SetOffsetTable()", kClassName)

void TCalcVar::CheckGroup(int32_t group) const {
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
  groupStatements_[static_cast<size_t>(group)] = text != nullptr ? text : "";
}
QM_TRAIL("SetGroupStatement()", kClassName)

const char* TCalcVar::GetGroupStatement(int32_t group) const try {
  CheckGroup(group);
  return groupStatements_[static_cast<size_t>(group)].c_str();
}
QM_TRAIL("GetGroupStatement()", kClassName)

namespace {

bool SetHolds(QmSet* set, int32_t recordNumber) {
  return set != nullptr && recordNumber >= 1 && recordNumber <= set->GetNumRecords() && set->GetIsInSet(recordNumber);
}

}  // namespace

int32_t TCalcVar::SetMergedOffsets(int32_t recordNumber) try { return GetMergedOffsets(recordNumber, rows_.data()); }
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
  for (std::unique_ptr<QmSet>& set : groupSets_) {
    set.reset();
  }
}

int32_t ValueRowLength(const TSessionVar& variable) try {
  // Each range's first and last value as a step up of the count of groupings at the first and down after the last.
  std::vector<std::pair<int64_t, int32_t>> steps;
  for (int32_t group = 0; group < variable.GetNumFormats(); ++group) {
    const TVariableFormat& format = *variable.GetFormat(group);
    std::optional<QmFormatLine> line;
    try {
      line.emplace(format.GetValue(), format.GetLabel(), 'I');
    } catch (const QmException&) {
      continue;  // filling the rows refuses it
    }
    if (line->GetHasDuplicateValues('I')) {
      line->CompressLine('I');
      if (line->GetIsUniqueValue()) {
        continue;  // filling the rows refuses it
      }
    }
    for (int32_t r = 0; r < line->GetNumRanges(); ++r) {
      const QmFormatRange& range = line->GetRange(r);
      const int32_t low = IntegerBound(range, false);
      const int32_t high = IntegerBound(range, true);
      // A range holds the values between its bounds, and each bound unless that end is open.
      const int64_t first = int64_t{low} + (range.GetIsInRange(low) ? 0 : 1);
      const int64_t last = int64_t{high} - (range.GetIsInRange(high) ? 0 : 1);
      if (first <= last) {
        steps.emplace_back(first, 1);
        steps.emplace_back(last + 1, -1);
      }
    }
  }
  // At one value the ranges that ended before it go before those that begin at it.
  std::sort(steps.begin(), steps.end());
  int32_t depth = 0;
  int32_t widest = 1;
  for (const auto& [value, step] : steps) {
    depth += step;
    widest = std::max(widest, depth);
  }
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
