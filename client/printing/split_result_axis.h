// Cutting one axis of a matrix page into segments that fit the paper: the rows into blocks no higher than the
// page, or the columns into pieces no wider than it. Every segment repeats the other axis's header: a block of rows
// carries the column header above it, a piece of columns the row header at its left. Sizes come from the page's
// labels (a row label's first string holds the row's height, a column label's the column's width, the level labels
// the header rows' heights and the header columns' widths); hidden rows and columns take no room.
#pragma once

#include <cstdint>
#include <vector>

class QmTableDesc;

struct TAxisSplit {
  std::vector<int32_t> starts;  // each segment's first visible row (column)
  std::vector<int> sizes;       // each segment's size, its header included
  int64_t total = 0;            // the header plus every visible row (column)
  bool fits = false;
};

// rows: the rows under the column header, else the columns beside the row header. A row (column) that does not fit
// together with the header, or a header larger than the limit, makes the split fail: not fits, total 0.
TAxisSplit SplitResultAxis(const QmTableDesc& page, bool rows, int limit);
// The same over the sizes of the visible items in order, each segment repeating a header of that size.
TAxisSplit SplitSizes(const std::vector<int>& sizes, int header, int limit);
