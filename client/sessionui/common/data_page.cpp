/*
 * Keeps three things in step: the selected row of the database list, the dialog's open database
 * and the session's database parameters. LoadFromSession fills the list when it is empty, selects
 * a row and opens it through UpdateData, which takes both the database ID and the linked ID from
 * the row's texts. When the user picks another row or link, the pages are stored, the session is
 * copied, the database is reopened and the pages are told; xCancelDatabaseChange raised on the way
 * brings the copy back. Row clicks and list notifications both lead to DatabaseSelectionChanged,
 * which ignores a row whose ID the session already holds.
 */
#include "client/sessionui/common/data_page.h"

#include <algorithm>
#include <vector>

#include "client/sessionui/common/missing_database_dialog.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/layout_metrics.h"
#include "client/shell/qel_app.h"
#include "client/shell/repeat_warning.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/subset/session_database_setup.h"
#include "engine/values/value_range.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string_tokenizer.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/cursor.h"

namespace {

constexpr const char* kClass = "TDataPage";
// The command that tells the session window to show the database's data location again.
constexpr uint32_t kDataLocationChanged = 300;
// The first column whose width the preference keeps, and the narrowest width it restores.
constexpr int kFirstStoredWidth = TDatabaseList::kNameColumn;
// The comparison in RestoreListState is exclusive: a stored 24 is skipped and the column keeps its
// fitted width, while 25 is restored.
constexpr int kNarrowestStoredWidth = 24;
// Stored widths are read as 64-bit numbers, so they are capped here before the cast to int.
constexpr int kWidestStoredWidth = 32767;
constexpr double kCitationHeight = 78;

constexpr const char* kNoDatabases =
    "ERROR:\n\nUnable to open any databases with this session type.\nPossible reasons are:\n\n"
    "  You do not have sufficient access rights.\n"
    "  You specified a directory with user-defined data.\n"
    "  Data is missing or unreadable.\n\n"
    "Please use the Preferences to verify your Data Locations.";

// The own and the shared database.ini key that offer a database to sessions of a kind.
struct TKindKeys {
  const char* own;
  const char* shared;
};

// Rate and frequency sessions have a shared key as well as their own; the other kinds have a null
// shared key, which FillDatabaseList tests before using it. Types not listed fall back to the
// prevalence key.
TKindKeys KindKeys(int32_t type) {
  switch (type) {
    case TSession::kRate:
      return {"Rate", "FreqRate"};
    case TSession::kSurvival:
      return {"Survival", nullptr};
    case TSession::kCaseListing:
      return {"CaseList", nullptr};
    case TSession::kFrequency:
      return {"Frequency", "FreqRate"};
    case TSession::kMpSir:
      return {"MPSIR", nullptr};
    default:
      return {"Prevalence", nullptr};
  }
}

bool IsIncidence(int32_t type) {
  return type == TSession::kRate || type == TSession::kFrequency;
}

// Builds the names of numbered ini keys, for example "Column" and 2 give "Column2".
QmString Numbered(const char* key, int32_t n) {
  return QmString(key) << n;
}

int32_t ParameterOf(const TSession& session, int32_t index) {
  return static_cast<int32_t>(session.GetParameter(index));
}

}  // namespace

TDataPage::TDataPage()
    : TVELLPage("DataBox"),
      citation_(this, kCitationId),
      list_(this, kListId),
      originalSort_(this, kOriginalSortId),
      changeLinked_(this, kChangeLinkedId) {}

// The table is built once, on the first call, and chains to the base page's table so that messages
// not listed here are still handled there.
const TResponseTable& TDataPage::Table() {
  static const TResponseTableFor<TDataPage> table(
      TVELLPage::Table(),
      {Message(WM_ROWCLICKED, &TDataPage::EvListSelected), Command(kOriginalSortId, &TDataPage::CmOriginalSortOrder),
       Command(kChangeLinkedId, &TDataPage::CmChangeLinkedDatabase),
       Notify(kListId, LVN_COLUMNCLICK, &TDataPage::EvColumnClick),
       Notify(kListId, LVN_ITEMCHANGED, &TDataPage::EvItemChanged)});
  return table;
}

