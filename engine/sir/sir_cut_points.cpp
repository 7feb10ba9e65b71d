#include "engine/sir/sir_cut_points.h"

#include <algorithm>
#include <string>
#include <utility>

#include "library/core/qm_exception.h"

namespace {

constexpr const char* kRaisedBy = "MPSIRRates::MergeCutPoints()";

bool IsEmptyList(const SIRSegmentList& list) {
  return list.size() == 1 && list[0].size() >= 2 && list[0][0] == 0 && list[0][1] == 0;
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

// Fills a result segment: low, high, the values of a (positions 2 on) at offset 2, those of b after firstWidth - 2.
void Piece(std::vector<int32_t>& piece, size_t width, size_t firstLength, int32_t low, int32_t high,
           const std::vector<int32_t>* a, const std::vector<int32_t>* b) {
  piece.assign(width, 0);
  piece[0] = low;
  piece[1] = high;
  if (a != nullptr) {
    std::copy_n(a->begin() + 2, std::min(a->size(), firstLength) - 2, piece.begin() + 2);
  }
  if (b != nullptr) {
    std::copy_n(b->begin() + 2, std::min(b->size(), width - firstLength + 2) - 2,
                piece.begin() + static_cast<ptrdiff_t>(firstLength));
  }
}

std::vector<int32_t>& NewSegment(SIRSegmentList& list, SIRSegmentPool* pool) {
  return pool != nullptr ? pool->Append(list) : list.emplace_back();
}

}  // namespace

void SIRSegmentPool::Recycle(SIRSegmentList& list) {
  for (std::vector<int32_t>& segment : list) {
    spare_.push_back(std::move(segment));
  }
  list.clear();
}

std::vector<int32_t>& SIRSegmentPool::Append(SIRSegmentList& list) {
  if (spare_.empty()) {
    return list.emplace_back();
  }
  std::vector<int32_t>& segment = list.emplace_back(std::move(spare_.back()));
  spare_.pop_back();
  segment.clear();
  return segment;
}

void MergeCutPoints(SIRSegmentList& result, SIRSegmentList& first, SIRSegmentList& second, SIRSegmentPool* pool) try {
  if (first.empty() || second.empty() || first[0].size() < 2 || second[0].size() < 2) {
    QmException::Throw("Error in merging cut points.  Problem:  an empty cut-point list", kRaisedBy);
  }
  const size_t firstLength = first[0].size();
  const size_t width = firstLength + second[0].size() - 2;
  if (IsEmptyList(second)) {
    for (const auto& f : first) {
      Piece(NewSegment(result, pool), width, firstLength, f[0], f[1], &f, nullptr);
    }
    return;
  }
  if (IsEmptyList(first)) {
    for (const auto& s : second) {
      Piece(NewSegment(result, pool), width, firstLength, s[0], s[1], nullptr, &s);
    }
    return;
  }
  size_t i = 0;
  size_t j = 0;
  while (i < first.size()) {
    if (j >= second.size()) {
      QmException::ThrowFormatted(
          "Error in merging cut points.  Problem:  lNumSecondSet <= lLast2ndSetUsed    lNumSecondSet:  %zu  "
          "lLast2ndSetUsed:  %zu",
          kRaisedBy, second.size(), j);
    }
    std::vector<int32_t>& f = first[i];
    std::vector<int32_t>& s = second[j];
    if (f[0] != s[0]) {
      QmException::ThrowFormatted("Vector Dates not matching:  Vector1 Low Date = %s  Vector2 Low Date = %s", kRaisedBy,
                                  DateDigits(f[0]).c_str(), DateDigits(s[0]).c_str());
    }
    const int32_t low = f[0];
    const int32_t high = static_cast<uint32_t>(f[1]) <= static_cast<uint32_t>(s[1]) ? f[1] : s[1];
    Piece(NewSegment(result, pool), width, firstLength, low, high, &f, &s);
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
  if (j < second.size()) {
    QmException::ThrowFormatted(
        "Error in merging cut points.  Problem:  lLast2ndSetUsed  < lNumSecondSet    lNumSecondSet:  %zu  "
        "lLast2ndSetUsed:  %zu",
        kRaisedBy, second.size(), j);
  }
}
QM_TRAIL("MergeCutPoints()", "SIRCalc")
