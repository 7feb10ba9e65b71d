/*
 * Lists the referent rate tables of the owner's catalogue, describes the selected one, and lets
 * the user view, rename or delete tables. With mode_ 1 the dialog asks for a replacement rate and
 * hides the managing buttons; otherwise it is a list to browse and close. The selected row drives
 * the details text, the enabled buttons and the id each command works on. A result is left in
 * chosenRateId_ or viewOriginal_ before the dialog closes. Rename and delete bring the catalogue
 * up to date before they notify the rate pages.
 */
#include "client/sessionui/mpsir/rate_select_dialog.h"

#include <string>

#include "client/sessionui/mpsir/referent_rate_details.h"
#include "client/sessionui/mpsir/referent_rate_tables.h"
#include "client/sessionui/mpsir/sir_dialog.h"
#include "client/sessionui/mpsir/sir_rates_page.h"
#include "client/sessionui/mpsir/sir_templates.h"
#include "client/shell/layout_metrics.h"
#include "client/shell/mpsir_rate_export_dialog.h"
#include "client/shell/shell_ids.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/cursor.h"
#include "platform/ui/mdi.h"

namespace {

constexpr const char* kDeleteCaption = "Delete Rate";
constexpr const char* kInUse =
    "ALERT:\n\nYou can not delete the selected rate file.  It is currently selected in an open session.";

}  // namespace

TRateSelectDlg::TRateSelectDlg(TSIRDialog& owner, int mode)
    : TResizeDialog(&owner, kRateSelectTemplate),
      owner_(owner),
      mode_(mode),
      rateList_(this, kRateListId),
      details_(this, kDetailsId),
      message_(this, kMessageId),
      instructions_(this, kInstructionsId),
      detailsLabel_(this, kDetailsLabelId),
      ok_(this, kOkId),
      viewOriginalButton_(this, kViewOriginalId),
      delete_(this, kDeleteId),
      rename_(this, kRenameId),
      viewSession_(this, kViewSessionId),
      viewRates_(this, kViewRatesId) {}

const TResponseTable& TRateSelectDlg::Table() {
  using D = TRateSelectDlg;
  static const TResponseTableFor<D> table(
      TResizeDialog::Table(),
      {Message(WM_ROWCLICKED, &D::EvListSelected), Command(kOkId, &D::CmOkButton), Command(kDeleteId, &D::CmDelete),
       Command(kRenameId, &D::CmRename), Command(kViewOriginalId, &D::CmViewOriginal),
       Command(kViewRatesId, &D::CmViewRates), Command(kViewSessionId, &D::CmViewSession),
       Notify(kRateListId, LVN_COLUMNCLICK, &D::EvColumnClick),
       Notify(kRateListId, LVN_ITEMCHANGED, &D::EvItemChanged)});
  return table;
}

bool TRateSelectDlg::EvInitDialog(HWND focus) {
  const bool result = TResizeDialog::EvInitDialog(focus);
  FillRateList();
  // Follows the filling of the list, which may already have selected a row to describe.
  ShowRateDetails();
  if (mode_ == 1) {
    message_.SetText("The Referent Rate ID was NOT FOUND.");
    for (TButton* button : {&delete_, &rename_, &viewSession_, &viewRates_}) {
      button->ShowWindow(SW_HIDE);
    }
  } else {
    SetCaption("Referent Rates");
    ok_.SetCaption("Close");
    viewOriginalButton_.ShowWindow(SW_HIDE);
    message_.SetText("This is a list of all currently available rates.");
  }
  instructions_.SetText(
      "To re-create rates re-run the original session that created them, then export the resulting matrix.");
  const TRect client = GetClientRect();
  // Lays the dialog out once by hand, because a size message that came before the list had a
  // window was passed over by EvSize.
  EvSize(0, TSize{client.Width(), client.Height()});
  return result;
}