// Joins the columns into one "~" separated text for TDatabaseList::SetColumns. For a rate session
// whose ini has Column1=Race, no DBKey1 and ColWidth1=10, the result is "Pop
// Variables~PopVars~13~Race~Race~10". Numbering must run without gaps, because the first missing
// title ends the loop. A null section adds nothing.
std::string TDataPage::ExtraColumns(QmIniSection* columns) const {
  const int32_t type = GetSession()->GetSessionType();
  std::string text;
  if (type == TSession::kRate || type == TSession::kPrevalence) {
    text = "Pop Variables~PopVars~13";
  }
  for (int32_t n = 1; columns != nullptr; ++n) {
    const std::string title = columns->GetString(Numbered("Column", n).GetCString(), "");
    if (title.empty()) {
      break;
    }
    std::string key = columns->GetString(Numbered("DBKey", n).GetCString(), "");
    if (key.empty()) {
      key = title;
    }
    const int32_t width = columns->GetInt(Numbered("ColWidth", n).GetCString(), 0);
    text += (text.empty() ? "" : "~") + title + "~" + key + "~" + std::to_string(width);
  }
  return text;
}

// Walks the catalogue and adds a row for each entry that has a location and a non-empty section,
// is offered to the session's kind and carries a name. The columns must exist before the first
// row, so they are set up as soon as one usable location is found.
void TDataPage::FillDatabaseList() {
  TVELLDialog& dialog = *GetSessionDialog();
  TObData& catalogue = dialog.Catalogue;
  const int32_t type = GetSession()->GetSessionType();
  const TKindKeys keys = KindKeys(type);
  bool located = false;
  for (int16_t index = 0; index < catalogue.GetNumEntries(kDatabaseList); ++index) {
    const DataLocStruct* entry = catalogue.GetEntry(index, kDatabaseList);
    TObDataLocation* location = entry != nullptr ? catalogue.GetLocation(entry->location) : nullptr;
    QmIniSection* section = catalogue.GetSection(index, kDatabaseList);
    if (location == nullptr || section == nullptr) {
      continue;
    }
    // The extra columns come from the first usable location alone; DataTabColumns sections of
    // later locations are not read. Columns that already exist are kept, while old rows are
    // cleared.
    if (!located) {
      located = true;
      const std::string extra = ExtraColumns(location->GetDatabaseIni().GetSection("DataTabColumns"));
      // "Pop Variables" can only be the first extra column, so its index is the number of fixed
      // columns.
      populationColumn_ = extra.starts_with("Pop Variables~") ? TDatabaseList::kFixedColumns : -1;
      if (!list_.HasColumns()) {
        list_.SetColumns(extra.c_str());
      }
      list_.DeleteAllItems();
    }
    if (section->GetNumLines() == 0) {
      continue;
    }
    const bool hasOwn = section->FindKey(keys.own) >= 0;
    const bool hasShared = keys.shared != nullptr && section->FindKey(keys.shared) >= 0;
    // The kind's own key outranks the shared one. In a rate session, Rate=0 with FreqRate=1 is not
    // offered, while FreqRate=1 alone is. A local database that has neither key is offered to the
    // kinds numbered up to kFrequency.
    const bool offered = section->GetBool(keys.own, false) ||
                         (location->IsLocal() && !hasOwn && !hasShared && type <= TSession::kFrequency) ||
                         (!hasOwn && hasShared && section->GetBool(keys.shared, false));
    if (!offered || (type == TSession::kRate && catalogue.GetEntryID(index, kDatabaseList) == 0) ||
        *section->GetString("Name", "") == '\0') {
      continue;
    }
    list_.AddDatabase(*section, dialog.Database.get());
    // The new row is taken to be the last one, so this has to follow AddDatabase directly. The
    // catalogue's entry key then replaces the row number that AddDatabase wrote into the order
    // column.
    const int row = list_.GetItemCount() - 1;
    QmString place;
    list_.SetItemText(row, TDatabaseList::kOrderColumn, std::to_string(catalogue.GetEntryKey(index, kDatabaseList)));
    list_.SetItemText(row, TDatabaseList::kLocationColumn, location->GetDisplayName(place).GetCString());
  }
  // With no usable location the list still gets its fixed columns but no rows, which
  // LoadFromSession reports as having no databases.
  if (!located) {
    if (!list_.HasColumns()) {
      list_.SetColumns(nullptr);
    }
    return;
  }
  // Fitting comes first so that the user's stored widths can override it.
  list_.WidenColumnsToTexts();
  RestoreListState();
}

