/*
 * Shows one list in three modes, told apart by linked_ and source_, which the two constructors
 * set. EvInitDialog picks the fill method for the mode, and that method writes the message, the
 * name line and the rows. Afterwards row clicks and selection changes both end in ChooseRow, which
 * stores the row's ID in chosenId_ for the caller to read. The catalogue and the source list are
 * held by reference and pointer, so both must still exist when the dialog is initialised.
 */
#include "client/sessionui/common/missing_database_dialog.h"

#include <filesystem>
#include <system_error>

#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "client/shell/qel_app.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "library/core/qm_exception.h"

namespace {

// A user-variable file of this many bytes or fewer holds no definitions.
constexpr std::uintmax_t kEmptyUserFileSize = 15;

// Fractions are cut off, not rounded: at a ScreenScale of 1.25, 30 becomes 37.
int Scaled(double pixels) {
  return static_cast<int>(pixels * ScreenScale);
}

QmString Numbered(const char* key, int32_t n) {
  return QmString(key) << n;
}

// The error_code overloads keep a missing or unreadable file from throwing. On failure file_size
// returns the largest value, which would pass the size test, so !error has to be checked after it.
// A file of 15 bytes is refused, one of 16 accepted.
bool HoldsDefinitions(const QmString& path) {
  std::error_code error;
  const std::filesystem::path file(path.GetCString());
  return std::filesystem::is_regular_file(file, error) &&
         std::filesystem::file_size(file, error) > kEmptyUserFileSize && !error;
}

}  // namespace

TMissingDatabaseDialog::TMissingDatabaseDialog(TWindow* parent, TObData& catalogue, TDatabaseList* source,
                                               const char* text)
    : TResizeDialog(parent, "MissingDatabaseBox"),
      catalogue_(catalogue),
      source_(source),
      message_(this, kMessageId),
      list_(this, kListId),
      name_(this, kNameId),
      ok_(this, IDOK),
      cancel_(this, IDCANCEL),
      help_(this, kHelpId),
      text_(text) {}

// The section is copied into linking_, while source_ stays null. If the user picks nothing,
// GetChosenID still returns preselected.
TMissingDatabaseDialog::TMissingDatabaseDialog(TWindow* parent, TObData& catalogue, const QmIniSection& linking,
                                               int32_t preselected)
    : TResizeDialog(parent, "MissingDatabaseBox"),
      catalogue_(catalogue),
      message_(this, kMessageId),
      list_(this, kListId),
      name_(this, kNameId),
      ok_(this, IDOK),
      cancel_(this, IDCANCEL),
      help_(this, kHelpId),
      linking_(linking),
      linked_(true),
      chosenId_(preselected) {}

const TResponseTable& TMissingDatabaseDialog::Table() {
  static const TResponseTableFor<TMissingDatabaseDialog> table(
      TResizeDialog::Table(),
      {Message(WM_ROWCLICKED, &TMissingDatabaseDialog::EvRowClicked), Command(kHelpId, &TMissingDatabaseDialog::CmHelp),
       Notify(kListId, LVN_COLUMNCLICK, &TMissingDatabaseDialog::ColumnClicked),
       Notify(kListId, LVN_ITEMCHANGED, &TMissingDatabaseDialog::ItemChanged)});
  return table;
}

bool TMissingDatabaseDialog::EvInitDialog(HWND focus) {
  const bool result = TResizeDialog::EvInitDialog(focus);
  const int width = Scaled(350);
  list_.SetColumns(nullptr);
  // Linked mode leaves source_ null just as import mode does, so linked_ must be tested before the
  // import branch is reached.
  if (linked_) {
    FillLinked(width);
  } else if (source_ != nullptr) {
    FillMissing(width);
  } else {
    FillImport();
  }
  return result;
}

