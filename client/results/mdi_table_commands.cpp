// The commands of a case-listing window on its grid: copying, highlighting, the session's retrieval, row numbers,
// the columns' alignment, display mode, size, lock, hiding and showing, the properties and the two header pop-ups.
// Each command on the listing first asks ReportFileChanged with its operation's name and does nothing after the
// alert; those marked "after" act first and ask afterwards.
#include <algorithm>
#include <chrono>

#include "client/jobs/progress_dialog.h"
#include "client/jobs/save_progress.h"
#include "client/results/case_list_options_dialog.h"
#include "client/results/mdi_table.h"
#include "client/results/ob_find_dialog.h"
#include "client/shell/matrix_info_dialog.h"
#include "client/shell/qel_app.h"
#include "client/shell/shell_ids.h"
#include "engine/session/session.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/win_values.h"

namespace {

// The copy's dialog moves at most this often.
constexpr std::chrono::milliseconds kCopyProgressInterval{50};

// The positions of the selected columns.
std::vector<int32_t> SelectedPositions(const TDataTable& grid) {
  std::vector<int32_t> positions;
  // The search starts from -1, before the first column, and each hit is the start of the next
  // search until a negative value ends it. With columns 1 and 4 selected the calls pass -1, 1 and
  // 4, and the result is {1, 4}.
  for (int32_t position = grid.GetNextSelectedColumn(-1); position >= 0;
       position = grid.GetNextSelectedColumn(position)) {
    positions.push_back(position);
  }
  return positions;
}

// The alignment every selected column shares, or 99 when they differ (none selected: the alignment given).
int32_t SharedAlignment(const TDataTable& grid, int32_t alignment) {
  for (const int32_t position : SelectedPositions(grid)) {
    // Alignment is kept per field, while the selection is by column position, so each position
    // goes through the column order first.
    const int32_t field = grid.GetColumnOrder()[static_cast<size_t>(position)];
    if (grid.GetFieldAlignment(field) != alignment) {
      // 99 lies outside the alignments 0 to 2, so a caller comparing the result with one of them
      // finds no match.
      return 99;
    }
  }
  return alignment;
}

// Whether some selected field has no filter.
bool AnyUnfilteredSelected(const TDataTable& grid) {
  const QmFile& file = grid.GetFile();
  // This walks field numbers, not column positions. One selected field without a filter is enough,
  // so a mixed selection still counts.
  for (int32_t field = 0; field < file.GetNumFields(); ++field) {
    if (grid.IsFieldSelected(field) && file.FieldGetInfo(field).GetFilter() == nullptr) {
      return true;
    }
  }
  return false;
}

}  // namespace

