/*
 * Draws a table of numbered cells inside a scrolling window, stacks it between a title and a
 * footnote, and prints a separate three-page table. The scroller's unit is one cell, so scroll
 * ranges and positions count cells, while painting works in pixels of the whole table. The marks
 * are not part of painting: DrawMarks puts them straight on the window by inverting what is
 * already there, so it has to be called after the cells have been painted.
 */
#include "apps/ui-gallery/scrolling_sample.h"

#include <string>

#include "platform/ui/dc.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/print_dc.h"
#include "platform/ui/scroller.h"

namespace {

constexpr int kCellWidth = 64;
constexpr int kCellHeight = 18;
constexpr int kColumns = 40;
constexpr int kRows = 200;
constexpr TColor kBlack{0, 0, 0};
constexpr TColor kWhite{255, 255, 255};
constexpr TColor kGrid{192, 192, 192};

}  // namespace

TScrolledCells::TScrolledCells(TWindow* parent) : TWindow(parent) {
  Attr.Style = WS_HSCROLL | WS_VSCROLL;
  Attr.ExStyle = WS_EX_CLIENTEDGE;
  Attr.Id = 500;
  RetainImage();
  SetScroller(std::make_unique<TScroller>(this, kCellWidth, kCellHeight, kColumns, kRows));
}

void TScrolledCells::SetupWindow() {
  TWindow::SetupWindow();
  GetScroller()->SetPageSize();
  // The range stops 6 columns and 10 rows short of the full table, at 34 and 190, so that the last
  // position still shows a block of cells. ScrollTo(3, 20) then moves 192 pixels right and 360
  // down.
  GetScroller()->SetRange(kColumns - 6, kRows - 10);
  GetScroller()->ScrollTo(3, 20);
}

