/*
 * Answers the printout's hooks from a result grid, which paints its own sections onto the printer.
 * The grid's selected page is shared state: SelectResultPage sets it, and the footnote,
 * page-header and section hooks then read or paint that page, so it must be called before them.
 * PlaceSections walks through all matrix pages in this way, splitting the rows and columns of each
 * to fit the paper. PrepareGrid and RestoreGrid bracket the work, and the scroll position saved at
 * construction is given back at the end.
 */
#include "client/printing/zmx_printout.h"

#include <cstring>
#include <memory>
#include <vector>

#include "client/jobs/progress_dialog.h"
#include "client/printing/split_result_axis.h"
#include "client/results/data_mtx.h"
#include "engine/matrix/qm_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/text_section.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_text_util.h"
#include "platform/ui/dc.h"
#include "platform/ui/print_dc.h"
#include "platform/ui/text_layout.h"

namespace {

// These two bits are tested in the matrix's flags. The same 0x400 in a page's flags has another
// use, in MatrixPageKind.
constexpr uint16_t kHideTitlesBit = 0x400;
constexpr uint16_t kHideFootnotesBit = 0x800;
// The row flag bits that mark the empty rows of prevalence and survival pages.
constexpr uint16_t kPrevalenceEmptyRows = 128;
// 576 is 0x240, two bits at once, while the prevalence value is the single bit 0x80.
constexpr uint16_t kSurvivalEmptyRows = 576;
constexpr int32_t kPagesWithoutProgress = 100;

// Without leading and trailing blanks.
std::string Trimmed(std::string text) {
  QmDeblank(text.data(), true, true);
  // The blanks are removed inside the buffer, which leaves the string's size as it was; the resize
  // cuts it at the terminator.
  text.resize(std::strlen(text.c_str()));
  return text;
}

}  // namespace

// The first matching bit decides, so the order of the tests matters: survival flags 0x240 give 0,
// not 2, and prevalence flags 0x140 give 7, not 1. Without a matching bit the kinds are 8 for
// prevalence and 4 for survival.
int MatrixPageKind(int32_t sessionType, uint16_t pageFlags) {
  switch (sessionType) {
    case TSession::kMpSir:
      return kMpSirPageKind;
    case TSession::kPrevalence:
      if ((pageFlags & 0x40) != 0)
        return 7;
      return (pageFlags & 0x100) != 0 ? 1 : 8;
    case TSession::kSurvival:
      if ((pageFlags & 0x40) != 0)
        return 0;
      if ((pageFlags & 0x80) != 0)
        return 1;
      if ((pageFlags & 0x200) != 0)
        return 2;
      return (pageFlags & 0x400) != 0 ? 3 : 4;
    default:
      return kRatePageKind;
  }
}

TZmxPrintout::TZmxPrintout(TPrinter& printer, const std::string& title, TDataMtx& grid, const std::string& appTitle,
                           const TSession& session, bool noQuestion, int left, int top, int right, int bottom)
    : TVellMtxPrintout(printer, title, &grid, appTitle, session, noQuestion, left, top, right, bottom),
      grid_(grid),
      savedX_(grid.Scroller().XPos),
      savedY_(grid.Scroller().YPos) {
  // Read once, at construction, whereas the bit that hides titles is read again at each request.
  SetFootnotesHidden((grid.GetMatrix().GetFlags() & kHideFootnotesBit) != 0);
}

void TZmxPrintout::PrepareGrid() {
  grid_.BeginPrintLayout();
}

void TZmxPrintout::DrawInformationPage(const TRect& rect) {
  DrawInformationLines(rect, grid_.GetMatrix().GetInformation());
}

// The grid leaves printing mode on its former page first, so that a change of page kind cannot reset the scroll
// position given back to it.
void TZmxPrintout::RestoreGrid() {
  grid_.EndPrintLayout();
  grid_.Scroller().ScrollTo(savedX_, savedY_);
}

bool TZmxPrintout::GetGridFont(LOGFONTA& record) {
  grid_.UpdateWindow();
  record = grid_.GetFonts().data.GetObject();
  // There is a font in every case here, so the hook's false answer does not occur for this grid.
  return true;
}

bool TZmxPrintout::GetTitlesHidden() {
  return (grid_.GetMatrix().GetFlags() & kHideTitlesBit) != 0;
}