const TResponseTable& TMDITable::Table() {
  using W = TMDITable;
  // The table is built once, at the first call, and chained to TMDIChild's. A CommandRange passes
  // the command id to one handler, which works out its case from the distance to the first id, so
  // the ids of a range must stay consecutive and in order. The enablers of the alignment and
  // display ranges are entered id by id.
  static const TResponseTableFor<W> table(
      TMDIChild::Table(), {Command(kCopy, &W::CmCopy, &W::CeCopy),
                           Command(kFrameCopy, &W::CmCopy),
                           Command(kSelectAllColumns, &W::CmSelectAllColumns),
                           Command(kSelectAllRows, &W::CmSelectAllRows),
                           Command(kRetrieveSession, &W::CmRetrieveSession, &W::CeSession),
                           Command(kRowNumbers, &W::CmRowNumbers, &W::CeRowNumbers),
                           CommandRange(kAlignLeft, kAlignRight, &W::CmAlignment),
                           CommandEnabler(kAlignLeft, &W::CeAlignment),
                           CommandEnabler(kAlignCenter, &W::CeAlignment),
                           CommandEnabler(kAlignRight, &W::CeAlignment),
                           CommandRange(kFormatted, kConverted, &W::CmDisplayAs),
                           CommandEnabler(kFormatted, &W::CeDisplayAs),
                           CommandEnabler(kUnformatted, &W::CeDisplayAs),
                           CommandEnabler(kConverted, &W::CeDisplayAs),
                           Command(kAutoSize, &W::CmAutoSize),
                           Command(kPopupAutoSize, &W::CmAutoSize, &W::CePopupAutoSize),
                           Command(kLock, &W::CmLock, &W::CeLock),
                           Command(kHide, &W::CmHide, &W::CeHide),
                           Command(kShowAll, &W::CmShowAll, &W::CeShowAll),
                           CommandRange(kFirstHiddenField, kLastHiddenField, &W::CmInsertHidden),
                           Command(kProperties, &W::CmProperties),
                           Command(kOptions, &W::CmOptions),
                           Command(kSave, &W::CmSave, &W::CeSession),
                           Command(kSaveAs, &W::CmSaveAs, &W::CeSession),
                           Command(kContextHelp, &W::CmContextHelp),
                           Command(kFind, &W::CmFind, &W::CeFind),
                           Command(kFont, &W::CmFont, &W::CePrinter),
                           Command(kPrint, &W::CmPrint, &W::CePrinter),
                           Command(kPrintPreview, &W::CmPrintPreview, &W::CePrinter),
                           Command(kCopySessionInformation, &W::CmCopySessionInformation, &W::CeSession),
                           Command(kFilter, &W::CmFilter, &W::CeFilter),
                           Command(kExport, &W::CmExport, &W::CeSession)});
  return table;
}

// The index in this list matters as much as the field: ShowColumnMenu adds it to kFirstHiddenField
// to form a command id, and CmInsertHidden calls this again to turn the id back into a field. Both
// rely on the same order.
std::vector<int32_t> TMDITable::HiddenFields() const {
  const std::vector<int32_t>& order = Grid().GetColumnOrder();
  std::vector<int32_t> hidden;
  for (int32_t field = 0; field < file_->GetNumFields(); ++field) {
    if (std::find(order.begin(), order.end(), field) == order.end()) {
      hidden.push_back(field);
    }
  }
  return hidden;
}

bool TMDITable::CanFind() const {
  return session_ != nullptr && session_->GetSessionType() != TSession::kRate;
}

TPoint TMDITable::PopupPoint() const {
  TPoint point = Grid().GetLastRightClick();
  // The grid reports the click in its own client coordinates, but TrackPopupMenu expects screen
  // coordinates.
  Grid().ClientToScreen(point);
  return point;
}

