// The tab strip's painting: the raised frame around the pages, the tabs with their bevelled corners (the current
// one raised, open towards its page and captioned in bold), the scroll buttons of a one-row strip with the torn edge
// of the tab they cut off, and the etched line of a wizard. All lines are one pixel wide; LineTo leaves out its end
// point.
#include <vector>

#include "client/sessionui/common/property_dialog.h"
#include "client/sessionui/common/property_page.h"
#include "client/sessionui/common/property_tab.h"
#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_handles.h"

namespace {

void Line(TDC& dc, TColor color, TPoint from, TPoint to) {
  dc.SelectObject(TPen(color));
  dc.MoveTo(from);
  dc.LineTo(to);
}

void CopyBitmap(TDC& dc, TBitmap& bitmap, const TRect& rect) {
  TMemoryDC source(bitmap);
  dc.BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), source, 0, 0, SRCCOPY);
}

}  // namespace

void TPropertyTab::Paint(TDC& dc, bool, TRect& rect) {
  if ((Style & psWizard) != 0) {
    PaintWizardLine(dc);
    return;
  }
  const TRect client = GetClientRect();
  const TRect frame{client.left, TabHeight, client.right - 1, client.bottom - 1};
  dc.SaveDC();
  const TRect buttons = GetScrollButtonRect(-1);
  if ((Style & psMultiRow) == 0 && (ScrollLeft || ScrollRight) && rect.Touches(buttons)) {
    if (LeftArrow.has_value() && RightArrow.has_value()) {
      CopyBitmap(dc, *LeftArrow, GetScrollButtonRect(0));
      CopyBitmap(dc, *RightArrow, GetScrollButtonRect(1));
    }
    Line(dc, HighlightColor, {buttons.left - 8, TabHeight}, {buttons.right, TabHeight});
    dc.ExcludeClipRect(buttons);
    dc.FillRect({buttons.left - 8, 0, buttons.right, buttons.bottom}, TBrush(FaceColor));
    dc.ExcludeClipRect({buttons.left - 4, 0, buttons.right, buttons.bottom});
  }
  if (rect.Touches(frame)) {
    Line(dc, HighlightColor, {frame.left, TabHeight}, {frame.left, frame.bottom});
    dc.SelectObject(TPen(FrameColor));
    dc.LineTo(frame.right, frame.bottom);
    dc.LineTo(frame.right, TabHeight);
    Line(dc, ShadowColor, {frame.left + 1, frame.bottom - 1}, {frame.right - 1, frame.bottom - 1});
    dc.LineTo(frame.right - 1, TabHeight);
    dc.FillRect({frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1}, TBrush(FaceColor));
  }
  if ((Style & psMultiRow) != 0) {
    PaintRows(dc);
  } else {
    PaintSingleRow(dc);
  }
  dc.RestoreDC();
}

// The tabs from FirstVisible up to RowLimit, each but the current one standing on the frame's top edge; the row
// right of the last tab is face coloured above that edge.
void TPropertyTab::PaintSingleRow(TDC& dc) {
  int x = 0;
  for (int index = FirstVisible; index < EntryCount(); ++index) {
    if (!IsTabShown(index)) {
      continue;
    }
    if (x > RowLimit) {
      break;
    }
    const int x0 = x;
    PaintTab(dc, x, index, 0, true);
    if (!IsCurrent(index)) {
      Line(dc, HighlightColor, {x0, TabHeight}, {x, TabHeight});
      Line(dc, FaceColor, {x0, TabHeight - 1}, {x, TabHeight - 1});
    }
  }
  const TRect row = GetRowRect(-1);
  if (x < row.right) {
    Line(dc, HighlightColor, {x, TabHeight}, {row.right, TabHeight});
    dc.FillRect({x, row.top, row.right, row.bottom + 1}, TBrush(FaceColor));
  }
}

// The front row lowest, the rows behind it upwards; only the front row stands on the frame's top edge.
void TPropertyTab::PaintRows(TDC& dc) {
  int y = (RowCount - 1) * TabHeight;
  for (int position = 0; position < RowCount; ++position) {
    const TRowRange& row = RowRange[static_cast<size_t>(RowOrder[static_cast<size_t>(position)])];
    int x = 0;
    for (int index = row.first; index <= row.last; ++index) {
      const int x0 = x;
      PaintTab(dc, x, index, y, position == 0);
      if (position == 0 && !IsCurrent(index)) {
        Line(dc, HighlightColor, {x0, y + TabHeight}, {x, y + TabHeight});
        Line(dc, FaceColor, {x0, y + TabHeight - 1}, {x, y + TabHeight - 1});
      }
    }
    y -= TabHeight;
  }
}

