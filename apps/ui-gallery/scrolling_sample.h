// The gallery's scrolling sample: a layout window that stacks a title, a scrolled table of numbered cells that
// keeps a picture of itself, and a footnote; on the table a dotted sizing line drawn in exclusive-or and an
// inverted column band, as the result grids draw them. And a sample printout for the print preview.
#pragma once

#include <memory>

#include "platform/ui/layout_window.h"
#include "platform/ui/printout.h"
#include "platform/ui/static_control.h"

class TScrolledCells : public TWindow {
 public:
  explicit TScrolledCells(TWindow* parent);

  // The drag line and the band, drawn outside painting as the grids draw them.
  void DrawMarks();
  void Paint(TDC& dc, bool erase, TRect& rect) override;

 protected:
  void SetupWindow() override;
};

class TScrollingSample : public TLayoutWindow {
 public:
  TScrollingSample();

  TScrolledCells& Cells() { return cells_; }

 protected:
  void SetupWindow() override;

 private:
  TStatic title_;
  TScrolledCells cells_;
  TStatic footnote_;
};

// Three pages of a table in page units (1/96 inch inside 0.5-inch margins), with a header and a footer.
class TSamplePrintout : public TPrintout {
 public:
  TSamplePrintout() : TPrintout("Rate Matrix-1") {}

  void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) override;
  bool HasPage(int page) override { return page >= 1 && page <= 3; }
  void PrintPage(int page, TRect& rect, uint32_t flags) override;
};
