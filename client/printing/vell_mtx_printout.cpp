#include "client/printing/vell_mtx_printout.h"

#include <algorithm>
#include <vector>

#include "client/results/matrix_grid_defaults.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "engine/session/text_section.h"
#include "platform/ui/cursor.h"
#include "platform/ui/dc.h"
#include "platform/ui/print_dc.h"
#include "platform/ui/printer.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/window.h"

namespace {

constexpr int kFootnoteSpace = 6;
constexpr uint32_t kSingleLine = DT_SINGLELINE | DT_NOPREFIX;
constexpr int kInformationIndent = 20;
constexpr int kFallbackInformationLine = 11;
constexpr int kMediumWeight = 500;

TFont ArialFont(int height, int weight, uint8_t pitchAndFamily = 0) {
  return TFont(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, pitchAndFamily, "Arial");
}

}  // namespace

TVellMtxPrintout::TVellMtxPrintout(TPrinter& printer, const std::string& title, TWindow* host,
                                   const std::string& appTitle, const TSession& session, bool noQuestion, int left,
                                   int top, int right, int bottom)
    : TVellPrintout(printer, title, host, appTitle, session, noQuestion, left, top, right, bottom),
      informationPage_(session.GetSessionType() == TSession::kSurvival ||
                       session.GetSessionType() == TSession::kMpSir) {
  if (MatrixGetCenterPrintout()) {
    inUse_.left = inUse_.right = std::max(inUse_.left, inUse_.right);
  }
}

TVellMtxPrintout::~TVellMtxPrintout() = default;

// A failure after the grid went into printing mode gives the grid back before it is passed on: the print job ends
// without EndPrinting then.
void TVellMtxPrintout::BeginPrinting() {
  const TWaitCursor wait;
  MeasureHeaderFonts();
  PrepareGrid();
  try {
    LayoutResult();
  } catch (...) {
    RestoreGrid();
    throw;
  }
}

void TVellMtxPrintout::LayoutResult() {
  if (!firstLayout_)
    return;
  inUse_.top = LayoutTopMargin(GetResultTitleHeight(), entered_.top);
  inUse_.bottom = BottomMarginInUse(entered_.bottom);
  LayoutSessionInfo(SetupPageScaling(true));
  RestorePageScaling();
  titlesHidden_ = GetTitlesHidden();
  resultTop_ = LayoutTopMargin(GetResultTitleHeight(), entered_.top) + titleLineHeight_;
  inUse_.top = resultTop_;
  SetupPageScaling(true);
  PrepareResultSections(MarginRect());
  TPrintDialogData& data = printer_.GetSetup();
  if (resultPrintPages_ < 0) {
    data.MinPage = data.MaxPage = 0;
  } else {
    data.MinPage = 1;
    data.MaxPage = GetLeadingPages() + resultPrintPages_;
  }
  if ((data.Flags & PD_PAGENUMS) != 0 && data.ToPage >= data.MaxPage)
    data.ToPage = data.MaxPage;
  RestorePageScaling();
  firstLayout_ = false;
  ConfirmPageCount();
}

void TVellMtxPrintout::PrepareResultSections(const TRect& rect) {
  sections_ = std::make_unique<TPrintSections>(rect.Width(), rect.Height(), 3 * titleLineHeight_,
                                               TPreferences().GetPrintSeparateMtxPgs());
  const int labelColumn = pages_->GetLabelColumnWidth();
  if (labelColumn * 1.25 > rect.Height() || labelColumn * 2.5 > rect.Width()) {
    resultPrintPages_ = -1;
    return;
  }
  if (SetupSections()) {
    if (!tableMode_) {
      resultPrintPages_ = sections_->GetPrintPageCount();
    }
    return;
  }
  if (resultPrintPages_ != 1) {
    resultPrintPages_ = -1;
    return;
  }
  const int answer = host_->MessageBox(
      "ALERT:\n\nMatrix data and header will not fit on print page.\n\nOnly the session information will be "
      "printed.\n\nAdjust matrix and/or print settings then try again.",
      "Print", MB_OKCANCEL | MB_ICONEXCLAMATION);
  resultPrintPages_ = answer == IDOK ? 0 : -1;
}

void TVellMtxPrintout::EndPrinting() {
  TVellPrintout::EndPrinting();
  RestoreGrid();
}

int TVellMtxPrintout::GetFootnoteHeight() {
  if (footnotesHidden_)
    return 0;
  std::string text;
  const int lines = GetFootnoteText(text);
  return lines > 0 ? smallLineHeight_ * lines + kFootnoteSpace : 0;
}

int TVellMtxPrintout::GetResultTitleHeight() {
  if (titlesHidden_)
    return 0;
  std::string text;
  const int lines = GetTitleText(text);
  return lines > 0 ? titleLineHeight_ * (lines + 1) : 0;
}

void TVellMtxPrintout::PrintPage(int page, TRect&, uint32_t) {
  titlesHidden_ = false;
  inUse_.top = DrawingTopMargin(entered_.top);
  inUse_.bottom = BottomMarginInUse(entered_.bottom);
  DrawHeader(SetupPageScaling(false));
  RestorePageScaling();
  if (page <= GetLeadingPages()) {
    SetupPageScaling(true);
    TRect rect = MarginRect();
    DrawResultTitles(rect);
    if (informationPage_ && page == GetLeadingPages()) {
      DrawInformationPage(rect);
    } else {
      DrawTextLines(page, rect);
    }
    RestorePageScaling();
  } else {
    PrintResultPage(page - GetLeadingPages() - 1);
  }
  DrawFooter(SetupPageScaling(false), page);
  RestorePageScaling();
}

