/*
 * Code texts become closed 64-bit intervals, set arithmetic runs on those intervals, and the
 * results are written back as text. ReadCodeRanges keeps the order of the text, so its result has
 * to pass through MergeCodeRanges before SubtractCodeRanges, which walks two ascending lists in
 * step. TLabelledCodes holds one code list twice, in list order and sorted with positions, and
 * Assign rebuilds both together with the ascending flag. PositionRuns goes from codes to positions
 * and CodeRuns from positions back to codes.
 */
#include "engine/subset/code_ranges.h"

#include <algorithm>
#include <utility>

#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClass = "CodeRanges";
// The most significant digits of a code: 18 digits always fit 64 bits.
constexpr int kMostDigits = 18;

// A bound of a code item from at on: blanks, a sign and digits (leading zeros are padding); no digits read as 0. A
// bound of more digits than a code holds is refused, naming the item.
int64_t ReadBound(const std::string& item, size_t& at) {
  // The caller's at ends just behind the bound, so the sign is consumed here and is not taken for
  // the separator. In "-5--3" the first call stops at 2, where the separating hyphen stands, and
  // the second starts at 3 and reads -3.
  while (at < item.size() && item[at] == ' ') {
    ++at;
  }
  const bool negative = at < item.size() && item[at] == '-';
  if (at < item.size() && (item[at] == '-' || item[at] == '+')) {
    ++at;
  }
  // Zeros are passed before the digits are counted, so padding of any length does not use up the
  // digit limit.
  while (at < item.size() && item[at] == '0') {
    ++at;
  }
  int64_t code = 0;
  int digits = 0;
  for (; at < item.size() && item[at] >= '0' && item[at] <= '9'; ++at) {
    // The count is tested before the multiplication, so code stays below 10^18 and cannot
    // overflow.
    if (++digits > kMostDigits) {
      QmException::ThrowFormatted("The code range \"%s\" holds a code of more than %d digits", kClass, item.c_str(),
                                  kMostDigits);
    }
    code = code * 10 + (item[at] - '0');
  }
  return negative ? -code : code;
}

// The zero-padded decimal text of a code, at least width characters with its sign, as "%0*lld" writes it.
std::string PaddedCode(int64_t code, int width) {
  std::string text = std::to_string(code);
  if (static_cast<int>(text.size()) < width) {
    // The zeros go behind a minus sign: -5 at width 4 becomes "-005". A text already at the width
    // or longer is left whole.
    text.insert(code < 0 ? 1 : 0, static_cast<size_t>(width) - text.size(), '0');
  }
  return text;
}

}  // namespace

std::vector<TCodeRange> ReadCodeRanges(const std::string& text) {
  std::vector<TCodeRange> ranges;
  size_t start = 0;
  // With no comma left, comma is the text's size and start moves one past it, which ends the loop.
  // An empty text gets one pass with an empty item and gives no ranges.
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    if (item.find_first_not_of(' ') != std::string::npos) {
      size_t at = 0;
      const int64_t low = ReadBound(item, at);
      // The search starts behind the first bound, so blanks before the separator do no harm: "5 -
      // 7" is 5 to 7. Without a hyphen the item is a single code.
      const size_t hyphen = item.find('-', at);
      int64_t high = low;
      if (hyphen != std::string::npos) {
        at = hyphen + 1;
        high = ReadBound(item, at);
      }
      ranges.push_back({std::min(low, high), std::max(low, high)});
    }
    start = comma + 1;
  }
  return ranges;
}

