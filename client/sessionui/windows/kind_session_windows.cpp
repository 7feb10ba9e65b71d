/*
 * Builds the session windows of three kinds on one shared base, and the menus they show. A
 * constructor creates its kind's dialog and passes it down with a menu name and an icon; the base
 * later sets the number and caption in SetupWindow. Menu commands reach a window through its
 * response table, which extends that of TMDISession, and are carried out on the dialog or its
 * selection page. The menus are found by name, so the names registered at the end must match those
 * the constructors pass.
 */
#include "client/sessionui/windows/kind_session_windows.h"

#include <utility>
#include <vector>

#include "client/sessionui/caselisting/case_list_dialog.h"
#include "client/sessionui/common/page_access.h"
#include "client/sessionui/common/selection_page.h"
#include "client/sessionui/frequency/freq_dialog.h"
#include "client/sessionui/rate/rate_dialog.h"
#include "client/shell/shell_ids.h"
#include "client/shell/shell_templates.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/special_variable_kinds.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "library/io/qm_file_name.h"
#include "platform/ui/menu.h"
#include "platform/ui/win_values.h"

namespace {

constexpr uint32_t kUndo = 24321;
constexpr uint32_t kCut = 24322;
constexpr uint32_t kCopy = 24323;
constexpr uint32_t kPaste = 24324;
constexpr uint32_t kMoveUp = 1900;
constexpr uint32_t kMoveDown = 1901;
constexpr uint32_t kRemove = 1902;

// Edit (one pop-up), Object (the Session pop-up) and Window (one pop-up).
TMenuDescr SessionMenu(const char* menu) {
  return TMenuDescr(menu, 0, 1, 0, 1, 1, 0);
}

// The Person Selection command's state: enabled with person identifiers, checked while person selection is on.
void PersonSelectionState(const TPropertyDialog& dialog, int tab, TCommandEnabler& enabler) {
  const TSelectionPage* page = PageAs<TSelectionPage>(&dialog, tab);
  // A null page leaves the command disabled and unchecked; both tests check for it before using
  // the page.
  enabler.Enable(page != nullptr && page->DatabaseHasVariable(special_variable::kPersonId));
  enabler.SetCheck(page != nullptr && page->IsPersonSelection() ? BF_CHECKED : BF_UNCHECKED);
}

void TogglePersonSelection(TPropertyDialog& dialog, int tab) {
  // The tab is selected before its page is looked up, so the user sees the page whose setting
  // changes. If the look-up still gives null, nothing is toggled.
  dialog.SelectPage(tab);
  if (TSelectionPage* page = PageAs<TSelectionPage>(&dialog, tab)) {
    page->TogglePersonSelection();
  }
}

}  // namespace

TKindSessionWindow::TKindSessionWindow(TMDIClient& client, std::unique_ptr<TVELLDialog> dialog,
                                       const std::string& fileName, const char* menu, int icon)
    : TMDISession(client, std::move(dialog), fileName) {
  SetMenuDescr(SessionMenu(menu));
  SetIcon(icon);
}

// The number is taken here and not in the constructor, because UntitledCounter is pure virtual and
// the derived class's override cannot be reached while the base is being constructed.
void TKindSessionWindow::SetupWindow() {
  TMDISession::SetupWindow();
  // Held by reference, so that the increment below moves the kind's shared counter and not a copy.
  int16_t& counter = UntitledCounter();
  windowNumber_ = counter;
  // Only an untitled window advances the counter. From 1, a first untitled window gets 1 and
  // leaves 2; a window opened from a file then records 2 without using it up, and the next
  // untitled window is captioned with 2.
  if (GetFileName().empty()) {
    ++counter;
    QmString kind;
    Dialog().Session.GetSessionTypeName(kind);
    SetCaption(std::string(kind.GetCString()) + " Session-" + std::to_string(windowNumber_));
  } else {
    SetCaption(QmFileName(GetFileName().c_str()).GetCompleteFileName().GetCString());
  }
}

TMDIRateSession::TMDIRateSession(TMDIClient& client, const TSession* session, const std::string& fileName,
                                 TObData& catalogue)
    : TKindSessionWindow(client, std::make_unique<TRateDialog>(nullptr, session, catalogue), fileName,
                         "RateSessionMenu", kIcon) {}

// The cast needs no run-time check because the constructor always hands the base a TRateDialog;
// the two must be changed together.
TRateDialog& TMDIRateSession::Rate() const {
  return static_cast<TRateDialog&>(Dialog());
}

int16_t& TMDIRateSession::UntitledCounter() const {
  // One counter for all rate windows, kept for the life of the program. The other kinds have their
  // own, so a first rate window and a first frequency window can both be number 1.
  static int16_t counter = 1;
  return counter;
}

const TResponseTable& TMDIRateSession::Table() {
  using W = TMDIRateSession;
  // Built once, on the first call, with the base table as its parent, so the commands TMDISession
  // handles stay available beside the one added here.
  static const TResponseTableFor<W> table(TMDISession::Table(),
                                          {Command(kMpSirRatesCommand, &W::CmMPSIRRates, &W::CeMPSIRRates)});
  return table;
}

void TMDIRateSession::CmMPSIRRates() {
  Rate().ToggleMPSIRRates();
}

