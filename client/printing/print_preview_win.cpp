/*
 * Shows a printout's pages in a popup window with its own tool bar. The printer setup's FromPage
 * and ToPage hold the current page: SetupWindow resets them, GoToPage moves them and the enablers
 * read them. Page jumps are made by sending the base class its own next and previous commands.
 * LayoutPages alone works out the page rectangle, and scrolling, resizing and zooming all end
 * there.
 */
#include "client/printing/print_preview_win.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "client/printing/page_number_dialog.h"
#include "platform/ui/dc.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/layout_window.h"
#include "platform/ui/mdi.h"
#include "platform/ui/print_dialog.h"
#include "platform/ui/printer.h"
#include "platform/ui/scroller.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/text_gadget.h"

namespace {

constexpr int kMargin = 10;
constexpr double kPageShare = 0.95;

// The layout window's scroller: the pages are windows, so a scroll places them again rather than moving pixels.
class TPreviewScroller : public TScroller {
 public:
  TPreviewScroller(TWindow* window, std::function<void()> placePages)
      : TScroller(window, 1, TPrintPreviewWin::kScrollUnit, 0, 0), placePages_(std::move(placePages)) {
    AutoOrg = false;
    AutoMode = false;
  }

  void ScrollTo(int x, int y) override {
    const int oldY = YPos;
    TScroller::ScrollTo(x, y);
    // Compared after the base call, so a request that leaves the position as it was does not place
    // the pages again.
    if (YPos != oldY)
      placePages_();
  }

 private:
  std::function<void()> placePages_;
};

// The layout window with the vertical scroll bar: its pages are placed again whenever its client area changes (the
// scroll bar of the zoomed page takes room from it).
class TPreviewLayout : public TLayoutWindow {
 public:
  TPreviewLayout() : TLayoutWindow(nullptr) { Attr.Style |= WS_VSCROLL; }
  void SetPlacePages(std::function<void()> placePages) { placePages_ = std::move(placePages); }

 protected:
  void EvSize(uint32_t sizeType, const TSize& size) override {
    TLayoutWindow::EvSize(sizeType, size);
    // Empty until the preview window's constructor sets it, and calling an empty std::function
    // throws.
    if (placePages_)
      placePages_();
  }

 private:
  std::function<void()> placePages_;
};

}  // namespace

// The scroll range, in steps of unit, for a page as wide as the window. A 2000 by 3000 sheet in a
// window 800 wide on a screen with equal dots per inch both ways is 1200 high, which makes 120
// steps of 10. Sizes that would cause a division by 0 give 0.
int PreviewZoomRange(TSize printExtent, int windowWidth, TSize screenDpi, int unit) {
  if (printExtent.cx <= 0 || screenDpi.cx <= 0 || unit <= 0)
    return 0;
  const double height =
      static_cast<double>(printExtent.cy) / printExtent.cx * windowWidth / screenDpi.cx * screenDpi.cy;
  return static_cast<int>(std::lround(height / unit));
}

// Centres the window over the frame, at least two thirds of the screen in each direction and kept
// on the screen. On a 1920 by 1080 screen a frame from (100, 100) to (900, 700) gives a size of
// 1280 by 720; left would be -140 and becomes 0, top is 40. An empty frame counts as the whole
// screen. The inner std::max calls keep each upper bound from falling below its lower one, which
// std::clamp requires.
TRect PreviewPlacement(const TRect& frame, TSize screen) {
  const TRect over = frame.IsEmpty() ? TRect{0, 0, screen.cx, screen.cy} : frame;
  const int width = std::clamp(over.Width(), screen.cx * 2 / 3, std::max(screen.cx, 1));
  const int height = std::clamp(over.Height(), screen.cy * 2 / 3, std::max(screen.cy, 1));
  const int left = std::clamp((over.left + over.right - width) / 2, 0, std::max(screen.cx - width, 0));
  const int top = std::clamp((over.top + over.bottom - height) / 2, 0, std::max(screen.cy - height, 0));
  return {left, top, left + width, top + height};
}

