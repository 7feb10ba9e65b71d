// The Selection page's layout: the main statement on top, under person selection the framed person options below
// it and the inclusion choice at the foot; the standard selections keep their template place.
#include "client/sessionui/common/selection_page.h"

#include "client/shell/layout_metrics.h"
#include "engine/session/session.h"
#include "platform/ui/window_handles.h"

void TSelectionPage::EvSize(uint32_t sizeType, const TSize& size) {
  TVELLPage::EvSize(sizeType, size);
  if (editMain_.IsWindow()) {
    Layout(size.cx, size.cy);
  }
}

void TSelectionPage::Relayout() {
  if (editMain_.IsWindow()) {
    const TRect client = GetClientRect();
    Layout(client.Width(), client.Height());
  }
}

// Every coordinate and size is worked out in floating point from the scaled distances and then truncated. A
// control whose text needs more than its measure is as wide as the text needs, and what follows it in its row
// moves along by as much.
void TSelectionPage::Layout(int width, int height) {
  const double s = ScreenScale;
  const double m = LayoutMetrics.margin;
  const double g = LayoutMetrics.gap;
  const double v = LayoutMetrics.smallGap;
  const double bh = LayoutMetrics.buttonHeight;
  const double bw = LayoutMetrics.buttonWidth;
  const double cw = width;
  const double ch = height;
  const double a = 22 * s;
  const double b = 29 * s;
  const double c = 16 * s;
  const double d = 60 * s;
  const bool frequency = GetSession()->GetSessionType() == TSession::kFrequency;
  const auto place = [this](int id, double x, double y, double w, double h) {
    ::MoveWindow(GetDlgItem(GetHandle(), id), static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                 static_cast<int>(h));
  };

  int y0 = 0;
  int h0 = 0;
  if (personSelection_) {
    y0 = static_cast<int>(3 * a + m + c + 2 * s);
    h0 = static_cast<int>((height - y0) / 2 - 2 * m - a);
    standardGroup_.SetCaption("For Index Record and Other Selections, Select Only:");
  } else {
    y0 = static_cast<int>(3 * a + m + 5 * s);
    h0 = static_cast<int>(ch - (m + y0 + 2 * s) - (frequency ? a : 0));
    standardGroup_.SetCaption("Select Only");
  }
  place(kIndexLabelId, m, y0 - c, 400 * s, c);
  place(kMainId, m, y0, cw - (bw + g + 2 * m), h0);
  place(kEditMainId, cw - bw - m, y0, bw, bh);
  place(kClearMainId, cw - bw - m, y0 + bh + v, bw, bh);

  const int show = personSelection_ ? SW_SHOW : SW_HIDE;
  for (int id = kPersonGroupId; id <= kClearPersonId; ++id) {
    GetWindowPtr(GetDlgItem(GetHandle(), id))->ShowWindow(show);
  }
  includeLabel_.ShowWindow(show);
  inclusion_.ShowWindow(show);
  indexLabel_.EnableWindow(personSelection_);
  inclusion_.EnableWindow(frequency);
  firstMatch_.ShowWindow(!personSelection_ && frequency ? SW_SHOW : SW_HIDE);

  const auto wide = WideEnough;
  if (personSelection_) {
    const double y1 = y0 + h0 + m;
    const double y2 = y1 + d;
    place(kPersonGroupId, m, y1, cw - 2 * m, ch - (y1 + a + 2 * m) + 4 * s);
    place(kNarrowId, 2 * m, y1 - 2, wide(narrow_, 170 * s), c);
    place(kPersonId, 2 * m, y2, cw - (4 * m + bw + g), h0 - a - m);
    place(kEditPersonId, cw - 2 * m - bw, y2, bw, bh);
    place(kClearPersonId, cw - 2 * m - bw, y2 + bh + v, bw, bh);
    place(kNarrowLabelId, 2 * m, y1 + 15 * s, wide(narrowLabel_, 300 * s), c);
    const double operatorWidth = wide(operator_, 60 * s);
    const double kindShift = operatorWidth - 60 * s;
    place(kOperatorId, 2 * m, y1 + 33 * s, operatorWidth, 80 * s);
    place(kCountId, 2 * m + 4 + 60 * s + kindShift, y1 + 33 * s, 20 * s, 21 * s);
    place(kSpinnerId, 2 * m + 8 + 80 * s + kindShift, y1 + 33 * s, 12 * s, 21 * s);
    const double kindWidth = wide(recordKind_, 122 * s);
    place(kRecordKindId, 2 * m + 104 * s + kindShift, y1 + 33 * s, kindWidth, 80 * s);
    const double labelShift = kindShift + kindWidth - 122 * s;
    place(kMatchingLabelId, 2 * m + 230 * s + labelShift, y1 + 36 * s, wide(matchingLabel_, 116 * s), c);
    const double includeWidth = wide(includeLabel_, 166 * s);
    place(kIncludeLabelId, m, ch - b, includeWidth, c);
    place(kInclusionId, 180 * s + includeWidth - 166 * s, ch - (b + 4 * s), wide(inclusion_, 196 * s), 80 * s);
  } else if (frequency) {
    place(kFirstMatchId, m, ch - (a + 5 * s), wide(firstMatch_, 280 * s), c);
  }
}
