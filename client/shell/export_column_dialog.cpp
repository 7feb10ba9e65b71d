/*
 * Turns the values of a matrix's table variables into export column names that the user can edit.
 * EvInitDialog builds formats_, where entry 0 carries the delimiter and entry n + 1 belongs to
 * item n of the combo box. Edits are written into formats_, and RebuildOutputNames derives the
 * output list and the count of cut names from it. The lists of original and short names match row
 * for row, so a selection in one is copied to the other, with syncing_ stopping the echo.
 */
#include "client/shell/export_column_dialog.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "client/shell/control_helpers.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClassName = "TExportColumnDlg";
constexpr const char* kIllegalCharacters = "\"'~,\\/+=%-[]";
// Posted after a refused name: edit row WPARAM of the short names again.
constexpr uint32_t WM_EDITAGAIN = WM_USER + 1;

// Gives the form in which two names are compared: spaces at both ends go, tabs stay, and letters
// become lower case. The lambda takes unsigned char because std::tolower is undefined for other
// negative values.
std::string TrimmedLower(std::string_view text) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

// The message that refuses a short name, or empty for a valid one.
std::string ShortNameProblem(const std::string& name) {
  // An empty name is refused here too, since the search finds nothing but blanks in it.
  if (name.find_first_not_of(' ') == std::string::npos) {
    return "ALERT:\n\nThe shortened name/string can not be all blanks.";
  }
  // A name of exactly kMaxColumnNameLength characters still passes.
  if (name.size() > static_cast<size_t>(kMaxColumnNameLength)) {
    return "ALERT:\n\nShort name can not be longer than " + std::to_string(kMaxColumnNameLength) + " characters.";
  }
  if (name.find_first_of(kIllegalCharacters) != std::string::npos) {
    return "ALERT:\n\nIllegal character in short name.\nQuotes, tildes, commas, slashes, dashes, plus signs,\n"
           "equal signs, percent and square brackets are not allowed.";
  }
  return {};
}

}  // namespace

TExportColumnDlg::TExportColumnDlg(TWindow* parent, VellMatrix3& matrix, const TSession& session)
    : TResizeDialog(parent, "ExportColumnNameBox"),
      outputNames_(this, kOutputNamesId),
      outputHeading_(this, kOutputHeadingId),
      delimiterHeading_(this, kDelimiterHeadingId),
      delimiter_(this, kDelimiterId),
      variables_(this, kVariableId),
      originalHeading_(this, kOriginalHeadingId),
      originalNames_(this, kOriginalNamesId),
      shortHeading_(this, kShortHeadingId),
      shortNames_(this, kShortNamesId),
      rename_(this, kRenameId),
      ok_(this, IDOK),
      cancel_(this, IDCANCEL),
      help_(this, kHelpId),
      matrix_(matrix),
      session_(session) {}

const TResponseTable& TExportColumnDlg::Table() {
  using D = TExportColumnDlg;
  static const TResponseTableFor<D> table(
      TResizeDialog::Table(),
      {Command(kHelpId, &D::CmHelp), Command(kRenameId, &D::CmRename),
       Notify(kVariableId, CBN_SELCHANGE, &D::ShowEntry), Notify(kDelimiterId, EN_KILLFOCUS, &D::RebuildOutputNames),
       Notify(kOriginalNamesId, LBN_SELCHANGE, &D::OriginalsChanged),
       Notify(kShortNamesId, LVN_ENDLABELEDIT, &D::ShortNameEdited),
       Notify(kShortNamesId, LVN_ITEMCHANGED, &D::ShortNameChanged), Message(WM_EDITAGAIN, &D::EvEditAgain)});
  return table;
}

