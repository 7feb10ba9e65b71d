/*
 * Lays out a session's settings as coded text lines once, then draws them page by page on the
 * printer's device context. The first BeginPrinting measures the fonts, fills pages_ and writes
 * the page range into the printer's dialog record, which HasPage and the footer read back.
 * PrintPage then draws header, titles, lines and footer. Measuring and drawing share LineHeightOf,
 * FontOf and GetTitleBlockHeight, so a change to one of these moves both the page breaks and the
 * printed rows. SetupPageScaling keeps the former mapping in a single set of members, so each call
 * needs its RestorePageScaling before the next.
 */
#include "client/printing/vell_printout.h"

#include <climits>
#include <ctime>
#include <vector>

#include "client/printing/session_info_lines.h"
#include "client/printing/session_info_text.h"
#include "client/results/matrix_grid_defaults.h"
#include "engine/catalog/citation_texts.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "library/core/qm_string.h"
#include "platform/ui/cursor.h"
#include "platform/ui/dc.h"
#include "platform/ui/print_dc.h"
#include "platform/ui/printer.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/window.h"

namespace {

constexpr const char* kFace = "Arial";
// Character heights in page units (negative font heights).
constexpr int kTextHeight = -12;
constexpr int kSmallHeight = -10;
constexpr int kHeaderTitleHeight = -14;
constexpr int kIndent = 10;
constexpr int kFallbackTitleLine = 12;
constexpr int kFallbackSmallLine = 8;
constexpr int kFallbackTextLine = 11;
// DT_NOPREFIX prints an ampersand in a title or value as it stands instead of underlining the next
// character.
constexpr uint32_t kSingleLine = DT_SINGLELINE | DT_NOPREFIX;

TFont MakeFont(int height, int weight, bool underline = false, uint8_t pitchAndFamily = 0) {
  return TFont(height, 0, 0, 0, weight, 0, underline ? 1 : 0, 0, ANSI_CHARSET, 0, 0, 0, pitchAndFamily, kFace);
}

// Text height plus external leading of the selected font, or the fallback when the metrics cannot be read.
int MeasuredLineHeight(TDC& dc, const TFont& font, int fallback) {
  dc.SelectObject(font);
  TEXTMETRIC metrics;
  const bool read = dc.GetTextMetrics(metrics);
  dc.RestoreFont();
  return read ? metrics.tmHeight + metrics.tmExternalLeading : fallback;
}

TPrintStamp TodayStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  QmString version;
  TPreferences().GetProductVersion(version);
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, std::string(version)};
}

}  // namespace

// The margins arrive in 1/1000 inch and are kept in 1/100 inch, cut down by the integer division:
// 1255 becomes 125. entered_ copies inUse_, which relies on inUse_ being declared first in the
// class. BeginPrinting later changes inUse_ only, and entered_ keeps the caller's values.
TVellPrintout::TVellPrintout(TPrinter& printer, const std::string& title, TWindow* host, const std::string& appTitle,
                             const TSession& session, bool noQuestion, int left, int top, int right, int bottom)
    : TPrintout(title),
      printer_(printer),
      host_(host),
      appTitle_(appTitle),
      session_(session),
      stampSource_(TodayStamp),
      inUse_{left / 10, top / 10, right / 10, bottom / 10},
      entered_(inUse_),
      noQuestion_(noQuestion) {}

TVellPrintout::~TVellPrintout() = default;

void TVellPrintout::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
  TPrintout::GetDialogInfo(minPage, maxPage, selFromPage, selToPage);
  minPage = 1;
  maxPage = INT_MAX;
}

bool TVellPrintout::HasPage(int page) {
  const TPrintDialogData& data = printer_.GetSetup();
  // After a "No" in ConfirmPageCount both limits are 0, so every page from 1 up is refused here.
  return page >= data.MinPage && page <= data.MaxPage;
}

// One empty last title line is not counted, and one blank line is added below the titles. With a
// line height of 14, three title lines of which the last is empty take (2 + 1) * 14 = 42 units; a
// session without titles still takes 14.
int TVellPrintout::GetTitleBlockHeight() const {
  int lines = session_.GetNumTitleLines();
  if (lines > 0 && session_.GetTitleLine(lines - 1)[0] == '\0')
    --lines;
  return (lines + 1) * titleLineHeight_;
}

