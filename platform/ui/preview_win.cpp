/*
 * Shows a printout on screen, one or two sheets at a time, before it is printed. The page shown is
 * not held by the window: it is FromPage in the printer's print-dialog record, which the previous
 * and next commands change before ShowPages passes it to the pages. Each page then repaints by
 * recording the printout into the preview device context and replaying the picture at window size.
 * Both pages share that one context, so a paint records and replays before it returns. Size and
 * position take a separate path, in which LayoutPages works out a rectangle and PlacePages turns
 * it into layout constraints.
 */
#include "platform/ui/preview_win.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>

#include "platform/ui/print_dc.h"
#include "platform/ui/printer.h"
#include "platform/ui/printout.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/text_gadget.h"

namespace {

constexpr int kMargin = 10;
constexpr int kPageGap = 30;

// The preview frame has no menu.
TResId PreviewMenu() {
  // The comma expression registers the empty template on the first call only and yields true, so
  // the name is registered before the frame's constructor receives it.
  static const bool registered = (RegisterMenuTemplate({"PreviewMenu", {}}), true);
  return registered ? TResId("PreviewMenu") : TResId(0);
}

}  // namespace

// The printout and the device context are held by reference, so both must stay alive for as long
// as the page can paint.
TPreviewPage::TPreviewPage(TWindow* parent, TPrintout& printout, TPrintPreviewDC& previewDC, TSize printExtent,
                           int pageNumber)
    : TWindow(parent), printout_(printout), previewDC_(previewDC), printExtent_(printExtent), pageNumber_(pageNumber) {}

// Before the window exists only the number is stored; the first paint picks it up.
void TPreviewPage::SetPageNumber(int pageNumber) {
  pageNumber_ = pageNumber;
  if (IsWindow()) {
    Invalidate();
  }
}

void TPreviewPage::Paint(TDC& dc, bool, TRect&) {
  const TRect client = GetClientRect();
  dc.SelectObject(TPen(TColor{0, 0, 0}));
  dc.SelectObject(TBrush(TColor{255, 255, 255}));
  dc.Rectangle(client);
  printout_.BeginPrinting();
  printout_.BeginDocument(pageNumber_, pageNumber_, pfBoth);
  // A page the printout lacks, such as the second one when FromPage is the last page, stays a
  // blank white sheet.
  if (printout_.HasPage(pageNumber_)) {
    previewDC_.StartPage();
    // The printout draws in printer pixels, with the origin at the corner of the printable area;
    // scaling happens only at replay.
    TRect page{0, 0, printExtent_.cx, printExtent_.cy};
    printout_.PrintPage(pageNumber_, page, pfBoth);
    previewDC_.EndPage();
    // At least 1, because both values are divisors below.
    const int paperWidth = std::max(1, previewDC_.GetDeviceCaps(PHYSICALWIDTH));
    const int paperHeight = std::max(1, previewDC_.GetDeviceCaps(PHYSICALHEIGHT));
    // Converts printer pixels on the sheet to window pixels. With a sheet 5100 wide and a client
    // 510 wide, an offset of 150 lands 15 pixels from the left edge.
    const auto across = [&](int device) { return client.left + MulDiv(device, client.Width(), paperWidth); };
    const auto down = [&](int device) { return client.top + MulDiv(device, client.Height(), paperHeight); };
    const int left = previewDC_.GetDeviceCaps(PHYSICALOFFSETX);
    const int top = previewDC_.GetDeviceCaps(PHYSICALOFFSETY);
    previewDC_.ReplayPage(dc, {across(left), down(top), across(left + printExtent_.cx), down(top + printExtent_.cy)});
  }
  printout_.EndDocument();
  printout_.EndPrinting();
}

