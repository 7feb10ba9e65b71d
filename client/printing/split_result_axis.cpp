#include "client/printing/split_result_axis.h"

#include "client/results/matrix_grid_layout.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/qm_table_desc.h"

namespace {

int FirstSize(const QmMatrixLabel& label) {
  return label.GetNumLabels() > 0 ? label.GetPixelSize(0) : 0;
}

int HeaderSize(const QmMatrixLabel& levels) {
  int size = 0;
  for (int16_t level = 0; level < levels.GetNumLabels(); ++level)
    size += levels.GetPixelSize(level);
  return size;
}

}  // namespace

TAxisSplit SplitSizes(const std::vector<int>& sizes, int header, int limit) {
  TAxisSplit split;
  split.starts.push_back(0);
  int64_t segment = header;
  int64_t total = header;
  int32_t segmentFirst = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const int size = sizes[i];
    const auto item = static_cast<int32_t>(i);
    if (limit < segment + size) {
      // An item that does not fit beside the header alone fails wherever it stands, not only as a segment's first.
      if (item == segmentFirst || limit < header + size)
        return TAxisSplit{};
      split.starts.push_back(item);
      split.sizes.push_back(static_cast<int>(segment));
      segmentFirst = item;
      segment = header;
    }
    segment += size;
    total += size;
  }
  if (segment > limit)
    return TAxisSplit{};
  split.sizes.push_back(static_cast<int>(segment));
  split.total = total;
  split.fits = true;
  return split;
}

TAxisSplit SplitResultAxis(const QmTableDesc& page, bool rows, int limit) {
  const int32_t count = rows ? page.GetNumRowLabels() : page.GetNumColLabels();
  std::vector<int> sizes;
  for (int32_t i = 0; i < count; ++i) {
    const QmMatrixLabel& label = rows ? *page.GetRowLabel(i) : *page.GetColLabel(i);
    if ((label.GetFlags() & kLabelHidden) == 0)
      sizes.push_back(FirstSize(label));
  }
  return SplitSizes(sizes, HeaderSize(rows ? *page.GetColLevels() : *page.GetRowLevels()), limit);
}
