/*
 * Runs a result window around one matrix: it shows a page in the grid, moves between pages,
 * applies options and saves. Page commands and the selector meet in GoToPage, which sets the
 * current page and has ShowPage load it into the grid. The matrix may live in a file that changes
 * on disk, so operations that depend on it ask ReportFileChanged first and stop when it reports a
 * change. The grid's modified mark links the parts: options set it, a successful save clears it,
 * and closing asks about it.
 */
#include "client/results/mdi_matrix.h"

#include <algorithm>
#include <utility>

#include "client/jobs/progress_dialog.h"
#include "client/jobs/save_progress.h"
#include "client/results/matrix_saving.h"
#include "client/results/result_child.h"
#include "client/shell/combo_box_gadget.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/layout_metrics.h"
#include "client/shell/qel_app.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "platform/ui/cursor.h"
#include "platform/ui/font.h"
#include "platform/ui/gadgets.h"
#include "platform/ui/text_list.h"
#include "platform/ui/win_values.h"

namespace {

// A set bit hides the part, so a flag word of 0 shows everything. The values equal those of the
// options dialogs and have to change together with them.
constexpr uint16_t kHideTitlesBit = 0x400;
constexpr uint16_t kHideFootnotesBit = 0x800;
constexpr uint16_t kHideFlagsBit = 0x1000;

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded; any other character has to match exactly, so names that differ in
    // the case of an accented letter count as different.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Holds the session and the matrix as a base of the window, because the client window handed to
// the next base is built from both. This base has to stay declared ahead of TMDIChild, since bases
// are constructed in the order of their declaration.
TMatrixWindowParts::TMatrixWindowParts(const TSession& session, std::unique_ptr<VellMatrix3> matrix)
    : session_(session), matrix_(std::move(matrix)) {}

TMatrixWindowParts::~TMatrixWindowParts() = default;

TMDIMatrix::TMDIMatrix(TMDIClient& parent, const TSession& session, std::unique_ptr<VellMatrix3> matrix,
                       const std::string& fileName)
    : TMatrixWindowParts(session, std::move(matrix)),
      TMDIChild(parent, "", std::make_unique<TMatrixClient>(session_, *matrix_)),
      client_(static_cast<TMatrixClient*>(GetClientWindow())),
      fileName_(fileName) {
  CreateMenuAndGadgets();
}

// A window that goes while its gadgets are in the bar takes them out first: the page selector would otherwise tell
// a window that is gone.
TMDIMatrix::~TMDIMatrix() {
  if (gadgets_.IsShown()) {
    HideGadgets();
  }
}

const TResponseTable& TMDIMatrix::Table() {
  using W = TMDIMatrix;
  // Built once, on first use, and chained to the base window's table. The page range sends four
  // ids to one handler, so the ids of the previous and next page have to stay between those of the
  // first and last. Select-all for columns has a menu id and a key id with the same handler, and
  // the popup ids for filter and lock share theirs in the same way.
  static const TResponseTableFor<W> table(TMDIChild::Table(), {CommandRange(kFirstPage, kLastPage, &W::CmPage),
                                                               Command(kPageSelector, &W::CmPageSelected),
                                                               Command(kCopyCell, &W::CmCopyCell),
                                                               Command(kCopyKey, &W::CmCopyKey),
                                                               Command(kCopyPage, &W::CmCopyPage),
                                                               Command(kCopyAllPages, &W::CmCopyAllPages),
                                                               Command(kSelectAllColumns, &W::CmSelectAllColumns),
                                                               Command(kSelectAllKey, &W::CmSelectAllColumns),
                                                               Command(kSelectAllRows, &W::CmSelectAllRows),
                                                               Command(kRetrieveSession, &W::CmRetrieveSession),
                                                               Command(kFont, &W::CmFont),
                                                               Command(kFilter, &W::CmFilter),
                                                               Command(kPopupFilter, &W::CmFilter),
                                                               Command(kLock, &W::CmLock),
                                                               Command(kPopupLock, &W::CmLock),
                                                               Command(kExportText, &W::CmExportText),
                                                               Command(kProperties, &W::CmProperties),
                                                               Command(kSave, &W::CmSave),
                                                               Command(kSaveAs, &W::CmSaveAs),
                                                               Command(kCopySessionInfo, &W::CmCopySessionInfo),
                                                               Command(kPrint, &W::CmPrint),
                                                               Command(kPrintPreview, &W::CmPrintPreview),
                                                               CommandEnabler(kPrint, &W::CePrint),
                                                               CommandEnabler(kPrintPreview, &W::CePrint),
                                                               CommandEnabler(kCopyCell, &W::CeCopyCell),
                                                               CommandEnabler(kCopyAllPages, &W::CeAllPages),
                                                               CommandEnabler(kFont, &W::CeFont),
                                                               CommandEnabler(kFilter, &W::CeFilter),
                                                               CommandEnabler(kPopupFilter, &W::CeFilter),
                                                               CommandEnabler(kLock, &W::CeLock),
                                                               CommandEnabler(kPopupLock, &W::CeLock),
                                                               CommandEnabler(kFirstPage, &W::CeFirst),
                                                               CommandEnabler(kPreviousPage, &W::CePrevious),
                                                               CommandEnabler(kNextPage, &W::CeNext),
                                                               CommandEnabler(kLastPage, &W::CeNext),
                                                               CommandEnabler(kSave, &W::CeSave),
                                                               CommandEnabler(kPageSelector, &W::CeSelector)});
  return table;
}

void TMDIMatrix::CreateMenuAndGadgets() {
  SetMenuDescr(TMenuDescr("MatrixMenu", 0, 1, 0, 1, 1, 0));
  auto selector = std::make_unique<TComboBoxAsGadget>(nullptr, kPageSelector, ScaledPixels(kSelectorWidth),
                                                      ScaledPixels(kSelectorHeight), this);
  // The gadget added below takes ownership of the selector; this pointer is kept for filling and
  // selecting later.
  selector_ = selector.get();
  gadgets_.AddButton(kSaveBitmap, kSave);
  gadgets_.AddSeparator();
  gadgets_.AddButton(kOptions, kOptions);
  gadgets_.AddSeparator();
  gadgets_.AddButton(kFirstPage, kFirstPage);
  gadgets_.AddButton(kPreviousPage, kPreviousPage);
  gadgets_.Add(std::make_unique<TControlGadget>(std::move(selector)));
  gadgets_.AddButton(kNextPage, kNextPage);
  gadgets_.AddButton(kLastPage, kLastPage);
  gadgets_.AddSeparator();
  gadgets_.AddButton(kPrint, kPrint);
  gadgets_.AddSeparator();
}

void TMDIMatrix::SetupWindow() {
  TMDIChild::SetupWindow();
  // Only a matrix without a file takes a number, so opened files leave no gaps in the numbering.
  // UpdateCaption below needs the number.
  if (fileName_.empty()) {
    windowNumber_ = NextWindowNumber();
  }
  Grid().SetShowFlags((matrix_->GetFlags() & kHideFlagsBit) == 0);
  // Cleared after the flag display is set, so that setting up the window does not count as a
  // change of the matrix.
  Grid().SetModified(false);
  SetupHeaderFooter();
  UpdateCaption();
  ShowPage();
  Grid().SetFocus();
  client_->FitWindowToGrid();
}

void TMDIMatrix::UpdateCaption() {
  std::string caption;
  if (!fileName_.empty()) {
    caption = NameAndExtension(fileName_);
    if (matrix_->IsReadOnly()) {
      caption += " (Read-only)";
    }
  } else {
    QmString kind;
    session_.GetSessionTypeName(kind);
    caption = std::string(kind.GetCString()) + " Matrix-" + std::to_string(windowNumber_);
  }
  SetCaption(caption);
}

bool TMDIMatrix::TitlesShown() const {
  return (matrix_->GetFlags() & kHideTitlesBit) == 0;
}

bool TMDIMatrix::FootnotesShown() const {
  return (matrix_->GetFlags() & kHideFootnotesBit) == 0;
}

// Returns 0 when no column of the page has one of the bits, 1 when all that have one are hidden,
// and 2 as soon as one of them is visible. Two matching columns, the first hidden and the second
// visible, give 2.
int32_t TMDIMatrix::GetLabelFlagState(uint32_t bits, int32_t page) {
  const VellMatrix2& shown = *matrix_->GetPage(page);
  int32_t state = 0;
  for (int32_t col = 0; col < shown.GetNumColLabels(); ++col) {
    const uint32_t flags = shown.GetColLabel(col)->GetFlags();
    if ((flags & bits) == 0) {
      continue;
    }
    if ((flags & kLabelHidden) == 0) {
      return 2;
    }
    state = 1;
  }
  return state;
}

int TMDIMatrix::CountTextLines(const std::string& text) {
  int count = 0;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    // A line of blanks does not count. On such a line the search stops at the line break itself,
    // which is not before end; on the last line it finds nothing and gives npos. So "a", a blank
    // line and "b" count as 2, and an empty text as 0.
    if (text.find_first_not_of(" \t\r", start) < end) {
      ++count;
    }
    start = end + 1;
  }
  return count;
}

