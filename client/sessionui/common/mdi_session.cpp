/*
 * Ties a session dialog to an MDI child window and carries out its save, print and run commands.
 * Activation moves the window's gadgets into the shared tool bar and deactivation takes them back,
 * so their ownership alternates between the two. Saving goes through the dialog and, for a session
 * file, updates the name and caption. A run first stores the dialog's pages in the session, then
 * starts a local or server job window, or submits the session offline. Refusals are logged and
 * shown in a box, while other library exceptions from a run reach the exception dialog.
 */
#include "client/sessionui/common/mdi_session.h"

#include "client/jobs/exception_log.h"
#include "client/jobs/job_sink.h"
#include "client/jobs/mdi_thread.h"
#include "client/jobs/server_job.h"
#include "client/server/server_comm.h"
#include "client/sessionui/common/data_page.h"
#include "client/sessionui/common/session_printing.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/sessionui/common/vell_page.h"
#include "client/shell/combo_box_gadget.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/layout_metrics.h"
#include "client/shell/qel_app.h"
#include "client/shell/shell_ids.h"
#include "client/shell/variable_definitions_check.h"
#include "engine/calculations/session_database_checks.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/catalog/ob_database.h"
#include "engine/prefs/preferences.h"
#include "library/core/qm_exception.h"
#include "platform/ui/cursor.h"
#include "platform/ui/gadgets.h"
#include "platform/ui/printer.h"

namespace {

constexpr uint32_t kSaveCommand = 24333;
constexpr uint32_t kSaveAsCommand = 24334;
constexpr uint32_t kExportTextCommand = 1799;
constexpr int kSaveGlyph = 1798;
constexpr uint32_t kPrintCommand = 24337;
constexpr uint32_t kPrintPreviewCommand = 24340;
constexpr const char* kExecuteCaption = "Execute";

// The save filter and default extension of a session kind's files.
std::pair<const char*, const char*> SessionFilter(int32_t type) {
  switch (type) {
    case TSession::kRate:
      return {"Rate Session Files (*.vi)|*.vi|", "vi"};
    case TSession::kSurvival:
      return {"Survival Session Files (*.vs)|*.vs|", "vs"};
    case TSession::kCaseListing:
      return {"Case List Session Files (*.vl)|*.vl|", "vl"};
    case TSession::kMpSir:
      return {"MP-SIR Session Files (*.vm)|*.vm|", "vm"};
    case TSession::kPrevalence:
      return {"Prevalence Session Files (*.vp)|*.vp|", "vp"};
    default:
      return {"Frequency Session Files (*.vf)|*.vf|", "vf"};
  }
}

// An offline submission runs without a job window: its notices go to boxes of the session window.
class TOfflineSink : public TJobSink {
 public:
  explicit TOfflineSink(TWindow& owner) : owner_(owner) {}
  void ShowProgress(const TJobProgress&) override {}
  void ReceivingMatrix() override {}
  void ShowMessage(const char* text, const char* caption) override {
    owner_.MessageBox(text, caption, MB_OK | MB_ICONEXCLAMATION);
  }
  void JobEnded(int32_t) override {}

 private:
  TWindow& owner_;
};

// A dot counts as the start of an extension only after the last slash: "a/x.vi" with "txt" gives
// "a/x.txt", while "a.b/x" gives "a.b/x.txt".
std::string WithExtension(const std::string& path, const std::string& extension) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  const std::string stem =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
  return stem + "." + extension;
}

