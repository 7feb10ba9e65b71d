// The print preview. TPreviewPage shows one page of a printout: the printout draws it through a TPrintPreviewDC,
// with the printer's capabilities and text measures, into a picture replayed scaled to the page's window. Each
// time a page paints, the printout's BeginPrinting, BeginDocument (the page alone), HasPage, PrintPage (when it has
// the page), EndDocument and EndPrinting run.
//
// TPreviewWin: a decorated frame, run modally (TApplication::BeginModal), whose client is a layout window holding
// one or two preview pages and whose control bar (PreviewSpeedBar, which a subclass may rebuild before the window
// is created) holds: one page, two pages, previous page, next page, the "Page n" text, Print (24337, left to the
// frame's route) and Done. Its set-up gives the printout SetPrintParams and GetDialogInfo. The page shown is the
// printer's print-dialog record's FromPage (kept equal to its ToPage); the second page shows the one after it.
// Done, or closing the frame, ends the modal loop.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/frame_window.h"
#include "platform/ui/gadgets.h"
#include "platform/ui/layout_window.h"

class TPrinter;
class TPrintout;
class TPrintPreviewDC;

// The preview's commands (each button shows the image of its command id) and the id of its page text.
constexpr uint32_t CM_FILEPRINT = 24337;
constexpr uint32_t CM_PREVONE = 24450;
constexpr uint32_t CM_PREVTWO = 24451;
constexpr uint32_t CM_PREVPAGE = 24452;
constexpr uint32_t CM_NEXTPAGE = 24453;
constexpr uint32_t CM_PREVDONE = 24454;
constexpr int IDG_PREVIEWPAGE = 24455;

class TPreviewPage : public TWindow {
 public:
  // printExtent: the printer's page in device pixels.
  TPreviewPage(TWindow* parent, TPrintout& printout, TPrintPreviewDC& previewDC, TSize printExtent, int pageNumber = 1);

  void SetPageNumber(int pageNumber);
  int GetPageNumber() const { return pageNumber_; }
  // A white sheet with a black edge, and the printout's page on it where the printer prints it.
  void Paint(TDC& dc, bool erase, TRect& rect) override;

 private:
  TPrintout& printout_;
  TPrintPreviewDC& previewDC_;
  TSize printExtent_;
  int pageNumber_;
};

class TPreviewWin : public TDecoratedFrame {
 public:
  // client: the layout window that holds the pages (a new one when null).
  TPreviewWin(TWindow* parentWindow, TPrinter& printer, TPrintout& printout, TWindow& dataWindow,
              const std::string& title, std::unique_ptr<TLayoutWindow> client);
  ~TPreviewWin() override;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  void SetupWindow() override;
  void CleanupWindow() override;
  void EvSize(uint32_t sizeType, const TSize& size) override;
  // Places the pages in the layout window, 10 pixels from its edges, each as large as fits with the printer
  // sheet's proportions, the second 30 pixels right of the first.
  virtual void LayoutPages();
  // The first page at the rectangle (in the layout window), a second one of its size 30 pixels right of it.
  void PlacePages(const TRect& first);
  // The pages show FromPage (and the one after it), and the text says so.
  void ShowPages();

  void CmPrevious();
  void CmNext();
  void CmOneUp();
  void CmTwoUp();
  void CmDone();
  void CePrevious(TCommandEnabler& enabler);
  void CeNext(TCommandEnabler& enabler);
  void CeOneUp(TCommandEnabler& enabler);
  void CeTwoUp(TCommandEnabler& enabler);

  TControlBar* PreviewSpeedBar;
  TLayoutWindow* Client;
  TPreviewPage* Page1 = nullptr;
  TPreviewPage* Page2 = nullptr;
  TPrinter& Printer;
  TPrintout& Printout;
  TWindow& DataWindow;
  // The printer's printable area, which the printout draws on, and its whole sheet, which a preview page shows.
  TSize PrintExtent;
  TSize PaperExtent;
  bool TwoUp = false;

 private:
  std::unique_ptr<TPrintPreviewDC> previewDC_;
};