// The preference: sort column, 1 when descending, then the widths of the columns from "Database Name" on.
void TDataPage::RestoreListState() {
  QmString stored;
  TPreferences().GetDataTab(GetSession()->GetSessionType(), stored);
  if (stored.IsEmpty()) {
    list_.SortByColumn(TDatabaseList::kOrderColumn);
    return;
  }
  std::vector<int64_t> tokens;
  QmStringTokenizer tokenizer(stored.GetCString(), "~");
  while (tokenizer.HasMoreTokens()) {
    tokens.push_back(ReadLeadingNumber(tokenizer.GetNextToken().GetCString()));
  }
  const int count = list_.GetColumnCount();
  // An unknown column sorts by the first, ascending.
  const bool known = tokens[0] >= 0 && tokens[0] < count;
  const int column = known ? static_cast<int>(tokens[0]) : TDatabaseList::kOrderColumn;
  list_.SortByColumn(column);
  // A second call for the same column reverses the direction, which turns the ascending sort into
  // a descending one.
  if (known && tokens.size() > 1 && tokens[1] != 0) {
    list_.SortByColumn(column);
  }
  // Token 2 belongs to the first stored column, token 3 to the one after it. From "4~1~120~20" the
  // list sorts descending by column 4, the first stored column becomes 120 wide and the next keeps
  // its fitted width, since 20 is too narrow. Tokens beyond the last column are ignored.
  for (size_t n = 2; n < tokens.size() && kFirstStoredWidth + static_cast<int>(n) - 2 < count; ++n) {
    if (tokens[n] > kNarrowestStoredWidth) {
      list_.SetColumnWidth(kFirstStoredWidth + static_cast<int>(n) - 2,
                           static_cast<int>(std::min<int64_t>(tokens[n], kWidestStoredWidth)));
    }
  }
}

// Selects the session's database, a replacement for a missing one, or a starting row for a new
// session, then opens it and writes what was actually opened back into the session. Returns false
// when there is no database to offer; leaves by eOpenCancelled when the user declines to replace a
// missing one.
bool TDataPage::LoadFromSession() {
  TVELLDialog& dialog = *GetSessionDialog();
  TSession& session = dialog.Session;
  changeLinked_.EnableWindow(false);
  if (list_.GetItemCount() == 0) {
    FillDatabaseList();
  }
  if (list_.GetItemCount() == 0) {
    MessageBox(kNoDatabases, "Database Access", MB_OK | MB_ICONSTOP);
    dialog.DatabaseAvailable = false;
    return false;
  }
  const int32_t id = ParameterOf(session, session_parameters::kDatabaseId);
  bool replaced = false;
  // Selecting a row from code also raises LVN_ITEMCHANGED. With the flag off, EvItemChanged
  // ignores it; otherwise loading would run the whole database change. The flag has to come back
  // on every way out, hence the catch that rethrows.
  list_.SetUserChange(false);
  try {
    // The first search only tests for the row; the second one selects it.
    if (id != 0 && list_.FindByID(id, false) >= 0) {
      list_.FindByID(id, true);
    } else if (id != 0) {
      const QmString missing = QmString(session.GetDatabase()) << " (Database ID = " << id << ")";
      TMissingDatabaseDialog choice(this, dialog.Catalogue, &list_, missing.GetCString());
      const TQelApp* app = GetQelApp();
      // While the application counts remote opens, a cancelled choice does not stop the load, and
      // the dialog's chosen ID is used anyway.
      if (choice.Execute() != IDOK && (app == nullptr || app->RemoteOpenCount == 0)) {
        throw TMissingDatabaseDialog::eOpenCancelled();
      }
      list_.FindByID(choice.GetChosenID(), true);
      replaced = true;
      dialog.DatabaseChangePending = true;
    } else {
      // A new session starts on the first row that passes HasReferentRateMatch. If none of three
      // rows passes, row ends at 3 and row 0 is selected instead.
      int row = 0;
      while (row < list_.GetItemCount() && !HasReferentRateMatch(row)) {
        ++row;
      }
      list_.SetItemState(row < list_.GetItemCount() ? row : 0, LVIS_SELECTED, LVIS_SELECTED);
    }
  } catch (...) {
    list_.SetUserChange(true);
    throw;
  }
  list_.SetUserChange(true);

  const int32_t linkedId = ParameterOf(session, session_parameters::kLinkedDatabaseId);
  int32_t ownLink = -1;
  // The session may have been saved with another link than the one the row shows. If the row shows
  // 12 and the session holds 15, 15 is written into the row before UpdateData, because that is
  // where UpdateData reads the link to open. Afterwards ShowLinkedDatabase fills in the matching
  // names, or puts back 12 if the row has no link 15.
  if (linkedId != 0 && list_.IsMultiLinked(-1) && list_.GetItemID(-1, true) != linkedId) {
    ownLink = list_.GetItemID(-1, true);
    list_.SetItemText(list_.GetNextItem(-1, LVNI_SELECTED), TDatabaseList::kLinkIdColumn, std::to_string(linkedId));
  }
  UpdateData();
  list_.FocusSelection();
  if (ownLink >= 0 && !ShowLinkedDatabase(linkedId)) {
    ShowLinkedDatabase(ownLink);
  }
  TObDatabase& database = *dialog.Database;
  session.SetParameter(session_parameters::kDatabaseId, database.GetID());
  session.SetDatabase(database.GetDisplayName());
  session.SetParameter(session_parameters::kLinkedDatabaseId, database.GetLinkedID());
  EnableLinkedChoice();
  if (ParameterOf(session, session_parameters::kModified) == 0) {
    ShowDatabaseWarning(false);
  }
  ShowCitation();
  // A replaced database differs from what the session was saved with, so the page counts as
  // modified from the start.
  if (replaced) {
    SetModified();
  } else {
    ClearModified();
  }
  dialog.DatabaseAvailable = true;
  return true;
}