std::string NameAndExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The base class takes ownership of the dialog, so dialog_ is fetched back from it as a plain
// pointer. The cast relies on the client window being the very dialog passed in.
TMDISession::TMDISession(TMDIClient& client, std::unique_ptr<TVELLDialog> dialog, const std::string& fileName)
    : TMDIChild(client, "", std::move(dialog), true),
      dialog_(static_cast<TVELLDialog*>(GetClientWindow())),
      fileName_(fileName) {
  auto combo = std::make_unique<TComboBoxAsGadget>(nullptr, kLocationCombo, static_cast<int>(280 * ScreenScale),
                                                   static_cast<int>(200 * ScreenScale), this);
  combo_ = combo.get();
  gadgets_.push_back(std::make_unique<TButtonGadget>(kSaveGlyph, kSaveCommand));
  gadgets_.push_back(std::make_unique<TSeparatorGadget>(8));
  gadgets_.push_back(std::make_unique<TButtonGadget>(kExecuteCommand, kExecuteCommand));
  gadgets_.push_back(std::make_unique<TSeparatorGadget>(8));
  gadgets_.push_back(std::make_unique<TButtonGadget>(CM_DICTIONARY, CM_DICTIONARY));
  gadgets_.push_back(std::make_unique<TSeparatorGadget>(8));
  gadgets_.push_back(std::make_unique<TControlGadget>(std::move(combo)));
  gadgets_.push_back(std::make_unique<TSeparatorGadget>(8));
  // These plain pointers stay usable while ownership moves between gadgets_ and the tool bar, and
  // they keep the order in which the gadgets are taken back.
  for (const auto& gadget : gadgets_) {
    gadgetOrder_.push_back(gadget.get());
  }
}

// A window that goes while its gadgets are in the bar takes them out first: the combo box would otherwise tell a
// window that is gone.
TMDISession::~TMDISession() {
  if (gadgetsShown_) {
    HideGadgets();
  }
}

const TResponseTable& TMDISession::Table() {
  static const TResponseTableFor<TMDISession> table(
      TMDIChild::Table(),
      {Command(kLocationCombo, &TMDISession::SelectCurrentLocation), Command(kSaveCommand, &TMDISession::CmSave),
       Command(kSaveAsCommand, &TMDISession::CmSaveAs), Command(kExportTextCommand, &TMDISession::CmExportText),
       Command(CM_HELPCONTEXT, &TMDISession::CmContextHelp),
       CommandRange(kExecuteCommand, kExecuteOfflineCommand, &TMDISession::CmExecute),
       CommandEnabler(kExecuteCommand, &TMDISession::CeDatabase), Command(CM_DICTIONARY, &TMDISession::CmDictionary),
       Command(kPrintCommand, &TMDISession::CmPrint), Command(kPrintPreviewCommand, &TMDISession::CmPrintPreview),
       CommandEnabler(kPrintCommand, &TMDISession::CePrint),
       CommandEnabler(kPrintPreviewCommand, &TMDISession::CePrint),
       CommandEnabler(CM_DICTIONARY, &TMDISession::CeDatabase),
       CommandEnabler(kExecuteOfflineCommand, &TMDISession::CeExecuteOffline),
       Message(kReselectPageMessage, &TMDISession::EvReselectPage)});
  return table;
}

// Pages of other classes are passed over, since the modified mark cleared here belongs to
// TVELLPage.
void TMDISession::ClearPagesModified() {
  dialog_->ForEachPage([](TPropertyPageImp& page) {
    if (auto* sessionPage = dynamic_cast<TVELLPage*>(&page)) {
      sessionPage->ClearModified();
    }
  });
}

bool TMDISession::CanClose() {
  // Starting from "no" lets an unmodified session close without a question.
  int answer = IDNO;
  if (dialog_->IsModified()) {
    answer = MessageBox("Session \"" + GetCaption() + "\" has been modified. Would you like to save the changes?",
                        "Orbalux", MB_YESNOCANCEL | MB_ICONQUESTION);
  }
  // A save that fails or is cancelled counts as Cancel, so the window stays open and the changes
  // are not lost.
  if (answer == IDYES && !(fileName_.empty() ? SaveAs(false) : SaveSession(fileName_, false))) {
    answer = IDCANCEL;
  }
  if (answer == IDCANCEL) {
    return false;
  }
  // Placement and column widths are stored once the close is certain, so a cancelled close leaves
  // the preferences alone.
  const TRect rect = GetWindowRect();
  TWindowPlacement placement;
  placement.left = rect.left;
  placement.top = rect.top;
  placement.width = rect.Width();
  placement.height = rect.Height();
  placement.minimized = IsIconic();
  placement.maximized = IsZoomed();
  TPreferences().SetWindowPlacement(placement, GetClassName());
  if (TDataPage* page = dialog_->GetDataPage()) {
    page->SaveColumnWidths();
  }
  return true;
}