void TRateSelectDlg::FillRateList() {
  // A width of 0 creates the columns if needed but leaves the sizing to EvSize.
  SetupListColumns(0);
  rateList_.DeleteAllItems();
  const TObData& catalogue = owner_.Catalogue;
  TSIRRatesPage* rates = owner_.GetRatesPage();
  bool selected = false;
  for (int16_t n = 0; n < catalogue.GetNumEntries(kReferentRateList); ++n) {
    QmIniSection* section = catalogue.GetSection(n, kReferentRateList);
    if (section == nullptr || section->GetNumLines() == 0) {
      continue;
    }
    QmString reason;
    // A table that does not suit is still listed, with the reason from this check as its status;
    // only the first suitable one is selected.
    const bool suits = rates != nullptr && rates->CheckRateTable(*section, reason);
    const int row = AddRateRow(*section, reason);
    if (suits && !selected) {
      rateList_.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
      selected = true;
    }
  }
  if (selected) {
    rateList_.TMultiColumnList::SortByColumn(kStatusColumn, false);
    rateList_.TMultiColumnList::SortByColumn(kStatusColumn, false);
  }
}

int TRateSelectDlg::AddRateRow(QmIniSection& section, const QmString& reason) {
  const int row = AddReferentRateRow(rateList_, owner_.Catalogue, section);
  // CmOkButton compares this text with "Valid" to accept a row, so the two places must use the
  // same word.
  rateList_.SetItemText(row, kStatusColumn, reason.IsEmpty() ? "Valid" : reason.GetCString());
  return row;
}

void TRateSelectDlg::ShowRateDetails() {
  const bool one = rateList_.GetSelectedCount() == 1;
  std::string text;
  int32_t id = 0;
  QmIniSection* section = SelectedSection(id);
  // The details are read from the rate file only for a table whose section has a "Sum1_1" entry;
  // for others the text stays empty.
  if (section != nullptr && section->GetString("Sum1_1", "")[0] != '\0') {
    // A file that cannot be read leaves the text empty and shows a message; the buttons below are
    // still updated.
    try {
      const std::unique_ptr<TSession> referent = ReadReferentRateSession(ReferentRateFilePath(owner_.Catalogue, id));
      text = ReferentRateDetails(*referent, true);
    } catch (...) {
      MessageBox("ALERT:\n\nCould not open rate file.  Switching to valid selection.", "View Rate Session",
                 MB_OK | MB_ICONEXCLAMATION);
    }
  }
  details_.SetText(text);
  viewRates_.EnableWindow(one);
  viewSession_.EnableWindow(one);
  // Column 5 is "User Created". Only tables marked "User" there can be renamed or deleted.
  const bool user = one && rateList_.GetItemText(rateList_.GetNextItem(-1, LVNI_SELECTED), 5) == "User";
  rename_.EnableWindow(user);
  delete_.EnableWindow(user);
}

// id is written as soon as exactly one row is selected, even when the section then proves missing
// or empty, so callers must test the returned pointer and not the id.
QmIniSection* TRateSelectDlg::SelectedSection(int32_t& id) const {
  if (rateList_.GetSelectedCount() != 1) {
    return nullptr;
  }
  id = rateList_.GetItemID(-1, false);
  QmIniSection* section = owner_.Catalogue.GetSectionByID(id, kReferentRateList);
  return section != nullptr && section->GetNumLines() > 0 ? section : nullptr;
}

bool TRateSelectDlg::SelectedUserTable(int32_t& id) const {
  if (rateList_.GetSelectedCount() != 1 ||
      rateList_.GetItemText(rateList_.GetNextItem(-1, LVNI_SELECTED), 5) != "User") {
    return false;
  }
  id = rateList_.GetItemID(-1, false);
  const TObDataLocation* location = owner_.Catalogue.GetLocationByID(id, kReferentRateList);
  // Stricter than the column text: the id must also lie above the standard ones and the table in a
  // local location. Because a location was found here, CmDelete and CmRename dereference their own
  // lookup without a test.
  return id > kLastStandardRateId && location != nullptr && location->IsLocal();
}

void TRateSelectDlg::CmOkButton() {
  // Outside mode 1 this button reads "Close" and leaves chosenRateId_ as it was.
  if (mode_ != 1) {
    CloseWindow(IDOK);
    return;
  }
  if (rateList_.GetSelectedCount() == 1 &&
      rateList_.GetItemText(rateList_.GetNextItem(-1, LVNI_SELECTED), kStatusColumn) == "Valid") {
    chosenRateId_ = rateList_.GetItemID(-1, false);
    CloseWindow(IDOK);
    return;
  }
  MessageBox("ALERT:\n\nA valid rate file must be selected first.", "Select Rate", MB_OK | MB_ICONEXCLAMATION);
}

