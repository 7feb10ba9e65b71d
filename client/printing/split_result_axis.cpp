#include "client/printing/split_result_axis.h"

#include "client/results/matrix_grid_layout.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/qm_table_desc.h"

namespace {

int FirstSize(const QmMatrixLabel& label) { return label.GetNumLabels() > 0 ? label.GetPixelSize(0) : 0; }

int HeaderSize(const QmMatrixLabel& levels) {
  int size = 0;
  for (int16_t level = 0; level < levels.GetNumLabels(); ++level) size += levels.GetPixelSize(level);
  return size;
}

}  // namespace

TAxisSplit SplitResultAxis(const QmTableDesc& page, bool rows, int limit) {
  const int header = HeaderSize(rows ? *page.GetColLevels() : *page.GetRowLevels());
  const int32_t count = rows ? page.GetNumRowLabels() : page.GetNumColLabels();
  TAxisSplit split;
  split.starts.push_back(0);
  int64_t segment = header;
  int64_t total = header;
  int32_t visible = 0;
  int32_t segmentFirst = 0;
  for (int32_t i = 0; i < count; ++i) {
    const QmMatrixLabel& label = rows ? *page.GetRowLabel(i) : *page.GetColLabel(i);
    if ((label.GetFlags() & kLabelHidden) != 0) continue;
    const int size = FirstSize(label);
    if (limit < segment + size) {
      // An item that does not fit beside the header alone fails wherever it stands, not only as a segment's first.
      if (visible == segmentFirst || limit < header + size) return TAxisSplit{};
      split.starts.push_back(visible);
      split.sizes.push_back(static_cast<int>(segment));
      segmentFirst = visible;
      segment = header;
    }
    ++visible;
    segment += size;
    total += size;
  }
  if (segment > limit) return TAxisSplit{};
  split.sizes.push_back(static_cast<int>(segment));
  split.total = total;
  split.fits = true;
  return split;
}
