/*
 * Works out margins, page scale and page counts from its arguments alone, without touching a
 * device.
 */
#include "client/printing/print_page_geometry.h"

// A title block of 30 needs 30 + 45 = 75, which wins over an entered 50 but not over 100.
int LayoutTopMargin(int titleBlockHeight, int enteredTop) {
  return titleBlockHeight + kMinTopMargin >= enteredTop ? titleBlockHeight + kMinTopMargin : enteredTop;
}

int DrawingTopMargin(int enteredTop) {
  return enteredTop < kMinTopMargin + 1 ? kMinTopMargin : enteredTop;
}

int BottomMarginInUse(int enteredBottom) {
  return enteredBottom < kMinBottomMargin + 1 ? kMinBottomMargin : enteredBottom;
}

TPageScale ScalePage(TSize resolution, TSize printerDpi, TSize screenDpi, const TPrintMargins* margins) {
  TPageScale scale;
  scale.pixels = resolution;
  if (margins != nullptr) {
    // A margin of 50 at 600 dots per inch is 300 pixels.
    scale.offset = {printerDpi.cx * margins->left / 100, printerDpi.cy * margins->top / 100};
    const int right = printerDpi.cx * margins->right / 100;
    const int bottom = printerDpi.cy * margins->bottom / 100;
    scale.pixels = {resolution.cx - scale.offset.x - right, resolution.cy - scale.offset.y - bottom};
  }
  // 4800 pixels at 600 dots per inch become 768 units on a 96-dot screen.
  scale.units = {MulDiv(scale.pixels.cx, screenDpi.cx, printerDpi.cx),
                 MulDiv(scale.pixels.cy, screenDpi.cy, printerDpi.cy)};
  return scale;
}

long long PagesToPrint(const TPrintDialogData& data) {
  // Both ends of the range count: 3 to 5 is 3 pages.
  const long long pages = (data.Flags & PD_PAGENUMS) != 0 ? data.ToPage - data.FromPage + 1 : data.MaxPage;
  return pages * data.Copies;
}