// A tab that is not current sits 2 pixels lower and 1 pixel further right. Its inside is clipped to the bevelled
// outline; a tab that the scroll buttons cut off ends in a torn edge 8 pixels left of them.
void TPropertyTab::PaintTab(TDC& dc, int& x, int index, int y, bool front) {
  const TPropertyEntry& entry = Entries[static_cast<size_t>(index)];
  const int w = entry.Width;
  const bool current = IsCurrent(index);
  const int d = current ? 0 : 2;
  const int left = current ? x : x + 1;
  const int right = x + w;
  const int top = y + d;
  const int end = y + TabHeight - d;
  const bool white = current && (Style & psWhiteSelectedTab) != 0;
  dc.SaveDC();

  TRect inner{left + 1, top + 1, right - 2, y + TabHeight + (front ? 1 : 0)};
  std::optional<TRect> torn;
  if ((Style & psMultiRow) == 0 && (ScrollLeft || ScrollRight)) {
    const TRect buttons = GetScrollButtonRect(-1);
    const int edge = buttons.left - 8;
    if (inner.right > edge) {
      const int third = (buttons.bottom - top) / 3;
      dc.SelectObject(TPen(ShadowColor));
      dc.MoveTo(edge + 1, top);
      dc.LineTo(edge + 2, top + third);
      dc.LineTo(edge, top + 2 * third);
      dc.LineTo(edge + 2, buttons.bottom - 2);
      dc.LineTo(edge + 1, buttons.bottom);
      torn = TRect{edge, top, buttons.right, buttons.bottom};
      dc.ExcludeClipRect(*torn);
    }
  }

  TColor fill = FaceColor;
  if (white) {
    fill = SelectedTabColor;
  } else if (entry.Page->Brush.has_value()) {
    fill = entry.Page->Brush->GetColor();
  }
  dc.FillRect(inner, TBrush(fill));
  inner.bottom = y + TabHeight + 1;

  dc.SelectObject(TPen(HighlightColor));
  dc.MoveTo(left, end);
  dc.LineTo(left, top + 2);
  dc.LineTo(left + 2, top);
  dc.LineTo(right - 2, top);
  Line(dc, white ? HighlightColor : ShadowColor, {right - 2, top + 1}, {right - 2, end + 1});
  Line(dc, FrameColor, {right - 1, top + 2}, {right - 1, end + 1});

  const TBrush face(FaceColor);
  if (current) {
    dc.FillRgn(TRegion(std::vector<TPoint>{{left, top + 2}, {left, top}, {left + 2, top}}), face);
    dc.FillRgn(TRegion(std::vector<TPoint>{{right, top + 2}, {right, top}, {right - 2, top}}), face);
  } else {
    dc.FillRgn(TRegion(std::vector<TPoint>{
                   {left, top + 2}, {left + 2, top}, {right - 2, top}, {right, top + 2}, {right, y}, {left, y}}),
               face);
    Line(dc, FaceColor, {x, y}, {x, y + TabHeight - 1});
  }

  TRegion inside(std::vector<TPoint>{
      {left + 1, end + 1}, {left + 1, top + 2}, {left + 2, top + 1}, {right - 2, top + 1}, {right - 2, end + 1}});
  if (torn.has_value()) {
    inside -= TRegion(*torn);
  }
  dc.SelectClipRgn(&inside);
  dc.SelectObject(current ? BoldFont : NormalFont);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(entry.Enabled ? GetSysColor(COLOR_WINDOWTEXT) : TColor{128, 128, 128});

  const TRect text{left + 2, top + 2, right - 3, y + TabHeight};
  TRect measured = text;
  dc.DrawText(entry.Text, measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
  const uint32_t format =
      (Style & psTwoLineTabs) != 0 && measured.Height() > TextHeight + 4 ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER;
  TRect caption = text;
  if (Images.has_value()) {
    const int cellWidth = ImageBitmapWidth / EntryCount();
    const int cellHeight = ImageMasks ? Images->GetBitmap().Height() / 2 : Images->GetBitmap().Height();
    const int imageX = text.left + 6;
    const int imageY = text.top + (text.Height() - cellHeight) / 2;
    if (ImageMasks) {
      PropdlgDrawMaskedBitmap(dc, imageX, imageY, &Images->GetBitmap(), index * cellWidth, cellWidth);
    } else {
      Images->BitBlt(index, dc, imageX, imageY, SRCCOPY);
    }
    caption.left += cellWidth + 12;
  }
  dc.DrawText(entry.Text, caption, format | DT_CENTER);
  if (current && GetFocus() == GetHandle()) {
    dc.DrawFocusRect(text);
  }
  dc.RestoreDC();
  x += w;
}

void TPropertyTab::PaintWizardLine(TDC& dc) {
  const TRect client = GetClientRect();
  dc.FillRect({client.left, client.bottom - 2, client.right, client.bottom}, TBrush(FaceColor));
  Line(dc, HighlightColor, {12, client.bottom - 1}, {client.right - 12, client.bottom - 1});
  Line(dc, ShadowColor, {12, client.bottom - 2}, {client.right - 12, client.bottom - 2});
}
