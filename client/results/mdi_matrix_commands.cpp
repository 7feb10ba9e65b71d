// The commands of a result-matrix window other than paging and saving: copying, highlighting, the session's
// retrieval, font, filter, lock, the header pop-up, the text export, the properties and printing.
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "client/jobs/progress_dialog.h"
#include "client/jobs/save_progress.h"
#include "client/results/filter_number_dialog.h"
#include "client/results/mdi_matrix.h"
#include "client/results/result_printing.h"
#include "client/shell/combo_box_gadget.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/export_dialog.h"
#include "client/shell/file_utilities.h"
#include "client/shell/matrix_info_dialog.h"
#include "client/shell/qel_app.h"
#include "client/shell/shell_ids.h"
#include "client/shell/variable_definitions_check.h"
#include "engine/export/export_settings.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session_var.h"
#include "engine/session/survival_parameters.h"
#include "library/core/qm_exception.h"
#include "library/formats/qm_number_filter.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/printer.h"
#include "platform/ui/win_values.h"

namespace {

// Carries out a result window's commands on the selected labels, the current page or the whole
// matrix, and answers when they are enabled. Grid commands start from the selected labels or from
// the hit column or row. Page and session copies are built completely in a string stream before
// the clipboard is emptied. Copying all pages, exporting and printing open the matrix for reading
// first and close it again only when their own call opened it, so a reading begun elsewhere stays
// open. A QmException gets the failing method added to its call path and ends in the exception
// dialog.
constexpr const char* kClass = "TMDIMatrix";
// Bits tested in a page's flags by CopyFilterToPairedPage, which also searches the matrix for a
// page carrying one of them.
constexpr uint16_t kSurvivalLifePage = 0x40;
constexpr uint16_t kSurvivalPairedPage = 0x200;
// The font dialog's sizes in points.
constexpr int kSmallestPoints = 4;
constexpr int kLargestPoints = 16;

// text without its CR characters.
std::string WithoutCarriageReturns(std::string text) {
  // Run before WithCrLf, so text that already has CR LF ends does not come out with CR CR LF.
  std::erase(text, '\r');
  return text;
}

constexpr const char* kCrLf = "\r\n";

// Every line end "\n" of text as CR LF.
std::string WithCrLf(const std::string& text) {
  std::string out;
  // The extra sixteenth leaves room for one added CR per 16 characters: 160 characters reserve
  // 170. Text with shorter lines still comes out right, the string just grows again.
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') {
      out += '\r';
    }
    out += c;
  }
  return out;
}

// The visible columns (rows) whose labels are selected.
int32_t CountSelected(const TDataMtx& grid, bool columns) {
  const TGridAxis& axis = columns ? grid.Layout().Cols() : grid.Layout().Rows();
  const QmTableDesc& page = grid.Layout().GetPage();
  int32_t count = 0;
  for (int32_t visible = 0; visible < axis.visible; ++visible) {
    // The axis runs over visible positions, while labels are looked up by page index. With column
    // 1 hidden the offsets are 0, 2, 3, so visible position 1 reads label 2. A hidden label that
    // is still selected is therefore not counted.
    const int32_t index = axis.offsets[static_cast<size_t>(visible)];
    const QmMatrixLabel* label = columns ? page.GetColLabel(index) : page.GetRowLabel(index);
    if ((label->GetFlags() & kLabelSelected) != 0) {
      ++count;
    }
  }
  return count;
}

// The page index of the first selected visible column (row), or -1.
int32_t FirstSelected(const TDataMtx& grid, bool columns) {
  const TGridAxis& axis = columns ? grid.Layout().Cols() : grid.Layout().Rows();
  const QmTableDesc& page = grid.Layout().GetPage();
  for (int32_t visible = 0; visible < axis.visible; ++visible) {
    const int32_t index = axis.offsets[static_cast<size_t>(visible)];
    const QmMatrixLabel* label = columns ? page.GetColLabel(index) : page.GetRowLabel(index);
    if ((label->GetFlags() & kLabelSelected) != 0) {
      // This is the page index, not the visible position, so it can go straight to GetColLabel and
      // SetColFilter.
      return index;
    }
  }
  return -1;
}

// The number filter a label shows its numbers with: its own, or the two-decimal default.
QmNumberFilter LabelFilter(const QmTableDesc& page, const QmMatrixLabel& label) {
  const int16_t index = label.GetFilterIndex();
  // A negative index, or one past the page's filters, falls through to the default below instead
  // of reaching GetFilter. Either way the caller gets a copy, and changing it leaves the page as
  // it was.
  if (index >= 0 && index < page.GetNumFilters()) {
    return *page.GetFilter(index);
  }
  QmNumberFilter filter;
  filter.SetRoundingVars(-2);
  filter.SetDecimalPlaces(2);
  return filter;
}

