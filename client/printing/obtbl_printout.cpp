/*
 * Prints a listing by letting its own grid paint pieces of itself. PrepareGrid puts the grid into
 * print mode and notes whether only selected rows are wanted; PlaceSections, which depends on
 * that, cuts columns and records into sections and sets the page count. DrawSection then turns a
 * page and section into a record using rowsPerBlock_, so it needs the layout done first.
 * RestoreGrid undoes the print mode, from the destructor if need be.
 */
#include "client/printing/obtbl_printout.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "client/printing/split_result_axis.h"
#include "client/results/record_grid.h"
#include "client/results/record_grid_model.h"
#include "client/results/table_scroller.h"
#include "engine/session/text_section.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_file.h"
#include "platform/ui/print_dc.h"
#include "platform/ui/print_dialog.h"
#include "platform/ui/printer.h"

namespace {

// Without a result title the rows may use the space of the title's gap.
constexpr int kTitleGap = 6;

}  // namespace

// The scroll position is saved here, before PrepareGrid switches the grid to print mode, so that
// RestoreGrid can return to it.
TObtblPrintout::TObtblPrintout(TPrinter& printer, const std::string& title, TDataTable& grid,
                               const std::string& appTitle, const TSession& session, bool noQuestion, int left, int top,
                               int right, int bottom)
    : TVellMtxPrintout(printer, title, &grid, appTitle, session, noQuestion, left, top, right, bottom),
      grid_(grid),
      savedX_(grid.GetTableScroller().XPos),
      savedY_(grid.GetTableScroller().YPos) {
  SetFootnotesHidden(!grid.IsShowFootnotes());
  SetTableMode();
}

// A print job that ends without EndPrinting (an error, a preview closed early) still gives the grid back.
TObtblPrintout::~TObtblPrintout() {
  // A grid already given back is not restored a second time. The catch matters because an
  // exception leaving a destructor ends the program.
  if (grid_.IsPrintMode()) {
    try {
      RestoreGrid();
    } catch (const QmException&) {
      // The grid is out of print mode; its scroll position stays where printing left it.
    }
  }
}

void TObtblPrintout::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
  TVellMtxPrintout::GetDialogInfo(minPage, maxPage, selFromPage, selToPage);
  if (grid_.HasSelectedRows()) {
    // The selection consists of rows, not pages, so an open page range stands for it; PrepareGrid
    // learns from PD_SELECTION whether it was chosen.
    selFromPage = 1;
    selToPage = INT_MAX;
  }
}

void TObtblPrintout::PrepareGrid() {
  selectionOnly_ = (printer_.GetSetup().Flags & PD_SELECTION) != 0;
  grid_.BeginPrint(selectionOnly_);
}

void TObtblPrintout::DrawInformationPage(const TRect& rect) {
  std::string text;
  InformationLines(2, text);
  DrawInformationLines(rect, text);
}

void TObtblPrintout::RestoreGrid() {
  // EndPrint goes first, so that a failing ScrollTo cannot leave the grid in print mode.
  grid_.EndPrint();
  grid_.GetTableScroller().ScrollTo(savedX_, savedY_);
}

bool TObtblPrintout::GetGridFont(LOGFONTA& record) {
  grid_.UpdateWindow();
  // A grid without a font yields false and leaves record untouched.
  if (grid_.GetNormalFont() == nullptr) {
    return false;
  }
  record = grid_.GetNormalFont()->GetObject();
  return true;
}

bool TObtblPrintout::GetTitlesHidden() {
  return !grid_.IsShowTitle();
}

int TObtblPrintout::InformationLines(int32_t part, std::string& text) const {
  text = record_grid::InformationPart(grid_.GetFile().GetInformation().GetCString(), part);
  // Empty text is counted as 0 lines here, without asking SplitLines.
  return text.empty() ? 0 : static_cast<int>(TTextSection::SplitLines(text).size());
}

int TObtblPrintout::GetFootnoteText(std::string& text) {
  if (!grid_.IsShowFootnotes()) {
    text.clear();
    return 0;
  }
  return InformationLines(1, text);
}

void TObtblPrintout::GetPageHeaderText(std::string& text) {
  text.clear();
}

int TObtblPrintout::GetTitleText(std::string& text) {
  if (GetTitlesHidden()) {
    text.clear();
    return 0;
  }
  return InformationLines(0, text);
}