// Brings the selection in line with the clicked column, then builds the pop-up for it. A position
// outside the columns skips the column commands, leaving just the list of hidden fields, if there
// are any.
void TMDITable::ShowColumnMenu(int32_t position) {
  if (ReportFileChanged("Proceed")) {
    return;
  }
  TDataTable& grid = Grid();
  TPopupMenu menu;
  if (position >= 0 && position < grid.GetColumnCount()) {
    const int32_t selected = grid.GetSelectedColumnCount();
    // A click inside the selection keeps it, so the commands act on all its columns; a click
    // outside replaces it with the clicked column. With columns 1 and 2 selected, a click on 2
    // keeps both and a click on 5 leaves 5 alone.
    if (selected > 0 && !grid.IsColumnSelected(position)) {
      grid.ClearSelection();
      grid.SelectColumn(position, true);
    } else if (selected == 0) {
      grid.SelectColumn(position, true);
    }
    const int32_t field = grid.GetColumnOrder()[static_cast<size_t>(position)];
    // The clicked column is selected by now, so its alignment serves as the one to compare with.
    // If column 1 is left (0) and column 2 right (2), the result is 99 and none of the three
    // entries gets a check mark.
    const int32_t alignment = SharedAlignment(grid, grid.GetFieldAlignment(field));
    menu.AppendMenu(MF_STRING, kCopy, "&Copy");
    menu.AppendMenu(MF_SEPARATOR);
    TPopupMenu align;
    align.AppendMenu(MF_STRING | (alignment == 0 ? MF_CHECKED : 0), kAlignLeft, "Le&ft");
    align.AppendMenu(MF_STRING | (alignment == 1 ? MF_CHECKED : 0), kAlignCenter, "&Center");
    align.AppendMenu(MF_STRING | (alignment == 2 ? MF_CHECKED : 0), kAlignRight, "&Right");
    menu.AppendMenu(MF_POPUP, align, "Ali&gnment");
    TPopupMenu display;
    display.AppendMenu(MF_STRING, kFormatted, "&Formatted");
    display.AppendMenu(MF_STRING, kUnformatted, "&Unformatted");
    display.AppendMenu(MF_STRING, kConverted, "&Converted");
    menu.AppendMenu(MF_POPUP, display, "&Display As");
    menu.AppendMenu(MF_STRING, kPopupAutoSize, "&Auto-size");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, kFilter, "&Filter");
    menu.AppendMenu(MF_STRING, kLock, "&Lock");
    menu.AppendMenu(MF_STRING, kHide, "&Hide");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, kFind, "F&ind...");
  }
  const std::vector<int32_t> hidden = HiddenFields();
  if (!hidden.empty()) {
    TPopupMenu show;
    const auto count = static_cast<int32_t>(hidden.size());
    // With a single hidden field its own entry does the whole job, so the two collective entries
    // are left out.
    if (count > 1) {
      show.AppendMenu(MF_STRING, kShowAll, "Show &All");
      show.AppendMenu(MF_STRING, kOptions, count > kMostListedHidden ? "&More..." : "&Select...");
      show.AppendMenu(MF_SEPARATOR);
    }
    // With 25 hidden fields the first 20 are listed, under ids 8001 to 8020, and "More..." opens
    // the options dialog for the rest. The listed ids have to stay within kLastHiddenField, the
    // end of the range the response table accepts.
    for (int32_t n = 0; n < std::min(count, kMostListedHidden); ++n) {
      show.AppendMenu(MF_STRING, kFirstHiddenField + static_cast<uint32_t>(n),
                      file_->FieldGetInfo(hidden[static_cast<size_t>(n)]).GetName().GetCString());
    }
    menu.AppendMenu(MF_POPUP, show, "&Show");
  }
  // The menu is tracked for this window's handle, so the chosen entry arrives here as a command
  // and runs through the response table.
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, PopupPoint(), 0, GetHandle());
}

void TMDITable::ShowRowMenu(int32_t row) {
  if (ReportFileChanged("Proceed")) {
    return;
  }
  TDataTable& grid = Grid();
  TPopupMenu menu;
  menu.AppendMenu(MF_STRING, kCopy, "&Copy");
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING, kRowNumbers, "&Display Row Numbers");
  // Rows count from 1 up to and including the row count, unlike column positions, which start at
  // 0. A row outside that range leaves the selection alone, but the menu is still shown.
  if (row >= 1 && row <= grid.GetRowCount()) {
    const bool selected = grid.HasSelectedRows();
    if (selected && !grid.IsRowSelected(row)) {
      grid.ClearSelection();
      grid.SelectRow(row, true);
    } else if (!selected) {
      grid.SelectRow(row, true);
    }
  }
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, PopupPoint(), 0, GetHandle());
}

void TMDITable::CmCopy() {
  if (ReportFileChanged("Copy")) {
    return;
  }
  TDataTable& grid = Grid();
  // Selected rows or columns take precedence over the current cell. With no selection and no
  // current row above 0, nothing is copied.
  if (grid.HasSelectedRows() || grid.GetSelectedColumnCount() > 0) {
    TWindow* frame = GetApplication() != nullptr ? GetApplication()->GetMainWindow() : nullptr;
    TProgressDialog dialog(frame != nullptr ? frame : this);
    dialog.Start(true);
    dialog.SetCaption("Copy");
    // The progress object works on the dialog, so it is declared after it and is destroyed first.
    QmSaveProgress progress(dialog, kCopyProgressInterval);
    grid.CopySelection(progress);
  } else if (grid.GetCurrentRow() > 0) {
    grid.CopyCell();
  }
}

