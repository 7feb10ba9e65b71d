// TVellPrintout: a session's settings printed as labelled lines ("session information"), page by page, each page
// with a header (product and version at the top left, the date at the top right, the title centred), the session's
// title lines and a footer ("Page n of m"). The lines are laid out once, on the first BeginPrinting, in page units
// (the area inside the margins as many units wide and high as it measures in screen pixels); the same lines
// written as plain text are the session information the result windows copy to the clipboard. The matrix and
// case-listing printouts print these pages first.
//
// The host window is not resized while printing: the page units come from the device context's mapping alone.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "client/printing/print_page_geometry.h"
#include "client/printing/print_stamp.h"
#include "client/printing/session_info_pages.h"
#include "platform/ui/font.h"
#include "platform/ui/printout.h"

class TPrinter;
class TSession;
class TWindow;

class TVellPrintout : public TPrintout {
 public:
  // margins in 1/1000 inch (the page set-up's); noQuestion: a preview, which asks no page-count question.
  TVellPrintout(TPrinter& printer, const std::string& title, TWindow* host, const std::string& appTitle,
                const TSession& session, bool noQuestion, int left, int top, int right, int bottom);
  ~TVellPrintout() override;

  // Pages 1 to the largest int: the page count is known only after the layout.
  void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) override;
  void BeginPrinting() override;
  // Between the print-dialog record's minimum and maximum page.
  bool HasPage(int page) override;
  void PrintPage(int page, TRect& rect, uint32_t flags) override;

  // The laid-out lines as plain text (after BeginPrinting against a printer device context).
  void WriteSessionInfoText(std::ostream& out) const;
  // No session-information pages: the printout of a listing without a session.
  void LeaveOutSessionPages() { sessionPages_ = false; }
  // Where the date and the product version come from (today and the program's version unless set).
  void SetStampSource(TPrintStampSource source) { stampSource_ = std::move(source); }

  int GetPageCount() const { return pages_ ? pages_->GetPageCount() : 0; }
  const TPrintMargins& GetMarginsInUse() const { return inUse_; }

 protected:
  // Measures the title and small line heights and runs the framework's BeginPrinting.
  void MeasureHeaderFonts();
  // Switches the device context to page units for the area inside the margins (or the whole printable area) and
  // answers the page rectangle; RestorePageScaling switches back.
  TRect SetupPageScaling(bool withMargins);
  void RestorePageScaling();
  // The area inside the margins in page units, while the page scaling with margins is set.
  TRect MarginRect() const;
  void LayoutSessionInfo(const TRect& pageRect);
  void ConfirmPageCount();
  void DrawHeader(const TRect& rect);
  void DrawFooter(const TRect& rect, int page);
  void DrawTitleLines(TRect& rect);
  void DrawTextLines(int page, TRect& rect);
  // Draws text from left + offset to right; with a line height the text is cut into lines that fit.
  void DrawTextInRect(TRect& rect, int offset, int right, const TFont& font, uint32_t alignment,
                      const std::string& text, int lineHeight);
  int GetTitleBlockHeight() const;
  int LineHeightOf(char code) const;
  const TFont& FontOf(char code) const;

  TPrinter& printer_;
  TWindow* host_;
  std::string appTitle_;
  const TSession& session_;
  TPrintStampSource stampSource_;
  std::unique_ptr<TSessionInfoPages> pages_;
  std::unique_ptr<TFont> normalFont_;
  std::unique_ptr<TFont> boldFont_;
  std::unique_ptr<TFont> headingFont_;
  TPoint offset_;
  TSize pagePixels_;
  TSize savedViewportExt_;
  TSize savedWindowExt_;
  int savedMapMode_ = 0;
  int titleLineHeight_ = 12;
  int smallLineHeight_ = 8;
  TPrintMargins inUse_;
  TPrintMargins entered_;
  bool firstLayout_ = true;
  bool noQuestion_;
  bool sessionPages_ = true;
};
