/*
 * Fills the list of referent-rate tables that suit the dialog's database, opens the selected one
 * as the database's ratebase and carries the choice into the session. Loading, a database change
 * and a click in the list all end in OpenSelectedRate, which opens the file, refills the inclusion
 * list, refreshes the neighbouring pages and records the ID in kRateTableId. That parameter is the
 * shared mark of which table is open: handlers compare the selected row with it to decide whether
 * there is anything to do. The rate list's user-change flag keeps changes the page makes while
 * opening a table from re-entering the handlers.
 */
#include "client/sessionui/mpsir/sir_rates_page.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "client/sessionui/common/page_access.h"
#include "client/sessionui/mpsir/rate_select_dialog.h"
#include "client/sessionui/mpsir/referent_rate_details.h"
#include "client/sessionui/mpsir/referent_rate_tables.h"
#include "client/sessionui/mpsir/sir_dialog.h"
#include "client/sessionui/mpsir/sir_events_page.h"
#include "client/sessionui/mpsir/sir_table_page.h"
#include "client/sessionui/mpsir/sir_templates.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/prefs/preferences.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/vell_file.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_line.h"
#include "library/io/qm_ini_section.h"

namespace {

// IDs above this mark tables that users exported.
constexpr const char* kOpenCaption = "Open Referent Rate Table";
constexpr const char* kNoRatesForDatabase =
    "ALERT:\n\nThere are no Referent Rates available for the database.\n\nWould you like to see a list of all "
    "Referent Rate files?";
// At most this many added groupings are listed by the notice.
constexpr int kListedGroupings = 16;

// Takes one occurrence of the ending off: "Rates A - User" without " - User" gives "Rates A", and
// a text that ends otherwise comes back as it was. The length test has to come first, because the
// unsigned subtraction would wrap around for a text shorter than the ending.
std::string WithoutTrailing(std::string text, const std::string& ending) {
  if (text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0) {
    text.erase(text.size() - ending.size());
  }
  return text;
}

}  // namespace

TSIRRatesPage::TSIRRatesPage()
    : TVELLPage(kSIRRatesTemplate),
      rateList_(this, kRateListId),
      inclusionList_(this, kInclusionListId),
      details_(this, kDetailsId),
      includeAs_(this, kIncludeAsId),
      includeLabel_(this, kIncludeLabelId),
      detailsLabel_(this, kDetailsLabelId),
      otherRates_(this, kOtherRatesId),
      delete_(this, kDeleteId),
      rename_(this, kRenameId),
      viewSession_(this, kViewSessionId),
      viewRates_(this, kViewRatesId) {}

TSIRRatesPage::~TSIRRatesPage() = default;

// One click can reach RateSelectionChanged twice, through WM_ROWCLICKED and through
// LVN_ITEMCHANGED. The second call finds kRateTableId already equal to the selected ID and does
// nothing.
const TResponseTable& TSIRRatesPage::Table() {
  using P = TSIRRatesPage;
  static const TResponseTableFor<P> table(
      TVELLPage::Table(),
      {Message(WM_ROWCLICKED, &P::EvListSelected), Command(kDeleteId, &P::CmDelete), Command(kRenameId, &P::CmRename),
       Command(kViewRatesId, &P::CmViewRates), Command(kViewSessionId, &P::CmViewSession),
       Command(kOtherRatesId, &P::CmViewOtherRates), Notify(kRateListId, LVN_COLUMNCLICK, &P::EvColumnClick),
       Notify(kRateListId, LVN_ITEMCHANGED, &P::EvRateItemChanged),
       Notify(kInclusionListId, LVN_ITEMCHANGED, &P::EvInclusionItemChanged),
       Notify(kIncludeAsId, CBN_SELCHANGE, &P::CmIncludeAs)});
  return table;
}