// Marks the session as modified before writing its database entries. A QmException from writing
// them is shown to the user and makes the store fail. Without an open database, which has ID 0,
// the session files are left alone.
bool TDataPage::SaveToSession() {
  TSession& session = *GetSession();
  TObDatabase& database = *GetDatabase();
  session.SetParameter(session_parameters::kModified, 1);
  try {
    SetSessionDatabaseEntries(database, session);
  } catch (const QmException& invalid) {
    ShowExceptionDialog(this, invalid);
    return false;
  }
  if (database.GetID() != 0) {
    UpdateSessionFiles(1);
  }
  return true;
}

bool TDataPage::HasOneDatabaseSelected() const {
  return list_.GetSelectedCount() == 1;
}

void TDataPage::SaveColumnWidths() {
  if (!list_.IsWindow()) {
    return;
  }
  // Each window up the parent chain is checked, since it is an outer window that gets minimised,
  // not the page.
  for (const TWindow* window = GetParent(); window != nullptr; window = window->GetParent()) {
    if (window->IsIconic()) {
      return;
    }
  }
  std::string text = std::to_string(list_.GetSortColumn()) + "~" + (list_.IsAscending() ? "0" : "1");
  for (int column = kFirstStoredWidth; column < list_.GetColumnCount(); ++column) {
    text += "~" + std::to_string(list_.GetColumnWidth(column));
  }
  TPreferences().SetDataTab(GetSession()->GetSessionType(), text.c_str());
}

// Yields null when the selected row gives ID 0, so callers have to test for it.
QmIniSection* TDataPage::SelectedSection() const {
  const int32_t id = list_.GetItemID(-1, false);
  return id != 0 ? GetSessionDialog()->Catalogue.GetSectionByID(id, kDatabaseList) : nullptr;
}

// Returns true even when the row has no usable section; the database is then just closed. A
// QmException gets this method added to its call path and goes on to the caller, while anything
// else ends in a message and false.
bool TDataPage::UpdateData() {
  try {
    TWaitCursor wait;
    TVELLDialog& dialog = *GetSessionDialog();
    TObDatabase& database = *dialog.Database;
    database.Close();
    QmIniSection* section = SelectedSection();
    if (section != nullptr && section->GetNumLines() > 0) {
      // The link comes from the row's text, so a caller that wants another link must write it
      // there first.
      database.Open(*section, list_.GetItemID(-1, true));
      if (TWindow* window = dialog.GetParent()) {
        window->SendMessage(WM_COMMAND, kDataLocationChanged);
      }
      const int32_t type = dialog.Session.GetSessionType();
      // These additions work on the opened database, so they follow Open and are repeated at each
      // reopening.
      if (type == TSession::kPrevalence) {
        database.AddAgeAtPrevalenceVariable();
      } else if (type == TSession::kMpSir) {
        database.AddRatebaseFields();
      }
    }
    if (database.GetID() != 0) {
      SetPrimaryDataTypeFromText(database.GetDatabaseKey("PrimaryDataType", false).GetCString());
    }
    return true;
  } catch (QmException& exception) {
    exception.AddCallpath("UpdateData()", kClass);
    throw;
  } catch (...) {
    MessageBox("ERROR:\n\nAn unknown and unhandled exception has occurred.", "Orbalux", MB_OK | MB_ICONSTOP);
    return false;
  }
}