// The layout window is moved into the base class, so Client is fetched back from there. The cast
// holds because a TLayoutWindow is passed in either case.
TPreviewWin::TPreviewWin(TWindow* parentWindow, TPrinter& printer, TPrintout& printout, TWindow& dataWindow,
                         const std::string& title, std::unique_ptr<TLayoutWindow> client)
    : TDecoratedFrame(parentWindow, title,
                      client != nullptr ? std::move(client) : std::make_unique<TLayoutWindow>(nullptr), PreviewMenu()),
      PreviewSpeedBar(nullptr),
      Client(static_cast<TLayoutWindow*>(GetClientWindow())),
      Printer(printer),
      Printout(printout),
      DataWindow(dataWindow),
      previewDC_(std::make_unique<TPrintPreviewDC>(printer)) {
  // The extents must be read before the pages are made below, since each page copies PrintExtent.
  PrintExtent = {previewDC_->GetDeviceCaps(HORZRES), previewDC_->GetDeviceCaps(VERTRES)};
  PaperExtent = {previewDC_->GetDeviceCaps(PHYSICALWIDTH), previewDC_->GetDeviceCaps(PHYSICALHEIGHT)};
  PreviewSpeedBar = &Adopt(std::make_unique<TControlBar>(this));
  // This button starts pressed to match TwoUp, which starts false.
  PreviewSpeedBar->Insert(
      std::make_unique<TButtonGadget>(CM_PREVONE, CM_PREVONE, TButtonGadget::Exclusive, true, TButtonGadget::Down));
  PreviewSpeedBar->Insert(std::make_unique<TButtonGadget>(CM_PREVTWO, CM_PREVTWO, TButtonGadget::Exclusive, true));
  PreviewSpeedBar->Insert(std::make_unique<TSeparatorGadget>(6));
  PreviewSpeedBar->Insert(std::make_unique<TButtonGadget>(CM_PREVPAGE, CM_PREVPAGE, TButtonGadget::Command, true));
  PreviewSpeedBar->Insert(std::make_unique<TButtonGadget>(CM_NEXTPAGE, CM_NEXTPAGE, TButtonGadget::Command, true));
  PreviewSpeedBar->Insert(std::make_unique<TSeparatorGadget>(6));
  PreviewSpeedBar->Insert(
      std::make_unique<TTextGadget>(IDG_PREVIEWPAGE, TTextGadget::Recessed, TTextGadget::Left, 6, "Page 1"));
  PreviewSpeedBar->Insert(std::make_unique<TSeparatorGadget>(20));
  PreviewSpeedBar->Insert(std::make_unique<TButtonGadget>(CM_FILEPRINT, CM_FILEPRINT, TButtonGadget::Command, true));
  PreviewSpeedBar->Insert(std::make_unique<TSeparatorGadget>(20));
  PreviewSpeedBar->Insert(std::make_unique<TButtonGadget>(CM_PREVDONE, CM_PREVDONE, TButtonGadget::Command, true));
  Insert(*PreviewSpeedBar, Top);
  // Numbers 1 and 2 serve only until SetupWindow calls ShowPages.
  Page1 = &Client->Adopt(std::make_unique<TPreviewPage>(Client, printout, *previewDC_, PrintExtent, 1));
  Page2 = &Client->Adopt(std::make_unique<TPreviewPage>(Client, printout, *previewDC_, PrintExtent, 2));
}

TPreviewWin::~TPreviewWin() = default;

const TResponseTable& TPreviewWin::Table() {
  static const TResponseTableFor<TPreviewWin> table(
      TDecoratedFrame::Table(),
      {Command(CM_PREVPAGE, &TPreviewWin::CmPrevious, &TPreviewWin::CePrevious),
       Command(CM_NEXTPAGE, &TPreviewWin::CmNext, &TPreviewWin::CeNext),
       Command(CM_PREVONE, &TPreviewWin::CmOneUp, &TPreviewWin::CeOneUp),
       Command(CM_PREVTWO, &TPreviewWin::CmTwoUp, &TPreviewWin::CeTwoUp), Command(CM_PREVDONE, &TPreviewWin::CmDone)});
  return table;
}

void TPreviewWin::SetupWindow() {
  TDecoratedFrame::SetupWindow();
  // The printout gets its device context and page size before it is asked for its page range, the
  // same order as in TPrinter::Print.
  Printout.SetPrintParams(previewDC_.get(), PrintExtent);
  TPrintDialog::TData& data = Printer.GetSetup();
  // GetDialogInfo needs somewhere to put the selection's pages; the preview does not use them.
  int selFromPage = 0;
  int selToPage = 0;
  Printout.GetDialogInfo(data.MinPage, data.MaxPage, selFromPage, selToPage);
  // A minimum page of 0 still starts the preview at page 1.
  data.FromPage = std::max(1, data.MinPage);
  data.ToPage = data.FromPage;
  Page2->ShowWindow(SW_HIDE);
  ShowPages();
  LayoutPages();
}

void TPreviewWin::CleanupWindow() {
  TDecoratedFrame::CleanupWindow();
  ui_runtime::ExitLoop(static_cast<const TWindow*>(this), IDCANCEL);
}

// The queued call is tied to the connection context, so Qt drops it if that object is destroyed
// first.
void TPreviewWin::EvSize(uint32_t sizeType, const TSize& size) {
  TDecoratedFrame::EvSize(sizeType, size);
  // The client takes its new size once the frame has laid itself out.
  QMetaObject::invokeMethod(
      ConnectionContext(), [this] { ui_runtime::Guarded([this] { LayoutPages(); }); }, Qt::QueuedConnection);
}