// There are three outcomes. With rows in the list, the stored table, a chosen one or the default
// is opened. With an empty list but tables in the catalogue, the user may look at those, and the
// page loads even if no rate table is open. With no tables at all, the database is marked
// unavailable and the load fails.
bool TSIRRatesPage::LoadFromSession() {
  TSession& session = *GetSession();
  FillRateList();
  if (rateList_.GetItemCount() > 0) {
    const auto id = static_cast<int32_t>(session.GetParameter(mpsir_parameters::kRateTableId));
    // ID 0 stands for no stored table and counts as usable: SelectRate(0) picks the default
    // without asking the user. A stored ID that has no row in the list is what brings up the
    // selection dialog.
    const bool usable = id == 0 || FindRowByID(id) >= 0;
    if (usable) {
      SelectRate(id);
    } else {
      // The pending ID is set before the dialog runs, here to the table of the first row; the
      // branch for an empty list sets it to 0 instead.
      pendingRateId_ = rateList_.GetItemID(0, false);
      bool viewOriginal = false;
      const int32_t chosen = RunSelectionDialog(1, viewOriginal);
      // The dialog's answer is taken only if the table has a row here, since an ID outside the
      // list cannot be selected. Otherwise the default is used, and on that path the session's own
      // rates may be kept for viewing.
      if (chosen != 0 && FindRowByID(chosen) >= 0) {
        SelectRate(chosen);
      } else {
        SelectRate(0);
        if (viewOriginal) {
          KeepOriginalRateSession();
        }
      }
    }
    OpenSelectedRate();
    // Has to follow OpenSelectedRate, which refills the inclusion list for the table just opened.
    LoadInclusions();
    ClearModified();
    // Comes after ClearModified so that replacing an unusable stored table still counts as a
    // change to the session.
    if (!usable) {
      MarkChanged();
    }
    return true;
  }
  // The list is empty although the catalogue has entries, so none of them passed the checks in
  // FillRateList.
  if (GetSessionDialog()->Catalogue.GetNumEntries(kReferentRateList) > 0) {
    if (MessageBox(kNoRatesForDatabase, "Rate Table Selection", MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
      pendingRateId_ = 0;
      bool viewOriginal = false;
      RunSelectionDialog(1, viewOriginal);
      // While the list has no rows this selects nothing. OpenSelectedRate then leaves the ratebase
      // closed, has the events page update its variables and returns early.
      SelectRate(0);
      if (viewOriginal) {
        KeepOriginalRateSession();
      }
    }
    OpenSelectedRate();
    return true;
  }
  MessageBox("ERROR:\n\nThere are no MP-SIR Referent Rates available.  Referent Rates are required.",
             "Rates Not Available", MB_OK | MB_ICONSTOP);
  GetSessionDialog()->DatabaseAvailable = false;
  return false;
}

// Makes a copy that the page owns, so it outlives a later replacement of the session's rate
// session in SaveToSession. A copy without title lines gets the rate table's name as its title.
// Nothing is kept when the session has no nested rate session.
void TSIRRatesPage::KeepOriginalRateSession() {
  const TSession& session = *GetSession();
  if (session.GetRateSession() == nullptr) {
    return;
  }
  originalRateSession_ = std::make_unique<TSession>(*session.GetRateSession());
  if (originalRateSession_->GetNumTitleLines() == 0) {
    originalRateSession_->AddTitleLine(session.GetRateTable());
  }
}

// Needs one selected row with a catalogue section, a file name under "Sum1_1" and a data location
// for the ID. If one of these is missing, the table name becomes "None" and the save still
// succeeds, with kRateTableId and the inclusions left as they were. Otherwise the result is that
// of StoreInclusions.
bool TSIRRatesPage::SaveToSession() {
  TSession& session = *GetSession();
  TVELLDialog& dialog = *GetSessionDialog();
  int32_t id = 0;
  QmIniSection* section = SelectedSection(id);
  const std::string fileName = section != nullptr ? section->GetString("Sum1_1", "") : "";
  TObDataLocation* location = fileName.empty() ? nullptr : LocationOf(id);
  if (location == nullptr) {
    session.SetRateTable("None");
    return true;
  }
  TObDatabase& database = *dialog.Database;
  session.SetParameter(mpsir_parameters::kRateTableId, id);
  database.SetReferentRateFile(session);
  std::string name = rateList_.GetItemText(SelectedRow(), kNameColumn);
  // For a table in a local location the list's suffix is not part of the stored name: "Rates A -
  // User" is saved as "Rates A". Names from other locations are saved whole, whatever they end in.
  if (location->IsLocal()) {
    name = WithoutTrailing(name, " - User");
  }
  session.SetRateTable(name.c_str());
  // The session keeps its previous rate session when no ratebase is open.
  if (const TObRatebase* ratebase = database.GetRatebase(); ratebase != nullptr) {
    session.SetRateSession(&ratebase->GetSession());
  }
  return StoreInclusions();
}

// Moves to the new database's default table rather than looking for the old one. The cutoff month
// and year are reset only when the new database has usable tables; the path through the message
// box leaves them alone.
void TSIRRatesPage::DatabaseChanged() {
  TSession& session = *GetSession();
  FillRateList();
  if (rateList_.GetItemCount() > 0) {
    // Read before SelectRate, because selecting a row can already change the parameter through the
    // list's notification.
    const double before = session.GetParameter(mpsir_parameters::kRateTableId);
    SelectRate(0);
    OpenSelectedRate();
    // When the default has a different ID, the notification from SelectRate can lead to
    // RateSelectionChanged, which opens the table and shows the notice itself. When the ID is the
    // same, that handler does nothing although the groupings were added anew for this database, so
    // the notice is shown here.
    if (session.GetParameter(mpsir_parameters::kRateTableId) == before) {
      ShowAddedGroupingsNotice();
    }
    session.SetParameter(mpsir_parameters::kCutoffMonth, 12);
    session.SetParameter(mpsir_parameters::kCutoffYear, 0);
    return;
  }
  if (MessageBox(kNoRatesForDatabase, "Rate Table Selection", MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
    pendingRateId_ = 0;
    bool viewOriginal = false;
    RunSelectionDialog(0, viewOriginal);
  }
  OpenSelectedRate();
}

void TSIRRatesPage::ShowHelp() {
  ShowHelpTopic(this, "MP-SIR_Rates_Tab");
}

// Empties everything that depends on the old rows, including the open ratebase, before it adds the
// tables that pass the check. It selects no row, so callers follow it with SelectRate and
// OpenSelectedRate when there are rows.
void TSIRRatesPage::FillRateList() {
  // Width 0 creates the columns on the first call without sizing them; they have to exist before
  // rows are added.
  SetupListColumns(0);
  rateList_.DeleteAllItems();
  details_.SetText("");
  inclusionList_.DeleteAllItems();
  includeAs_.ClearList();
  includeLabel_.SetText("");
  ClearRateDetails();
  const TObData& catalogue = GetSessionDialog()->Catalogue;
  for (int16_t n = 0; n < catalogue.GetNumEntries(kReferentRateList); ++n) {
    QmIniSection* section = catalogue.GetSection(n, kReferentRateList);
    QmString reason;
    // The order of the tests matters: the section is dereferenced only after the null test, and an
    // empty section is never checked against the database. The reason for a refusal is dropped
    // here, so an unsuitable table is simply not listed.
    if (section != nullptr && section->GetNumLines() > 0 && CheckRateTable(*section, reason)) {
      AddRateRow(*section);
    }
  }
  WidenListColumns();
  // Without rows there is nothing to view, rename or delete. The button for other rates stays as
  // it is, and ShowRateDetails enables the rest again once a table is open.
  if (rateList_.GetItemCount() == 0) {
    for (TButton* button : {&viewRates_, &viewSession_, &rename_, &delete_}) {
      button->EnableWindow(false);
    }
  }
}

int TSIRRatesPage::AddRateRow(QmIniSection& section) {
  return AddReferentRateRow(rateList_, GetSessionDialog()->Catalogue, section);
}

// Asks for the first selected row again after each step, so it ends when none is left. These
// deselections do not open a table: their old state holds the selected bit, and EvRateItemChanged
// wants an old state of 0.
void TSIRRatesPage::ClearRateSelection() {
  for (int row = SelectedRow(); row >= 0; row = SelectedRow()) {
    rateList_.SetItemState(row, 0, LVIS_SELECTED);
  }
}

// Tries the row of the ID, then the database's "ReferentRateTableID", then the first row. The
// result is false only when the requested row was found, so it is also true when the first row was
// taken or the list is empty. Selecting does not by itself guarantee an open table; callers go on
// to OpenSelectedRate.
bool TSIRRatesPage::SelectRate(int32_t id) {
  ClearRateSelection();
  if (id != 0) {
    if (const int row = FindRowByID(id); row >= 0) {
      rateList_.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
      return false;
    }
  }
  const int32_t fallback = GetDatabase()->GetSection().GetInt("ReferentRateTableID", 0);
  const int row = FindRowByID(fallback);
  if (row >= 0) {
    rateList_.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  } else if (rateList_.GetItemCount() > 0) {
    rateList_.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  }
  return true;
}

// Brings everything that depends on the table in line with the selected row. The steps build on
// each other: the file is opened first, then the inclusion list, the details and the other pages
// are refreshed from it, and the session parameter is written last.
void TSIRRatesPage::OpenSelectedRate() {
  const bool userChange = rateList_.IsUserChange();
  // OpenRateFile may delete a row and clear the selection. With the flag off, EvRateItemChanged
  // ignores the notifications this causes instead of starting to open a table again. The former
  // value is put back afterwards, not simply true, so a caller that had switched it off finds it
  // unchanged.
  rateList_.SetUserChange(false);
  OpenRateFile();
  FillInclusionList();
  WidenListColumns();
  rateList_.SetUserChange(userChange);
  TSIRDialog* dialog = DialogAs<TSIRDialog>(*this);
  TSIREventsPage* events = dialog != nullptr ? dialog->GetEventsPage() : nullptr;
  // The selection is counted after the opening, because a file that could not be read has lost its
  // row and its selection by now. The events page is still updated, since the previous ratebase is
  // closed, but kRateTableId keeps its old value.
  if (rateList_.GetSelectedCount() != 1) {
    if (events != nullptr) {
      events->UpdateEventVariables();
    }
    return;
  }
  const int32_t id = rateList_.GetItemID(-1, false);
  rateList_.EnsureSelectionVisible();
  ShowRateDetails();
  if (events != nullptr) {
    events->UpdateEventVariables();
  }
  if (TSIRTablePage* table = dialog != nullptr ? dialog->GetTablePage() : nullptr; table != nullptr) {
    table->ReloadVariables();
  }
  TSession& session = *GetSession();
  // Opening the table the session already names leaves the session unmarked. Writing the ID here
  // is also what makes the next RateSelectionChanged for the same row do nothing.
  if (session.GetParameter(mpsir_parameters::kRateTableId) != id) {
    session.SetParameter(mpsir_parameters::kRateTableId, id);
    MarkChanged();
  }
}

// Closes the open ratebase first, so every early return leaves the database without one. The rate
// file's path is the table's location joined with "Sum1_1"; the format file's path is the user
// data folder joined with "UserFormat". Without a selected section or a location the path stays
// empty and the method returns without a message.
void TSIRRatesPage::OpenRateFile() {
  ClearRateDetails();
  int32_t id = 0;
  QmIniSection* section = SelectedSection(id);
  std::string ratePath;
  std::string formatPath;
  if (section != nullptr && section->GetNumLines() > 0) {
    if (const TObDataLocation* location = LocationOf(id); location != nullptr) {
      ratePath = LocationFileName(location->GetPath(), section->GetString("Sum1_1", "")).GetCString();
    }
    QmString userFolder;
    TPreferences().GetDataUser(userFolder, true);
    formatPath = std::string(userFolder.GetCString()) + section->GetString("UserFormat", "");
  }
  if (ratePath.empty()) {
    return;
  }
  bool opened = false;
  // An exception and a plain false are treated alike: both end in the clean-up and the message
  // below.
  try {
    opened = GetDatabase()->OpenRatebase(this, ratePath.c_str(), formatPath.c_str(), id);
  } catch (...) {
    opened = false;
  }
  if (!opened) {
    // The row goes from the list but the catalogue is not touched, so the next FillRateList can
    // list the table again. SelectedRow has to be read before the selection is cleared. Leaving no
    // row selected tells OpenSelectedRate that the opening failed.
    GetDatabase()->CloseRatebase();
    rateList_.DeleteItem(SelectedRow());
    ClearRateSelection();
    MessageBox("ERROR:\n\n Unable to read referent rate file \"" + ratePath + "\".", kOpenCaption,
               MB_OK | MB_ICONEXCLAMATION);
  }
}

void TSIRRatesPage::ClearRateDetails() {
  if (TObDatabase* database = GetDatabase(); database != nullptr) {
    database->CloseRatebase();
  }
  details_.SetText("");
}

// Expects one selected row. Rename and delete are enabled by the text of the "User Created"
// column, so that column has to read exactly "User" for a table the user may change.
void TSIRRatesPage::ShowRateDetails() {
  const TObRatebase* ratebase = GetDatabase()->GetRatebase();
  details_.SetText(ratebase != nullptr ? ReferentRateDetails(ratebase->GetSession(), false) : std::string());
  viewRates_.EnableWindow(true);
  viewSession_.EnableWindow(true);
  const bool user = rateList_.GetItemText(SelectedRow(), kUserColumn) == "User";
  rename_.EnableWindow(user);
  delete_.EnableWindow(user);
}

// A missing ratebase counts as nothing added. If the event variable has no format, an empty one is
// passed on, and the text then lists no groupings.
void TSIRRatesPage::ShowAddedGroupingsNotice() {
  TObRatebase* ratebase = GetDatabase()->GetRatebase();
  const int added = ratebase != nullptr ? ratebase->GetValueLineCount() : 0;
  if (added == 0) {
    return;
  }
  const std::shared_ptr<QmFormat> format = ratebase->GetFormat(ratebase->GetEventVarName().GetCString());
  MessageBox(AddedGroupingsText(format != nullptr ? *format : QmFormat(), added), kOpenCaption,
             MB_OK | MB_ICONEXCLAMATION);
}

std::string TSIRRatesPage::AddedGroupingsText(const QmFormat& format, int added) {
  const int lines = format.GetNumLines();
  const int first = std::max(0, lines - std::min(added, kListedGroupings));
  const int listed = std::max(0, lines - 1 - first);
  const bool several = listed >= 2;
  std::string text = std::string("ALERT:\n\nThe following grouping") + (several ? "s" : "") +
                     (added - 1 > kListedGroupings - 1 ? " (and others)" : "") + " from the cohort database " +
                     (several ? "have" : "has") + " been added to the Event Variable:\n";
  for (int line = first; line < lines - 1; ++line) {
    text += std::string("\n") + format.GetLine(line).GetLabel();
  }
  return text +
         "\n\nAn additional grouping of \"All Events\" has also been added.\nThis grouping includes all of the "
         "original events plus those added above.";
}

// Acts only on a single selected row whose ID differs from kRateTableId. This makes repeated
// notifications for one click harmless and avoids reading the same file again.
void TSIRRatesPage::RateSelectionChanged() {
  if (rateList_.GetSelectedCount() == 1 &&
      rateList_.GetItemID(-1, false) !=
          static_cast<int32_t>(GetSession()->GetParameter(mpsir_parameters::kRateTableId))) {
    OpenSelectedRate();
    ShowAddedGroupingsNotice();
  }
}

// Reads from the catalogue what happened: a missing or empty section means the table was deleted,
// otherwise it was added or renamed. The catalogue therefore has to be updated before this is
// called.
void TSIRRatesPage::RateTableChanged(int32_t id) {
  // Taken before the row is deleted, as the selection may go with it. With table 7 selected,
  // deleting 5 selects 7 again, while deleting 7 itself falls back to the default table.
  const int32_t remembered = rateList_.GetSelectedCount() == 1 ? rateList_.GetItemID(-1, false) : 0;
  const TObData& catalogue = GetSessionDialog()->Catalogue;
  QmIniSection* section = catalogue.GetSectionByID(id, kReferentRateList);
  const int row = FindRowByID(id);
  if (section == nullptr || section->GetNumLines() == 0) {
    if (row < 0) {
      return;
    }
    rateList_.DeleteItem(row);
    SelectRate(remembered != id && FindRowByID(remembered) >= 0 ? remembered : 0);
    OpenSelectedRate();
  } else {
    QmString reason;
    // A new table that does not suit this database gets no row. For a table already listed only
    // the name is replaced, and the open ratebase is not reloaded.
    if (CheckRateTable(*section, reason)) {
      if (row < 0) {
        AddRateRow(*section);
      } else {
        rateList_.SetItemText(row, kNameColumn, section->GetString("Name", ""));
      }
    }
  }
  rateList_.Invalidate();
}

bool TSIRRatesPage::CheckRateTable(QmIniSection& section, QmString& reason) {
  return CheckRateTable(*GetDatabase(), section, reason);
}

// Returns 0 when the page is not inside a TSIRDialog, and then leaves viewOriginal untouched, so
// callers set it to false beforehand.
int32_t TSIRRatesPage::RunSelectionDialog(int mode, bool& viewOriginal) {
  TSIRDialog* owner = DialogAs<TSIRDialog>(*this);
  if (owner == nullptr) {
    return 0;
  }
  TRateSelectDlg dialog(*owner, mode);
  dialog.Execute();
  viewOriginal = dialog.IsViewOriginalSession();
  return dialog.GetChosenRateID();
}

TObDataLocation* TSIRRatesPage::LocationOf(int32_t id) const {
  return GetSessionDialog()->Catalogue.GetLocationByID(id, kReferentRateList);
}

// Writes the ID only when exactly one row is selected; callers start it at 0. The result can also
// be null with the ID set, if the catalogue has no section for it, so it has to be tested either
// way.
QmIniSection* TSIRRatesPage::SelectedSection(int32_t& id) const {
  if (rateList_.GetSelectedCount() != 1) {
    return nullptr;
  }
  id = rateList_.GetItemID(-1, false);
  return GetSessionDialog()->Catalogue.GetSectionByID(id, kReferentRateList);
}

int TSIRRatesPage::SelectedRow() const {
  return rateList_.GetNextItem(-1, LVNI_SELECTED);
}

// Searches the rows each time because sorting by a column moves them: a row number is good only
// for the moment, while the ID stays with its table. Returns -1 when no row has it.
int TSIRRatesPage::FindRowByID(int32_t id) const {
  for (int row = 0; row < rateList_.GetItemCount(); ++row) {
    if (rateList_.GetItemID(row, false) == id) {
      return row;
    }
  }
  return -1;
}

void TSIRRatesPage::EvColumnClick(TLwNotify& notify) {
  rateList_.TMultiColumnList::SortByColumn(notify.iSubItem,
                                           notify.iSubItem == kOrderColumn || notify.iSubItem == kIdColumn);
}

// Lets through only a change from no state to some state made while the user-change flag is on.
// Deselections and the page's own changes during OpenSelectedRate stop here.
void TSIRRatesPage::EvRateItemChanged(TLwNotify& notify) {
  if (notify.iItem >= 0 && notify.uNewState != 0 && notify.uOldState == 0 && rateList_.IsUserChange()) {
    RateSelectionChanged();
  }
}

void TSIRRatesPage::EvInclusionItemChanged(TLwNotify& notify) {
  if (notify.iItem >= 0 && notify.uNewState != 0 && notify.uOldState == 0 && inclusionList_.IsUserChange()) {
    UpdateIncludeControls();
  }
}

TResult TSIRRatesPage::EvListSelected(WPARAM wParam, LPARAM lParam) {
  if (lParam == 0) {
    return 0;
  }
  try {
    if (wParam == kRateListId) {
      RateSelectionChanged();
    } else {
      UpdateIncludeControls();
    }
  } catch (...) {
    // A click changes the table only as far as it can; nothing of a failure reaches the list.
  }
  return 0;
}

// The columns are created once, on whichever comes first, filling the list or sizing the page.
// Those of width 0 stay out of sight but still carry values such as the order and the ID.
void TSIRRatesPage::SetupListColumns(int width) {
  if (!rateList_.HasColumns()) {
    rateList_.TMultiColumnList::SetColumns({"Order", "Location", "ID", "Rate Name", "Event Variable", "User Created"},
                                           {1, 1, 1, 50, 17, 7});
    for (const int column : {kOrderColumn, kIdColumn, kLocationColumn}) {
      rateList_.SetColumnWidth(column, 0);
    }
    inclusionList_.SetColumns(
        {"Cohort Value", "Usage Value", "Cohort Variable", "Rate Variable", "Cohort Values Not In Rates", "Process As"},
        {1, 1, 20, 20, 30, 20});
    for (const int column : {kCohortValueColumn, kUsageValueColumn}) {
      inclusionList_.SetColumnWidth(column, 0);
    }
  }
  if (width == 0) {
    return;
  }
  const int p = static_cast<int>(std::lround(6 * ScreenScale));
  const int bw = LayoutMetrics.buttonWidth;
  // With a width of 800, buttons of 100 and a scale of 1, p is 6 and the columns get 350, 296 and
  // 43. That is 689 of the 700 left beside the buttons. The inclusion list gets three columns of
  // 200 and a last one of 179, so 21 pixels stay free there.
  rateList_.SetColumnWidth(kNameColumn, (width - bw) / 2);
  rateList_.SetColumnWidth(kEventColumn, (width - bw) / 2 - 9 * p);
  rateList_.SetColumnWidth(kUserColumn, 7 * p + 1);
  for (const int column : {kCohortVariableColumn, kRateVariableColumn, kNotInRatesColumn}) {
    inclusionList_.SetColumnWidth(column, width / 4);
  }
  inclusionList_.SetColumnWidth(kProcessAsColumn, width / 4 - 3 * p - 3);
  WidenListColumns();
}

void TSIRRatesPage::WidenListColumns() {
  rateList_.WidenColumnsToTexts();
  inclusionList_.WidenColumnsToTexts();
}

void TSIRRatesPage::EvSize(uint32_t sizeType, const TSize& size) {
  TVELLPage::EvSize(sizeType, size);
  // A size message can arrive before the controls have been created; there is nothing to place
  // then.
  if (!rateList_.IsWindow()) {
    return;
  }
  const int m = LayoutMetrics.margin;
  const int s = LayoutMetrics.smallGap;
  const int h = LayoutMetrics.buttonHeight;
  // The standard button width, or the width the widest of the column's texts needs.
  int w = LayoutMetrics.buttonWidth;
  // All five buttons take the width of the widest, so the column stays even, and the rate list
  // gives up that much room.
  for (const TButton* button : {&delete_, &rename_, &viewSession_, &viewRates_, &otherRates_}) {
    w = static_cast<int>(WideEnough(*button, w));
  }
  const double f = ScreenScale;
  const int width = size.cx;
  const int height = size.cy;
  // The height is shared out from the bottom. For a height of 600, margin 10, gap 5, button height
  // 25 and scale 1, g is 100, u is 122 and lh is 211. The rate list then spans 10 to 221, the
  // details 241 to 452 and the inclusion list 463 to 563. The row for "Process As" starts at 568
  // and its 22 pixels end exactly one margin above the bottom.
  const int g = std::max(height / 6, 3 * h - s);
  const int u = static_cast<int>(std::lround(22 * f)) + g;
  const int lh = (height - u - 5 * m - s) / 2;
  const auto scaled = [f](double pixels) { return static_cast<int>(pixels * f); };
  rateList_.MoveWindow(m, m, width - 2 * m - w - s, lh);
  detailsLabel_.MoveWindow(m, lh + 3 * m - scaled(15), static_cast<int>(WideEnough(detailsLabel_, scaled(100))),
                           std::max(scaled(12), detailsLabel_.GetIdealSize().cy));
  details_.MoveWindow(m, lh + 3 * m, width - 2 * m, lh);
  int k = 0;
  for (TButton* button : {&delete_, &rename_, &viewSession_, &viewRates_, &otherRates_}) {
    button->MoveWindow(width - w - m, m + k * (h + s), w, h);
    ++k;
  }
  const int yi = height - u - m - s;
  inclusionList_.MoveWindow(m, yi, width - 2 * m, g);
  includeLabel_.MoveWindow(m, yi + g + s + scaled(3), width - scaled(300) - 2 * m - s, scaled(16));
  // For a drop-down combo box the height passed includes the opened list, which is why it is far
  // larger than the row.
  includeAs_.MoveWindow(width - scaled(300) - m, yi + g + s, scaled(300), scaled(260));
  SetupListColumns(width - 2 * m);
}