// path without its extension.
std::string WithoutExtension(const std::string& path) {
  std::filesystem::path stem(path);
  // Only the last extension goes: "a.b.txt" becomes "a.b", and a name without one is unchanged.
  return stem.replace_extension().string();
}

}  // namespace

// Writes the title, page name, grid cells and page information in that order, with tabs between
// cells. Title and information follow the window's display switches and are skipped when empty.
// With all set, the name line is written even when empty and a blank line follows the grid, so
// that pages stay apart in the joined text.
void TMDIMatrix::WritePageCopy(std::ostream& out, int32_t page, bool all) {
  const std::string title = WithCrLf(WithoutCarriageReturns(GetTitle()));
  if (TitlesShown() && !title.empty()) {
    out << title << kCrLf << kCrLf;
  }
  const std::string name = GetPageLabelText(page);
  if (all || !name.empty()) {
    out << name << kCrLf;
  }
  Grid().EditCopyPage(out, "\t", kCrLf, true, page);
  if (all) {
    out << kCrLf;
  }
  const std::string information = WithCrLf(WithoutCarriageReturns(GetInformation(page)));
  if (FootnotesShown() && !information.empty()) {
    out << information << kCrLf << kCrLf;
  }
}

// Expects the matrix to be open for reading already, which CopyPages sees to. On a cancel, out
// holds the pages written so far and the caller must drop them.
bool TMDIMatrix::WriteAllPages(std::ostream& out) {
  TProgressDialog dialog(this);
  dialog.Start(true);
  dialog.SetCaption("Copy");
  const int32_t count = matrix_->GetNumPages();
  // No percentage equals -1, so page 0 always brings the dialog up to date, even at 0 percent.
  int shown = -1;
  for (int32_t page = 0; page < count; ++page) {
    // The dialog is brought up to date (and asked for a Cancel) once per percent.
    const int percent = static_cast<int>(static_cast<int64_t>(page) * 100 / count);
    if (percent != shown) {
      shown = percent;
      char text[64];
      std::snprintf(text, sizeof text, kWritingPage, page + 1, count);
      dialog.SetText(text);
      dialog.SetPercent(percent);
      if (!dialog.ShouldContinue()) {
        return false;
      }
    }
    // Comes before the writing, so that the empty rows are marked by the time the page's cells are
    // copied.
    FlagEmptyRows(page);
    WritePageCopy(out, page, true);
  }
  dialog.SetText("Transferring memory");
  return true;
}

// The copies are made in memory with CR LF line ends; the clipboard gets them only when the copy ran to its end.
void TMDIMatrix::CopyPages(bool all) {
  bool opened = false;
  try {
    std::ostringstream text;
    if (all) {
      if (!OpenMatrixForRead("Copy", opened)) {
        return;
      }
      const bool done = WriteAllPages(text);
      if (opened) {
        matrix_->CloseForRead();
        // Cleared so that the handler below does not close the matrix a second time if a clipboard
        // call throws.
        opened = false;
      }
      // Tested only after the matrix is closed, so a cancelled copy leaves no reading open and the
      // clipboard keeps its old content.
      if (!done) {
        return;
      }
    } else {
      // The current page is copied without opening the matrix for reading and without a progress
      // dialog.
      WritePageCopy(text, currentPage_, false);
    }
    TClipboard::Empty();
    TClipboard::SetText(text.str());
  } catch (QmException& exception) {
    if (opened) {
      matrix_->CloseForRead();
    }
    exception.AddCallpath(all ? "EditCopyAllPages()" : "EditCopyPage()", kClass);
    ShowExceptionDialog(this, exception);
  }
}

void TMDIMatrix::CmCopyCell() {
  Grid().EditCopyFocusCell();
}

void TMDIMatrix::CmCopyKey() {
  // With the focus outside the grid the key copies nothing and the clipboard stays as it is.
  if (Grid().HasFocus()) {
    Grid().EditCopyFocusCell();
  }
}

void TMDIMatrix::CmSelectAllColumns() {
  Grid().EditSelectAllCols(true);
}

void TMDIMatrix::CmSelectAllRows() {
  Grid().EditSelectAllRows(true);
}

