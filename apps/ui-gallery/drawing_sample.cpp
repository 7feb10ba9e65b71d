/*
 * Paints a fixed-size picture of a tabbed page straight onto a device context, with no child
 * controls. Paint lays the parts down from back to front: background, page frame, tabs, scroll
 * arrows, texts, a masked picture, a clipped band and the size grip. The line helper leaves its
 * pen and end position in the context, and callers go on drawing from there. Code that changes the
 * font or the clipping saves and restores the context around it.
 */
#include "apps/ui-gallery/drawing_sample.h"

#include "platform/ui/bitmap.h"
#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 220;
// Height of the tab strip and also the y of the page's top edge, so the two always meet.
constexpr int kTabHeight = 21;

// The initializers read the system colours whenever an object is made, so each Paint uses the
// current ones.
struct TColors {
  TColor face = GetSysColor(COLOR_BTNFACE);
  TColor highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  TColor shadow = GetSysColor(COLOR_BTNSHADOW);
  TColor frame = GetSysColor(COLOR_WINDOWFRAME);
};

// Leaves the pen selected and the position at the end point, so a LineTo after it continues in the
// same colour. LineTo does not draw its last pixel.
void Line(TDC& dc, TColor color, TPoint from, TPoint to) {
  dc.SelectObject(TPen(color));
  dc.MoveTo(from);
  dc.LineTo(to);
}

// One tab from x, w wide; the current one stands 2 pixels higher and opens into the page below it.
void PaintTab(TDC& dc, const TColors& colors, int x, int w, const char* caption, bool current) {
  // The current tab runs from y 0 to 21, the others from 2 to 19 and one pixel further right at
  // the left side.
  const int d = current ? 0 : 2;
  const int left = current ? x : x + 1;
  const int right = x + w;
  const int top = d;
  const int end = kTabHeight - d;
  // The bottom row is excluded: the current tab's fill reaches row 21, the top row of the page,
  // while the others stop at row 20.
  dc.FillRect({left + 1, top + 1, right - 2, kTabHeight + (current ? 1 : 0)}, TBrush(colors.face));
  dc.SelectObject(TPen(colors.highlight));
  dc.MoveTo(left, end);
  dc.LineTo(left, top + 2);
  dc.LineTo(left + 2, top);
  dc.LineTo(right - 2, top);
  Line(dc, colors.shadow, {right - 2, top + 1}, {right - 2, end + 1});
  Line(dc, colors.frame, {right - 1, top + 2}, {right - 1, end + 1});
  // Fills the small triangles outside the cut corners with the face colour.
  dc.FillRgn(TRegion(std::vector<TPoint>{{left, top + 2}, {left, top}, {left + 2, top}}), TBrush(colors.face));
  dc.FillRgn(TRegion(std::vector<TPoint>{{right, top + 2}, {right, top}, {right - 2, top}}), TBrush(colors.face));

  dc.SaveDC();
  // Works on a copy of the stock font's description, so the stock font keeps its weight.
  LOGFONTA font = TFont::Stock(ANSI_VAR_FONT).GetObject();
  font.lfWeight = current ? FW_BOLD : FW_NORMAL;
  dc.SelectObject(TFont(font));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  TRect text{left + 2, top + 2, right - 3, kTabHeight};
  dc.DrawText(caption, text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  if (current) {
    dc.DrawFocusRect(text);
  }
  dc.RestoreDC();
  // Draws the page's top edge under this tab. The current tab skips it, which leaves it open to
  // the page.
  if (!current) {
    Line(dc, colors.highlight, {x, kTabHeight}, {right, kTabHeight});
  }
}

}  // namespace

TDrawingSample::TDrawingSample() : TWindow(nullptr, "Drawing") {
  Attr.W = kWidth;
  Attr.H = kHeight;
}