void TDataPage::DatabaseSelectionChanged() {
  TWaitCursor wait;
  TVELLDialog& dialog = *GetSessionDialog();
  TSession& session = dialog.Session;
  const int32_t id = list_.GetItemID(-1, false);
  // One click can arrive both as a notification and as a row message. The first arrival stores the
  // new ID in the session, so the second one stops here. A selection that gives ID 0 changes
  // nothing.
  if (id == 0 || id == ParameterOf(session, session_parameters::kDatabaseId)) {
    return;
  }
  const bool pagesWereModified = dialog.IsModified();
  // Read before the pages are stored, because SaveToSession sets kModified to 1. The old value
  // decides below whether the flag goes back to 0, so that changing the database alone does not
  // count as an edit of the session.
  const bool edited = ParameterOf(session, session_parameters::kModified) != 0;
  try {
    dialog.StorePages(false);
    // Copied after StorePages so that a cancelled change also brings back entries the user had
    // made on the pages but not yet stored.
    const TSession copy(session);
    try {
      if (UpdateData()) {
        TObDatabase& database = *dialog.Database;
        session.SetParameter(session_parameters::kDatabaseId, id);
        session.SetDatabase(database.GetDisplayName());
        if (IsIncidence(session.GetSessionType())) {
          // The presence of a "Sum1_1" key decides whether an incidence session uses summary
          // files.
          session.SetParameter(session_parameters::kUseSummaryFiles,
                               database.GetDatabaseKey("Sum1_1", false).IsEmpty() ? 0 : 1);
          session.SetGeographicIndicator(0);
        }
        try {
          database.SetSessionVariables(session);
        } catch (const QmException& exception) {
          MessageBox(
              std::string("The new database cannot be used for this type of session.\n") + exception.GetErrorMessage(),
              "Save Data", MB_OK | MB_ICONEXCLAMATION);
          // Database variables that do not suit the session are treated like a cancel, so the
          // previous database returns through the same path.
          throw xCancelDatabaseChange();
        }
        // The warning comes before the pages are told, so a cancel here spares them the change. A
        // page can still cancel from DatabaseChanged.
        ShowDatabaseWarning(true);
        dialog.ForEachCreatedPage([](TVELLPage& page) { page.DatabaseChanged(); });
        SetModified();
        if (!edited) {
          session.SetParameter(session_parameters::kModified, 0);
        }
      }
      ShowCitation();
    } catch (const xCancelDatabaseChange&) {
      RestoreSession(copy, pagesWereModified);
    }
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
  }
}

// The session must be restored before the row is selected. Selecting the row raises a
// notification, and DatabaseSelectionChanged returns at once only because the session already
// holds that row's ID. LoadFromSession can clear the modified state, so the mark is set again
// after the reload.
void TDataPage::RestoreSession(const TSession& copy, bool pagesWereModified) {
  TSession& session = GetSessionDialog()->Session;
  session = copy;
  list_.FindByID(ParameterOf(session, session_parameters::kDatabaseId), true);
  ReloadCreatedPages();
  if (pagesWereModified) {
    SetModified();
  }
}

// Three separate passes, so that QuietStore is off on all created pages before the first one loads
// and stays off until the last one has loaded.
void TDataPage::ReloadCreatedPages() {
  TVELLDialog& dialog = *GetSessionDialog();
  dialog.ForEachCreatedPage([](TVELLPage& page) { page.QuietStore = false; });
  dialog.ForEachCreatedPage([](TVELLPage& page) { page.LoadPage(); });
  dialog.ForEachCreatedPage([](TVELLPage& page) { page.QuietStore = true; });
}