// Fits the sheet to the available width, then to the height if it came out too tall. For an 800 by
// 600 area and a 5100 by 6600 sheet, one page first gets 780 by 1009, then 448 by 580, with its
// left edge at 176. Two pages get 375 by 485 each, at 10 and 415.
void TPreviewWin::LayoutPages() {
  const TRect area = Client->GetClientRect();
  const int across = TwoUp ? 2 : 1;
  const int width = (area.Width() - 2 * kMargin - (across - 1) * kPageGap) / across;
  const int height = area.Height() - 2 * kMargin;
  // An area too small for the margins, or a sheet without a size, keeps the earlier placement;
  // this also keeps the divisions below from a zero divisor.
  if (width <= 0 || height <= 0 || PaperExtent.cx <= 0 || PaperExtent.cy <= 0) {
    return;
  }
  const double proportion = static_cast<double>(PaperExtent.cy) / PaperExtent.cx;
  int pageWidth = width;
  int pageHeight = static_cast<int>(std::lround(width * proportion));
  if (pageHeight > height) {
    pageHeight = height;
    pageWidth = static_cast<int>(std::lround(height / proportion));
  }
  // Centres the page or pair across the area; vertically they stay at the top margin.
  const int left = kMargin + (area.Width() - 2 * kMargin - across * pageWidth - (across - 1) * kPageGap) / 2;
  PlacePages({left, kMargin, left + pageWidth, kMargin + pageHeight});
}
void TPreviewWin::PlacePages(const TRect& first) {
  TLayoutConstraints page;
  page.X.Absolute(first.left);
  page.Y.Absolute(first.top);
  page.Width.Absolute(first.Width());
  page.Height.Absolute(first.Height());
  Client->SetChildLayoutMetrics(*Page1, page);
  // The second page is defined relative to the first, so it follows any rectangle given. It gets
  // its metrics even while hidden.
  TLayoutConstraints second;
  second.X.RightOf(Page1, kPageGap);
  second.Y.SameAs(Page1, lmTop);
  second.Width.SameAs(Page1, lmWidth);
  second.Height.SameAs(Page1, lmHeight);
  Client->SetChildLayoutMetrics(*Page2, second);
  Client->Layout();
}

void TPreviewWin::ShowPages() {
  const int page = Printer.GetSetup().FromPage;
  Page1->SetPageNumber(page);
  Page2->SetPageNumber(page + 1);
  // A control bar rebuilt without the text gadget is tolerated; only the label update is skipped.
  if (auto* text = dynamic_cast<TTextGadget*>(PreviewSpeedBar->GadgetWithId(IDG_PREVIEWPAGE))) {
    text->SetText("Page " + std::to_string(page));
  }
}

void TPreviewWin::CmPrevious() {
  TPrintDialog::TData& data = Printer.GetSetup();
  if (data.FromPage > std::max(1, data.MinPage)) {
    data.ToPage = --data.FromPage;
    ShowPages();
  }
}

// Moves by a single page in the two-page view too, so pages 1 and 2 are followed by 2 and 3.
void TPreviewWin::CmNext() {
  TPrintDialog::TData& data = Printer.GetSetup();
  if (data.FromPage < data.MaxPage) {
    data.ToPage = ++data.FromPage;
    ShowPages();
  }
}

// TwoUp must change before LayoutPages, which reads it to choose the page width.
void TPreviewWin::CmOneUp() {
  TwoUp = false;
  Page2->ShowWindow(SW_HIDE);
  LayoutPages();
}

void TPreviewWin::CmTwoUp() {
  TwoUp = true;
  // No renumbering is needed, because ShowPages keeps the hidden page's number up to date.
  Page2->ShowWindow(SW_SHOW);
  LayoutPages();
}

void TPreviewWin::CmDone() {
  CloseWindow(IDCANCEL);
}

void TPreviewWin::CePrevious(TCommandEnabler& enabler) {
  const TPrintDialog::TData& data = Printer.GetSetup();
  enabler.Enable(data.FromPage > std::max(1, data.MinPage));
}

void TPreviewWin::CeNext(TCommandEnabler& enabler) {
  const TPrintDialog::TData& data = Printer.GetSetup();
  // The second page counts as shown. With MaxPage 5, the two-page view disables the button at
  // FromPage 4, the one-page view at 5.
  enabler.Enable(data.FromPage + (TwoUp ? 1 : 0) < data.MaxPage);
}

void TPreviewWin::CeOneUp(TCommandEnabler& enabler) {
  enabler.SetCheck(TwoUp ? BF_UNCHECKED : BF_CHECKED);
}

void TPreviewWin::CeTwoUp(TCommandEnabler& enabler) {
  enabler.SetCheck(TwoUp ? BF_CHECKED : BF_UNCHECKED);
}