void TMissingDatabaseDialog::FillLinked(int32_t width) {
  SetCaption("Select Linked Database");
  SetDlgItemText(kMessageId,
                 "The following database used in this session, is linked to one of the related databases listed "
                 "below.  Please select a related database for linking.");
  const QmString name = linking_.GetString("Name", "");
  SetDlgItemText(kNameId, name.GetCString());
  // Each row would show the same session database name, which already stands in the name line, so
  // its column is given no width. The text is still stored in it below.
  list_.SetColumnWidth(TDatabaseList::kNameColumn, 0);
  list_.SetColumnWidth(TDatabaseList::kLinkedByColumn, Scaled(138));
  list_.SetColumnWidth(TDatabaseList::kLinkedToColumn, width);
  // The links are numbered from 1 without gaps, because the first empty LinkDBID ends the loop.
  // With links 1, 2 and 4 present, only 1 and 2 are read.
  for (int32_t n = 1; linking_.GetString(Numbered("LinkDBID", n).GetCString(), "")[0] != '\0'; ++n) {
    const QmString id = linking_.GetString(Numbered("LinkDBID", n).GetCString(), "");
    QmIniSection* section =
        catalogue_.GetSectionByID(linking_.GetInt(Numbered("LinkDBID", n).GetCString(), 0), kDatabaseList);
    // A link to a database that the catalogue lacks, or whose section is empty, gets no row. The
    // number n still moves on, so the later links keep their own LinkFields and LinkDBName.
    if (section == nullptr || section->GetNumLines() == 0) {
      continue;
    }
    list_.AddDatabase(*section, nullptr);
    // The new row is taken to be the last one, so this relies on AddDatabase appending.
    const int row = list_.GetItemCount() - 1;
    list_.SetItemText(row, TDatabaseList::kLinkedByColumn,
                      CommaListed(linking_.GetString(Numbered("LinkFields", n).GetCString(), "")).GetCString());
    list_.SetItemText(row, TDatabaseList::kLinkedToColumn,
                      linking_.GetString(Numbered("LinkDBName", n).GetCString(), ""));
    list_.SetItemText(row, TDatabaseList::kLinkIdColumn, id.GetCString());
    list_.SetItemText(row, TDatabaseList::kNameColumn, name.GetCString());
  }
  // This has to follow the loop, since the preselected ID can only be found once its row has been
  // added.
  list_.FindByID(chosenId_, true);
}

void TMissingDatabaseDialog::FillMissing(int32_t width) {
  // Two no-break spaces (U+00A0), written in the program's UTF-8.
  SetDlgItemText(kMessageId,
                 "The following database used in this session, no longer exists or is no longer\u00A0supported by this "
                 "session type.\u00A0 Please select a new database for this session.");
  SetDlgItemText(kNameId, text_.GetCString());
  list_.SetColumnWidth(TDatabaseList::kNameColumn, width);
  for (int row = 0; row < source_->GetItemCount(); ++row) {
    // The order column's text creates the row, and the inner loop then copies the columns from
    // kLocationColumn up to, but not including, kFixedColumns.
    const int added = list_.AddRow(source_->GetItemText(row, TDatabaseList::kOrderColumn));
    for (int column = TDatabaseList::kLocationColumn; column < TDatabaseList::kFixedColumns; ++column) {
      list_.SetItemText(added, column, source_->GetItemText(row, column));
    }
  }
  if (list_.GetItemCount() > 0) {
    list_.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  }
  const TQelApp* app = GetQelApp();
  // Cancel is disabled while RemoteOpenCount is 1 or more. Without an application object it stays
  // enabled.
  if (app != nullptr && app->RemoteOpenCount >= 1) {
    cancel_.EnableWindow(false);
  }
}

void TMissingDatabaseDialog::FillImport() {
  SetDlgItemText(kMessageId, "The following databases may contain user variable definitions.");
  SetDlgItemText(kNameId,
                 "Select a database from which to import user variable definitions to the current dictionary.");
  for (int16_t index = 0; index < catalogue_.GetNumEntries(kDatabaseList); ++index) {
    QmIniSection* section = catalogue_.GetSection(index, kDatabaseList);
    if (section == nullptr || section->GetNumLines() == 0) {
      continue;
    }
    // Only a plain file name in the user's variables folder, as the database's own opening takes it.
    const QmString path = UserFormatFileOf(*section);
    // Left out are databases without a usable file name, the dictionary's own file (text_), which
    // would otherwise be imported into itself, and files too small to hold definitions.
    if (path.IsEmpty() || path == text_ || !HoldsDefinitions(path)) {
      continue;
    }
    list_.AddDatabase(*section, nullptr);
    const int row = list_.GetItemCount() - 1;
    list_.SetItemText(row, TDatabaseList::kLocationColumn, path.GetCString());
    list_.SetItemText(row, TDatabaseList::kOrderColumn, std::to_string(catalogue_.GetEntryKey(index, kDatabaseList)));
  }
  if (list_.GetItemCount() > 0) {
    // The qualified name calls the base list's sort directly, past any version in TDatabaseList.
    // Sorting comes before selecting, so the selected row 0 is the first in sorted order.
    list_.TMultiColumnList::SortByColumn(TDatabaseList::kOrderColumn, false);
    list_.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  }
}