// Has to run before GetTitleBlockHeight is used, because until then titleLineHeight_ holds only
// its initial value.
void TVellPrintout::MeasureHeaderFonts() {
  TDC& dc = *DC;
  titleLineHeight_ = MeasuredLineHeight(dc, MakeFont(kTextHeight, FW_BOLD), kFallbackTitleLine);
  smallLineHeight_ =
      MeasuredLineHeight(dc, MakeFont(kSmallHeight, FW_NORMAL, false, MatrixGetDefaultFontFlags()), kFallbackSmallLine);
  TPrintout::BeginPrinting();
}

TRect TVellPrintout::SetupPageScaling(bool withMargins) {
  TDC& dc = *DC;
  const TScreenDC screen;
  const TSize screenDpi{screen.GetDeviceCaps(LOGPIXELSX), screen.GetDeviceCaps(LOGPIXELSY)};
  const TSize printerDpi{dc.GetDeviceCaps(LOGPIXELSX), dc.GetDeviceCaps(LOGPIXELSY)};
  const TSize resolution{dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)};
  const TPageScale scale = ScalePage(resolution, printerDpi, screenDpi, withMargins ? &inUse_ : nullptr);
  offset_ = scale.offset;
  pagePixels_ = scale.pixels;
  // The mode comes first because the fixed mapping modes ignore calls that set the extents. No
  // origin is set, so the margins' offset reaches the drawing only through MarginRect.
  savedMapMode_ = dc.SetMapMode(MM_ANISOTROPIC);
  savedViewportExt_ = dc.SetViewportExt(scale.pixels);
  savedWindowExt_ = dc.SetWindowExt(scale.units);
  return {0, 0, scale.units.cx, scale.units.cy};
}

void TVellPrintout::RestorePageScaling() {
  TDC& dc = *DC;
  // The extents go back while the anisotropic mode is still on; after the mode is restored,
  // setting them could have no effect.
  dc.SetWindowExt(savedWindowExt_);
  dc.SetViewportExt(savedViewportExt_);
  dc.SetMapMode(savedMapMode_);
}

TRect TVellPrintout::MarginRect() const {
  TRect rect{offset_.x, offset_.y, offset_.x + pagePixels_.cx, offset_.y + pagePixels_.cy};
  DC->DPtoLP(rect);
  return rect;
}

void TVellPrintout::BeginPrinting() {
  const TWaitCursor wait;
  MeasureHeaderFonts();
  // A later BeginPrinting only measures the header fonts again and runs the framework's part;
  // lines, margins and page range stay as first laid out.
  if (!firstLayout_)
    return;
  // The lines are laid out under a top margin that depends on the title block's height. Once they
  // are placed, the drawing margin replaces it, so the two assignments to inUse_.top must stay on
  // either side of the layout.
  inUse_.top = LayoutTopMargin(GetTitleBlockHeight(), entered_.top);
  inUse_.bottom = BottomMarginInUse(entered_.bottom);
  const TRect page = SetupPageScaling(true);
  LayoutSessionInfo(page);
  RestorePageScaling();
  inUse_.top = DrawingTopMargin(entered_.top);
  TPrintDialogData& data = printer_.GetSetup();
  data.MinPage = 1;
  data.MaxPage = GetPageCount();
  // Only a chosen page range is cut back: a request up to page 9 of a 4-page layout ends at 4.
  if ((data.Flags & PD_PAGENUMS) != 0 && data.ToPage >= data.MaxPage)
    data.ToPage = data.MaxPage;
  firstLayout_ = false;
  ConfirmPageCount();
}

int TVellPrintout::LineHeightOf(char code) const {
  // One unit is added to the measured height. The fallback is passed one lower, so it still comes
  // out as kFallbackTextLine.
  return MeasuredLineHeight(*DC, FontOf(code), kFallbackTextLine - 1) + 1;
}

// The three fonts are created by LayoutSessionInfo, so neither this nor LineHeightOf may be called
// before it.
const TFont& TVellPrintout::FontOf(char code) const {
  switch (InfoFontOf(code)) {
    case TInfoFont::Bold:
      return *boldFont_;
    case TInfoFont::Heading:
      return *headingFont_;
    case TInfoFont::Normal:
      break;
  }
  return *normalFont_;
}