void TMDIMatrix::SetupPageFootnotes() {
  const std::string footnotes = GetInformation(-1);
  const std::string title = PageTitle(currentPage_);
  client_->TitleStatic().SetText(title);
  client_->FootnoteStatic().SetText(footnotes);
  // The middle argument asks for the matrix title alone, while the text shown above may also hold
  // the page name.
  client_->SetHeaderLines(CountTextLines(footnotes), !GetTitle().empty(), Grid().GetShowFlags());
  // Titles and footnotes each need both the flag word's consent and some text, so an empty one
  // takes no part in the display.
  client_->ShowTitles(TitlesShown() && !title.empty());
  client_->ShowFootnotes(FootnotesShown() && !footnotes.empty());
}

void TMDIMatrix::SetHidden(QmMatrixLabel& label, bool hidden) {
  label.SetFlags(hidden ? label.GetFlags() | kLabelHidden : label.GetFlags() & ~kLabelHidden);
}

// Hides the rows that have 0 in every tested column of every page. Rows start as candidates and
// drop out at their first nonzero number; the search ends early once no candidate is left. With
// three rows, a number in row 0 on page 0 and numbers in rows 1 and 2 on page 1, later pages are
// not searched. Afterwards the result is written to the rows of the pages examined and of the
// current page, which also shows rows hidden earlier.
void TMDIMatrix::HideRowsEmptyOnEveryPage(uint32_t testBits) {
  // One entry per row of page 0, so the matrix needs at least one page. 1 means no number other
  // than 0 has been found yet.
  std::vector<char> empty(static_cast<size_t>(matrix_->GetPage(0)->GetNumRowLabels()), 1);
  std::vector<int32_t> examined;
  const auto anyEmpty = [&empty] { return std::find(empty.begin(), empty.end(), 1) != empty.end(); };
  for (int32_t index = 0; index < matrix_->GetNumPages() && anyEmpty(); ++index) {
    const VellMatrix2& page = *matrix_->GetPage(index);
    examined.push_back(index);
    std::vector<int32_t> tests;
    for (int32_t col = 0; col < page.GetNumColLabels(); ++col) {
      if ((page.GetColLabel(col)->GetFlags() & testBits) != 0) {
        tests.push_back(col);
      }
    }
    // A page may have fewer or more rows than page 0; just the rows they have in common are
    // tested.
    const int32_t rows = std::min(page.GetNumRowLabels(), static_cast<int32_t>(empty.size()));
    for (int32_t row = 0; row < rows; ++row) {
      for (const int32_t col : tests) {
        if (empty[static_cast<size_t>(row)] != 0 && page.GetNumber(row, col) != 0) {
          empty[static_cast<size_t>(row)] = 0;
        }
      }
    }
  }
  // The search may have ended before it reached the current page. If it is in the list already, it
  // gets the same flags twice, which changes nothing.
  examined.push_back(currentPage_);
  for (const int32_t index : examined) {
    VellMatrix2& page = *matrix_->GetPage(index);
    for (int32_t row = 0; row < page.GetNumRowLabels(); ++row) {
      // Rows beyond the count of page 0 were not tested and are shown.
      SetHidden(*page.GetRowLabel(row),
                static_cast<size_t>(row) < empty.size() && empty[static_cast<size_t>(row)] != 0);
    }
  }
}