void TMissingDatabaseDialog::EvSize(uint32_t sizeType, const TSize& size) {
  TResizeDialog::EvSize(sizeType, size);
  const int m = LayoutMetrics.margin;
  const int bh = LayoutMetrics.buttonHeight;
  const int bw = LayoutMetrics.buttonWidth;
  const int h = Scaled(30);
  const int cw = size.cx;
  const int ch = size.cy;
  // A size message can arrive before the controls have windows, and then there is nothing to
  // place.
  if (!list_.IsWindow()) {
    return;
  }
  message_.MoveWindow(m, m, cw - 2 * m, h);
  name_.MoveWindow(m, h + m + Scaled(4), cw - 2 * m, h);
  // The list takes the height left between the two text lines and the buttons. At scale 1 with a
  // margin of 5, a button height of 25 and a client height of 358, it starts at 70 and is 252
  // high. It ends at 322, 6 above the buttons at 328.
  list_.MoveWindow(m, 2 * h + 2 * m, cw - 2 * m, ch - (3 * m + 2 * h + bh + Scaled(6)));
  const int y = ch - m - bh;
  // The buttons are placed from the right edge: Help ends at the margin, and Cancel and OK follow
  // to its left with scaled gaps of 4.
  ok_.MoveWindow(cw - (3 * bw + m + Scaled(8)), y, bw, bh);
  cancel_.MoveWindow(cw - (2 * bw + m + Scaled(4)), y, bw, bh);
  help_.MoveWindow(cw - m - bw, y, bw, bh);
  list_.EnsureSelectionVisible();
}

void TMissingDatabaseDialog::EvGetMinMaxInfo(TMinMaxInfo& info) {
  // The base fills the structure first, so that the minimum set here is the one that stands.
  TResizeDialog::EvGetMinMaxInfo(info);
  info.ptMinTrackSize = {Scaled(500), Scaled(358)};
}

void TMissingDatabaseDialog::CmHelp() {
  ShowHelpTopic(this, linked_ ? "Select_Linked_Database_Dialog" : "Select_Database_Dialog");
}

TResult TMissingDatabaseDialog::EvRowClicked(WPARAM, LPARAM lParam) {
  // The message carries the row number plus one, and 0 means no row: a value of 3 chooses row 2.
  if (lParam != 0) {
    ChooseRow(static_cast<int>(lParam) - 1);
  }
  return 0;
}

void TMissingDatabaseDialog::ColumnClicked(TLwNotify& notify) {
  list_.SortByColumn(notify.iSubItem);
}

void TMissingDatabaseDialog::ItemChanged(TLwNotify& notify) {
  // Only a row going from no state to some state counts, so a deselection leaves the last choice
  // in place. Changes that list_ does not take for the user's are ignored, as is an item of -1,
  // which stands for no single row.
  if (notify.iItem >= 0 && notify.uNewState != 0 && notify.uOldState == 0 && list_.IsUserChange()) {
    ChooseRow(notify.iItem);
  }
}

void TMissingDatabaseDialog::ChooseRow(int row) {
  try {
    // Row numbers come straight from messages, so one outside the list is dropped and chosenId_
    // keeps its value.
    if (row >= 0 && row < list_.GetItemCount()) {
      chosenId_ = list_.GetItemID(row, false);
    }
  } catch (const QmException&) {
    // A row that cannot be read leaves the choice as it was.
  }
}