void TMDITable::CmSelectAllColumns() {
  Grid().SelectAllColumns();
  // The highlight is already set; the call is made for its alert, and its result is not needed
  // because nothing follows.
  ReportFileChanged("Proceed");
}

void TMDITable::CmSelectAllRows() {
  Grid().SelectAllRows();
  ReportFileChanged("Proceed");
}

void TMDITable::CmRetrieveSession() {
  if (TWindow* client = GetParent(); client != nullptr && session_ != nullptr) {
    // The message carries a bare pointer to the session this window owns. SendMessage returns
    // after the receiver has handled it, so the session is still there during the call; a posted
    // message could arrive after the window and its session are gone.
    client->SendMessage(WM_OPENREQUEST, 0, reinterpret_cast<LPARAM>(session_.get()));
  }
}

void TMDITable::CmRowNumbers() {
  if (!ReportFileChanged("Show Row Numbers")) {
    Grid().SetRowNumbers(!Grid().IsShowRowNumbers());
  }
}

void TMDITable::CmAlignment(uint32_t id) {
  if (!ReportFileChanged("Justify Fields")) {
    // The ids 5911, 5912 and 5913 give 0, 1 and 2 for left, center and right, the same values
    // ShowColumnMenu compares for its check marks.
    Grid().SetColumnAlignment(static_cast<record_grid::TAlignment>(id - kAlignLeft));
  }
}

void TMDITable::CmDisplayAs(uint32_t id) {
  static constexpr const char* kOperations[] = {"Format Fields", "Unformat Fields", "Convert Fields"};
  static constexpr uint32_t kBits[] = {0, record_grid::kUnformatted, record_grid::kConverted};
  // The index is 0 to 2 because the response table sends just kFormatted to kConverted here; it is
  // not checked again. Both arrays follow the order of the ids: kConverted gives 5917 - 5915 = 2,
  // so "Convert Fields" and the converted bit. Formatted has no bit of its own and is 0.
  const size_t index = id - kFormatted;
  if (!ReportFileChanged(kOperations[index])) {
    Grid().SetDisplayAs(kBits[index]);
  }
}

void TMDITable::CmAutoSize() {
  // Both auto-size commands end here. The columns are resized before the file is checked, so a
  // changed file brings the alert but does not hold back the resizing.
  Grid().AutoSizeCols(false, -1);
  ReportFileChanged("Proceed");
}

void TMDITable::CmLock() {
  if (!ReportFileChanged("Lock Fields")) {
    Grid().ToggleLock();
  }
}

void TMDITable::CmHide() {
  if (!ReportFileChanged("Hide Fields")) {
    Grid().HideSelectedColumns();
  }
}

void TMDITable::CmShowAll() {
  if (ReportFileChanged("Show Fields")) {
    return;
  }
  // The hidden fields go in at the first selected column or, without a selection, behind the last
  // one: with 5 columns shown and none selected the position is 5.
  const int32_t first = Grid().GetNextSelectedColumn(-1);
  Grid().ShowAllColumns(first >= 0 ? first : Grid().GetColumnCount());
}

void TMDITable::CmInsertHidden(uint32_t id) {
  if (ReportFileChanged("Insert Fields")) {
    return;
  }
  const std::vector<int32_t> hidden = HiddenFields();
  const size_t n = id - kFirstHiddenField;
  // The response table accepts ids up to 8026, more than the pop-up lists, so an index past the
  // hidden fields is ignored. Id 8003 gives n = 2, the third hidden field, which is inserted at
  // the column last right-clicked.
  if (n < hidden.size()) {
    Grid().InsertColumn(Grid().GetPendingColumn(), hidden[n]);
  }
}

void TMDITable::CmProperties() {
  if (!ReportFileChanged("View Matrix Properties")) {
    // This command has no enabler, so it can also run for a plain data file, where the session
    // passed on is null and the file name may be empty.
    TMtxInfoDialog(this, file_.get(), session_.get(), fileName_).Execute();
  }
}