void TMDISession::SetupWindow() {
  TMDIChild::SetupWindow();
  TWindowPlacement placement;
  if (TPreferences().GetWindowPlacement(placement, GetClassName()) != TPreferences::kShowMaximized) {
    // Only the stored width and height are applied; SWP_NOMOVE keeps the position the window was
    // created with.
    const TRect rect = GetWindowRect();
    SetWindowPos(nullptr, rect.left, rect.top, placement.width, placement.height, SWP_NOMOVE | SWP_NOZORDER);
  }
}

void TMDISession::CmSave() {
  if (fileName_.empty()) {
    SaveAs(false);
  } else {
    SaveSession(fileName_, false);
  }
}

bool TMDISession::SaveAs(bool asText) {
  const auto [filter, extension] = asText ? std::pair<const char*, const char*>{"Text Files (*.txt)|*.txt|", "txt"}
                                          : SessionFilter(dialog_->Session.GetSessionType());
  TQelApp& app = *GetQelApp();
  app.SetFileFilter(filter);
  TOpenSaveData& data = app.GetDialogData();
  data.DefExt = extension;
  data.FilterIndex = 1;
  // A text export proposes the session's own name with "txt" in place of its extension, and a
  // session without a file starts with an empty name.
  data.FileName = fileName_.empty() ? std::string() : asText ? WithExtension(fileName_, "txt") : fileName_;
  if (!app.SaveFileDialog(this)) {
    return false;
  }
  if (TWindow* main = app.GetMainWindow()) {
    main->UpdateWindow();
  }
  return SaveSession(data.FileName, asText);
}

bool TMDISession::SaveSession(const std::string& fileName, bool asText) {
  bool saved = false;
  try {
    saved = dialog_->SaveSession(fileName.c_str(), asText);
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
  } catch (const std::exception&) {
    MessageBox("ERROR:\n\nUnable to save file.", "Save Session", MB_OK | MB_ICONSTOP);
  }
  // A text export leaves the file name and caption alone, so the next Save still writes the
  // session file and not the exported text.
  if (saved && !asText) {
    fileName_ = fileName;
    SetCaption(NameAndExtension(fileName));
  }
  return saved;
}

void TMDISession::CmContextHelp() {
  if (TVELLPage* page = dialog_->CurrentPage()) {
    page->ShowHelp();
  }
}

void TMDISession::EvHelp(const THelpInfo&) {
  CmContextHelp();
}

void TMDISession::EvMDIActivate(HWND activated, HWND deactivated) {
  TMDIChild::EvMDIActivate(activated, deactivated);
  // Both the window that gains and the one that loses activation can come here, so the handle
  // tells which case it is. The flag avoids removing gadgets that were not inserted.
  if (activated == GetHandle()) {
    ShowGadgets();
  } else if (gadgetsShown_) {
    HideGadgets();
  }
}

