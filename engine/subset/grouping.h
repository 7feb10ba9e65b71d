// The value ranges and groupings of a user-defined variable while the variable editor works on it: THighLow, one
// closed range of unsigned 16-bit numbers (codes, or positions in the editor's list of labelled codes), and
// TGrouping, a name with the ranges added to it, in the order they were added. Neither sorts, merges nor checks
// its ranges; the editor does. Neither is stored as such: the editor turns a grouping into a line of the
// variable's display format.
#pragma once

#include <cstdint>
#include <vector>

#include "library/core/qm_string.h"

class THighLow {
 public:
  // The empty range: Low 1, High 0.
  THighLow() = default;
  THighLow(uint16_t low, uint16_t high) : low_(low), high_(high) {}

  void Clear() noexcept { *this = THighLow(); }
  bool IsValid() const noexcept { return high_ >= low_; }
  // Low; the empty range reads 0.
  uint16_t GetLow() const noexcept { return IsValid() ? low_ : 0; }
  uint16_t GetHigh() const noexcept { return high_; }
  // How many numbers the range holds: up to 65536, so 32 bits.
  uint32_t GetNumValues() const noexcept { return IsValid() ? uint32_t{high_} - low_ + 1 : 0; }
  // The range zero-padded to width digits, "005" or "000-014"; empty for a range that is not valid. The buffer
  // must hold the text: 2 x max(width, 5) + 2 characters are always enough.
  char* GetText(char* buffer, int32_t width) const;

 private:
  uint16_t low_ = 1;
  uint16_t high_ = 0;
};

class TGrouping {
 public:
  TGrouping() = default;
  explicit TGrouping(const char* name) : name_(name) {}
  explicit TGrouping(const THighLow& range) : ranges_{range} {}

  void AddRange(const THighLow& range) { ranges_.push_back(range); }
  // The range at index, or the empty range from the number of ranges on (the end of a walk).
  THighLow GetRange(int32_t index) const;
  int32_t GetNumRanges() const noexcept { return static_cast<int32_t>(ranges_.size()); }
  const char* GetName() const noexcept { return name_.GetCString(); }
  void SetName(const char* name) { name_ = name; }
  // Deletes every range; the name stays.
  void ClearRanges() noexcept { ranges_.clear(); }
  // A name, or (unnamed) a valid first range.
  bool IsDefined() const noexcept;

 private:
  std::vector<THighLow> ranges_;
  QmString name_;
};