bool TExportColumnDlg::EvInitDialog(HWND focus) try {
  const bool result = TResizeDialog::EvInitDialog(focus);
  rename_.EnableWindow(false);
  shortNames_.InsertColumn(0, {"Short Value", 183});
  delimiter_.LimitText(2);
  // Must be set before RebuildOutputNames, which copies the delimiter from this field into
  // formats_.
  delimiter_.SetText("_");
  variables_.ClearList();
  formats_ = BuildColumnNameSet(matrix_, session_, &originals_);
  columnVariables_ = GetColumnVariableCount(formats_);
  // Starts at 1 because entry 0 is not a variable; this is why a combo index is raised by one
  // wherever it selects a format.
  for (size_t entry = 1; entry < formats_.size(); ++entry) {
    variables_.AddString(formats_[entry].GetName());
  }
  RebuildOutputNames();
  variables_.SetSelIndex(0);
  // Selecting an item from code sends no CBN_SELCHANGE, so the lists are filled by a direct call.
  ShowEntry();
  return result;
}
// Supplies the handler of the function try block that opens at the signature.
QM_TRAIL("EvInitDialog()", kClassName)

void TExportColumnDlg::CmOk() {
  // longNames_ is the count from the last RebuildOutputNames. Declining the question returns
  // before the base class closes the dialog, so the names can still be changed.
  if (longNames_ != 0) {
    const std::string question = "ALERT:\n\nThere are " + std::to_string(longNames_) +
                                 " column names that are longer than " + std::to_string(kMaxColumnNameLength) +
                                 " characters.\nThe long names will be truncated.  Would you like to continue\n"
                                 "with the truncated names?";
    if (MessageBox(question, "Export Column Names", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
      return;
    }
  }
  // Takes the delimiter from the field once more, so that GetFormats() returns the text as it
  // stands at OK.
  formats_.front().GetLine(0).SetLabel(delimiter_.GetText().c_str());
  TResizeDialog::CmOk();
}

void TExportColumnDlg::CmHelp() {
  ShowHelpTopic(this, "Edit_Export_Column_Names");
}

void TExportColumnDlg::CmRename() {
  // Searching from -1 finds the first selected row, or gives -1 when none is selected.
  const int row = shortNames_.GetNextItem(-1, LVNI_SELECTED);
  if (row >= 0) {
    // A list view starts a label edit only while it has the focus.
    shortNames_.SetFocus();
    shortNames_.EditLabel(row);
  }
}

void TExportColumnDlg::ShowEntry() {
  const int entry = variables_.GetSelIndex();
  if (entry < 0) {
    return;
  }
  originalNames_.ClearList();
  shortNames_.DeleteAllItems();
  const QmFormat& format = formats_[static_cast<size_t>(entry) + 1];
  const std::vector<std::string>& originals = originals_[static_cast<size_t>(entry) + 1];
  for (int32_t line = 0; line < format.GetNumLines(); ++line) {
    const auto at = static_cast<size_t>(line);
    // A line without an original gets an empty row, because the two lists must keep the same row
    // numbers for the selection copying.
    originalNames_.AddString(at < originals.size() ? originals[at] : std::string());
    shortNames_.AddItem(format.GetLine(line).GetLabel(), line);
  }
  SetListHorizontalExtent(originalNames_, 0);
  shortNames_.SetColumnWidth(0, LVSCW_AUTOSIZE);
  // The refilled list has no selection, so there is nothing to rename yet.
  rename_.EnableWindow(false);
  // Only variables that form the columns appear in the output names; for the others the output
  // list is disabled.
  outputNames_.EnableWindow(IsColumnEntry(entry));
  outputHeading_.EnableWindow(IsColumnEntry(entry));
}

void TExportColumnDlg::RebuildOutputNames() {
  // BuildColumnName gets its input from formats_ alone, so the delimiter has to be stored there
  // first. As the EN_KILLFOCUS handler, this runs when the user leaves the field and not at each
  // keystroke.
  formats_.front().GetLine(0).SetLabel(delimiter_.GetText().c_str());
  outputNames_.ClearList();
  longNames_ = 0;
  const int32_t count = GetColumnNameCount(formats_);
  for (int32_t column = 0; column < count; ++column) {
    bool cut = false;
    outputNames_.AddString(BuildColumnName(formats_, column, &cut));
    longNames_ += cut ? 1 : 0;
  }
  SetListHorizontalExtent(outputNames_, 0);
}

void TExportColumnDlg::OriginalsChanged() {
  if (syncing_) {
    return;
  }
  // Each SetItemState below raises LVN_ITEMCHANGED; the flag keeps ShortNameChanged from writing
  // the selection back while it is being copied.
  syncing_ = true;
  const std::vector<int> rows = originalNames_.GetSelIndexes();
  // Item -1 addresses all rows, which clears the old selection before the new one is set.
  shortNames_.SetItemState(-1, 0, LVIS_SELECTED);
  for (const int row : rows) {
    shortNames_.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  }
  if (!rows.empty()) {
    shortNames_.EnsureVisible(rows.front(), false);
  }
  syncing_ = false;
  rename_.EnableWindow(shortNames_.GetSelectedCount() == 1);
}

void TExportColumnDlg::ShortNameChanged(TLwNotify& notify) {
  // Goes on only if the selected bit itself flipped; a row that merely gains or loses the focus is
  // ignored.
  if ((notify.uChanged & LVIF_STATE) == 0 || ((notify.uOldState ^ notify.uNewState) & LVIS_SELECTED) == 0) {
    return;
  }
  rename_.EnableWindow(shortNames_.GetSelectedCount() == 1);
  // The button above is updated even during a copy. A negative item means that the change applied
  // to all rows, so there is no single row to copy.
  if (syncing_ || notify.iItem < 0) {
    return;
  }
  syncing_ = true;
  originalNames_.SetSel(notify.iItem, (notify.uNewState & LVIS_SELECTED) != 0);
  if ((notify.uNewState & LVIS_SELECTED) != 0) {
    originalNames_.SetTopIndex(notify.iItem);
  }
  syncing_ = false;
}

bool TExportColumnDlg::ShortNameEdited(TLwDispInfoNotify& info) {
  const int entry = variables_.GetSelIndex();
  // The text is absent when the user cancelled the edit.
  if (!info.text.has_value() || entry < 0 || info.iItem < 0) {
    return false;
  }
  const int row = info.iItem;
  const std::string& name = *info.text;
  if (const std::string problem = ShortNameProblem(name); !problem.empty()) {
    RefuseName(row, problem, "Rename Column");
    return false;
  }
  // With this form " Male" clashes with "male". The edited row is skipped, so changing only the
  // case of a name is allowed, and only the shown variable's names are compared. The name is
  // stored as typed, not in this form.
  const std::string compared = TrimmedLower(name);
  for (int other = 0; other < shortNames_.GetItemCount(); ++other) {
    const std::string existing = TrimmedLower(shortNames_.GetItemText(other, 0));
    if (other != row && existing == compared) {
      RefuseName(row, "ALERT:\n\nThe specified value '" + existing + "' already exists.", "Rename Value");
      return false;
    }
  }
  shortNames_.SetItemText(row, 0, name);
  // The row serves as the line number because ShowEntry adds one row per line, in line order.
  formats_[static_cast<size_t>(entry) + 1].GetLine(row).SetLabel(name.c_str());
  if (IsColumnEntry(entry)) {
    // The rebuild comes first, since refilling the list would drop the selection.
    RebuildOutputNames();
    SelectOutputNames(entry, row);
  } else {
    outputNames_.SetSel(-1, false);
  }
  shortNames_.SetColumnWidth(0, LVSCW_AUTOSIZE);
  shortNames_.SetFocus();
  return true;
}

void TExportColumnDlg::RefuseName(int row, const std::string& text, const char* caption) {
  MessageBox(text, caption, MB_OK | MB_ICONEXCLAMATION);
  // Posted and not sent, so that it is handled only after this notification has returned and the
  // old edit is finished.
  PostMessage(WM_EDITAGAIN, static_cast<WPARAM>(row), 0);
}

TResult TExportColumnDlg::EvEditAgain(WPARAM row, LPARAM) {
  shortNames_.SetFocus();
  shortNames_.EditLabel(static_cast<int>(row));
  return 0;
}

void TExportColumnDlg::SelectOutputNames(int entry, int position) {
  // The positions of the variables after the entry's change fastest: a run of `faster` names per value.
  int64_t faster = 1;
  // With three column variables of 2, 3 and 4 values, entry 1 gives faster = 4. For position 2,
  // columns 8 to 11 and 20 to 23 are selected: 9 / 4 = 2 and 2 % 3 = 2, while 21 / 4 = 5 and 5 % 3
  // = 2.
  for (int later = entry + 1; later < columnVariables_; ++later) {
    faster *= formats_[static_cast<size_t>(later) + 1].GetNumLines();
  }
  const int32_t values = formats_[static_cast<size_t>(entry) + 1].GetNumLines();
  outputNames_.SetSel(-1, false);
  for (int column = 0; column < outputNames_.GetCount(); ++column) {
    if ((column / faster) % values == position) {
      outputNames_.SetSel(column, true);
    }
  }
}

void TExportColumnDlg::EvGetMinMaxInfo(TMinMaxInfo& info) {
  TResizeDialog::EvGetMinMaxInfo(info);
  // Set after the base class call so that these limits are the ones that stand.
  info.ptMinTrackSize.x = ScaledPixels(kMinimumWidth);
  info.ptMinTrackSize.y = ScaledPixels(kMinimumHeight);
}

void TExportColumnDlg::EvSize(uint32_t sizeType, const TSize& size) {
  TResizeDialog::EvSize(sizeType, size);
  // A size message can arrive before the controls have windows, and then there is nothing to
  // measure or move.
  if (!shortNames_.IsWindow()) {
    return;
  }
  const int cx = size.cx;
  const int cy = size.cy;
  // The left margin and the tops are read from the controls themselves. The moves below must leave
  // these values as they are, or the layout would drift with each resize.
  const int x = GetControlLeft(*this, kOriginalNamesId);
  const int variableTop = GetControlTop(*this, kVariableHeadingId);
  const int comboTop = GetControlTop(*this, kVariableId);
  const int headingTop = GetControlTop(*this, kOriginalHeadingId);
  const int listTop = GetControlTop(*this, kOriginalNamesId);
  const int gap = LayoutMetrics.gap;
  const int buttonWidth = LayoutMetrics.buttonWidth;
  const int buttonHeight = LayoutMetrics.buttonHeight;
  // Three columns with four margins, where the right one takes 30 scaled pixels from the middle
  // one. At scale 1 with cx = 640 and x = 10, w is 200: the lists span 10 to 210, 220 to 390 and
  // 400 to 630.
  const int w = (cx - 4 * x) / 3;
  // Leaves room below the lists for a gap, the button row and the bottom margin.
  const int h = cy - (listTop + x + buttonHeight + gap);
  const int xRight = cx - x - (w + ScaledPixels(30));
  const int xMiddle = xRight - x - w + ScaledPixels(30);
  delimiterHeading_.MoveWindow(cx - ScaledPixels(124), variableTop,
                               static_cast<int>(WideEnough(delimiterHeading_, ScaledPixels(92))), ScaledPixels(14));
  delimiter_.MoveWindow(cx - ScaledPixels(26) - x, comboTop, ScaledPixels(26), ScaledPixels(20));
  originalHeading_.MoveWindow(x, headingTop, w, ScaledPixels(14));
  originalNames_.MoveWindow(x, listTop, w, h);
  shortHeading_.MoveWindow(xMiddle, headingTop, w - ScaledPixels(30), ScaledPixels(14));
  shortNames_.MoveWindow(xMiddle, listTop, w - ScaledPixels(30), h);
  outputHeading_.MoveWindow(xRight, headingTop, w + ScaledPixels(30), ScaledPixels(14));
  outputNames_.MoveWindow(xRight, listTop, w + ScaledPixels(30), h);
  rename_.MoveWindow(xMiddle, cy - x - buttonHeight, buttonWidth, buttonHeight);
  const int buttonTop = cy - x - buttonHeight + 1;
  // The three buttons are counted back from the right margin, so they keep their distance to that
  // edge at any width.
  ok_.MoveWindow(cx - x - 3 * buttonWidth - 2 * gap, buttonTop, buttonWidth, buttonHeight);
  cancel_.MoveWindow(cx - x - 2 * buttonWidth - gap, buttonTop, buttonWidth, buttonHeight);
  help_.MoveWindow(cx - x - buttonWidth, buttonTop, buttonWidth, buttonHeight);
  Invalidate();
}