void TMDISession::ShowGadgets() {
  TQelApp* app = GetQelApp();
  if (app == nullptr || app->ToolBar == nullptr || gadgetsShown_) {
    return;
  }
  TDockableControlBar& bar = *app->ToolBar;
  // Each gadget goes directly before the help button, hence after the one inserted before it,
  // which preserves their order. The moves leave null pointers behind, and clear() drops them so
  // that HideGadgets can refill the vector.
  for (auto& gadget : gadgets_) {
    bar.Insert(std::move(gadget), TGadgetWindow::Before, bar.GadgetWithId(CM_HELPCONTEXT));
  }
  gadgets_.clear();
  combo_->ShowWindow(SW_SHOW);
  const bool empty = combo_->GetCount() == 0;
  // An empty list is filled on showing, after the bar has been laid out. The box stays disabled
  // until FillDataLocations has finished and enables it again.
  if (empty) {
    combo_->EnableWindow(false);
  }
  bar.LayoutSession();
  bar.Invalidate();
  if (empty) {
    FillDataLocations();
  }
  gadgetsShown_ = true;
  if (TPropertyPageImp* page = dialog_->GetPage(-1)) {
    page->Invalidate();
  }
  // Marks that the next position change may come from the activation itself, so that
  // EvWindowPosChanged does not reselect the page for it unless the window is maximised.
  justActivated_ = true;
}

void TMDISession::HideGadgets() {
  TDockableControlBar& bar = *GetQelApp()->ToolBar;
  combo_->ShowWindow(SW_HIDE);
  // Walking the fixed order puts the gadgets back into gadgets_ as they were first created, ready
  // for the next activation. Remove hands ownership back, and a gadget for which it gives nothing
  // is skipped.
  for (TGadget* gadget : gadgetOrder_) {
    if (std::unique_ptr<TGadget> removed = bar.Remove(*gadget)) {
      gadgets_.push_back(std::move(removed));
    }
  }
  bar.LayoutSession();
  bar.Invalidate();
  gadgetsShown_ = false;
  // An activation that no move or size followed is over: Tile and Cascade size the window while another is active.
  justActivated_ = false;
}

void TMDISession::FillDataLocations() {
  TWaitCursor wait;
  combo_->ClearList();
  const TObData& catalogue = dialog_->Catalogue;
  for (int16_t n = 0; n < catalogue.GetNumLocations(false); ++n) {
    const TObDataLocation* location = catalogue.GetLocation(n);
    if (location == nullptr || !location->IsUsable()) {
      continue;
    }
    QmString name;
    location->GetDisplayName(name);
    const int item =
        combo_->AddString(std::string(location->IsLocal() ? "Local Data:  " : "Server Data:  ") + name.GetCString());
    // Unusable locations are left out, so a row's position can differ from its catalogue index,
    // and the index is stored with the row. If location 1 of 0 to 2 is unusable, row 1 holds 2.
    combo_->SetItemData(item, static_cast<uintptr_t>(n));
  }
  if (dialog_->DatabaseAvailable) {
    SelectCurrentLocation();
  } else {
    combo_->SetSelIndex(-1);
  }
  combo_->EnableWindow(true);
}

// Shows the location of the session's database. It also answers the combo box's own command, so a
// row picked by the user goes back to that location. The early return leaves a correct selection
// untouched, and a location without a row clears the selection.
void TMDISession::SelectCurrentLocation() {
  const int16_t current = dialog_->Catalogue.GetLocationIndex(dialog_->Database->GetDataLocation());
  const int selected = combo_->GetSelIndex();
  if (selected >= 0 && combo_->GetItemData(selected) == static_cast<uintptr_t>(current)) {
    return;
  }
  for (int item = 0; item < combo_->GetCount(); ++item) {
    if (combo_->GetItemData(item) == static_cast<uintptr_t>(current)) {
      combo_->SetSelIndex(item);
      return;
    }
  }
  combo_->SetSelIndex(-1);
}