// A confirmed change (the title too) leaves the listing to be saved.
void TMDITable::CmOptions() {
  if (ReportFileChanged("View Matrix Options")) {
    return;
  }
  TDataTable& grid = Grid();
  // The dialog gets local copies of the order and the switches, so leaving it without OK does not
  // touch the grid.
  std::vector<int32_t> order = grid.GetColumnOrder();
  bool shade = grid.IsShadeByPerson();
  bool titles = grid.IsShowTitle();
  bool footnotes = grid.IsShowFootnotes();
  TCaseListOptionsDialog dialog(this, *file_, order, shade, titles, footnotes);
  // The file is checked a second time because it may have changed while the dialog was open. This
  // check comes last, so the alert appears only when there is a confirmed change to drop.
  if (dialog.Execute() != IDOK || !dialog.IsChanged() || ReportFileChanged("Update Matrix Options")) {
    return;
  }
  grid.SetShadeByPerson(shade);
  grid.SetShowTitle(titles);
  grid.SetShowFootnotes(footnotes);
  grid.SetColumnOrder(order);
  // CanClose reads this flag to decide whether a listing that already has a file name must ask
  // before closing.
  grid.SetLayoutModified(true);
  // The title and footnotes are read back from the grid, so this has to follow the setters above.
  SetupHeaderFooter();
}

void TMDITable::CmFind() {
  // CanFind is asked again here, apart from the enabler, because the dialog below dereferences
  // session_, which is null for a plain data file.
  if (!CanFind() || ReportFileChanged("Find Fields")) {
    return;
  }
  TDataTable& grid = Grid();
  const std::vector<int32_t>& order = grid.GetColumnOrder();
  const int32_t pending = grid.GetPendingColumn();
  // The field of the column last right-clicked is handed to the dialog, or -1 when there is no
  // such column in the present order, for example after columns were hidden.
  const int32_t field =
      pending >= 0 && pending < static_cast<int32_t>(order.size()) ? order[static_cast<size_t>(pending)] : -1;
  TObFindDialog(this, grid, *file_, *session_, field).Execute();
}

void TMDITable::CeCopy(TCommandEnabler& enabler) {
  const TDataTable& grid = Grid();
  // These are the same three conditions under which CmCopy has something to copy; keep the two in
  // step.
  enabler.Enable(const_cast<TDataTable&>(grid).HasSelectedRows() || grid.GetSelectedColumnCount() > 0 ||
                 grid.GetCurrentRow() > 0);
}

void TMDITable::CeFind(TCommandEnabler& enabler) {
  enabler.Enable(CanFind());
}

void TMDITable::CeSession(TCommandEnabler& enabler) {
  // Shared by retrieving, saving, saving as, exporting and copying the session information.
  // SaveMatrix returns false without a session.
  enabler.Enable(session_ != nullptr);
}

void TMDITable::CePrinter(TCommandEnabler& enabler) {
  TQelApp* app = GetQelApp();
  // The font command depends on a working printer too, not just print and preview.
  enabler.Enable(app != nullptr && app->GetPrinter().GetError() == 0);
}

void TMDITable::CeRowNumbers(TCommandEnabler& enabler) {
  enabler.SetCheck(Grid().IsShowRowNumbers() ? 1 : 0);
}

void TMDITable::CeAlignment(TCommandEnabler& enabler) {
  const TDataTable& grid = Grid();
  const auto alignment = static_cast<int32_t>(enabler.GetId() - kAlignLeft);
  const bool any = grid.GetSelectedColumnCount() > 0;
  enabler.Enable(any);
  // Each entry asks whether the selection shares its own alignment. With two centered columns,
  // center gets 1 back and is checked, while left gets 99. Without the test of any, an empty
  // selection would return each entry's own value and check all three.
  enabler.SetCheck(any && SharedAlignment(grid, alignment) == alignment ? 1 : 0);
}

