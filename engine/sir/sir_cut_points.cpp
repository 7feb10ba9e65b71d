/*
 * Merges two segment lists by walking both at once and cutting at whichever current segment ends
 * first. Each step writes one piece, moves past the segment that ended and sets the start of the
 * other one to the cut. Lists that begin or end on different days put the two walks out of step,
 * which raises an error.
 */
#include "engine/sir/sir_cut_points.h"

#include <algorithm>
#include <span>
#include <string>

#include "library/core/qm_exception.h"

namespace {

constexpr const char* kRaisedBy = "MPSIRRates::MergeCutPoints()";

bool IsEmptyList(const SIRSegmentList& list) {
  return list.size() == 1 && list.Width() >= 2 && list[0][0] == 0 && list[0][1] == 0;
}

// The eight digits YYYYMMDD of a day number.
std::string DateDigits(int32_t day) {
  if (day < 1) {
    return "00000000";
  }
  QmTimestamp date;
  date.SetJulianDayFromCalendarStart(static_cast<uint32_t>(day));
  return std::string(date.GetText(), QmTimestamp::kDateLength);
}

// Appends a result segment: low, high, the values of a (positions 2 on) at offset 2, those of b after firstWidth - 2;
// zeros for a list that is not given and past the values a list gives.
void Piece(SIRSegmentList& result, size_t width, size_t firstWidth, int32_t low, int32_t high,
           std::span<const int32_t> a, std::span<const int32_t> b) {
  // Every position of the new segment is written below, so none stays unset. With firstWidth 4 and
  // width 5, a fills positions 2 and 3 and b fills position 4.
  int32_t* piece = result.AppendUnset(width).data();
  piece[0] = low;
  piece[1] = high;
  size_t k = 2;
  const size_t aEnd = a.empty() ? 2 : std::min(a.size(), firstWidth);
  for (size_t i = 2; i < aEnd; ++i) {
    piece[k++] = a[i];
  }
  while (k < firstWidth) {
    piece[k++] = 0;
  }
  const size_t bEnd = b.empty() ? 2 : std::min(b.size(), width - firstWidth + 2);
  for (size_t i = 2; i < bEnd; ++i) {
    piece[k++] = b[i];
  }
  while (k < width) {
    piece[k++] = 0;
  }
}

}  // namespace

void MergeCutPoints(SIRSegmentList& result, SIRSegmentList& first, SIRSegmentList& second) try {
  if (first.empty() || second.empty() || first.Width() < 2 || second.Width() < 2) {
    QmException::Throw("Error in merging cut points.  Problem:  an empty cut-point list", kRaisedBy);
  }
  const size_t firstWidth = first.Width();
  // Low and high stand in both lists but once in the result: widths 4 and 3 give 5.
  const size_t width = firstWidth + second.Width() - 2;
  if (IsEmptyList(second)) {
    for (size_t k = 0; k < first.size(); ++k) {
      Piece(result, width, firstWidth, first[k][0], first[k][1], first[k], {});
    }
    return;
  }
  if (IsEmptyList(first)) {
    for (size_t k = 0; k < second.size(); ++k) {
      Piece(result, width, firstWidth, second[k][0], second[k][1], {}, second[k]);
    }
    return;
  }
  size_t i = 0;
  size_t j = 0;
  // Segments 0-10, 10-30 and 0-20, 20-30 give 0-10, 10-20 and 20-30: the first step moves the
  // second list's start to 10, the next moves the first list's start to 20, and the last ends
  // both.
  while (i < first.size()) {
    if (j >= second.size()) {
      QmException::ThrowFormatted(
          "Error in merging cut points.  Problem:  lNumSecondSet <= lLast2ndSetUsed    lNumSecondSet:  %zu  "
          "lLast2ndSetUsed:  %zu",
          kRaisedBy, second.size(), j);
    }
    const std::span<int32_t> f = first[i];
    const std::span<int32_t> s = second[j];
    if (f[0] != s[0]) {
      QmException::ThrowFormatted("Vector Dates not matching:  Vector1 Low Date = %s  Vector2 Low Date = %s", kRaisedBy,
                                  DateDigits(f[0]).c_str(), DateDigits(s[0]).c_str());
    }
    const int32_t low = f[0];
    // High days compare as unsigned here and below, so a negative one would rank above every
    // positive one. The comparisons must agree, or the piece written would not match the segment
    // that is passed.
    const int32_t high = static_cast<uint32_t>(f[1]) <= static_cast<uint32_t>(s[1]) ? f[1] : s[1];
    Piece(result, width, firstWidth, low, high, f, s);
    if (static_cast<uint32_t>(f[1]) < static_cast<uint32_t>(s[1])) {
      s[0] = f[1];
      ++i;
    } else if (f[1] == s[1]) {
      ++i;
      ++j;
    } else {
      f[0] = s[1];
      ++j;
    }
  }
  // Segments left over mean that the second list runs on past the first; the opposite case is
  // raised inside the loop.
  if (j < second.size()) {
    QmException::ThrowFormatted(
        "Error in merging cut points.  Problem:  lLast2ndSetUsed  < lNumSecondSet    lNumSecondSet:  %zu  "
        "lLast2ndSetUsed:  %zu",
        kRaisedBy, second.size(), j);
  }
}
QM_TRAIL("MergeCutPoints()", "SIRCalc")