void TDrawingSample::Paint(TDC& dc, bool, TRect&) {
  const TColors colors;
  dc.FillRect({0, 0, kWidth, kHeight}, TBrush(colors.face));

  // The page frame and the tabs above it.
  const TRect frame{0, kTabHeight, kWidth - 1, 150};
  Line(dc, colors.highlight, {frame.left, frame.top}, {frame.left, frame.bottom});
  // Continues from the left edge along the bottom; the next line paints the bottom over in the
  // frame colour.
  dc.LineTo(frame.right, frame.bottom);
  Line(dc, colors.frame, {frame.left, frame.bottom}, {frame.right, frame.bottom});
  dc.LineTo(frame.right, frame.top);
  Line(dc, colors.shadow, {frame.left + 1, frame.bottom - 1}, {frame.right - 1, frame.bottom - 1});
  dc.LineTo(frame.right - 1, frame.top);
  int x = 0;
  const std::pair<const char*, int> tabs[] = {{"&Data", 52}, {"&Statistic", 72}, {"S&election", 74}, {"&Table", 54}};
  for (const auto& [caption, width] : tabs) {
    // The first tab is 52 wide, so x is 52 at the second one, Statistic. Changing the first width
    // means changing this number.
    PaintTab(dc, colors, x, width, caption, x == 52);
    x += width;
  }
  Line(dc, colors.highlight, {x, kTabHeight}, {kWidth - 40, kTabHeight});

  // The scroll buttons of a strip whose tabs do not fit.
  TBitmap left = TBitmap::FromSystem(OBM_LFARROWI);
  TBitmap right = TBitmap::FromSystem(OBM_RGARROW);
  TMemoryDC arrows;
  const int cx = GetSystemMetrics(SM_CXHSCROLL);
  const int cy = GetSystemMetrics(SM_CYHSCROLL);
  arrows.SelectObject(left);
  dc.BitBlt(kWidth - 2 * cx, kTabHeight - cy, cx, cy, arrows, 0, 0, SRCCOPY);
  arrows.SelectObject(right);
  dc.BitBlt(kWidth - cx, kTabHeight - cy, cx, cy, arrows, 0, 0, SRCCOPY);

  // Text wrapped between words inside the page, and a caption that keeps its "&".
  TRect paragraph{12, 32, 200, 110};
  dc.SelectObject(TBrush::Hollow());
  dc.SelectObject(TPen(colors.shadow));
  dc.Rectangle(paragraph);
  // Negative values shrink the box: {12, 32, 200, 110} becomes {16, 35, 196, 107}, which keeps the
  // text off the outline.
  paragraph.Inflate(-4, -3);
  dc.SetBkMode(TRANSPARENT);
  dc.DrawText("Rates are computed per 100,000 persons and age-adjusted to the 2000 US standard population.", paragraph,
              DT_WORDBREAK);
  TRect plain{12, 116, 200, 130};
  dc.DrawText("Output && Titles", plain, DT_SINGLELINE | DT_NOPREFIX);

  // A picture in the upper half of a bitmap drawn through the mask in its lower half: a red disc on the page.
  TBitmap picture(24, 48);
  {
    // The block ends this context before another one selects the same bitmap.
    TMemoryDC paint(picture);
    paint.FillRect({0, 0, 24, 24}, TBrush(TColor{0, 0, 0}));
    paint.FillRect({0, 24, 24, 48}, TBrush(TColor{255, 255, 255}));
    paint.SelectStockObject(NULL_PEN);
    paint.SelectObject(TBrush(TColor{200, 30, 30}));
    paint.Polygon({{12, 2}, {21, 7}, {21, 17}, {12, 22}, {3, 17}, {3, 7}});
    paint.SelectObject(TBrush(TColor{0, 0, 0}));
    // The same polygon 24 pixels lower, for example {12, 2} becomes {12, 26}, so mask and picture
    // coincide.
    paint.Polygon({{12, 26}, {21, 31}, {21, 41}, {12, 46}, {3, 41}, {3, 31}});
  }
  TMemoryDC source(picture);
  // The order matters. AND with the mask keeps the page where it is white and blackens the disc;
  // OR then adds the red there and leaves the page alone where the picture is black.
  dc.BitBlt(230, 60, 24, 24, source, 0, 24, SRCAND);
  dc.BitBlt(230, 60, 24, 24, source, 0, 0, SRCPAINT);

  // Clipping: a band with a hole cut out of it.
  dc.SaveDC();
  dc.ExcludeClipRect({290, 60, 320, 80});
  dc.FillRect({270, 50, 340, 90}, TBrush(GetSysColor(COLOR_HIGHLIGHT)));
  dc.RestoreDC();

  const int grip = GetSystemMetrics(SM_CXHSCROLL);
  dc.DrawFrameControl({kWidth - grip, kHeight - grip, kWidth, kHeight}, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
}