// Clears the hidden flag on the current page alone; rows hidden on other pages stay hidden.
void TMDIMatrix::ShowRowsOfCurrentPage() {
  VellMatrix2& page = *matrix_->GetPage(currentPage_);
  for (int32_t row = 0; row < page.GetNumRowLabels(); ++row) {
    SetHidden(*page.GetRowLabel(row), false);
  }
}

// Frames an options dialog: run shows it and returns false when nothing is to be applied, and
// apply carries out the choices. A change of the file is reported before the dialog opens, so that
// no choices are made in vain. The matrix file is opened after the dialog and is held just while
// the choices are applied.
void TMDIMatrix::RunOptions(const std::function<bool()>& run, const std::function<void()>& apply) {
  if (ReportFileChanged("View Matrix Options") || !run()) {
    return;
  }
  bool opened = false;
  if (!OpenMatrixForRead("Modify Matrix Options", opened)) {
    return;
  }
  try {
    TWaitCursor wait;
    // Set before the choices are applied, so that a failure halfway still counts as a change and
    // closing asks about it.
    Grid().SetModified(true);
    apply();
    // Read after apply, which may have changed the flag word; the grid is repainted only if the
    // setting really differs.
    const bool show = (matrix_->GetFlags() & kHideFlagsBit) == 0;
    if (Grid().GetShowFlags() != show) {
      Grid().SetShowFlags(show);
      Grid().Invalidate(true);
    }
    SetupHeaderFooter();
  } catch (QmException& exception) {
    exception.AddCallpath("CmOptions()", GetClassName());
    ShowExceptionDialog(this, exception);
  }
  // Reached after a library exception as well. A file that was open before this call stays open
  // for whoever opened it.
  if (opened) {
    matrix_->CloseForRead();
  }
}