// Tries LinkDBID1, LinkDBID2 and so on until an ID is 0. With LinkDBID1=12 and LinkDBID2=15, a
// request for 15 stops at n = 2 and writes 15, the fields of LinkFields2 and "* " followed by
// LinkDBName2.
bool TDataPage::ShowLinkedDatabase(int32_t linkId) {
  QmIniSection* section = SelectedSection();
  const int row = list_.GetNextItem(-1, LVNI_SELECTED);
  if (section == nullptr || row < 0) {
    return false;
  }
  // A second link means there is a choice. The "* " prefix it leads to is what IsMultiLinked looks
  // for, so it has to be written again with each new name.
  const bool choice = section->GetInt("LinkDBID2", 0) != 0;
  for (int32_t n = 1;; ++n) {
    const int32_t id = section->GetInt(Numbered("LinkDBID", n).GetCString(), 0);
    if (id == 0) {
      return false;
    }
    if (linkId == 0 || id == linkId) {
      list_.SetItemText(row, TDatabaseList::kLinkIdColumn, std::to_string(id));
      list_.SetItemText(row, TDatabaseList::kLinkedByColumn,
                        CommaListed(section->GetString(Numbered("LinkFields", n).GetCString(), "")).GetCString());
      list_.SetItemText(
          row, TDatabaseList::kLinkedToColumn,
          std::string(choice ? "* " : "") + section->GetString(Numbered("LinkDBName", n).GetCString(), ""));
      return true;
    }
  }
}

// The warning text holds two parts split by "~", the message and a second text. An empty text
// shows no warning, but a linked database still gets its own check.
void TDataPage::ShowDatabaseWarning(bool withCancel) {
  TObDatabase& database = *GetDatabase();
  const QmString text = database.GetDatabaseKey("DBSelectNagText", false);
  if (!text.IsEmpty()) {
    const QmString message = QmStringTokenizer::GetToken(text.GetCString(), 0, "~") << "\n";
    const QmString second = QmStringTokenizer::GetToken(text.GetCString(), 1, "~");
    // The name is built from the database's ID, for example "DBWarning7".
    // ShowLinkedDatabaseWarning builds it the same way, so a database has one name whether it is
    // selected directly or through a link.
    const QmString name = QmString("DBWarning") << database.GetID();
    if (!ShowRepeatWarning(this, name.GetCString(), withCancel ? "Database Change" : "Database Selection",
                           message.GetCString(), second.GetCString(), withCancel)) {
      throw xCancelDatabaseChange();
    }
  }
  if (database.GetLinkedID() != 0) {
    ShowLinkedDatabaseWarning(withCancel);
  }
}

void TDataPage::ShowLinkedDatabaseWarning(bool withCancel) {
  const int32_t linkedId = GetDatabase()->GetLinkedID();
  // The linked database's text is read from its catalogue section, since the open description
  // answers for the selected database. A link that the catalogue does not know gives no warning.
  QmIniSection* section = GetSessionDialog()->Catalogue.GetSectionByID(linkedId, kDatabaseList);
  const QmString text = section != nullptr ? QmString(section->GetString("DBSelectNagText", "")) : QmString();
  if (text.IsEmpty()) {
    return;
  }
  const QmString message = QmString("Linked Database Alert!\n\n")
                           << QmStringTokenizer::GetToken(text.GetCString(), 0, "~") << "\n";
  const QmString second = QmStringTokenizer::GetToken(text.GetCString(), 1, "~");
  const QmString name = QmString("DBWarning") << linkedId;
  if (!ShowRepeatWarning(this, name.GetCString(), withCancel ? "Linked Database Change" : "Linked Database Selection",
                         message.GetCString(), second.GetCString(), withCancel)) {
    throw xCancelDatabaseChange();
  }
}

void TDataPage::ShowCitation() {
  QmString citation;
  GetDatabase()->GetCitation(citation);
  // A Windows edit control breaks lines at "\r\n", not at a lone "\n".
  citation_.SetText(std::string("Suggested citation for the selected database:\r\n") + citation.GetCString());
}

void TDataPage::EnableLinkedChoice() {
  changeLinked_.EnableWindow(list_.IsMultiLinked(-1));
}

// If the list is already in ascending original order, the first call turns it to descending and
// the second turns it back; from another column one call is normally enough.
void TDataPage::CmOriginalSortOrder() {
  list_.SortByColumn(TDatabaseList::kOrderColumn);
  if (!list_.IsAscending()) {
    list_.SortByColumn(TDatabaseList::kOrderColumn);
  }
}