TPrintPreviewWin::TPrintPreviewWin(TWindow* frame, TPrinter& printer, TPrintout& printout, TWindow& dataWindow,
                                   const std::string& title)
    : TPreviewWin(nullptr, printer, printout, dataWindow, title, std::make_unique<TPreviewLayout>()), frame_(frame) {
  Attr.Style = WS_POPUP | WS_VISIBLE;
  const TRect place = PreviewPlacement(frame != nullptr && frame->IsWindow() ? frame->GetWindowRect() : TRect{},
                                       {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
  Attr.X = place.left;
  Attr.Y = place.top;
  Attr.W = place.Width();
  Attr.H = place.Height();
  for (TGadget* gadget : PreviewSpeedBar->GetGadgets())
    PreviewSpeedBar->Remove(*gadget);
  const auto button = [this](uint32_t id, TButtonGadget::TType type, TButtonGadget::TState state = TButtonGadget::Up) {
    PreviewSpeedBar->Insert(std::make_unique<TButtonGadget>(id, id, type, true, state));
  };
  const auto separator = [this](int size) { PreviewSpeedBar->Insert(std::make_unique<TSeparatorGadget>(size)); };
  button(CM_PREVONE, TButtonGadget::Exclusive, TButtonGadget::Down);
  button(CM_PREVTWO, TButtonGadget::Exclusive);
  separator(6);
  button(CM_PREVZOOM, TButtonGadget::Exclusive);
  separator(12);
  button(CM_PREVFIRST, TButtonGadget::Command);
  button(CM_PREVPAGE, TButtonGadget::Command);
  separator(6);
  PreviewSpeedBar->Insert(
      std::make_unique<TTextGadget>(IDG_PREVIEWPAGE, TTextGadget::Recessed, TTextGadget::Left, 6, "Page 1"));
  button(CM_PREVGOTO, TButtonGadget::Command);
  separator(6);
  button(CM_NEXTPAGE, TButtonGadget::Command);
  button(CM_PREVLAST, TButtonGadget::Command);
  separator(20);
  button(CM_FILEPRINT, TButtonGadget::Command);
  separator(20);
  button(CM_PREVDONE, TButtonGadget::Command);
  // The cast holds because the base constructor was given a TPreviewLayout. This callback and the
  // scroller's capture this, so neither may be called once the preview window is gone.
  static_cast<TPreviewLayout*>(Client)->SetPlacePages([this] { LayoutPages(); });
  Client->SetScroller(std::make_unique<TPreviewScroller>(Client, [this] { LayoutPages(); }));
  zoomRange_ = CurrentZoomRange();
}

const TResponseTable& TPrintPreviewWin::Table() {
  using W = TPrintPreviewWin;
  // Built once, on the first call, and chained to the base class's table.
  static const TResponseTableFor<W> table(
      TPreviewWin::Table(),
      {Command(CM_FILEPRINT, &W::CmPrint), Command(CM_PREVGOTO, &W::CmGoToPage),
       Command(CM_PREVFIRST, &W::CmFirstPage, &W::CeFirstPage), Command(CM_PREVLAST, &W::CmLastPage, &W::CeLastPage),
       Command(CM_PREVZOOM, &W::CmZoom, &W::CeZoom)});
  return table;
}

void TPrintPreviewWin::SetupWindow() {
  TPreviewWin::SetupWindow();
  TPrintDialog::TData& data = Printer.GetSetup();
  // The setup is shared with earlier print jobs, so their page range is replaced before ShowPages;
  // the preview starts on page 1.
  data.FromPage = data.ToPage = data.MinPage = data.MaxPage = 1;
  ShowPages();
}

int TPrintPreviewWin::CurrentZoomRange() const {
  const TScreenDC screen;
  // In the constructor the window does not exist yet, so the width planned in Attr.W is used.
  const int width = IsWindow() ? GetWindowRect().Width() : Attr.W;
  return PreviewZoomRange(PaperExtent, width, {screen.GetDeviceCaps(LOGPIXELSX), screen.GetDeviceCaps(LOGPIXELSY)},
                          kScrollUnit);
}

void TPrintPreviewWin::LayoutPages() {
  const TRect area = Client->GetClientRect();
  // Without an area there is nothing to place, and both paper sizes serve as divisors below.
  if (area.Width() <= 0 || area.Height() <= 0 || PaperExtent.cx <= 0 || PaperExtent.cy <= 0)
    return;
  const double proportion = static_cast<double>(PaperExtent.cy) / PaperExtent.cx;
  int width = 0;
  int height = 0;
  int top = kMargin;
  if (zoom_) {
    // Zoomed, the page fills the width and may be taller than the area; the scroll position moves
    // its top upwards.
    width = area.Width() - 2 * kMargin;
    height = static_cast<int>(std::lround(width * proportion));
    top -= Client->GetScroller()->YPos * kScrollUnit;
  } else if (static_cast<double>(area.Width()) / area.Height() > 1 / proportion) {
    // The area is wider in shape than the sheet, so the height limits the page. An area of 1000 by
    // 600 and a proportion of 1.5 give a height of 570 and a width of 380.
    height = static_cast<int>(area.Height() * kPageShare);
    width = static_cast<int>(std::lround(height / proportion));
  } else {
    // Here the width is the limit: an area of 400 by 800 gives 380 by 570 for the same sheet.
    width = static_cast<int>(area.Width() * kPageShare);
    height = static_cast<int>(std::lround(width * proportion));
  }
  PlacePages({kMargin, top, kMargin + width, top + height});
}

void TPrintPreviewWin::CmPrint() {
  // The preview does not print itself: it closes and passes the print command to the active child
  // window. Under a frame of another kind, or with no child active, it just closes.
  TMDIChild* child = nullptr;
  if (auto* frame = dynamic_cast<TDecoratedMDIFrame*>(frame_); frame != nullptr && frame->GetMDIClient() != nullptr) {
    child = frame->GetMDIClient()->GetActiveMDIChild();
  }
  CloseWindow(IDCANCEL);
  // Posted, not sent, so that this handler returns before the child starts to print.
  if (child != nullptr)
    child->PostMessage(WM_COMMAND, CM_FILEPRINT);
}

// Sets the neighbouring page and lets the base class step to the wanted one. For page 5 the range
// becomes 4 and CM_NEXTPAGE leads to 5; page 1 has none before it, so the range becomes 2 and
// CM_PREVPAGE leads back.
void TPrintPreviewWin::GoToPage(int page) {
  TPrintDialog::TData& data = Printer.GetSetup();
  if (page > 1) {
    data.FromPage = data.ToPage = page - 1;
    HandleMessage(WM_COMMAND, CM_NEXTPAGE);
  } else {
    data.FromPage = data.ToPage = 2;
    HandleMessage(WM_COMMAND, CM_PREVPAGE);
  }
  Invalidate();
}

void TPrintPreviewWin::CmGoToPage() {
  int page = Printer.GetSetup().MaxPage;
  if (TPageNumberDialog(this, page).Execute() == IDOK)
    GoToPage(page);
}

void TPrintPreviewWin::CmFirstPage() {
  GoToPage(1);
}

void TPrintPreviewWin::CmLastPage() {
  GoToPage(Printer.GetSetup().MaxPage);
}

void TPrintPreviewWin::CmZoom() {
  TScroller& scroller = *Client->GetScroller();
  if (!zoom_) {
    // Measured anew each time, as the window may have changed its width since.
    zoomRange_ = CurrentZoomRange();
    scroller.SetRange(0, zoomRange_);
  } else {
    scroller.SetRange(0, 0);
  }
  // Zoom works on a single page, so the one-page view is chosen first. zoom_ changes only
  // afterwards, and the final LayoutPages must follow that change, because it reads zoom_ to pick
  // the page size.
  HandleMessage(WM_COMMAND, CM_PREVONE);
  zoom_ = !zoom_;
  Invalidate();
  LayoutPages();
}

void TPrintPreviewWin::CeFirstPage(TCommandEnabler& enabler) {
  // FromPage is the page on view, so the command is off while page 1 is shown.
  enabler.Enable(Printer.GetSetup().FromPage > 1);
}

void TPrintPreviewWin::CeLastPage(TCommandEnabler& enabler) {
  const TPrintDialog::TData& data = Printer.GetSetup();
  enabler.Enable(data.FromPage < data.MaxPage);
}

void TPrintPreviewWin::CeZoom(TCommandEnabler& enabler) {
  enabler.SetCheck(zoom_ ? BF_CHECKED : BF_UNCHECKED);
}