// The client opens the session in a window of its own; what it meets there it reports itself.
void TMDIMatrix::CmRetrieveSession() {
  if (TWindow* client = GetParent()) {
    // SendMessage returns only after the client has handled the request, so the address of this
    // window's own session can be passed without a copy.
    client->SendMessage(WM_OPENREQUEST, 0, reinterpret_cast<LPARAM>(&session_));
  }
}

void TMDIMatrix::CmFont() {
  TChooseFontData data;
  // CF_INITTOLOGFONTSTRUCT starts the dialog from the grid's present font, read into LogFont
  // below, and CF_LIMITSIZE is what makes SizeMin and SizeMax count.
  data.Flags =
      CF_SCREENFONTS | CF_PRINTERFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE | CF_FORCEFONTEXIST | CF_ANSIONLY;
  Grid().GetFonts().data.GetObject(data.LogFont);
  data.SizeMin = kSmallestPoints;
  data.SizeMax = kLargestPoints;
  if (TChooseFontDialog(this, data).Execute() != IDOK) {
    return;
  }
  TDataMtx& grid = Grid();
  // The focus cell is noted before the font changes and is given the focus again once the new
  // layout stands.
  const int32_t row = grid.GetFocusRow();
  const int32_t col = grid.GetFocusCol();
  grid.SetMatrixFont(data.LogFont);
  // The order matters: columns and rows are sized for the new font first, then the scroll range
  // and the slots are worked out from those sizes.
  grid.AutoSizeCols(true, TMtxSlot::kNone);
  grid.AutoSizeRows(true);
  grid.UpdateScrollRange();
  grid.LayoutSlots();
  grid.Invalidate(true);
  if (row != TMtxSlot::kNone && col != TMtxSlot::kNone) {
    grid.ChangeFocus(row, col, true);
  }
}

void TMDIMatrix::CmFilter() {
  try {
    QmTableDesc& page = Grid().Layout().GetPage();
    // Only the first selected column is changed. CeFilter enables the command for exactly one, and
    // the test below covers none.
    const int32_t column = FirstSelected(Grid(), true);
    if (column < 0) {
      return;
    }
    // The dialog works on a copy, so a cancel leaves the column's filter untouched.
    QmNumberFilter filter = LabelFilter(page, *page.GetColLabel(column));
    if (TFilterNumberDialog(this, filter, 'N').Execute() != IDOK) {
      return;
    }
    page.SetColFilter(filter, column);
    CopyFilterToPairedPage(filter, column);
    // Marks the result as changed, so that closing the window asks about saving.
    Grid().SetModified(true);
    Grid().Invalidate(true);
  } catch (QmException& exception) {
    exception.AddCallpath("CmFilter()", kClass);
    ShowExceptionDialog(this, exception);
  }
}

// Survival results whose life pages come in pairs show one filter on both pages of a pair.
void TMDIMatrix::CopyFilterToPairedPage(const QmNumberFilter& filter, int32_t column) {
  if (session_.GetSessionType() != TSession::kSurvival ||
      session_.GetParameter(survival_parameters::kPeriodMethod) == 0) {
    return;
  }
  const uint16_t kind = Grid().Layout().GetPage().GetFlags();
  int32_t target = -1;
  // From a page with kSurvivalLifePage, a standard life table sends the filter to the first page
  // with kSurvivalPairedPage. That case is tested first, so it wins when kPeriodDetail is set too.
  // Where neither case applies, target stays -1 and nothing is copied.
  if ((kind & kSurvivalLifePage) != 0 && session_.GetParameter(survival_parameters::kStandardLifeTable) != 0) {
    target = matrix_->FindPageWithFlag(kSurvivalPairedPage);
  } else if (((kind & kSurvivalLifePage) != 0 || (kind & kSurvivalPairedPage) != 0) &&
             session_.GetParameter(survival_parameters::kPeriodDetail) != 0) {
    target = matrix_->FindPageWithFlag(kSurvivalLifePage);
  }
  if (target < 0 || target == currentPage_) {
    return;
  }
  VellMatrix2& paired = *matrix_->GetPage(target);
  // The paired page may have fewer columns: with 5 labels the last index is 4, so a filter from
  // column 5 is not passed on.
  if (column < paired.GetNumColLabels()) {
    paired.SetColFilter(filter, column);
  }
}

void TMDIMatrix::CmLock() {
  TDataMtx& grid = Grid();
  // Selected columns win over selected rows, as in CeLock. The selection only picks the direction;
  // the column or row locked is the one last hit.
  if (CountSelected(grid, true) > 0) {
    grid.LockCol(grid.GetHitCol());
  } else {
    grid.LockRow(grid.GetHitRow());
  }
}

