// TPrintPreviewWin: the print preview of the printouts. Beside the framework preview's one-page, two-page, previous,
// next, Print and Done buttons it has first page, last page and go to page (the page-number dialog), and a zoom
// that shows one page as wide as the window, scrolled vertically in steps of 11 pixels. Every page of the printout
// is shown whatever page range the print dialog last held. Print closes the preview and hands the print command to
// the frame's active MDI child, whose own Print command prints the same content with a new printout. Closing the
// window in any way ends the modal loop it runs in.
#pragma once

#include <string>

#include "platform/ui/preview_win.h"

class TPrinter;
class TPrintout;

// The preview's own commands.
constexpr uint32_t CM_PREVZOOM = 3000;
constexpr uint32_t CM_PREVGOTO = 3010;
constexpr uint32_t CM_PREVFIRST = 3011;
constexpr uint32_t CM_PREVLAST = 3012;

// The vertical scroll range of a zoomed page, in steps of unit pixels: the page's height at the window's width
// (printExtent the printer's page in device pixels, the width in screen pixels turned to the screen's vertical
// pixels by its dots per inch), divided by the unit and rounded.
int PreviewZoomRange(TSize printExtent, int windowWidth, TSize screenDpi, int unit);

// Where the preview opens on a screen of the given size: over the frame's window rectangle (the whole screen
// without one), at least two thirds of the screen wide and high, centred on the frame and kept on the screen.
TRect PreviewPlacement(const TRect& frame, TSize screen);

class TPrintPreviewWin : public TPreviewWin {
 public:
  static constexpr int kScrollUnit = 11;

  // frame: the frame window whose active MDI child prints; dataWindow: the window that owns the printout.
  TPrintPreviewWin(TWindow* frame, TPrinter& printer, TPrintout& printout, TWindow& dataWindow,
                   const std::string& title);

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

  bool IsZoomed() const { return zoom_; }
  int GetZoomRange() const { return zoomRange_; }

 protected:
  // The framework's set-up, then the first, last, minimum and maximum page all 1 (the printout's layout sets the
  // maximum when the first page paints).
  void SetupWindow() override;
  // The pages 10 pixels from the layout window's edges: zoomed, the first page as wide as the window, scrolled;
  // otherwise at 95 percent of the client's height when the client is relatively wider than the page, else of its
  // width; a second page of the same size 30 pixels right of the first.
  void LayoutPages() override;

  void CmPrint();
  void CmGoToPage();
  void CmFirstPage();
  void CmLastPage();
  void CmZoom();
  void CeFirstPage(TCommandEnabler& enabler);
  void CeLastPage(TCommandEnabler& enabler);
  void CeZoom(TCommandEnabler& enabler);

 private:
  // Shows page: through the one before it and the next-page command (the one after it and previous-page for 1).
  void GoToPage(int page);
  int CurrentZoomRange() const;

  TWindow* frame_;
  bool zoom_ = false;
  int zoomRange_ = 0;
};