void TMDIRateSession::CeMPSIRRates(TCommandEnabler& enabler) {
  TRateDialog& dialog = Rate();
  // The null test comes first, so a dialog without a database only disables the command. The check
  // mark below is set independently of it.
  enabler.Enable(dialog.Database != nullptr && dialog.Database->HasSpecialVar(special_variable::kYear, false));
  enabler.SetCheck(dialog.IsRateForSIR() ? BF_CHECKED : BF_UNCHECKED);
}

TMDIFreqSession::TMDIFreqSession(TMDIClient& client, const TSession* session, const std::string& fileName,
                                 TObData& catalogue)
    : TKindSessionWindow(client, std::make_unique<TFreqDialog>(nullptr, session, catalogue), fileName,
                         "FreqSessionMenu", kIcon) {}

TFreqDialog& TMDIFreqSession::Freq() const {
  return static_cast<TFreqDialog&>(Dialog());
}

int16_t& TMDIFreqSession::UntitledCounter() const {
  static int16_t counter = 1;
  return counter;
}

const TResponseTable& TMDIFreqSession::Table() {
  using W = TMDIFreqSession;
  static const TResponseTableFor<W> table(
      TMDISession::Table(), {Command(kPersonSelectionCommand, &W::CmPersonSelection, &W::CePersonSelection)});
  return table;
}

void TMDIFreqSession::CmPersonSelection() {
  TogglePersonSelection(Freq(), TFreqDialog::kSelectionTab);
}

void TMDIFreqSession::CePersonSelection(TCommandEnabler& enabler) {
  PersonSelectionState(Freq(), TFreqDialog::kSelectionTab, enabler);
}

TMDICaseSession::TMDICaseSession(TMDIClient& client, const TSession* session, const std::string& fileName,
                                 TObData& catalogue)
    : TKindSessionWindow(client, std::make_unique<TCaseListDialog>(nullptr, session, catalogue), fileName,
                         "CaseSessionMenu", kIcon) {}

TCaseListDialog& TMDICaseSession::Case() const {
  return static_cast<TCaseListDialog&>(Dialog());
}

int16_t& TMDICaseSession::UntitledCounter() const {
  static int16_t counter = 1;
  return counter;
}

const TResponseTable& TMDICaseSession::Table() {
  using W = TMDICaseSession;
  // CM_DICTIONARY is entered here so that a case-listing window runs its own CmDictionary, which
  // stores the pages first.
  static const TResponseTableFor<W> table(
      TMDISession::Table(), {Command(kPersonSelectionCommand, &W::CmPersonSelection, &W::CePersonSelection),
                             Command(CM_DICTIONARY, &W::CmDictionary)});
  return table;
}

void TMDICaseSession::CmPersonSelection() {
  TogglePersonSelection(Case(), TCaseListDialog::kSelectionTab);
}

void TMDICaseSession::CePersonSelection(TCommandEnabler& enabler) {
  PersonSelectionState(Case(), TCaseListDialog::kSelectionTab, enabler);
}

void TMDICaseSession::CmDictionary() {
  TCaseListDialog& dialog = Case();
  // Storing rebuilds the session, so the mark is read before and put back after; otherwise looking
  // at the dictionary could change whether the session counts as edited.
  const double modified = dialog.Session.GetParameter(session_parameters::kModified);
  // The result can be ignored, since a page's refusal stops only a validated store.
  dialog.StorePages(false);
  dialog.Session.SetParameter(session_parameters::kModified, modified);
  dialog.ShowDictionary(nullptr);
}

void RegisterKindSessionMenu(const char* menu, std::vector<TMenuItemTemplate> sessionItems) {
  std::vector<TMenuItemTemplate> session = {{"&Execute", TMDISession::kExecuteCommand},
                                            {"Execute &Offline", TMDISession::kExecuteOfflineCommand}};
  // The kind's entries go after the two Execute commands, in the order given; an empty list leaves
  // just those two.
  session.insert(session.end(), sessionItems.begin(), sessionItems.end());
  RegisterMenuTemplate({menu,
                        {{"&Edit",
                          0,
                          {{"&Undo\tCtrl+Z", kUndo},
                           {},
                           {"Cu&t\tCtrl+X", kCut},
                           {"&Copy\tCtrl+C", kCopy},
                           {"&Paste\tCtrl+V", kPaste},
                           {},
                           {"Mo&ve Up\tCtrl+Up", kMoveUp},
                           {"Mov&e Down\tCtrl+Down", kMoveDown},
                           {"&Remove\tDel", kRemove}}},
                         {"&Session", 0, std::move(session)},
                         ChildWindowPopup()}});
}

void RegisterSessionMenus() {
  // The array pairs each menu name with the one command its kind adds. "SurvSessionMenu" is
  // registered here too, although the class of its window is not among the three above.
  for (const auto& [menu, entry] :
       {std::pair{"RateSessionMenu", TMenuItemTemplate{"MP-SIR &Rates", kMpSirRatesCommand}},
        std::pair{"FreqSessionMenu", TMenuItemTemplate{"&Person Selection", kPersonSelectionCommand}},
        std::pair{"CaseSessionMenu", TMenuItemTemplate{"&Person Selection", kPersonSelectionCommand}},
        std::pair{"SurvSessionMenu", TMenuItemTemplate{"&Case Listing", kSurvivalCaseListingCommand}}}) {
    // The leading empty item sets the kind's command apart, as the empty items in the Edit pop-up
    // do: Session then holds Execute, Execute Offline, the blank item and the command.
    RegisterKindSessionMenu(menu, {{}, entry});
  }
}