std::string TMDIMatrix::GetInformation(int32_t) {
  return matrix_->GetInformation();
}

std::string TMDIMatrix::GetTitle() {
  return matrix_->GetTitle();
}

std::string TMDIMatrix::GetPageLabelText(int32_t page) {
  return PageLabelText(*matrix_->GetPage(page)->GetNameLabel());
}

// Puts the page name above the title: name "A" and title "T" give "Page: A", a line break and "T".
// Without a name the title stands alone, and without a title there is no line break, so both being
// empty gives an empty text.
std::string TMDIMatrix::PageTitle(int32_t page) {
  const std::string title = GetTitle();
  const std::string name = GetPageLabelText(page);
  if (name.empty()) {
    return title;
  }
  return "Page: " + name + (title.empty() ? "" : "\n" + title);
}

void TMDIMatrix::FlagEmptyRows(int32_t page) {
  const int32_t kind = session_.GetSessionType();
  if (kind != TSession::kSurvival && kind != TSession::kPrevalence) {
    return;
  }
  VellMatrix2& shown = *matrix_->GetPage(page);
  // The leading :: selects the free function; the plain name would find this method, which takes a
  // page number. Survival pages pass two bit values in separate calls, prevalence pages one.
  if (kind == TSession::kSurvival) {
    ::FlagEmptyRows(shown, 0x40);
    ::FlagEmptyRows(shown, 0x200);
  } else {
    ::FlagEmptyRows(shown, 0x80);
  }
}

void TMDIMatrix::ShowPage() {
  try {
    // Empty rows are flagged before the grid takes the page, so that the flags are in place when
    // it does.
    FlagEmptyRows(currentPage_);
    // A result of 1 means the page could not be loaded; the header, footer and selector are then
    // left as they are.
    if (Grid().MatrixReplace(currentPage_) == 1) {
      MessageBox("ERROR:\n\nThe page couldn't be retrieved.", "Update Page", MB_OK | MB_ICONSTOP);
      return;
    }
    SetupHeaderFooter();
    // The first page is shown while the selector may not have a window or any names yet.
    // ShowGadgets selects the page again once it has filled the list.
    if (selector_->IsWindow() && selector_->GetCount() > currentPage_) {
      selector_->SetSelIndex(currentPage_);
    }
    Grid().SetFocus();
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
  }
}

void TMDIMatrix::GoToPage(int32_t page) {
  if (ReportFileChanged("Change Page")) {
    return;
  }
  // Out-of-range requests stop at the ends, so the callers need no checks: with 12 pages, -1
  // becomes 0 and 12 becomes 11. The inner max keeps the upper bound at 0 for a matrix without
  // pages, as clamp needs bounds in order.
  currentPage_ = std::clamp(page, 0, std::max(matrix_->GetNumPages() - 1, 0));
  ShowPage();
  // A wider or longer page gets the room it needs.
  client_->FitWindowToGrid(true);
}

void TMDIMatrix::CmPage(uint32_t id) {
  switch (id) {
    case kFirstPage:
      GoToPage(0);
      break;
    case kPreviousPage:
      GoToPage(currentPage_ - 1);
      break;
    case kNextPage:
      GoToPage(currentPage_ + 1);
      break;
    default:
      GoToPage(matrix_->GetNumPages() - 1);
      break;
  }
}

