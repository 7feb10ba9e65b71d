// The variable editor's code texts, as a format file's values give them: the first byte is the width the codes are
// written with, the rest the text. Promises: ranges read from the text are written at that width, at the width of
// the text's leading digits and unpadded, and each written text reads back as the same ranges and writes again as the
// same bytes; merged ranges are sorted, apart and cover every code of the ranges; the difference of two halves of
// the ranges lies in the first, misses the second, and with the second covers the first.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/subset/code_ranges.h"
#include "fuzz/fuzz_target.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;

bool Covers(const std::vector<TCodeRange>& ranges, const TCodeRange& part) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [&](const TCodeRange& range) { return range.low <= part.low && part.high <= range.high; });
}

bool Meets(const std::vector<TCodeRange>& ranges, const TCodeRange& part) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [&](const TCodeRange& range) { return range.low <= part.high && part.low <= range.high; });
}

void CheckMerged(const std::vector<TCodeRange>& ranges, const std::vector<TCodeRange>& merged) {
  for (size_t i = 1; i < merged.size(); ++i) {
    Check(merged[i - 1].high + 1 < merged[i].low, "merged ranges are out of order, overlap or touch");
  }
  for (const TCodeRange& range : ranges) {
    Check(Covers(merged, range), "the merged ranges lose a code");
  }
  Check(MergeCodeRanges(merged) == merged, "merging merged ranges changes them");
}

void CheckDifference(const std::vector<TCodeRange>& ranges) {
  const auto half = ranges.begin() + static_cast<std::ptrdiff_t>(ranges.size() / 2);
  const std::vector<TCodeRange> from = MergeCodeRanges({ranges.begin(), half});
  const std::vector<TCodeRange> used = MergeCodeRanges({half, ranges.end()});
  const std::vector<TCodeRange> rest = SubtractCodeRanges(from, used);
  for (const TCodeRange& range : rest) {
    Check(range.low <= range.high, "a range of the difference runs backwards");
    Check(Covers(from, range), "the difference holds a code the first ranges lack");
    Check(!Meets(used, range), "the difference holds a code of the second ranges");
  }
  std::vector<TCodeRange> both = rest;
  both.insert(both.end(), used.begin(), used.end());
  Check(SubtractCodeRanges(from, MergeCodeRanges(both)).empty(), "the difference and the second miss a code");
}

}  // namespace

ORBALUX_FUZZ_TARGET(code_ranges) {
  if (input.empty()) {
    return;
  }
  const int width = static_cast<unsigned char>(input.front());
  const std::string text(input.substr(1));
  std::vector<TCodeRange> ranges;
  if (!Accepts([&] { ranges = ReadCodeRanges(text); })) {
    return;
  }
  for (const int each : {0, width, LeadingDigits(text)}) {
    const std::string written = WriteCodeRanges(ranges, each);
    Check(ReadCodeRanges(written) == ranges, "the ranges written and read again differ");
    Check(WriteCodeRanges(ReadCodeRanges(written), each) == written, "the ranges written twice differ");
  }
  const std::vector<TCodeRange> merged = MergeCodeRanges(ranges);
  CheckMerged(ranges, merged);
  CheckDifference(ranges);
}