void TVellMtxPrintout::PrintResultPage(int32_t resultPage) {
  if (!sections_ || sections_->GetPrintPageCount() == 0)
    return;
  resultPageIndex_ = resultPage;
  const int32_t printPage = tableMode_ ? resultPage % sections_->GetPrintPageCount() : resultPage;
  titlesHidden_ = GetTitlesHidden();
  inUse_.top = resultTop_;
  SetupPageScaling(true);
  // The area the sections were placed in; the titles and the page-header line sit right above it.
  const TRect area = MarginRect();
  TRect titles = area;
  titles.top = area.top - titleLineHeight_ - GetResultTitleHeight();
  DrawResultTitles(titles);
  const std::vector<TPrintSection>& sections = sections_->Sections();
  const int gap = sections_->GetGap();
  int used = 0;
  for (const TSectionRow& row : sections_->RowsOfPrintPage(printPage)) {
    const TPrintSection& first = sections[static_cast<size_t>(row.first)];
    SelectResultPage(first.page);
    const int f = GetFootnoteHeight();
    const bool wholePage = row.startsResultPage && row.endsResultPage;
    const int indent = row.count > 1 || row.rowPiece || wholePage ? (area.Width() - row.width) / 2 : 0;
    const TRect rowRect{area.left + indent, area.top + used, area.right - indent, area.top + used + row.height};
    const bool closes = row.endsResultPage || row.lastOfPrintPage;
    const bool atBottom = FootnotesAtPageBottom(pageKind_);
    const TRect footnotes = atBottom ? TRect{area.left, area.bottom - f + 4, area.right, area.bottom + 6}
                                     : TRect{area.left, rowRect.bottom + 6, area.right, rowRect.bottom + f};
    if (row.startsResultPage || row.firstOfPrintPage) {
      DrawPageHeader({area.left, rowRect.top - titleLineHeight_ - 6, area.right, rowRect.top - 1});
    }
    int x = rowRect.left;
    for (int32_t s = row.first; s < row.first + row.count; ++s) {
      const TPrintSection& section = sections[static_cast<size_t>(s)];
      DrawSection({x, rowRect.top, x + section.width, rowRect.bottom}, section);
      x += section.width + gap;
    }
    used += row.height;
    if (closes) {
      used += gap;
      if (f > 0 && (row.lastOfPrintPage || !atBottom)) {
        DrawFootnotes(footnotes);
        used += f;
      }
    } else {
      used += gap / 2;
    }
  }
  RestorePageScaling();
}

void TVellMtxPrintout::DrawResultTitles(TRect& rect) {
  std::string text;
  GetTitleText(text);
  const TFont bold = ArialFont(-12, FW_BOLD);
  bool any = false;
  for (const std::string& line : TTextSection::SplitLines(text)) {
    if (line.empty())
      continue;
    TRect band = rect;
    DrawTextInRect(band, 0, rect.right, bold, DT_CENTER, line, 0);
    rect.top += titleLineHeight_;
    any = true;
  }
  if (any)
    rect.top += titleLineHeight_;
}

void TVellMtxPrintout::DrawFootnotes(const TRect& rect) {
  std::string text;
  GetFootnoteText(text);
  TDC& dc = *DC;
  dc.SelectObject(ArialFont(-10, FW_NORMAL, MatrixGetDefaultFontFlags()));
  dc.SetBkMode(TRANSPARENT);
  TRect line = rect;
  for (const std::string& footnote : TTextSection::SplitLines(text)) {
    if (footnote.empty())
      continue;
    TRect band = line;
    dc.DrawText(footnote, band, DT_LEFT | DT_EXPANDTABS | kSingleLine);
    line.top += smallLineHeight_;
  }
  dc.RestoreFont();
}

void TVellMtxPrintout::DrawInformationLines(const TRect& rect, const std::string& text) {
  TDC& dc = *DC;
  const TFont courier(-12, 0, 0, 0, kMediumWeight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Courier New");
  dc.SelectObject(courier);
  dc.SetBkMode(TRANSPARENT);
  TEXTMETRIC metrics;
  const int step =
      dc.GetTextMetrics(metrics) ? metrics.tmHeight + metrics.tmExternalLeading + 1 : kFallbackInformationLine;
  int top = rect.top;
  for (const std::string& line : TTextSection::SplitLines(text)) {
    TRect band{rect.left + kInformationIndent, top, rect.right, rect.bottom};
    dc.DrawText(line, band, DT_LEFT | DT_EXPANDTABS | kSingleLine);
    top += step;
  }
  dc.RestoreFont();
}

void TVellMtxPrintout::DrawPageHeader(const TRect& rect) {
  std::string text;
  GetPageHeaderText(text);
  LOGFONTA record{};
  if (!GetGridFont(record))
    return;
  TRect band = rect;
  DrawTextInRect(band, 0, rect.right, TFont(record), DT_CENTER, text, 0);
}
