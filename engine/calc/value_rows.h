// TValueRows: the value rows of a variable. Each value from 0 to the last has a row that lists the groups holding it,
// in the order they were written, ended by -1 (the entries after the end marker are -1 too); every row has the same
// length. Few values (up to the codes of a 16-bit field) have a row each, found by the value itself, so that the
// count loop turns a value into its groups with one array access. More values share a row with the values beside
// them that lie in the same groups: each row then holds a range of values, found by its first value (a binary search
// over the rows' first values), so that the rows and the time to build them follow the groupings' ranges, however
// wide they are.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "library/core/qm_vector.h"

class TValueRows {
 public:
  // A row per value up to this many values.
  static constexpr int64_t kMostRowsByValue = 65536;

  // One group written into the rows of the values first to last (0 <= first, last below the value count; none when
  // first is above last).
  struct GroupRange {
    int32_t group;
    int64_t first;
    int64_t last;
  };

  TValueRows() = default;
  // The values 0 to valueCount - 1 (up to 2^31), rows of length entries (at least 1), each in no group; a row per
  // value when the values are at most mostByValue.
  TValueRows(int64_t valueCount, int32_t length, int64_t mostByValue = kMostRowsByValue);

  // Writes each range's group, in order, into the first -1 entry before the last of each of its values' rows.
  // Returns the first value whose row had no room left (nothing written after it), or none.
  std::optional<int64_t> Fill(std::span<const GroupRange> ranges);

  int64_t GetValueCount() const noexcept { return valueCount_; }
  int32_t GetLength() const noexcept { return length_; }
  // The rows held: one per value, or one per range of values that lie in the same groups.
  int32_t GetRowCount() const noexcept { return rowCount_; }
  bool IsByValue() const noexcept { return starts_.empty(); }
  // The first value of each row when the rows hold ranges of values (rising, the first 0); empty with a row per value.
  std::span<const uint32_t> GetStarts() const noexcept { return starts_; }

  // The row of a value from 0 to the value count - 1.
  int32_t RowOf(int32_t value) const noexcept {
    return starts_.empty() ? value : RowAmong(starts_.data(), starts_.size(), static_cast<uint32_t>(value));
  }
  // The row of any value, -1 for one without a row.
  int32_t FindRow(int64_t value) const noexcept {
    return value < 0 || value >= valueCount_ ? -1 : RowOf(static_cast<int32_t>(value));
  }
  // The row whose range holds the value among count rising first values, the first 0: a search without a branch on
  // the values, which a count loop could not predict.
  static int32_t RowAmong(const uint32_t* starts, size_t count, uint32_t value) noexcept {
    const uint32_t* base = starts;
    for (size_t n = count; n > 1;) {
      const size_t half = n / 2;
      base = base[half] <= value ? base + half : base;
      n -= half;
    }
    return static_cast<int32_t>(base - starts);
  }
  const int32_t* Row(int32_t row) const noexcept {
    return entries_.data() + static_cast<size_t>(row) * static_cast<size_t>(length_);
  }
  int32_t* Row(int32_t row) noexcept {
    return entries_.data() + static_cast<size_t>(row) * static_cast<size_t>(length_);
  }
  const int32_t* ValueRow(int32_t value) const noexcept { return Row(RowOf(value)); }
  // Every row's entries, row r from r x length on.
  std::span<const int32_t> GetEntries() const noexcept { return entries_; }
  std::span<int32_t> GetEntries() noexcept { return entries_; }

  // Gives the value (below the value count) a row of its own, a copy of the row it shared.
  void SeparateValue(int64_t value);
  // Lengthens every row to length entries, the new ones -1 (a shorter length changes nothing).
  void Widen(int32_t length);

 private:
  // Splits the rows so that a row begins at each of the values (below the value count).
  void SplitAt(std::vector<uint32_t> values);
  // Joins each row to the row before it when both list the same groups.
  void JoinEqualRows();

  int64_t valueCount_ = 0;
  int32_t length_ = 1;
  int32_t rowCount_ = 0;
  std::vector<int32_t, QmAllocator<int32_t>> entries_;
  std::vector<uint32_t> starts_;
};