void TDataPage::CmChangeLinkedDatabase() {
  QmIniSection* section = SelectedSection();
  if (!list_.IsMultiLinked(-1) || section == nullptr) {
    return;
  }
  TVELLDialog& dialog = *GetSessionDialog();
  TSession& session = dialog.Session;
  // Choosing the link that is already shown counts as no change.
  const int32_t current = list_.GetItemID(-1, true);
  TMissingDatabaseDialog choice(this, dialog.Catalogue, *section, current);
  if (choice.Execute() != IDOK || choice.GetChosenID() == current) {
    return;
  }
  TWaitCursor wait;
  try {
    // Has to come before UpdateData, which opens the link it finds in the row.
    ShowLinkedDatabase(choice.GetChosenID());
    const bool pagesWereModified = dialog.IsModified();
    const bool edited = ParameterOf(session, session_parameters::kModified) != 0;
    dialog.StorePages(false);
    const TSession copy(session);
    try {
      if (UpdateData()) {
        dialog.ForEachCreatedPage([](TVELLPage& page) { page.DatabaseChanged(); });
        SetModified();
        if (!edited) {
          session.SetParameter(session_parameters::kModified, 0);
        }
      }
      session.SetDatabase(dialog.Database->GetDisplayName());
      ShowCitation();
      // Asked last, when the pages have already changed; a cancel therefore restores the session
      // and the row's link, then reloads the pages.
      ShowLinkedDatabaseWarning(true);
    } catch (const xCancelDatabaseChange&) {
      session = copy;
      ShowLinkedDatabase(ParameterOf(session, session_parameters::kLinkedDatabaseId));
      ReloadCreatedPages();
      if (pagesWereModified) {
        SetModified();
      }
    }
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
  }
}

void TDataPage::EvColumnClick(TLwNotify& notify) {
  // Without a "Pop Variables" column populationColumn_ is -1, which matches no clicked column.
  if (notify.iSubItem != TDatabaseList::kLinkedByColumn && notify.iSubItem != populationColumn_) {
    list_.SortByColumn(notify.iSubItem);
  }
}

void TDataPage::EvItemChanged(TLwNotify& notify) {
  // Reacts when a row goes from no state to some state. A row that loses its selection has a new
  // state of 0 and is skipped, so moving from one row to another causes one change, not two.
  if (notify.iItem >= 0 && notify.uNewState != 0 && notify.uOldState == 0 && list_.IsUserChange()) {
    DatabaseSelectionChanged();
    EnableLinkedChoice();
  }
}

TResult TDataPage::EvListSelected(WPARAM, LPARAM) {
  try {
    DatabaseSelectionChanged();
    EnableLinkedChoice();
  } catch (...) {
    // A click only ever changes the database as far as it can; nothing of it reaches the list.
  }
  return 0;
}

// Places the controls from the bottom up. The buttons' lower edge, top + bh - 2, equals the
// citation's upper edge, ch - ct - m. The list ends m - 8 above the buttons, so a margin of 10
// leaves a gap of 2; changing one of the small constants shifts these edges.
void TDataPage::EvSize(uint32_t sizeType, const TSize& size) {
  TVELLPage::EvSize(sizeType, size);
  // A size message can arrive before the child controls exist.
  if (!list_.IsWindow()) {
    return;
  }
  const int m = LayoutMetrics.margin;
  const int v = LayoutMetrics.smallGap;
  const int bh = LayoutMetrics.buttonHeight;
  const int bw = LayoutMetrics.buttonWidth;
  const int cw = size.cx;
  const int ch = size.cy;
  const int ct = static_cast<int>(kCitationHeight * ScreenScale);
  const uint32_t flags = SWP_NOZORDER | SWP_NOACTIVATE;
  citation_.SetWindowPos(nullptr, m, ch - ct - m, cw - 2 * m, ct, flags);
  const int top = ch - ct - m - bh + 2;
  // Two standard buttons wide each, or as wide as the longer text needs.
  const int wide = static_cast<int>(std::max(WideEnough(originalSort_, 2 * bw), WideEnough(changeLinked_, 2 * bw)));
  originalSort_.SetWindowPos(nullptr, cw - 2 * wide - m - v, top, wide, bh - 2, flags);
  changeLinked_.SetWindowPos(nullptr, cw - wide - m, top, wide, bh - 2, flags);
  list_.SetWindowPos(nullptr, m, m, cw - 2 * m, ch - ct - 3 * m - bh + 10, flags);
  // A shorter list may have pushed the selected row out of view.
  list_.EnsureSelectionVisible();
}
