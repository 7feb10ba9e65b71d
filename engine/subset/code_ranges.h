// The code arithmetic of the variable editor, without windows: runs of integer codes read from and written to
// the editor's code texts ("5,7-12"), their union and difference worked on intervals (a code list of eight-digit
// codes costs what a three-digit one costs), and the base variable's labelled codes with their list positions,
// searched by binary search.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A closed run of codes, low <= high.
struct TCodeRange {
  int64_t low = 0;
  int64_t high = 0;
  bool operator==(const TCodeRange&) const = default;
};

// The items of a stored code text, "a" or "a-b" joined by ",", in order, their bounds put in order; empty items are
// skipped. A bound is read from blanks, a sign and digits, its leading zeros padding (no digits read as 0: "7-" is
// 0 to 7), so that "-5--3" is -5 to -3; a bound of more than 18 digits is refused, naming the item.
std::vector<TCodeRange> ReadCodeRanges(const std::string& text);
// The ranges sorted, with overlapping and adjacent ones joined.
std::vector<TCodeRange> MergeCodeRanges(std::vector<TCodeRange> ranges);
// The codes of the merged ranges from that none of the merged ranges used holds.
std::vector<TCodeRange> SubtractCodeRanges(const std::vector<TCodeRange>& from, const std::vector<TCodeRange>& used);
// "%0*lld" or "%0*lld-%0*lld" zero-padded to width, joined by ","; ReadCodeRanges reads the ranges back.
std::string WriteCodeRanges(const std::vector<TCodeRange>& ranges, int width);
// The number of digits at the start of the text (the width of the codes it writes).
int LeadingDigits(const std::string& text);
// The number of decimal digits of a code (0 has one; the sign is not counted).
int DecimalDigits(int64_t code);

// The labelled codes of a base variable in the order of its list, and sorted with their positions.
class TLabelledCodes {
 public:
  // The codes in list order (position 0 first).
  void Assign(std::vector<int64_t> codes);
  int32_t Count() const noexcept { return static_cast<int32_t>(codes_.size()); }
  int64_t Code(int32_t position) const { return codes_[static_cast<size_t>(position)]; }
  // Every code at or above the one before it in list order.
  bool InAscendingOrder() const noexcept { return ascending_; }
  // The largest labelled code; 0 without codes.
  int64_t Largest() const noexcept { return sorted_.empty() ? 0 : sorted_.back().first; }
  // The positions of the labelled codes within [low, high], as runs of consecutive positions in ascending order;
  // the bounds are found by binary search.
  std::vector<std::pair<int32_t, int32_t>> PositionRuns(int64_t low, int64_t high) const;
  // The runs of positions whose codes are consecutive integers, within a run of positions (first to last), as
  // code ranges in position order: positions 3-6 holding 5, 6, 7, 9 give 5-7 and 9.
  std::vector<TCodeRange> CodeRuns(int32_t first, int32_t last) const;

 private:
  std::vector<int64_t> codes_;
  // (code, position), sorted.
  std::vector<std::pair<int64_t, int32_t>> sorted_;
  bool ascending_ = true;
};

// The runs of consecutive numbers of a sorted list without repeats: 1,2,3,7 gives (1,3) and (7,7).
std::vector<std::pair<int32_t, int32_t>> ConsecutiveRuns(const std::vector<int32_t>& sorted);
