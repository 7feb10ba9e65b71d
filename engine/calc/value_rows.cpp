/*
 * Keeps, for every value of a variable, the list of groups that hold it, in one flat array of
 * equally long rows. With few values the value itself is the row number; with more, starts_ holds
 * the first value of each row and a row stands for a range. Fill cuts the rows at the borders of
 * its ranges, writes the groups and joins neighbours that came out equal. In that second form
 * starts_, entries_ and rowCount_ must change together.
 */
#include "engine/calc/value_rows.h"

#include <algorithm>
#include <utility>

TValueRows::TValueRows(int64_t valueCount, int32_t length, int64_t mostByValue)
    : valueCount_(std::max<int64_t>(valueCount, 0)), length_(std::max(length, 1)) {
  if (valueCount_ > mostByValue) {
    // A starts_ that is not empty marks rows of ranges; the single start 0 puts all values in one
    // row at first.
    starts_.assign(1, 0);
  }
  rowCount_ = starts_.empty() ? static_cast<int32_t>(valueCount_) : 1;
  entries_.assign(static_cast<size_t>(rowCount_) * static_cast<size_t>(length_), -1);
}

// With ranges of values, a row first begins at each range's first value and after its last, so that each range
// covers whole rows; the rows that then list the same groups as the row before them join it again.
std::optional<int64_t> TValueRows::Fill(std::span<const GroupRange> ranges) {
  if (!IsByValue()) {
    std::vector<uint32_t> bounds;
    bounds.reserve(ranges.size() * 2);
    for (const GroupRange& range : ranges) {
      if (range.first <= range.last) {
        bounds.push_back(static_cast<uint32_t>(range.first));
        if (range.last + 1 < valueCount_) {
          bounds.push_back(static_cast<uint32_t>(range.last + 1));
        }
      }
    }
    SplitAt(std::move(bounds));
  }
  for (const GroupRange& range : ranges) {
    if (range.first > range.last) {
      continue;
    }
    const int32_t last = RowOf(static_cast<int32_t>(range.last));
    for (int32_t row = RowOf(static_cast<int32_t>(range.first)); row <= last; ++row) {
      int32_t* entries = Row(row);
      int32_t* const end = entries + length_ - 1;
      // The search leaves out the last entry, so each row keeps its closing -1: with a length of
      // 4, a value fits in 3 groups.
      int32_t* const slot = std::find(entries, end, -1);
      if (slot == end) {
        return IsByValue() ? int64_t{row} : int64_t{starts_[static_cast<size_t>(row)]};
      }
      *slot = range.group;
    }
  }
  if (!IsByValue()) {
    JoinEqualRows();
  }
  return std::nullopt;
}

void TValueRows::SeparateValue(int64_t value) {
  if (IsByValue()) {
    return;
  }
  std::vector<uint32_t> bounds{static_cast<uint32_t>(value)};
  if (value + 1 < valueCount_) {
    bounds.push_back(static_cast<uint32_t>(value + 1));
  }
  SplitAt(std::move(bounds));
}

void TValueRows::Widen(int32_t length) {
  if (length <= length_) {
    return;
  }
  // Row() reckons with the old length_, so length_ may change only after the copy.
  std::vector<int32_t, QmAllocator<int32_t>> wider(static_cast<size_t>(rowCount_) * static_cast<size_t>(length), -1);
  for (int32_t row = 0; row < rowCount_; ++row) {
    std::copy_n(Row(row), length_, wider.begin() + static_cast<ptrdiff_t>(row) * length);
  }
  entries_.swap(wider);
  length_ = length;
}

void TValueRows::SplitAt(std::vector<uint32_t> values) {
  values.insert(values.end(), starts_.begin(), starts_.end());
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  if (values.size() == starts_.size()) {
    return;
  }
  // Each new row copies the old row that held its first value, so starts_ and entries_ must stay
  // unchanged until the loop ends. With starts 0 and 10, a split at 4 gives 0, 4 and 10, the first
  // two rows alike.
  std::vector<int32_t, QmAllocator<int32_t>> entries(values.size() * static_cast<size_t>(length_));
  for (size_t row = 0; row < values.size(); ++row) {
    std::copy_n(ValueRow(static_cast<int32_t>(values[row])), length_,
                entries.begin() + static_cast<ptrdiff_t>(row) * length_);
  }
  entries_.swap(entries);
  starts_.swap(values);
  rowCount_ = static_cast<int32_t>(starts_.size());
}

void TValueRows::JoinEqualRows() {
  int32_t kept = 0;
  for (int32_t row = 1; row < rowCount_; ++row) {
    if (std::equal(Row(row), Row(row) + length_, Row(kept))) {
      continue;
    }
    ++kept;
    std::copy_n(Row(row), length_, Row(kept));
    // The kept row takes its own first value along; a joined row just lengthens the range of the
    // row before it.
    starts_[static_cast<size_t>(kept)] = starts_[static_cast<size_t>(row)];
  }
  rowCount_ = kept + 1;
  starts_.resize(static_cast<size_t>(rowCount_));
  entries_.resize(static_cast<size_t>(rowCount_) * static_cast<size_t>(length_));
}