// Result print page k prints record block k / (printed pages of sections); a section past the last record stays
// empty.
void TObtblPrintout::DrawSection(const TRect& rect, const TPrintSection& section) {
  const int32_t pages = Sections().GetPrintPageCount();
  // The division comes first and drops the remainder. With 3 printed pages of sections and 40 rows
  // to a block, result pages 0 to 2 start at record 0 and pages 3 to 5 at record 40. For blocks
  // side by side, firstRow adds the block's own offset.
  const int32_t record = GetResultPageIndex() / pages * rowsPerBlock_ + section.firstRow;
  QmFile& file = grid_.GetFile();
  if (record >= file.GetRecordsInSelection()) {
    return;
  }
  // record counts from 0, the file's selected records from 1.
  file.GotoSelectedRecord(record + 1);
  grid_.SetPrintOrigin(section.firstCol, record);
  TRect area = rect;
  static_cast<TWindow&>(grid_).Paint(*DC, false, area);
}

void TObtblPrintout::SelectResultPage(int32_t) {
  SetPageKind(kTablePageKind);
}

bool TObtblPrintout::SetupSections() try { return PlaceSections(); }
QM_TRAIL("SetupSections()", "TObtblPrintout")

bool TObtblPrintout::PlaceSections() {
  TPrintSections& sections = Sections();
  rowsToPrint_ = selectionOnly_ ? grid_.GetRowSet().GetNumInSet() : grid_.GetFile().GetRecordsInSelection();
  const int footnotes = GetFootnoteHeight();
  const int available = sections.GetPageHeight() - grid_.GetHeaderHeight() - footnotes - titleLineHeight_ -
                        (GetResultTitleHeight() == 0 ? kTitleGap : 0);
  // At least 1, because the next line divides by it.
  const int rowHeight = std::max(grid_.GetRowHeight(), 1);
  const int32_t perPage = available / rowHeight;
  std::vector<int> widths;
  for (const int32_t field : grid_.GetColumnOrder()) {
    widths.push_back(grid_.GetFieldWidth(field));
  }
  const TAxisSplit columns = SplitSizes(widths, grid_.GetPrintNumberWidth(), sections.GetPageWidth());
  // perPage is 0 or negative when titles, header and footnotes use up the page. It must be
  // positive from here on, as it serves as a divisor below.
  if (perPage <= 0 || !columns.fits) {
    SetResultPrintPages(1);
    return false;
  }
  const int32_t blockRows = std::min(perPage, rowsToPrint_);
  const int blockHeight = rowHeight * blockRows + grid_.GetHeaderHeight();
  const auto width = static_cast<int>(columns.total);
  const int pageWidth = sections.GetPageWidth();
  if (pageWidth >= width) {
    sections.StartSectionRow(blockHeight, footnotes, true, true);
    int used = 0;
    int32_t blocks = 0;
    // Blocks go side by side while there is width and rows are left. On a page 1000 wide, blocks
    // of 300 with a gap of 20 give three: used grows to 320, 640 and 960, and a fourth would need
    // 1260. With 40 rows each and 200 rows to print, rowsPerBlock_ is 120 and the page count (200
    // + 119) / 120 = 2.
    while (used + width < pageWidth && blocks * perPage < rowsToPrint_) {
      sections.AddSection(0, 0, blocks * perPage, width, blockHeight);
      used += width + sections.GetGap();
      ++blocks;
    }
    // An empty listing places no block; the 1 then keeps the next line from dividing by 0, and the
    // page count becomes 0.
    rowsPerBlock_ = std::max(blocks * perPage, 1);
    SetResultPrintPages((rowsToPrint_ + rowsPerBlock_ - 1) / rowsPerBlock_);
  } else if (rowsToPrint_ < perPage) {
    rowsPerBlock_ = std::max(rowsToPrint_, 1);
    for (size_t piece = 0; piece < columns.starts.size(); ++piece) {
      // All rows fit into one block here, so the column pieces are stacked down the page. With 800
      // of 1000 used, a block of 300 starts a new page.
      const bool newPage = sections.GetPageHeight() < sections.GetUsedHeight() + blockHeight;
      sections.StartSectionRow(blockHeight, footnotes, true, newPage);
      sections.AddSection(0, columns.starts[piece], 0, columns.sizes[piece], blockHeight);
    }
    SetResultPrintPages(sections.GetPrintPageCount());
  } else {
    rowsPerBlock_ = perPage;
    for (size_t piece = 0; piece < columns.starts.size(); ++piece) {
      sections.StartSectionRow(sections.GetPageHeight(), footnotes, true, true);
      sections.AddSection(0, columns.starts[piece], 0, columns.sizes[piece], blockHeight);
    }
    // Rounded up, so a last partial block gets its pages too: 100 rows at 40 a page make 3 blocks,
    // and with 3 column pieces 9 pages.
    const int32_t blocks = (rowsToPrint_ + perPage - 1) / perPage;
    SetResultPrintPages(static_cast<int>(columns.starts.size()) * blocks);
  }
  return true;
}