void TMDIMatrix::CmPageSelected() {
  const int selected = selector_->GetSelIndex();
  // A negative index means that nothing is selected.
  if (selected >= 0) {
    GoToPage(selected);
  }
}

// Returns true when the file has changed and the message was shown; the caller then has to give up
// the operation. The operation completes the box's caption after "Unable To".
bool TMDIMatrix::ReportFileChanged(const std::string& operation) {
  if (!matrix_->HasFileChanged()) {
    return false;
  }
  MessageBox(kMatrixFileChangedText, "Unable To " + operation, MB_OK | MB_ICONEXCLAMATION);
  return true;
}

// Returns whether the caller may go on; opened tells separately whether the caller has to close
// the file afterwards. A matrix without a file name has nothing to open and gives true with opened
// false.
bool TMDIMatrix::OpenMatrixForRead(const std::string& operation, bool& opened) {
  opened = false;
  if (*matrix_->GetFileName() == '\0') {
    return true;
  }
  try {
    opened = matrix_->OpenForRead();
    return true;
  } catch (const QmException&) {
    // From here on CanClose lets the window go without offering to save.
    matrix_->SetReadOnly(true);
    MessageBox(kMatrixFileChangedText, "Unable To " + operation, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
}

void TMDIMatrix::EvMDIActivate(HWND activated, HWND deactivated) {
  TMDIChild::EvMDIActivate(activated, deactivated);
  if (activated == GetHandle()) {
    // The gadgets are put into a control bar, so they come and go with the activation of the
    // window. The check below covers a deactivation while they are not shown.
    ShowGadgets();
  } else if (gadgets_.IsShown()) {
    HideGadgets();
  }
}

void TMDIMatrix::ShowGadgets() {
  gadgets_.Show(kContextHelp, [this](TDockableControlBar&) {
    selector_->ShowWindow(SW_SHOW);
    selector_->EnableWindow(true);
    // The names are read just while the list is empty; later activations reuse the list, which
    // spares reading a large matrix again.
    if (selector_->GetCount() == 0) {
      selector_->SetWindowFont(TFont::Stock(ANSI_VAR_FONT));
      FillPageSelector();
    }
    if (selector_->GetCount() > currentPage_) {
      selector_->SetSelIndex(currentPage_);
    }
    // With one page or none there is nothing to choose, so the selector is disabled again.
    selector_->EnableWindow(selector_->GetCount() > 1);
  });
}

// The names are read first, end to end into one list, and then put into the selector at once.
void TMDIMatrix::FillPageSelector() {
  TTextList names;
  names.Reserve(static_cast<size_t>(matrix_->GetNumPages()));
  const auto add = [&names](const char* name) { names.Add(name); };
  selector_->ClearList();
  try {
    if (*matrix_->GetFileName() == '\0') {
      // A matrix made in memory has no page-name block: its pages name themselves.
      for (int32_t page = 0; page < matrix_->GetNumPages(); ++page) {
        names.Add(GetPageLabelText(page));
      }
    } else if (matrix_->GetNumPages() < kSelectorProgressPages) {
      matrix_->GetPageLabels(add, nullptr);
    } else {
      TProgressDialog dialog(this);
      dialog.Start(true);
      dialog.SetCaption("Reading matrix");
      // The names are read to the end, so Cancel is disabled, if the dialog has the button.
      if (TWindow* cancel = dialog.ChildWithId(IDCANCEL)) {
        cancel->EnableWindow(false);
      }
      QmSaveProgress progress(dialog, kSelectorProgressInterval);
      matrix_->GetPageLabels(add, &progress);
    }
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
  }
  // After an exception the names read so far are still put in. If there are none, the list stays
  // empty and the next activation tries again.
  selector_->AddStrings(std::move(names));
}

void TMDIMatrix::HideGadgets() {
  selector_->EnableWindow(false);
  selector_->ShowWindow(SW_HIDE);
  gadgets_.Hide();
}

bool TMDIMatrix::EvNCActivate(bool active) {
  Grid().ResetMouseMode();
  return TMDIChild::EvNCActivate(active);
}

void TMDIMatrix::EvSysCommand(uint32_t cmdType, const TPoint& point) {
  // True means the command has been dealt with, and the base class must not handle it a second
  // time.
  if (!ForwardSystemClose(*this, cmdType, kCloseChild)) {
    TMDIChild::EvSysCommand(cmdType, point);
  }
}

TResult TMDIMatrix::EvCommand(uint32_t id, HWND control, uint32_t notifyCode) {
  // A menu command comes without a control handle, so the second test keeps one with the same id
  // out of this branch. Notifications of the grid other than header clicks end here without
  // effect.
  if (id == static_cast<uint32_t>(TDataMtx::kId) && control != nullptr) {
    if (notifyCode == TDataMtx::kColumnHeaderClick || notifyCode == TDataMtx::kRowHeaderClick) {
      OpenPopupMenu(notifyCode == TDataMtx::kColumnHeaderClick);
    }
    return 0;
  }
  return TMDIChild::EvCommand(id, control, notifyCode);
}

bool TMDIMatrix::CanClose() {
  // Changes to a read-only matrix are dropped without a question.
  if (!Grid().IsModified() || matrix_->IsReadOnly()) {
    return true;
  }
  const int answer =
      MessageBox("Matrix \"" + GetCaption() + "\" has been modified. Would you like to save the changes?", "Orbalux",
                 MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDYES) {
    // The window closes after Yes only if the save succeeds, so a failed or cancelled save keeps
    // the changes open. No closes without saving, and Cancel keeps the window.
    return fileName_.empty() ? SaveMatrixAs() : SaveMatrix(fileName_);
  }
  return answer == IDNO;
}

void TMDIMatrix::CmSave() {
  if (fileName_.empty()) {
    SaveMatrixAs();
  } else {
    SaveMatrix(fileName_);
  }
}

// A chosen file that exists is replaced whole by the save (a new file beside it renamed over it), so that a failed
// save leaves it as it was.
bool TMDIMatrix::SaveMatrixAs() {
  try {
    TQelApp& app = *GetQelApp();
    app.SetFileFilter(GetFileFilter());
    // A reference to the application's dialog data: what is set here fills the file dialog, and
    // the chosen name is read back from it.
    TOpenSaveData& data = app.GetDialogData();
    data.DefExt = GetDefaultExtension();
    data.FilterIndex = 1;
    data.FileName = fileName_;
    if (ReportFileChanged("Save") || !app.SaveFileDialog(this)) {
      return false;
    }
    const std::string chosen = data.FileName;
    // Choosing the window's own file in another case still counts as the same file, since Windows
    // file names ignore case; its header then remains usable for the save.
    if (!SaveMatrix(chosen, SameNameIgnoringCase(chosen, fileName_))) {
      return false;
    }
    // The file is closed before its temporary copy is deleted, because Windows normally refuses to
    // delete an open file. Both wait for a successful save, as until then the matrix may still be
    // needed as it was.
    matrix_->CloseForRead();
    matrix_->DeleteTempFile();
    return true;
  } catch (const QmException& exception) {
    MessageBox(std::string("ALERT:\n\n") + exception.GetErrorMessage(), "Error", MB_OK | MB_ICONEXCLAMATION);
  } catch (...) {
    MessageBox("ALERT:\n\nAn unknown error occured while saving the file.", "Error", MB_OK | MB_ICONEXCLAMATION);
  }
  return false;
}

bool TMDIMatrix::SaveMatrix(const std::string& fileName, bool targetHeader) {
  TWaitCursor wait;
  LOGFONTA font;
  Grid().GetFonts().data.GetObject(font);
  // The grid's current data font is stored in the matrix first, so that the save writes it along.
  matrix_->SetFont(LogFontToBytes(font).data());
  if (ReportFileChanged("Save Matrix")) {
    return false;
  }
  TWindow* owner = GetApplication() != nullptr ? GetApplication()->GetMainWindow() : nullptr;
  // Cancel is enabled only when the name equals the window's own file name exactly. The old name
  // is passed as the source, so fileName_ must not change before this call returns.
  const bool saved = WriteMatrixFile(owner != nullptr ? owner : this, fileName.c_str(), *matrix_, session_,
                                     fileName == fileName_, fileName_.c_str(), targetHeader);
  if (saved) {
    if (TQelApp* app = GetQelApp()) {
      app->AddFile(fileName);
    }
    // Name, caption and modified mark change only after success; after a failure the window keeps
    // its old file and still asks on closing.
    fileName_ = fileName;
    UpdateCaption();
    Grid().SetModified(false);
  }
  return saved;
}