std::vector<TCodeRange> MergeCodeRanges(std::vector<TCodeRange> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const TCodeRange& a, const TCodeRange& b) { return a.low < b.low; });
  std::vector<TCodeRange> merged;
  for (const TCodeRange& range : ranges) {
    // The + 1 joins neighbours, 5-7 and 8-9 to 5-9, and the maximum keeps 1-10 whole when 3-4
    // follows. Bounds of at most 18 digits leave room for the addition.
    if (!merged.empty() && range.low <= merged.back().high + 1) {
      merged.back().high = std::max(merged.back().high, range.high);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

std::vector<TCodeRange> SubtractCodeRanges(const std::vector<TCodeRange>& from, const std::vector<TCodeRange>& used) {
  std::vector<TCodeRange> rest;
  auto cut = used.begin();
  for (const TCodeRange& range : from) {
    int64_t low = range.low;
    // Used ranges that end before this range cannot touch a later one either, so cut only moves
    // forward over the whole walk.
    while (cut != used.end() && cut->high < low) {
      ++cut;
    }
    // A separate iterator leaves cut in place, because one used range can reach into the next
    // range of from. From 1-10 and 20-30 with 3-4 and 8-22 used, the first pass gives 1-2 and 5-7,
    // and the second meets 8-22 again and gives 23-30.
    for (auto next = cut; next != used.end() && next->low <= range.high; ++next) {
      if (next->low > low) {
        rest.push_back({low, next->low - 1});
      }
      low = std::max(low, next->high + 1);
    }
    if (low <= range.high) {
      rest.push_back({low, range.high});
    }
  }
  return rest;
}

std::string WriteCodeRanges(const std::vector<TCodeRange>& ranges, int width) {
  std::string text;
  for (const TCodeRange& range : ranges) {
    text += text.empty() ? "" : ",";
    text += PaddedCode(range.low, width);
    if (range.low != range.high) {
      text += "-" + PaddedCode(range.high, width);
    }
  }
  return text;
}

int LeadingDigits(const std::string& text) {
  int digits = 0;
  while (static_cast<size_t>(digits) < text.size() && text[static_cast<size_t>(digits)] >= '0' &&
         text[static_cast<size_t>(digits)] <= '9') {
    ++digits;
  }
  return digits;
}

int DecimalDigits(int64_t code) {
  int digits = 1;
  // The magnitude is taken in unsigned arithmetic, since negating the smallest int64_t would
  // overflow.
  for (uint64_t rest = code < 0 ? 0 - static_cast<uint64_t>(code) : static_cast<uint64_t>(code); rest >= 10;
       rest /= 10) {
    ++digits;
  }
  return digits;
}

void TLabelledCodes::Assign(std::vector<int64_t> codes) {
  codes_ = std::move(codes);
  // Repeated codes still count as ascending, and so does an empty list. PositionRuns takes its
  // short way on this flag.
  ascending_ = std::is_sorted(codes_.begin(), codes_.end());
  sorted_.clear();
  sorted_.reserve(codes_.size());
  for (int32_t position = 0; position < Count(); ++position) {
    sorted_.emplace_back(Code(position), position);
  }
  std::sort(sorted_.begin(), sorted_.end());
}

std::vector<std::pair<int32_t, int32_t>> TLabelledCodes::PositionRuns(int64_t low, int64_t high) const {
  // The extreme positions in the search pairs make both bounds inclusive, whatever positions equal
  // codes have.
  const auto first = std::lower_bound(sorted_.begin(), sorted_.end(), std::pair<int64_t, int32_t>{low, INT32_MIN});
  const auto last = std::upper_bound(sorted_.begin(), sorted_.end(), std::pair<int64_t, int32_t>{high, INT32_MAX});
  if (first >= last) {
    return {};
  }
  if (ascending_) {
    // In an ascending list the sorted order is the list order, so the matches are one run: codes
    // 3, 5, 5, 9 searched for 5 to 8 give (1,2).
    return {{first->second, (last - 1)->second}};
  }
  std::vector<int32_t> positions;
  positions.reserve(static_cast<size_t>(last - first));
  for (auto entry = first; entry != last; ++entry) {
    positions.push_back(entry->second);
  }
  // The matches come in code order, while ConsecutiveRuns needs ascending positions. Codes 9, 1,
  // 5, 2 searched for 1 to 5 give positions 1, 3, 2, which sort into the run (1,3).
  std::sort(positions.begin(), positions.end());
  return ConsecutiveRuns(positions);
}

std::vector<TCodeRange> TLabelledCodes::CodeRuns(int32_t first, int32_t last) const {
  std::vector<TCodeRange> runs;
  // A last beyond the list is cut off at its end; first must not be negative.
  for (int32_t position = first; position <= last && position < Count(); ++position) {
    const int64_t code = Code(position);
    // A repeated code starts a new run: 5, 5, 6 gives 5 and 5-6.
    if (!runs.empty() && position > first && code == runs.back().high + 1) {
      runs.back().high = code;
    } else {
      runs.push_back({code, code});
    }
  }
  return runs;
}

std::vector<std::pair<int32_t, int32_t>> ConsecutiveRuns(const std::vector<int32_t>& sorted) {
  std::vector<std::pair<int32_t, int32_t>> runs;
  for (const int32_t number : sorted) {
    if (!runs.empty() && number == runs.back().second + 1) {
      runs.back().second = number;
    } else {
      runs.emplace_back(number, number);
    }
  }
  return runs;
}