void TMDIMatrix::OpenPopupMenu(bool columns) {
  TDataMtx& grid = Grid();
  // A right click that hit no header opens no menu, but the grid's mouse mode must still be reset,
  // as it is after the menu closes.
  if ((columns ? grid.GetHitCol() : grid.GetHitRow()) == TMtxSlot::kNone) {
    grid.ResetMouseMode();
    return;
  }
  TPoint point = grid.GetRightClickPoint();
  point.x += 2;
  // The click point comes from the grid, so the title's height is added before this window
  // converts the point to screen coordinates.
  point.y += client_->TitleStatic().GetWindowRect().Height() + 9;
  ClientToScreen(point);
  TPopupMenu menu;
  menu.AppendMenu(MF_STRING, kPopupOrder, "&Order...");
  menu.AppendMenu(MF_STRING, kPopupFilter, "&Filter...");
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING, kPopupLock, "&Lock");
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point, 0, GetHandle());
  grid.ResetMouseMode();
}

void TMDIMatrix::CmExportText() {
  try {
    const std::string baseName = fileName_.empty() ? InWorkingFolder("export") : WithoutExtension(fileName_);
    const int32_t kind = session_.GetSessionType();
    // True only for rate and frequency sessions with at least one variable in the row, column or
    // page dimension.
    const bool tables = (kind == TSession::kRate || kind == TSession::kFrequency) &&
                        (session_.GetNumVariablesInDimension(TSessionVar::kRow) > 0 ||
                         session_.GetNumVariablesInDimension(TSessionVar::kColumn) > 0 ||
                         session_.GetNumVariablesInDimension(TSessionVar::kPage) > 0);
    TExportSettings settings;
    TExportDialog dialog(this, settings, baseName, session_.IsCaseListing() != 0, tables);
    bool opened = false;
    // The dialog runs first, so a cancel never opens the matrix; a failed opening has already
    // shown its alert.
    if (dialog.Execute() != IDOK || !OpenMatrixForRead("Export", opened)) {
      return;
    }
    if (TApplication* app = GetApplication(); app != nullptr && app->GetMainWindow() != nullptr) {
      // Repaints the area the closed dialog covered before the export starts.
      app->GetMainWindow()->UpdateWindow();
    }
    TMatrixExportRequest request;
    request.dataFile = dialog.GetDataFileName();
    request.dictionaryFile = dialog.GetDictionaryFileName();
    request.sasFile = dialog.GetSASFileName();
    // A result never saved has no file name, so the window's caption stands in as the title.
    request.title = fileName_.empty() ? GetCaption() : fileName_;
    request.flagsShown = Grid().GetShowFlags();
    try {
      Export(settings, request);
    } catch (...) {
      if (opened) {
        matrix_->CloseForRead();
      }
      throw;
    }
    if (opened) {
      matrix_->CloseForRead();
    }
  } catch (QmException& exception) {
    exception.AddCallpath("CmExportText()", kClass);
    ShowExceptionDialog(this, exception);
  }
}

bool TMDIMatrix::RunExport(const std::function<bool(QmProgressInterface&)>& exporter) {
  TProgressDialog dialog(this);
  dialog.Start(true);
  dialog.SetCaption("Export");
  // Built on dialog and declared after it, so it is destroyed first.
  QmSaveProgress progress(dialog);
  return exporter(progress);
}

void TMDIMatrix::CmProperties() {
  TMtxInfoDialog(this, matrix_.get(), &session_, fileName_).Execute();
}