void TMDITable::CeDisplayAs(TCommandEnabler& enabler) {
  const TDataTable& grid = Grid();
  // Fields with a filter do not count here: a selection made up of such fields alone disables all
  // three display entries.
  bool enabled = AnyUnfilteredSelected(grid);
  bool checked = false;
  switch (enabler.GetId()) {
    case kFormatted:
      // Formatted is the absence of the display bits, so it starts as checked and a single
      // selected, unfiltered field with one of those bits clears it.
      checked = true;
      for (int32_t field = 0; field < file_->GetNumFields(); ++field) {
        const QmField& info = file_->FieldGetInfo(field);
        if (grid.IsFieldSelected(field) && info.GetFilter() == nullptr &&
            (record_grid::FieldDisplayBits(info) & record_grid::kDisplayBits) != 0) {
          checked = false;
        }
      }
      break;
    case kUnformatted:
      checked = grid.GetIsFieldConv(record_grid::kUnformatted);
      break;
    default:
      // Converted needs a converter with a base variable for every selected field, filtered ones
      // included. The loop ends at the first field that lacks one, and does not run if the entry
      // is already disabled.
      for (int32_t field = 0; field < file_->GetNumFields() && enabled; ++field) {
        const TCaseListVar* converter = grid.GetConverter(field);
        enabled = !grid.IsFieldSelected(field) || (converter != nullptr && converter->GetBaseVariable() != nullptr);
      }
      checked = enabled && grid.GetIsFieldConv(record_grid::kConverted);
      break;
  }
  enabler.Enable(enabled);
  // A disabled entry shows no check mark, even where checked was set above.
  enabler.SetCheck(enabled && checked ? 1 : 0);
}

void TMDITable::CePopupAutoSize(TCommandEnabler& enabler) {
  enabler.Enable(Grid().GetSelectedColumnCount() > 0);
}

void TMDITable::CeFilter(TCommandEnabler& enabler) {
  const TDataTable& grid = Grid();
  const std::vector<int32_t> selected = SelectedPositions(grid);
  // The size is tested first, so selected[0] is read only when there is exactly one selected
  // column. That column's field must have a filter.
  enabler.Enable(selected.size() == 1 &&
                 file_->FieldGetInfo(grid.GetColumnOrder()[static_cast<size_t>(selected[0])]).GetFilter() != nullptr);
}

void TMDITable::CeLock(TCommandEnabler& enabler) {
  const TDataTable& grid = Grid();
  const int32_t selected = grid.GetSelectedColumnCount();
  // Locked columns are the leftmost ones, so a position below the locked count is locked: with 2
  // locked, positions 0 and 1 are and 2 is not.
  const bool pendingLocked = grid.GetPendingColumn() >= 0 && grid.GetPendingColumn() < grid.GetLockedCount();
  // While columns are locked, the command is offered on a right-clicked locked column, to undo the
  // lock. Otherwise it needs a selection smaller than the whole grid and a grid scrolled fully to
  // the left.
  if (grid.GetLockedCount() > 0) {
    enabler.Enable(selected > 0 && pendingLocked);
  } else {
    enabler.Enable(selected > 0 && selected < grid.GetColumnCount() && grid.GetHorizontalPosition() == 0);
  }
  enabler.SetCheck(pendingLocked ? 1 : 0);
}

void TMDITable::CeHide(TCommandEnabler& enabler) {
  const TDataTable& grid = Grid();
  const int32_t selected = grid.GetSelectedColumnCount();
  const bool pendingLocked = grid.GetPendingColumn() >= 0 && grid.GetPendingColumn() < grid.GetLockedCount();
  // At least one unlocked column has to remain. With 6 columns and 2 of them locked, up to 3
  // selected columns may be hidden; 4 could take all the unlocked ones.
  enabler.Enable(selected > 0 && selected < grid.GetColumnCount() - grid.GetLockedCount() && !pendingLocked);
}

void TMDITable::CeShowAll(TCommandEnabler& enabler) {
  enabler.Enable(!HiddenFields().empty());
}