void TVellPrintout::LayoutSessionInfo(const TRect& pageRect) {
  normalFont_ = std::make_unique<TFont>(MakeFont(kTextHeight, FW_NORMAL));
  boldFont_ = std::make_unique<TFont>(MakeFont(kTextHeight, FW_BOLD));
  headingFont_ = std::make_unique<TFont>(MakeFont(kTextHeight, FW_BOLD, true));
  TDC& dc = *DC;
  dc.SelectObject(*boldFont_);
  // The label column is twice as wide as ten bold digits: digits 70 units wide give a column of
  // 140.
  const int labelColumn = 2 * dc.GetTextExtent("0123456789").cx;
  dc.RestoreFont();
  const int pageHeight = pageRect.Height() - GetTitleBlockHeight();
  const int textWidth = pageRect.Width();
  // Both callbacks read DC when they are called and use the fonts made above, so widths and
  // heights are measured with the fonts that DrawTextLines later selects.
  TInfoMeasure measure{[this](char code, std::string_view text) {
                         TDC& measuring = *DC;
                         measuring.SelectObject(FontOf(code));
                         const int width = measuring.GetTextExtent(text).cx;
                         measuring.RestoreFont();
                         return width;
                       },
                       [this](char code) { return LineHeightOf(code); }};
  pages_ = std::make_unique<TSessionInfoPages>(std::move(measure), pageHeight, textWidth, labelColumn, kIndent);
  // pages_ exists from here on even when session pages are left out; it just receives no lines.
  if (!sessionPages_) {
    return;
  }
  // A label column of 140 units needs a page at least 175 high and 350 wide. Otherwise the user is
  // alerted and one empty line stands in for the session's lines.
  if (labelColumn * 1.25 > pageHeight || labelColumn * 2.5 > textWidth) {
    host_->MessageBox(
        "ALERT:\n\nSession Information will not fit on print page.\n\nAdjust printer settings then try again.", "Print",
        MB_ICONEXCLAMATION | MB_OK);
    pages_->AddTextLine("", kValueCode);
    return;
  }
  QmString software;
  BuildSoftwareCitation(host_, software);
  TSessionInfoLines(*pages_, session_, software.GetCString(), TPreferences().GetPrintUserVarDefs()).AddSessionInfo();
}

void TVellPrintout::ConfirmPageCount() {
  TPrintDialogData& data = printer_.GetSetup();
  const long long total = PagesToPrint(data);
  bool stop = false;
  if (total > kPagesWithoutQuestion && !noQuestion_) {
    const std::string question = "ALERT:\n\nYou are about to print " + std::to_string(total) +
                                 " pages.\n\nContinue? (Answering \"No\" will prevent printing any pages.)";
    if (host_->MessageBox(question, "Print", MB_ICONQUESTION | MB_YESNO) == IDNO) {
      // A zero range makes HasPage refuse every page, in addition to the abort below.
      data.FromPage = data.ToPage = data.MinPage = data.MaxPage = 0;
      stop = true;
    }
  }
  if (!stop && data.MinPage == 0 && data.MaxPage == 0) {
    data.FromPage = data.ToPage = 0;
    if (pages_ && pages_->GetPageCount() > 0)
      pages_->ClearFirstPage();
    stop = true;
  }
  if (stop)
    TPrinter::SetUserAbort();
  // The exemption from the question holds for one call; a further call asks again.
  noQuestion_ = false;
}

// Header and footer are drawn in the scaling of the whole printable area, titles and lines in the
// scaling of the area inside the margins. MarginRect has to be called under the latter.
// DrawTitleLines moves the top of the rectangle down, so the lines start below the titles.
void TVellPrintout::PrintPage(int page, TRect&, uint32_t) {
  DrawHeader(SetupPageScaling(false));
  RestorePageScaling();
  SetupPageScaling(true);
  TRect text = MarginRect();
  DrawTitleLines(text);
  DrawTextLines(page, text);
  RestorePageScaling();
  DrawFooter(SetupPageScaling(false), page);
  RestorePageScaling();
}

void TVellPrintout::DrawHeader(const TRect& rect) {
  const TPrintStamp stamp = stampSource_();
  const TFont small = MakeFont(kSmallHeight, FW_NORMAL);
  TRect line = rect;
  DrawTextInRect(line, 0, rect.right, small, DT_LEFT, appTitle_ + " - Version " + stamp.version, 0);
  line = rect;
  DrawTextInRect(line, 0, rect.right, small, DT_RIGHT, FullDateText(stamp) + "  ", 0);
  line = rect;
  DrawTextInRect(line, 0, rect.right, MakeFont(kHeaderTitleHeight, FW_BOLD), DT_CENTER, GetTitle(), 0);
}