void TScrolledCells::Paint(TDC& dc, bool, TRect& rect) {
  dc.FillRect(rect, TBrush(kWhite));
  dc.SelectObject(TPen(kGrid));
  dc.SetBkMode(TRANSPARENT);
  // Only cells touching the update rectangle are drawn. With left at 130 and right at 200, columns
  // 130 / 64 = 2 to 200 / 64 = 3 are visited; the loop limits stop at the table's edge when the
  // rectangle reaches beyond it.
  const int firstColumn = rect.left / kCellWidth;
  const int firstRow = rect.top / kCellHeight;
  for (int row = firstRow; row <= rect.bottom / kCellHeight && row < kRows; ++row) {
    for (int column = firstColumn; column <= rect.right / kCellWidth && column < kColumns; ++column) {
      TRect cell{column * kCellWidth, row * kCellHeight, (column + 1) * kCellWidth, (row + 1) * kCellHeight};
      dc.MoveTo(cell.left, cell.bottom - 1);
      dc.LineTo(cell.right - 1, cell.bottom - 1);
      dc.LineTo(cell.right - 1, cell.top - 1);
      TRect text{cell.left + 2, cell.top + 2, cell.right - 4, cell.bottom - 1};
      // The number tells row and column, both counted from 1: the cell at row 20, column 3 shows
      // 2104, which makes a wrong scroll offset visible.
      dc.DrawText(std::to_string((row + 1) * 100 + column + 1), text, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
}

void TScrolledCells::DrawMarks() {
  TClientDC dc(*this);
  const TRect client = GetClientRect();
  // Exclusive-or with white inverts the pixels under the dots, and the transparent background
  // leaves the gaps alone. Drawing the same line again would remove it.
  dc.SetROP2(R2_XORPEN);
  dc.SelectObject(TPen(kWhite, 1, PS_DOT));
  dc.SetBkMode(TRANSPARENT);
  dc.MoveTo(2 * kCellWidth + 20, 0);
  dc.LineTo(2 * kCellWidth + 20, client.bottom);
  // With a black brush this mode also inverts the destination, so the text in the band stays
  // readable.
  dc.SetROP2(R2_NOTXORPEN);
  dc.SelectStockObject(NULL_PEN);
  dc.SelectStockObject(BLACK_BRUSH);
  // Without a pen the filled rectangle comes out one pixel smaller on the right and bottom; the
  // added 1 makes up for it, so the band covers exactly one cell width, 64 to 127.
  dc.Rectangle(kCellWidth, 0, 2 * kCellWidth + 1, client.bottom + 1);
  dc.SetROP2(R2_COPYPEN);
}

TScrollingSample::TScrollingSample()
    : TLayoutWindow(nullptr),
      title_(this, 301, kStatic | kNoPrefix | kCenter, "Page: Both Sexes\nAge-Adjusted Rates", {}),
      cells_(this),
      footnote_(this, 302, kStatic | kNoPrefix, "Rates are per 100,000 and age-adjusted to the 2000 US Std Population.",
                {}) {
  Attr.W = 460;
  Attr.H = 300;
}

void TScrollingSample::SetupWindow() {
  TLayoutWindow::SetupWindow();
  TLayoutConstraints title;
  title.X.SameAs(lmParent, lmLeft);
  title.Width.SameAs(lmParent, lmWidth);
  title.Y.SameAs(lmParent, lmTop);
  title.Height.Absolute(30);
  SetChildLayoutMetrics(title_, title);
  TLayoutConstraints footnote;
  footnote.X.SameAs(lmParent, lmLeft);
  footnote.Width.SameAs(lmParent, lmWidth);
  footnote.Y.SameAs(lmParent, lmBottom);
  footnote.Height.Absolute(18);
  SetChildLayoutMetrics(footnote_, footnote);
  TLayoutConstraints cells;
  cells.X.SameAs(lmParent, lmLeft);
  cells.Width.SameAs(lmParent, lmWidth);
  // The cells get whatever lies between the title and the footnote, so only those two have fixed
  // heights and the table takes up each change in the window's size.
  cells.Y.Below(&title_, 1);
  cells.Height.Above(&footnote_, 1);
  SetChildLayoutMetrics(cells_, cells);
  Layout();
}

void TSamplePrintout::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
  minPage = 1;
  // The same page count stands in HasPage and in the footer text; the three have to change
  // together.
  maxPage = 3;
  selFromPage = 0;
  selToPage = 0;
}

void TSamplePrintout::PrintPage(int page, TRect& rect, uint32_t) {
  TDC& dc = *DC;
  const int dpi = dc.GetDeviceCaps(LOGPIXELSX);
  const int margin = dpi / 2;
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetViewportExt({rect.Width() - 2 * margin, rect.Height() - 2 * margin});
  // Maps one logical unit to 1/96 inch at any resolution. On a page 2550 dots wide at 300 dpi the
  // margin is 150, so 2250 dots are spanned by 2250 * 96 / 300 = 720 units.
  dc.SetWindowExt({(rect.Width() - 2 * margin) * 96 / dpi, (rect.Height() - 2 * margin) * 96 / dpi});
  const int unitMargin = 48;
  const int width = (rect.Width() - 2 * margin) * 96 / dpi;
  const int height = (rect.Height() - 2 * margin) * 96 / dpi;
  dc.SetBkMode(TRANSPARENT);
  dc.SelectObject(TFont(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial"));
  dc.TextOut(unitMargin, 10, "Orbalux - Version 1.0");
  // The origin stays at the page's corner, so the margins are added back by hand: height plus
  // twice 48 units is the full page, and the footer takes its lowest 30.
  TRect footer{unitMargin, height + 2 * unitMargin - 30, width + unitMargin, height + 2 * unitMargin};
  dc.DrawText("Page " + std::to_string(page) + " of 3  ", footer, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
  dc.SelectObject(TFont(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial"));
  TRect title{0, 8, width + 2 * unitMargin, 30};
  dc.DrawText(GetTitle(), title, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
  dc.SelectObject(TFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial"));
  dc.SelectObject(TPen(kBlack));
  const int top = unitMargin + 20;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 8; ++column) {
      TRect cell{unitMargin + column * 90, top + row * 18, unitMargin + (column + 1) * 90, top + (row + 1) * 18};
      dc.SelectObject(TBrush(row == 0 || column == 0 ? TColor{212, 208, 200} : kWhite));
      dc.Rectangle(cell);
      TRect text{cell.left + 3, cell.top + 2, cell.right - 3, cell.bottom};
      // Body values encode their place: page 2, row 3, column 4 prints 2034.5.
      const std::string value =
          row == 0 ? "Year " + std::to_string(1990 + column) : std::to_string(page * 1000 + row * 10 + column) + ".5";
      dc.DrawText(value, text, (row == 0 ? DT_CENTER : DT_RIGHT) | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
}