void TRateSelectDlg::CmDelete() {
  const TWaitCursor wait;
  int32_t id = 0;
  if (!SelectedUserTable(id)) {
    return;
  }
  TSIRRatesPage* rates = owner_.GetRatesPage();
  // A rate may be pending on the owner's page or used by another open session; either one refuses
  // the deletion before the user is asked to confirm.
  if (rates != nullptr && rates->GetPendingRateID() == id) {
    MessageBox(kInUse, kDeleteCaption, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (rates != nullptr && TSIRRatesPage::IsRateInAnyOtherSession(owner_, id)) {
    MessageBox(kInUse, kDeleteCaption, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (MessageBox("This will permanently delete the selected rate file.  Continue?", kDeleteCaption, MB_YESNO) !=
      IDYES) {
    return;
  }
  TObDataLocation& location = *owner_.Catalogue.GetLocationByID(id, kReferentRateList);
  if (!TSIRRatesPage::DeleteTable(*this, location, id)) {
    return;
  }
  // The row goes only after the table was deleted. The location is then refreshed, the catalogue
  // verified against it, and the rate pages are told last, so that they look at an updated
  // catalogue.
  rateList_.DeleteItem(rateList_.GetNextItem(-1, LVNI_SELECTED));
  location.Refresh(true);
  owner_.Catalogue.VerifyDataLocations(this, true);
  TSIRRatesPage::NotifyAllRateTableChanged(owner_, id);
}

void TRateSelectDlg::CmRename() {
  int32_t id = 0;
  if (!SelectedUserTable(id)) {
    return;
  }
  const int row = rateList_.GetNextItem(-1, LVNI_SELECTED);
  TObDataLocation& location = *owner_.Catalogue.GetLocationByID(id, kReferentRateList);
  std::string title = rateList_.GetItemText(row, 3);
  // The suffix is 7 characters long and is not part of the editable title: "Lung - User" is
  // offered as "Lung".
  if (title.ends_with(" - User")) {
    title.erase(title.size() - 7);
  }
  TExportMPSIRRateDialog dialog(this, title.c_str(), location.GetPath().GetCString());
  if (dialog.Execute() != IDOK) {
    return;
  }
  if (!RenameReferentRateTable(location, id, dialog.GetTitle().GetCString())) {
    return;
  }
  location.Refresh(true);
  owner_.Catalogue.VerifyDataLocations(this, true);
  // The section is looked up afresh after the refresh, and the row shows the name the catalogue
  // now holds, not the text typed in the dialog.
  if (QmIniSection* section = owner_.Catalogue.GetSectionByID(id, kReferentRateList); section != nullptr) {
    rateList_.SetItemText(row, 3, section->GetString("Name", ""));
  }
  TSIRRatesPage::NotifyAllRateTableChanged(owner_, id);
}

void TRateSelectDlg::CmViewOriginal() {
  if (mode_ != 1) {
    return;
  }
  const TWaitCursor wait;
  // Both this command and a plain cancel close with IDCANCEL; the flag tells them apart.
  viewOriginal_ = true;
  CloseWindow(IDCANCEL);
}

void TRateSelectDlg::CmViewRates() {
  const TWaitCursor wait;
  int32_t id = 0;
  if (SelectedSection(id) == nullptr) {
    return;
  }
  TSIRRatesPage::RequestTableWindow(ReferentRateFilePath(owner_.Catalogue, id));
  // The id is recorded although the dialog closes with IDCANCEL, so a set id alone does not mean
  // that a rate was accepted.
  chosenRateId_ = id;
  CloseWindow(IDCANCEL);
}

void TRateSelectDlg::CmViewSession() {
  const TWaitCursor wait;
  int32_t id = 0;
  // If the session cannot be shown, the dialog stays open and no id is recorded.
  if (SelectedSection(id) != nullptr && TSIRRatesPage::ViewRateSession(*this, owner_.Catalogue, id)) {
    chosenRateId_ = id;
    CloseWindow(IDCANCEL);
  }
}

void TRateSelectDlg::EvColumnClick(TLwNotify& notify) {
  rateList_.TMultiColumnList::SortByColumn(notify.iSubItem, notify.iSubItem == 0 || notify.iSubItem == 2);
}

void TRateSelectDlg::EvItemChanged(TLwNotify& notify) {
  // Only a row whose state goes from zero to non-zero counts, so the row that loses the selection
  // does not cause another read of a rate file. Changes the list does not report as the user's are
  // passed over too.
  if (notify.iItem >= 0 && notify.uNewState != 0 && notify.uOldState == 0 && rateList_.IsUserChange()) {
    ShowRateDetails();
  }
}

TResult TRateSelectDlg::EvListSelected(WPARAM wParam, LPARAM) {
  if (wParam == 0) {
    return 0;
  }
  try {
    ShowRateDetails();
  } catch (...) {
    // A click describes the table only as far as it can.
  }
  return 0;
}

void TRateSelectDlg::SetupListColumns(int width) {
  // The columns are created once. Order, Location and ID get width 0: they stay in the list, where
  // their values can be used, but are not visible.
  if (!rateList_.HasColumns()) {
    rateList_.TMultiColumnList::SetColumns(
        {"Order", "Location", "ID", "Rate Name", "Event Variable", "User Created", "Status"}, {1, 1, 1, 32, 17, 7, 12});
    for (const int column : {0, 2, 1}) {
      rateList_.SetColumnWidth(column, 0);
    }
  }
  if (width == 0) {
    return;
  }
  const int p = static_cast<int>(6 * ScreenScale);
  // With ScreenScale 1 and a width of 600, p is 6 and the visible columns become 300, 150, 43 and
  // 168 wide.
  rateList_.SetColumnWidth(3, width / 2);
  rateList_.SetColumnWidth(4, width / 4);
  rateList_.SetColumnWidth(5, 7 * p + 1);
  rateList_.SetColumnWidth(kStatusColumn, width / 4 + 3 * p);
}

void TRateSelectDlg::EvSize(uint32_t sizeType, const TSize& size) {
  TResizeDialog::EvSize(sizeType, size);
  if (!rateList_.IsWindow()) {
    return;
  }
  const int m = LayoutMetrics.margin;
  const int s = LayoutMetrics.smallGap;
  const int h = LayoutMetrics.buttonHeight;
  const int w = LayoutMetrics.buttonWidth;
  const int width = size.cx;
  const int height = size.cy;
  viewOriginalButton_.MoveWindow(width - 3 * w - s - m, m, 2 * w, h);
  ok_.MoveWindow(width - w - m, m, w, h);
  // The message beside the buttons, the instructions under them, across the dialog.
  message_.MoveWindow(m, m, width - 3 * w - 2 * s - 2 * m, h);
  instructions_.MoveWindow(m, m + h + ScaledPixels(2), width - 2 * m, ScaledPixels(16));
  // List and details share equally what four margins and two button heights leave. With height
  // 400, margin 8 and button height 20, each gets 164: the list runs from 48 to 212 and the
  // details from 228 to 392, with the label in the gap between them.
  const int lh = (height - 4 * m - 2 * h) / 2;
  // In mode 0 the list gives up a button's width and a gap at its right for the four managing
  // buttons; in mode 1 they are hidden and the list takes the full width.
  rateList_.MoveWindow(m, 2 * h + m, width - 2 * m - (mode_ == 0 ? w + s : 0), lh);
  detailsLabel_.MoveWindow(m, height - lh - m - ScaledPixels(15), ScaledPixels(100), ScaledPixels(12));
  details_.MoveWindow(m, height - lh - m, width - 2 * m, lh);
  int k = 0;
  for (TButton* button : {&delete_, &rename_, &viewSession_, &viewRates_}) {
    button->MoveWindow(width - w - m, 2 * h + m + k * (h + s), w, h);
    ++k;
  }
  SetupListColumns(width - 2 * m);
  Invalidate();
}

void TRateSelectDlg::EvGetMinMaxInfo(TMinMaxInfo& info) {
  TResizeDialog::EvGetMinMaxInfo(info);
  // Set after the base handler has run, so these minimums are the ones that stand.
  info.ptMinTrackSize.x = ScaledPixels(kMinimumWidth);
  info.ptMinTrackSize.y = ScaledPixels(kMinimumHeight);
}