void TVellPrintout::DrawFooter(const TRect& rect, int page) {
  TRect line = rect;
  // The total is the dialog record's MaxPage rather than GetPageCount, so it follows whatever
  // range was last written there.
  const std::string text = "Page " + std::to_string(page) + " of " + std::to_string(printer_.GetSetup().MaxPage) + "  ";
  DrawTextInRect(line, 0, rect.right, MakeFont(kSmallHeight, FW_NORMAL, false, MatrixGetDefaultFontFlags()),
                 DT_RIGHT | DT_BOTTOM, text, 0);
}

void TVellPrintout::DrawTitleLines(TRect& rect) {
  const TFont bold = MakeFont(kTextHeight, FW_BOLD);
  // Turns the block height back into a number of lines: 42 / 14 - 1 = 2. The rectangle then moves
  // down by those lines and a blank one, exactly the height the layout set aside.
  const int lines = GetTitleBlockHeight() / titleLineHeight_ - 1;
  for (int i = 0; i < lines; ++i) {
    TRect line = rect;
    DrawTextInRect(line, 0, rect.right, bold, DT_CENTER, session_.GetTitleLine(i), 0);
    rect.top += titleLineHeight_;
  }
  rect.top += titleLineHeight_;
}

void TVellPrintout::DrawTextLines(int page, TRect& rect) {
  // Pages count from 1, while the list of page texts starts at 0.
  if (!pages_ || page < 1 || page > pages_->GetPageCount())
    return;
  const int labelColumn = pages_->GetLabelColumnWidth();
  for (const std::string_view line : InfoPageLines(pages_->GetPageTexts()[page - 1])) {
    const TInfoLine decoded = DecodeInfoLine(line);
    int offset = 0;
    if (decoded.labelled) {
      // The label is right-aligned and ends 20 units before the value: in a column of 140 it ends
      // at 120 and the value starts at 140.
      TRect label{rect.left, rect.top, rect.left + labelColumn - 2 * kIndent, rect.bottom};
      DrawTextInRect(label, 0, label.right, FontOf(decoded.labelCode), DT_RIGHT, std::string(decoded.label), 0);
      offset = labelColumn;
    }
    if (decoded.valueCode == kListValueCode)
      offset += kIndent;
    if (decoded.valueCode == kContinuedValueCode)
      offset += 2 * kIndent;
    const int height = LineHeightOf(decoded.valueCode);
    // A value cut into three parts moves rect.top by two line heights inside this call; the step
    // after it adds the third.
    DrawTextInRect(rect, offset, rect.right, FontOf(decoded.valueCode), DT_LEFT, std::string(decoded.value), height);
    rect.top += height;
  }
}

// With a line height of 0 the text is one line and rect stays unchanged. Otherwise rect.top is
// left at the last part drawn, not below it, and the caller moves on from there. The parts are cut
// with the same font selected that draws them.
void TVellPrintout::DrawTextInRect(TRect& rect, int offset, int right, const TFont& font, uint32_t alignment,
                                   const std::string& text, int lineHeight) {
  TDC& dc = *DC;
  dc.SelectObject(font);
  dc.SetBkMode(TRANSPARENT);
  if (lineHeight == 0) {
    TRect area{rect.left + offset, rect.top, right, rect.bottom};
    dc.DrawText(text, area, alignment | kSingleLine);
  } else {
    const auto width = [&dc](std::string_view part) { return dc.GetTextExtent(part).cx; };
    bool firstPart = true;
    for (const std::string_view part : CutDrawnText(text, right - (rect.left + offset), width)) {
      if (!firstPart)
        rect.top += lineHeight;
      firstPart = false;
      TRect area{rect.left + offset, rect.top, right, rect.bottom};
      dc.DrawText(std::string(part), area, alignment | kSingleLine);
    }
  }
  dc.RestoreFont();
}

// Before the layout there are no pages, and an empty list is written instead. The leading :: is
// needed because the member hides the free function of the same name.
void TVellPrintout::WriteSessionInfoText(std::ostream& out) const {
  static const std::vector<std::string> kNoPages;
  ::WriteSessionInfoText(out, GetTitle(), stampSource_(), pages_ ? pages_->GetPageTexts() : kNoPages);
}