void TMDISession::EvWindowPosChanged(const WINDOWPOS& windowPos) {
  TMDIChild::EvWindowPosChanged(windowPos);
  // The dialog, made at its template's size, fills the window.
  const TRect client = GetClientRect();
  // A minimised or empty client area is ignored, so the dialog is not shrunk to nothing.
  if (dialog_->IsWindow() && !IsIconic() && !client.IsEmpty()) {
    dialog_->MoveWindow(0, 0, client.Width(), client.Height());
  }
  // The page is selected again once the move or size is over: selecting lets waiting messages through, which in the
  // middle of the window's own move or size would paint it before its children have their new places.
  TPropertyPageImp* page = dialog_->GetPage(-1);
  // A maximised window asks for the reselection each time; otherwise it must be neither minimised
  // nor just activated. The flag holds one message at a time, and a failed post leaves it false so
  // that the next change tries again.
  if (page != nullptr && !reselectPosted_ && (IsZoomed() || (!IsIconic() && !justActivated_))) {
    reselectPosted_ = PostMessage(kReselectPageMessage);
  }
  justActivated_ = false;
}

TResult TMDISession::EvReselectPage(WPARAM, LPARAM) {
  // Cleared before the pages are selected, so a size change during the selection can post a new
  // request.
  reselectPosted_ = false;
  TPropertyPageImp* page = dialog_->GetPage(-1);
  // The state may have changed since the message was posted, so page and window are tested again.
  if (page == nullptr || IsIconic()) {
    return 0;
  }
  // Maximised, another page first, so that the page is laid out afresh.
  const int index = page->Index;
  if (IsZoomed()) {
    dialog_->SelectPage(index == 0 ? 1 : 0);
  }
  dialog_->SelectPage(index);
  return 0;
}

void TMDISession::EvSysCommand(uint32_t cmdType, const TPoint& point) {
  // Windows uses the low four bits of the command for itself, so they are masked off before the
  // comparison. The close request is posted to the parent, and so it is handled after this system
  // command has returned.
  if ((cmdType & 0xFFF0) == SC_CLOSE) {
    if (TWindow* client = GetParent()) {
      client->PostMessage(WM_COMMAND, CM_CLOSECHILD, 0);
    }
    return;
  }
  TMDIChild::EvSysCommand(cmdType, point);
}

void TMDISession::EvGetMinMaxInfo(TMinMaxInfo& info) {
  TMDIChild::EvGetMinMaxInfo(info);
  info.ptMinTrackSize = {LayoutMetrics.minTrackWidth, LayoutMetrics.minTrackHeight};
}

// The printout leaves the user's definitions out when the user chose so, for this printout only: the preference
// holds its earlier value again afterwards.
void TMDISession::PrintSession(bool preview) {
  // The pages are stored first because the printout is made from the session, not from the
  // controls. A failed store ends the printing before anything is set up.
  if (!dialog_->StorePages(true)) {
    return;
  }
  bool includeDefinitions = true;
  if (!BuildVariableDefinitions(this, dialog_->Session, includeDefinitions)) {
    return;
  }
  const TUserDefinitionsLeftOut leftOut(includeDefinitions);
  TQelApp& app = *GetQelApp();
  TPrinter& printer = app.GetPrinter();
  TSessionPrintRequest request;
  request.margins = printer.GetPageSetupData().Margins;
  printer.GetSetup().FromPage = 1;
  printer.GetSetup().ToPage = 1;
  request.title = GetCaption() + (preview ? "  Print Preview" : "");
  request.window = this;
  request.session = &dialog_->Session;
  request.preview = preview;
  request.doNotAsk = preview;
  app.Printing = 1;
  // The printing mark is application-wide, so it is taken down on an exception too before that
  // goes on to the caller.
  try {
    GetSessionPrinting().Print(request);
  } catch (...) {
    app.Printing = 0;
    throw;
  }
  app.Printing = 0;
  dialog_->Invalidate();
  if (TVELLPage* page = dialog_->CurrentPage()) {
    page->Invalidate();
  }
}

void TMDISession::CePrint(TCommandEnabler& enabler) {
  enabler.Enable(GetQelApp()->GetPrinter().GetError() == 0);
}

