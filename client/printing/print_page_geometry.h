// Where the session-information pages go on the sheet. Margins are in hundredths of an inch; pages are laid out
// and drawn in page units, as many to the inch as the screen has pixels, so that a page is as many units wide and
// high as the area inside the margins measures in screen pixels.
#pragma once

#include "platform/ui/print_dialog.h"
#include "platform/ui/ui_types.h"

struct TPrintMargins {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// The smallest top margin pages are drawn with, the room the header needs above the title lines; the smallest
// bottom margin, the room of the footer.
constexpr int kMinTopMargin = 45;
constexpr int kMinBottomMargin = 35;

// The top margin while lines are laid out: the title block below the header's room, or the entered margin when
// that is larger.
int LayoutTopMargin(int titleBlockHeight, int enteredTop);
// The top margin pages are drawn with.
int DrawingTopMargin(int enteredTop);
int BottomMarginInUse(int enteredBottom);

struct TPageScale {
  TPoint offset;  // the left and top margins in printer pixels
  TSize pixels;   // the page inside the margins in printer pixels
  TSize units;    // the same in page units
};

// The page of a printer with the given resolution (pixels of the printable area) and dots per inch, in page units
// of a screen with screenDpi; without margins (nullptr) the whole printable area.
TPageScale ScalePage(TSize resolution, TSize printerDpi, TSize screenDpi, const TPrintMargins* margins);

// The pages times the copies a print job would print: the chosen page range, else every page up to the maximum.
long long PagesToPrint(const TPrintDialogData& data);
// More than 50 pages are printed only after the user agreed.
constexpr long long kPagesWithoutQuestion = 50;
