// The common refinement of two segment lists: every boundary of either list becomes a boundary of the result, and
// each result segment carries the values of the first list's segment, then those of the second's.
#pragma once

#include <cstdint>

#include "engine/sir/sir_dates.h"

// Appends to result one segment per piece [low, high, first's values, second's values]. A list of one segment whose
// low and high days are 0 carries no cut points: the other list is copied, widened by zeros. Both input lists are
// consumed (segment starts move); their first low days must be equal and their last high days too.
void MergeCutPoints(SIRSegmentList& result, SIRSegmentList& first, SIRSegmentList& second);
