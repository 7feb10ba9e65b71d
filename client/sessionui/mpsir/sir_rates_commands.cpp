// The Rates page's buttons and the walks over the open MP-SIR sessions that it shares with the referent-rate
// selection dialog.
#include <string>
#include <vector>

#include "client/sessionui/common/mdi_session.h"
#include "client/sessionui/common/page_access.h"
#include "client/sessionui/mpsir/referent_rate_tables.h"
#include "client/sessionui/mpsir/sir_dialog.h"
#include "client/sessionui/mpsir/sir_rates_page.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/mpsir_rate_export_dialog.h"
#include "client/shell/shell_ids.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/cursor.h"
#include "platform/ui/mdi.h"

namespace {

// Session windows of other kinds can also be TMDISession objects, so SirDialogOf checks this class
// name as well as the cast. The name is wrapped in a std::string there so that the text is
// compared and not the pointer.
constexpr const char* kSirWindowClass = "TMDISIRSession";
constexpr const char* kDeleteCaption = "Delete Rate";

// The MP-SIR dialog of an MP-SIR session window; null for any other window.
TSIRDialog* SirDialogOf(TWindow& window) {
  auto* session = dynamic_cast<TMDISession*>(&window);
  if (session == nullptr || std::string(session->GetClassName()) != kSirWindowClass) {
    return nullptr;
  }
  return dynamic_cast<TSIRDialog*>(&session->Dialog());
}

}  // namespace

// The test that FirstThat runs on each child window. It compares the table ID of the other
// dialog's open ratebase with the pending ID on the owner's Rates page, so that ID must be set
// before the walk. The owner itself, windows of other kinds and dialogs without a database or
// ratebase give false.
bool TSIRRatesPage::IsRateInOtherSession(TWindow& window, TSIRDialog& owner) {
  TSIRDialog* dialog = SirDialogOf(window);
  if (dialog == nullptr || dialog == &owner || dialog->Database == nullptr) {
    return false;
  }
  const TObRatebase* ratebase = dialog->Database->GetRatebase();
  const TSIRRatesPage* rates = owner.GetRatesPage();
  return ratebase != nullptr && rates != nullptr && ratebase->GetTableID() == rates->GetPendingRateID();
}

void TSIRRatesPage::NotifyRateTableChanged(TWindow& window, int32_t id) {
  if (TSIRDialog* dialog = SirDialogOf(window); dialog != nullptr) {
    // A session's Rates page may not exist as a window yet, and such a page gets no notice.
    if (TSIRRatesPage* rates = dialog->GetRatesPage(); rates != nullptr && rates->IsWindow()) {
      rates->RateTableChanged(id);
    }
  }
}

bool TSIRRatesPage::IsRateInAnyOtherSession(TSIRDialog& owner, int32_t id) {
  TSIRRatesPage* rates = owner.GetRatesPage();
  TMDIClient* client = TVELLDialog::ProgramClient();
  if (rates == nullptr || client == nullptr) {
    return false;
  }
  // IsRateInOtherSession takes no ID, only the owner's pending one. The ID asked about is
  // therefore put there for the walk and the page's own value is put back afterwards, so the
  // caller sees no change.
  const int32_t pending = rates->GetPendingRateID();
  rates->SetPendingRateID(id);
  const bool inUse =
      client->FirstThat([&owner](TWindow& child) { return IsRateInOtherSession(child, owner); }) != nullptr;
  rates->SetPendingRateID(pending);
  return inUse;
}

void TSIRRatesPage::NotifyAllRateTableChanged(TSIRDialog& owner, int32_t id) {
  // The owner's dialog may not be among the client's children, or there may be no client. The flag
  // records whether the walk passed it, so its page is told directly only if the walk missed it,
  // and never twice.
  bool ownerReached = false;
  if (TMDIClient* client = TVELLDialog::ProgramClient(); client != nullptr) {
    client->ForEach([id, &owner, &ownerReached](TWindow& child) {
      ownerReached = ownerReached || SirDialogOf(child) == &owner;
      NotifyRateTableChanged(child, id);
    });
  }
  if (TSIRRatesPage* rates = owner.GetRatesPage(); !ownerReached && rates != nullptr && rates->IsWindow()) {
    rates->RateTableChanged(id);
  }
}

// False means that the deletion raised an exception, which has already been shown. Files left on
// disk only bring a warning: the table itself is gone, so the result is still true and the caller
// must go on to refresh the catalogue.
bool TSIRRatesPage::DeleteTable(TWindow& owner, TObDataLocation& location, int32_t id) {
  std::vector<std::string> remaining;
  try {
    remaining = DeleteReferentRateTable(location, id);
  } catch (const QmException& exception) {
    ShowExceptionDialog(&owner, exception);
    return false;
  }
  if (!remaining.empty()) {
    std::string text = "ALERT:\n\nThe rate table was removed, but these of its files could not be deleted:\n";
    for (const std::string& path : remaining) {
      text += "\n" + path;
    }
    owner.MessageBox(text, kDeleteCaption, MB_OK | MB_ICONEXCLAMATION);
  }
  return true;
}

void TSIRRatesPage::RequestTableWindow(const std::string& path) {
  if (TMDIClient* client = TVELLDialog::ProgramClient(); client != nullptr) {
    // With 1 as the first argument the pointer is a path, with 0 it is a session. SendMessage
    // returns only after the receiver has handled the message, so the caller's text outlives the
    // request; a posted message would leave the pointer dangling.
    client->SendMessage(WM_OPENREQUEST, 1, reinterpret_cast<LPARAM>(path.c_str()));
  }
}