// Rate and frequency sessions take the text from the grid's print information, the others from the
// footnote of the selected page.
int TZmxPrintout::GetFootnoteText(std::string& text) {
  const int32_t type = session_.GetSessionType();
  text = type == TSession::kRate || type == TSession::kFrequency ? grid_.GetPrintInformation()
                                                                 : std::string(grid_.GetPage().GetFootnote());
  return static_cast<int>(TTextSection::SplitLines(text).size());
}

void TZmxPrintout::GetPageHeaderText(std::string& text) {
  const QmMatrixLabel& name = *grid_.GetPage().GetNameLabel();
  text.clear();
  for (int16_t i = 0; i < name.GetNumLabels(); ++i) {
    // The slash depends on the position alone, so an empty label keeps its place: "A", "" and "C"
    // give "A//C".
    if (i > 0)
      text += '/';
    text += Trimmed(name.GetLabel(i));
  }
}

// Lines that are blank after trimming are dropped, so the number answered matches the lines in
// text and no height is reserved for empty ones.
int TZmxPrintout::GetTitleText(std::string& text) {
  std::vector<std::string> lines;
  if (!GetTitlesHidden()) {
    for (const std::string& line : TTextSection::SplitLines(grid_.GetMatrix().GetTitle())) {
      const std::string trimmed = Trimmed(line);
      if (!trimmed.empty())
        lines.push_back(trimmed);
    }
  }
  text = TTextSection::JoinLines(lines);
  return static_cast<int>(lines.size());
}

void TZmxPrintout::DrawSection(const TRect& rect, const TPrintSection& section) {
  // The section's first column and row become the grid's origin before the slots are laid out in
  // the rectangle and painted. Paint gets a copy because rect is const.
  grid_.SetPrintOrigin(section.firstCol, section.firstRow);
  grid_.LayoutSlots(&rect);
  TRect area = rect;
  grid_.Paint(*DC, false, area);
}

void TZmxPrintout::SelectResultPage(int32_t page) {
  const int32_t type = session_.GetSessionType();
  const uint16_t rowBits =
      type == TSession::kPrevalence ? kPrevalenceEmptyRows : (type == TSession::kSurvival ? kSurvivalEmptyRows : 0);
  grid_.SelectPrintPage(page, rowBits);
  // The flags belong to the page just selected, so this must follow SelectPrintPage.
  SetPageKind(MatrixPageKind(type, grid_.GetPage().GetFlags()));
}

// The function's whole body is a try block, and the macro on the next line has to supply its
// handler.
bool TZmxPrintout::SetupSections() try { return PlaceSections(); }
QM_TRAIL("SetupSections()", "TZmxPrintout")

bool TZmxPrintout::PlaceSections() {
  const int32_t pages = grid_.GetMatrix().GetNumPages();
  std::unique_ptr<TProgressDialog> progress;
  // 100 pages are placed without a dialog, 101 with one. The unique_ptr destroys it on each way
  // out, early returns included.
  if (pages > kPagesWithoutProgress) {
    progress = std::make_unique<TProgressDialog>(&grid_);
    progress->Start(true);
    progress->SetCaption("Matrix Print");
    progress->SetText("Preparing Matrix Printout Pages");
  }
  TPrintSections& sections = Sections();
  for (int32_t page = 0; page < pages; ++page) {
    SelectResultPage(page);
    // The footnote height belongs to the selected page and shortens the room for rows only: a page
    // height of 700 with footnotes of 40 leaves 660, while the columns get the full width.
    const int f = GetFootnoteHeight();
    const TAxisSplit rows = SplitResultAxis(grid_.GetPage(), true, sections.GetPageHeight() - f);
    const TAxisSplit cols = SplitResultAxis(grid_.GetPage(), false, sections.GetPageWidth());
    if (!sections.PlaceResultPage(page, GetPageKind(), f, rows, cols)) {
      SetResultPrintPages(1);
      return false;
    }
    if (progress) {
      // The product is formed in 64 bits because page * 100 would overflow 32 bits above some 21
      // million pages. Page index 49 of 200 gives 50 * 100 / 200 = 25.
      progress->SetPercent(static_cast<int>(static_cast<int64_t>(page + 1) * 100 / pages));
      // Asked after each placed page, the last one included, so a cancel at the very end still
      // answers false.
      if (!progress->ShouldContinue()) {
        SetResultPrintPages(0);
        return false;
      }
    }
  }
  return true;
}
