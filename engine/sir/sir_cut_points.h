// The common refinement of two segment lists: every boundary of either list becomes a boundary of the result, and
// each result segment carries the values of the first list's segment, then those of the second's.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/sir/sir_dates.h"

// Segments given back by lists that are built again for each person, and their room taken again by the next
// segments: once earlier persons have made room, a person's lists are built without allocating.
class SIRSegmentPool {
 public:
  // Moves the list's segments into the pool; the list is empty afterwards.
  void Recycle(SIRSegmentList& list);
  // Appends an empty segment to the list, with room from the pool when it has some, and answers it.
  std::vector<int32_t>& Append(SIRSegmentList& list);
  // Appends a segment holding the values.
  void Append(SIRSegmentList& list, std::initializer_list<int32_t> values) { Append(list).assign(values); }

 private:
  std::vector<std::vector<int32_t>> spare_;
};

// Appends to result one segment per piece [low, high, first's values, second's values]. A list of one segment whose
// low and high days are 0 carries no cut points: the other list is copied, widened by zeros. Both input lists are
// consumed (segment starts move); their first low days must be equal and their last high days too. The result's
// segments take their room from the pool when one is given.
void MergeCutPoints(SIRSegmentList& result, SIRSegmentList& first, SIRSegmentList& second,
                    SIRSegmentPool* pool = nullptr);