void TSIRRatesPage::RequestSessionWindow(const TSession& session) {
  if (TMDIClient* client = TVELLDialog::ProgramClient(); client != nullptr) {
    client->SendMessage(WM_OPENREQUEST, 0, reinterpret_cast<LPARAM>(&session));
  }
}

// The gate for deleting and renaming: exactly one row marked "User", an ID above the standard
// range and a local location. A true result also proves that LocationOf(id) is not null, which
// lets CmDelete and CmRename dereference it. The ID may be set even when the result is false, so
// use it only after true.
bool TSIRRatesPage::SelectedIsUserTable(int32_t& id) const {
  const int row = SelectedRow();
  if (rateList_.GetSelectedCount() != 1 || rateList_.GetItemText(row, kUserColumn) != "User") {
    return false;
  }
  id = rateList_.GetItemID(row, false);
  const TObDataLocation* location = LocationOf(id);
  return id > kLastStandardRateId && location != nullptr && location->IsLocal();
}

void TSIRRatesPage::CmDelete() {
  const TWaitCursor wait;
  int32_t id = 0;
  if (!SelectedIsUserTable(id)) {
    return;
  }
  // Must come before the walk below, because IsRateInOtherSession reads the ID from this page.
  pendingRateId_ = id;
  if (rateList_.GetItemCount() == 1) {
    MessageBox(
        "ALERT:\n\nYou can not delete the selected rate file.  It is the only rate file usable for the current "
        "database.",
        kDeleteCaption, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  TSIRDialog* owner = DialogAs<TSIRDialog>(*this);
  TMDIClient* client = TVELLDialog::ProgramClient();
  if (owner != nullptr && client != nullptr &&
      client->FirstThat([owner](TWindow& child) { return IsRateInOtherSession(child, *owner); }) != nullptr) {
    MessageBox(
        "ALERT:\n\nYou can not delete the selected rate file.  It is currently selected in another open session.",
        kDeleteCaption, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (MessageBox("This will permanently delete the selected rate file.  Continue?", kDeleteCaption, MB_YESNO) !=
      IDYES) {
    return;
  }
  ClearRateDetails();
  TObDataLocation& location = *LocationOf(id);
  if (!DeleteTable(*this, location, id)) {
    return;
  }
  TObData& catalogue = GetSessionDialog()->Catalogue;
  // The location is read again and the catalogue verified before any page is told, so that the
  // pages react to the state after the deletion.
  location.Refresh(true);
  catalogue.VerifyDataLocations(GetParent(), true);
  if (owner != nullptr) {
    NotifyAllRateTableChanged(*owner, id);
  }
}

void TSIRRatesPage::CmRename() {
  int32_t id = 0;
  if (!SelectedIsUserTable(id)) {
    return;
  }
  std::string title = rateList_.GetItemText(SelectedRow(), kNameColumn);
  if (title.ends_with(" - User")) {
    // Seven is the length of " - User", so "Lung - User" is offered for editing as "Lung".
    title.erase(title.size() - 7);
  }
  TObDataLocation& location = *LocationOf(id);
  TExportMPSIRRateDialog dialog(this, title.c_str(), location.GetPath().GetCString());
  // A cancelled dialog or a failed rename ends here, before anything is refreshed or any page is
  // told.
  if (dialog.Execute() != IDOK || !RenameReferentRateTable(location, id, dialog.GetTitle().GetCString())) {
    return;
  }
  location.Refresh(true);
  GetSessionDialog()->Catalogue.VerifyDataLocations(GetParent(), true);
  if (TSIRDialog* owner = DialogAs<TSIRDialog>(*this); owner != nullptr) {
    NotifyAllRateTableChanged(*owner, id);
  }
}

void TSIRRatesPage::CmViewRates() {
  const TWaitCursor wait;
  if (rateList_.GetSelectedCount() == 1) {
    RequestTableWindow(ReferentRateFilePath(GetSessionDialog()->Catalogue, rateList_.GetItemID(-1, false)));
  }
}

void TSIRRatesPage::CmViewSession() {
  const TWaitCursor wait;
  int32_t id = 0;
  if (SelectedSection(id) != nullptr) {
    ViewRateSession(*this, GetSessionDialog()->Catalogue, id);
  }
}

bool TSIRRatesPage::ViewRateSession(TWindow& owner, const TObData& catalogue, int32_t id) {
  QmIniSection* section = catalogue.GetSectionByID(id, kReferentRateList);
  // A table without a section, or without a "Sum1_1" entry, gives false with no message; only a
  // failure while reading the file shows the alert.
  if (section == nullptr || section->GetNumLines() == 0 || section->GetString("Sum1_1", "")[0] == '\0') {
    return false;
  }
  try {
    // The session belongs to this function and is destroyed on return, which works only because
    // RequestSessionWindow sends its message and waits.
    const std::unique_ptr<TSession> session = ReadReferentRateSession(ReferentRateFilePath(catalogue, id));
    RequestSessionWindow(*session);
    return true;
  } catch (...) {
    owner.MessageBox("ALERT:\n\nCould not open rate file.", "View Rate Session", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
}

void TSIRRatesPage::CmViewOtherRates() {
  const int row = SelectedRow();
  // The dialog starts from the selected row, else from the first row, else from ID 0 when the list
  // is empty.
  pendingRateId_ = row >= 0                       ? rateList_.GetItemID(row, false)
                   : rateList_.GetItemCount() > 0 ? rateList_.GetItemID(0, false)
                                                  : 0;
  bool viewOriginal = false;
  RunSelectionDialog(0, viewOriginal);
}