// The information is laid out as the first page of a printout on the application's printer, so a printer is needed.
void TMDIMatrix::CmCopySessionInfo() {
  TPrinter& printer = GetQelApp()->GetPrinter();
  if (printer.GetError() != 0) {
    MessageBox(
        "When copying session information to the clipboard, line breaks are based on printer settings.  You can not "
        "copy without a defined printer.",
        "Copy Session Information", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  try {
    printer.GetSetup().FromPage = 1;
    printer.GetSetup().ToPage = 1;
    // Filled before the clipboard is emptied, so an exception while writing leaves the old
    // clipboard content in place.
    std::ostringstream text;
    GetResultPrinting().WriteSessionInfo(*this, text);
    TClipboard::Empty();
    TClipboard::SetText(text.str());
  } catch (QmException& exception) {
    exception.AddCallpath("CmCopySessionInfo()", kClass);
    ShowExceptionDialog(this, exception);
  }
}

// A matrix file changed elsewhere prints nothing; definitions left out are left out of this printout only.
void TMDIMatrix::PrintMatrix(bool preview) {
  const std::string operation = preview ? "Print Preview" : "Print";
  bool opened = false;
  // A changed file is reported first and ends the command before any attempt to open it.
  if (ReportFileChanged(operation) || !OpenMatrixForRead(operation, opened)) {
    return;
  }
  bool printed = false;
  try {
    bool includeDefinitions = true;
    if (BuildVariableDefinitions(this, session_, includeDefinitions)) {
      // Set before printing starts, so the window's page is shown again even when printing throws.
      printed = true;
      // Both guards need names: they last to the end of this block and so cover the whole Print
      // call, while unnamed temporaries would be gone before it.
      const TUserDefinitionsLeftOut leftOut(includeDefinitions);
      const TPrintingFlag printing(*GetQelApp());
      GetResultPrinting().Print(*this, preview);
    }
  } catch (QmException& exception) {
    exception.AddCallpath(preview ? "CmPrintPreview()" : "CmPrint()", kClass);
    ShowExceptionDialog(this, exception);
  }
  if (printed) {
    // Shows the window's own page again while the matrix is still open for reading, hence before
    // CloseForRead.
    ShowPage();
  }
  if (opened) {
    matrix_->CloseForRead();
  }
  if (printed) {
    Grid().Invalidate(true);
    Grid().SetFocus();
  }
}

void TMDIMatrix::CePrint(TCommandEnabler& enabler) {
  TQelApp* app = GetQelApp();
  enabler.Enable(app != nullptr && app->GetPrinter().GetError() == 0);
}

void TMDIMatrix::CeCopyCell(TCommandEnabler& enabler) {
  enabler.Enable(Grid().HasFocus());
}

void TMDIMatrix::CeAllPages(TCommandEnabler& enabler) {
  enabler.Enable(matrix_->GetNumPages() > 1);
}

void TMDIMatrix::CeFont(TCommandEnabler& enabler) {
  // The font dialog also lists printer fonts, so the command needs a usable printer just as
  // printing does.
  CePrint(enabler);
}

void TMDIMatrix::CeFilter(TCommandEnabler& enabler) {
  enabler.Enable(CountSelected(Grid(), true) == 1 && session_.IsCaseListing() == 0);
}

// With columns selected: checked when the hit column lies among the locked ones; while some are locked, only then
// enabled, else while the grid shows its first column. Likewise rows when only rows are selected.
void TMDIMatrix::CeLock(TCommandEnabler& enabler) {
  const TDataMtx& grid = Grid();
  const bool columns = CountSelected(grid, true) > 0;
  if (!columns && CountSelected(grid, false) == 0) {
    enabler.Enable(false);
    enabler.SetCheck(BF_UNCHECKED);
    return;
  }
  const TGridAxis& axis = columns ? grid.Layout().Cols() : grid.Layout().Rows();
  const int32_t hit = columns ? grid.GetHitCol() : grid.GetHitRow();
  // With 2 columns locked, a hit on column 1 is checked and enabled, and a hit on column 4 is
  // unchecked and disabled. With none locked nothing is checked, and the command is enabled only
  // at scroll position 0.
  const bool within = hit >= 0 && hit < axis.locked;
  enabler.SetCheck(within ? BF_CHECKED : BF_UNCHECKED);
  const int position = columns ? grid.Scroller().XPos : grid.Scroller().YPos;
  enabler.Enable(axis.locked > 0 ? within : position == 0);
}

void TMDIMatrix::CeFirst(TCommandEnabler& enabler) {
  enabler.Enable(currentPage_ > 0 && matrix_->GetNumPages() > 1);
}

void TMDIMatrix::CePrevious(TCommandEnabler& enabler) {
  enabler.Enable(currentPage_ > 0);
}

void TMDIMatrix::CeNext(TCommandEnabler& enabler) {
  // Pages count from 0: of 5 pages, page 3 still has a next one and page 4 does not. With no pages
  // the limit is -1, so the command stays disabled.
  enabler.Enable(currentPage_ < matrix_->GetNumPages() - 1);
}

void TMDIMatrix::CeSave(TCommandEnabler& enabler) {
  enabler.Enable(!matrix_->IsReadOnly());
}

void TMDIMatrix::CeSelector(TCommandEnabler& enabler) {
  // Also disabled while the selector has not been filled yet, as its count is then 0.
  enabler.Enable(selector_->GetCount() > 1);
}