void TMDISession::CmDictionary() {
  dialog_->ShowDictionary(nullptr);
}

void TMDISession::CeDatabase(TCommandEnabler& enabler) {
  enabler.Enable(dialog_->DatabaseAvailable);
}

// Offline runs are a matter for the server, so a local database leaves the command disabled.
void TMDISession::CeExecuteOffline(TCommandEnabler& enabler) {
  enabler.Enable(dialog_->DatabaseAvailable && !dialog_->Database->IsLocal());
}

// One handler serves the whole command range, and the identifier chooses between a normal and an
// offline run.
void TMDISession::CmExecute(uint32_t id) {
  try {
    RunSession(id == kExecuteOfflineCommand);
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
  }
}

void TMDISession::RunSession(bool offline) {
  TObDatabase& database = *dialog_->Database;
  // The flags are reset before the pages are stored, so those given to the server further down are
  // not left over from an earlier run.
  database.ClearLocationFlags();
  try {
    if (!dialog_->StoreForRun()) {
      return;
    }
  } catch (const QmException& refusal) {
    ShowRefusal(refusal);
    return;
  }
  auto& client = static_cast<TMDIClient&>(*GetParent());
  const std::string caption = GetCaption();
  // A local run is checked here before its job window is made; the server path goes on without
  // this check.
  if (database.IsLocal()) {
    if (CheckRunSetUp()) {
      StartJob(std::make_unique<TLocalThread>(client, caption.c_str(), dialog_->Session));
    }
    return;
  }
  auto* server = dynamic_cast<ServerComm*>(database.GetDataLocation()->GetServerComm());
  if (server == nullptr) {
    // The exception is not caught in this method; CmExecute shows it in the exception dialog.
    QmException::Throw("The data location has no server connection.", "TMDISession");
  }
  server->SetFlags(database.GetLocationFlags());
  if (!offline) {
    StartJob(std::make_unique<TServerThread>(client, caption.c_str(), dialog_->Session, *server, false));
    return;
  }
  // The sink is a local object and must outlive the job that refers to it. That holds because the
  // temporary job ends with the next statement, after its result has been reported.
  TOfflineSink sink(*this);
  ReportOfflineSubmission(TServerJob(sink, caption.c_str(), dialog_->Session, *server, true).ExecuteOffline());
}

bool TMDISession::CheckRunSetUp() {
  try {
    // Declared inside the try block, so the wait cursor is gone before the refusal box appears.
    TWaitCursor wait;
    CheckSessionForRun(dialog_->Session);
    return true;
  } catch (const QmException& refusal) {
    ShowRefusal(refusal);
    return false;
  }
}

void TMDISession::StartJob(std::unique_ptr<TMDIThread> job) {
  // The client takes ownership, so the window is used through the returned reference and job is
  // empty from here on.
  TMDIThread& window = static_cast<TMDIClient&>(*GetParent()).Adopt(std::move(job));
  try {
    window.Create();
  } catch (const QmException& refusal) {
    // Nothing ran: the job window goes and the box says what was refused.
    window.Destroy();
    ShowRefusal(refusal);
  }
}

void TMDISession::ShowRefusal(const QmException& refusal) {
  WriteExceptionLog(refusal);
  MessageBox(std::string("ALERT:\n\n") + refusal.GetErrorMessage(), kExecuteCaption, MB_OK | MB_ICONEXCLAMATION);
}

// Only a submission that the server took (result 1) is reported as submitted.
void TMDISession::ReportOfflineSubmission(int32_t result) {
  if (result == 1) {
    MessageBox("Your session has been submitted to run offline.\n\nYou will be notified by e-mail upon completion.",
               "Execute Offline", MB_OK | MB_ICONINFORMATION);
  } else {
    MessageBox("ERROR:\n\nThe server did not accept the session to run offline.", "Execute Offline",
               MB_OK | MB_ICONSTOP);
  }
}
