/*
 * Serves the MDI area: it sets up what sessions need and answers the menu and tool-bar commands,
 * handing much of the work to the shared dialogs, windows and help functions. Set-up connects the
 * catalogue and database to their user interfaces, fills in missing folders and may lead through
 * the preferences or end the program. A new session first passes the check of the data locations,
 * then disables New buttons and makes its window. The state of the CM_NEWFREQ button doubles as a
 * lock: while it is disabled, NewSession gives up and CanClose refuses. A count of openings under
 * way tells the application when held files may follow.
 */
#include "client/shell/zibb_mdi_client.h"

#include <cstdlib>

#include "client/shell/exception_dialog.h"
#include "client/shell/file_utilities.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "client/shell/qel_app.h"
#include "client/shell/server_version_dialog.h"
#include "client/shell/shell_catalog_ui.h"
#include "client/shell/shell_database_ui.h"
#include "client/shell/shell_dialogs.h"
#include "client/shell/shell_ids.h"
#include "client/shell/shell_windows.h"
#include "client/shell/splash_window.h"
#include "client/shell/web_links.h"
#include "client/shell/zibb_app.h"
#include "engine/catalog/ob_data.h"
#include "engine/prefs/preferences.h"
#include "engine/prefs/user_folders.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "platform/ui/cursor.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/modal_host.h"

namespace {

constexpr const char* kIntroduction = "Introduction_to_Orbalux";
constexpr int32_t kPageMargin = 250;

// Goes through TZibbApp::Quit where possible, because that also sets the flag that keeps the
// command-line files from being opened. Any other application just gets the quit message.
void QuitProgram() {
  if (TZibbApp* application = GetZibbApp()) {
    application->Quit();
  } else if (TApplication* application = TApplication::Current()) {
    application->PostQuitMessage(0);
  }
}

std::string SystemTempFolder() {
  const char* folder = std::getenv("TMPDIR");
  // A TMPDIR that is set but empty counts as not set, so the result is a usable path and not an
  // empty string.
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

}  // namespace

// Returns a text for whatever number comes in, with a general one for codes that have no case, so
// the caller can show it without a null check.
const char* PrinterErrorText(int error) {
  switch (error) {
    case 0x1001:
      return "TPrintDialog failed to load the required resources.  Printing disabled.";
    case 0x1002:
      return "The string in the [devices] section of the WIN.INI file could not be parsed.  Printing disabled.";
    case 0x1003:
      return "Either DevMode or DevNames contain zero.  Printing disabled.";
    case 0x1004:
      return "The specified printer's device driver could not be loaded.  Printing disabled.";
    case 0x1005:
      return "The printer device-driver failed to initialize the DevMode structure.  Printing disabled.";
    case 0x1006:
      return "The TPrintDialog structure could not be initialized.  Printing disabled.";
    case 0x1007:
      return "No printer drivers exist.  Printing disabled.";
    case 0x1008:
      return "A default printer could not be identified.  Printing disabled.";
    case 0x1009:
      return "The printer specified in DevMode and in DevNames is different.  Printing disabled.";
    case 0x100A:
      return "Failed to create an information context.  Printing disabled.";
    case 0x100B:
      return "The [devices] section of the WIN.INI file doesn't contain the specified printer.  Printing disabled.";
    case 0x100C:
      return "The printer described by structure members doesn't match the default printer. This error message can "
             "occur if the user changes the printer specified in the control panel.  Printing disabled.";
    default:
      return "Unknown error.  Failed to initialize printer.  Printing disabled.";
  }
}

TZibbMDIClient::TZibbMDIClient() = default;

TZibbMDIClient::~TZibbMDIClient() = default;

const TResponseTable& TZibbMDIClient::Table() {
  using C = TZibbMDIClient;
  // Built once, on the first call, on top of the base class's table. Entries with two methods pair
  // the action with an enabler that decides whether the command is available; a new command needs
  // an entry here to reach its method.
  static const TResponseTableFor<TZibbMDIClient> table(TMDIClient::Table(),
                                                       {Command(CM_NEWFREQ, &C::CmNewFreq),
                                                        Command(CM_NEWRATE, &C::CmNewRate),
                                                        Command(CM_NEWSURV, &C::CmNewSurv),
                                                        Command(CM_NEWPREV, &C::CmNewPrev),
                                                        Command(CM_NEWSIR, &C::CmNewSIR),
                                                        Command(CM_NEWCASE, &C::CmNewCase),
                                                        Command(CM_OPENFREQ, &C::CmOpenFreq),
                                                        Command(CM_OPENRATE, &C::CmOpenRate),
                                                        Command(CM_OPENSURV, &C::CmOpenSurv),
                                                        Command(CM_OPENPREV, &C::CmOpenPrev),
                                                        Command(CM_OPENSIR, &C::CmOpenSIR),
                                                        Command(CM_OPENCASE, &C::CmOpenCase),
                                                        Command(CM_OPENANY, &C::CmOpenAny),
                                                        Command(CM_CLOSECHILD, &C::CmCloseChild, &C::CeCloseChild),
                                                        Command(CM_IMPORTTEXT, &C::CmImportFromText),
                                                        Command(CM_PREFERENCES, &C::CmPreferences),
                                                        Command(CM_PRINTSETUP, &C::CmPrintSetup),
                                                        Command(CM_USERINFO, &C::CmUserInfo, &C::CeUserInfo),
                                                        Command(CM_LOGIN, &C::CmLogin, &C::CeLogin),
                                                        Command(CM_HELPCONTENTS, &C::CmHelpContents),
                                                        Command(CM_HELPCONTEXT, &C::CmHelpContext),
                                                        Command(CM_GETTINGHELP, &C::CmGettingHelp),
                                                        Command(CM_WEBVELL, &C::CmWebVell),
                                                        Command(CM_WEBORBALUX, &C::CmWebOrbalux),
                                                        Command(CM_WEBPRANDEL, &C::CmWebPrandel),
                                                        Command(CM_WEBTUTORIALS, &C::CmWebTutorials),
                                                        Command(CM_EMAILSUPPORT, &C::CmEmailSupport),
                                                        Command(CM_CITATIONS, &C::CmCitations),
                                                        Command(CM_ABOUT, &C::CmAbout),
                                                        Command(CM_CLOSEALL, &C::CmCloseAll),
                                                        Command(CM_MINIMIZEALL, &C::CmMinimizeAll),
                                                        Message(WM_OPENREQUEST, &C::EvOpenRequest)});
  return table;
}

// The base class sets up first, since the later steps work with the finished window. The order at
// the end matters too: CheckStartupPreferences may store a user folder, which is then read back as
// the initial directory.
void TZibbMDIClient::SetupWindow() {
  TMDIClient::SetupWindow();
  if (TQelApp* application = GetQelApp()) {
    TPrinter& printer = application->GetPrinter();
    if (printer.GetError() != 0) {
      MessageBox(PrinterErrorText(printer.GetError()), "Orbalux - Printer Error", MB_ICONINFORMATION | MB_OK);
    } else {
      // Page defaults are set only on a printer without an error; otherwise the user is told and
      // start-up goes on.
      printer.GetPageSetupData().Margins = {kPageMargin, kPageMargin, kPageMargin, kPageMargin};
      printer.GetPageSetupData().Orientation = DMORIENT_LANDSCAPE;
    }
  }
  const TPreferences preferences;
  QmString fontName;
  preferences.GetDefaultFontName(fontName);
  const int32_t fontSize = preferences.GetDefaultFontSize();
  // Name and size count only as a pair. A name with size 0, or a size without a name, hands the
  // grids "" and 0, not half a setting.
  const bool fontGiven = !fontName.IsEmpty() && fontSize != 0;
  GetShellWindows().SetGridDefaults(fontGiven ? fontName.GetCString() : "", fontGiven ? fontSize : 0,
                                    preferences.GetPrintShaded());
  DragAcceptFiles(true);
  ApplyScreenScale(GetDialogBaseUnits());
  CheckStartupPreferences();
  QmString userFolder;
  if (!preferences.GetDataUser(userFolder, false).IsEmpty()) {
    if (TQelApp* application = GetQelApp()) {
      application->SetInitialDir(userFolder.GetCString());
    }
  }
}

// Prepares the catalogue for use and makes sure there are folders to work in. The interfaces, the
// status bar and the default server host are in place before LoadLocations runs. A user who does
// not confirm the preferences when they come up here ends the program.
void TZibbMDIClient::CheckStartupPreferences() {
  const TPreferences preferences;
  preferences.SetUpdatePath("");
  TObData& catalogue = GetObData();
  QmString text;
  catalogue.SetProgramVersion(preferences.GetProductVersion(text));
  catalogUI_ = std::make_unique<TShellCatalogUI>();
  // The catalogue gets a plain pointer while the client keeps ownership in a member, as with the
  // database interface and status gadgets below. CleanupWindow must therefore withdraw them before
  // the client goes.
  catalogue.SetUserInterface(catalogUI_.get());
  databaseUI_ = std::make_unique<TShellDatabaseUI>();
  SetDatabaseUI(databaseUI_.get());
  TQelApp* application = GetQelApp();
  if (application != nullptr && application->StatusBar != nullptr) {
    // Skipped without a status bar. InitMainWindow creates the decorations before the frame is
    // shown, so the bar is there by now in the normal start.
    statusGadgets_ = std::make_unique<TShellStatusGadgets>(*application->StatusBar);
    catalogue.SetStatusBar(statusGadgets_.get());
  }
  if (!preferences.GetString("DefaultServerHost", text).IsEmpty()) {
    catalogue.SetDefaultServerHost(text);
  }
  catalogue.LoadLocations();

  // Only empty settings are filled in, so a folder the user chose stays as it is. Both values must
  // be stored before the two directory checks below.
  if (preferences.GetDataUser(text, false).IsEmpty()) {
    preferences.SetDataUser(UserDocumentsFolder().c_str());
  }
  if (preferences.GetDataTemp(text).IsEmpty()) {
    preferences.SetDataTemp(SystemTempFolder().c_str());
  }
  TShellDialogs& dialogs = GetShellDialogs();
  // The temporary directory is checked only once the user directory has passed. If either fails
  // the preferences come up at once, whatever the start-up setting says.
  if (!dialogs.VerifyUserDirectory(this) || !dialogs.VerifyTempDirectory(this)) {
    if (!RunPreferences()) {
      QuitProgram();
    }
  } else if (preferences.GetPreferencesAtStart()) {
    // The splash is closed before the dialog that the user asked to see at each start.
    CloseSplashWindow();
    if (!RunPreferences()) {
      QuitProgram();
    }
  }
}

// The catalogue and the database interface outlive this window, so their pointers to objects owned
// by the client are cleared first. The objects themselves stay until the client is destroyed.
void TZibbMDIClient::CleanupWindow() {
  TObData& catalogue = GetObData();
  catalogue.SetUserInterface(nullptr);
  catalogue.SetStatusBar(nullptr);
  SetDatabaseUI(nullptr);
  TMDIClient::CleanupWindow();
}

// Returns true only when the dialog was closed with OK. The second argument tells the dialog
// whether child windows are open. A saved update queues the end of the program, yet the dialog's
// result is still returned, so callers carry on until the quit message is handled.
bool TZibbMDIClient::RunPreferences() {
  bool updateSaved = false;
  const int result = GetShellDialogs().RunPreferences(this, NumChildren() > 0, updateSaved);
  if (updateSaved) {
    QuitProgram();
  }
  return result == IDOK;
}

bool TZibbMDIClient::CanClose() {
  // The lock is tested before the base class is asked, so nothing else is consulted while a
  // session has the New buttons disabled.
  if (!IsNewEnabled() || !TMDIClient::CanClose()) {
    return false;
  }
  if (const TWindow* frame = GetParent()) {
    // The whole frame's rectangle is stored, borders included, because TZibbApp::InitInstance
    // hands the same numbers to MoveWindow. A frame from 100 to 900 across is saved as left 100,
    // width 800.
    const TRect rect = frame->GetWindowRect();
    TWindowPlacement placement;
    placement.left = rect.left;
    placement.top = rect.top;
    placement.width = rect.Width();
    placement.height = rect.Height();
    placement.minimized = frame->IsIconic();
    placement.maximized = frame->IsZoomed();
    TPreferences().SetWindowPlacement(placement, nullptr);
  }
  return true;
}

// Without an application, a tool bar or the button there is nothing to lock, and the answer is
// true. Otherwise this one button stands for the whole group.
bool TZibbMDIClient::IsNewEnabled() const {
  const TQelApp* application = GetQelApp();
  const TGadget* button = application != nullptr && application->ToolBar != nullptr
                              ? application->ToolBar->GadgetWithId(CM_NEWFREQ)
                              : nullptr;
  return button == nullptr || button->GetEnabled();
}

void TZibbMDIClient::DisableNewButtons() {
  TQelApp* application = GetQelApp();
  if (application == nullptr || application->ToolBar == nullptr) {
    return;
  }
  // Walks the command numbers themselves, so which buttons go grey depends on how the ids are
  // numbered. A number without a button is skipped. CM_NEWFREQ is in the range, and it is the one
  // IsNewEnabled reads.
  for (uint32_t command = CM_NEWFREQ; command <= CM_NEWPREV; ++command) {
    if (TGadget* button = application->ToolBar->GadgetWithId(static_cast<int>(command))) {
      button->SetEnabled(false);
    }
  }
}

// True means that the update was fetched and announced and the end of the program is queued, so
// the caller should open nothing more. An unknown location or a failed update gives false and
// changes nothing here.
bool TZibbMDIClient::DownloadUpdate(int16_t location) {
  TObDataLocation* server = GetObData().GetLocation(location);
  QmString fileName;
  if (server == nullptr || !server->AutoUpdate(this, fileName)) {
    return false;
  }
  AnnounceSavedUpdate(this, fileName.GetCString());
  QuitProgram();
  return true;
}

// Counts one opening for as long as the object lives, so each way out of the function, exceptions
// included, takes it off again.
TZibbMDIClient::TOpening::TOpening(TZibbMDIClient& client) : client_(client) {
  ++client_.openings_;
}

TZibbMDIClient::TOpening::~TOpening() {
  // Openings can nest. With two under way the first destructor brings the count from 2 to 1 and
  // stays quiet; the second reaches 0 and lets the held files follow.
  if (--client_.openings_ == 0) {
    if (TZibbApp* application = GetZibbApp()) {
      application->ResumeForwarding();
    }
  }
}

// Returns true when a session may be opened. Once the catalogue is verified, or its two location
// counts agree, only the final verification runs. Otherwise the user is led through an update
// offer, a question or the preferences first, and a refusal on the way stops the session before
// that verification.
bool TZibbMDIClient::CheckDataLocations(bool mpsir) {
  TObData& catalogue = GetObData();
  const int16_t all = catalogue.GetNumLocations(false);
  if (!catalogue.IsVerified() && all != catalogue.GetNumLocations(true)) {
    const bool fixedDisk = IsProgramOnFixedDisk();
    // The difference of the two counts is the number of invalid locations: 3 against 1 gives 2 and
    // the plural "Locations" in the question.
    int32_t invalid = all - catalogue.GetNumLocations(true);
    bool ask = true;
    bool downloaded = false;
    const int16_t update = catalogue.GetUpdateLocation();
    if (update != -1) {
      const TObDataLocation* server = catalogue.GetLocation(update);
      bool chosen = false;
      GetShellDialogs().RunServerVersion(this, server != nullptr ? server->GetServerComm() : nullptr, fixedDisk ? 0 : 1,
                                         chosen);
      // An update is downloaded only when the program runs from a fixed disk; elsewhere the choice
      // is dropped.
      chosen = chosen && fixedDisk;
      downloaded = chosen && DownloadUpdate(update);
      // The question remains only for an update that was chosen but not carried out. If none was
      // chosen, the preferences open below without it.
      ask = chosen && !downloaded;
    }
    if (ask && invalid != 0) {
      const std::string question = std::string("ALERT:\n\nInvalid Data Location") + (invalid > 1 ? "s" : "") + ".\n\n" +
                                   catalogue.GetMessageText().GetCString() +
                                   "Do you wish to use the Preferences to change your data locations?";
      if (MessageBox(question, "Orbalux", MB_YESNO | MB_ICONEXCLAMATION) == IDNO) {
        // Answering No clears the count, which skips the preferences but does not refuse: the
        // session goes on to the final verification with the locations as they are.
        invalid = 0;
      }
    }
    // A download refuses the session whatever follows, since the program is about to end.
    bool refused = downloaded;
    if (invalid != 0 && !RunPreferences()) {
      refused = true;
    } else {
      // The collected messages are dropped once dealt with, so they do not turn up again in a
      // later question.
      catalogue.ClearMessageText();
    }
    if (refused) {
      return false;
    }
  }
  return catalogue.VerifyDataLocations(this, mpsir);
}

// Offers a pending server update before any login. Invalid locations alone do not stop the login
// dialog; a location that wants an update does, and the user may then go on to the preferences
// instead.
void TZibbMDIClient::CmLogin() {
  TObData& catalogue = GetObData();
  bool allowed = true;
  bool offerPreferences = false;
  bool downloaded = false;
  if (!catalogue.IsVerified() && catalogue.GetNumLocations(false) != catalogue.GetNumLocations(true)) {
    const bool fixedDisk = IsProgramOnFixedDisk();
    const int16_t update = catalogue.GetUpdateLocation();
    if (update != -1) {
      allowed = false;
      const TObDataLocation* server = catalogue.GetLocation(update);
      bool chosen = false;
      // Closing the version dialog with anything but Cancel counts as a wish to see the
      // preferences, unless the download below succeeds.
      offerPreferences = GetShellDialogs().RunServerVersion(this, server != nullptr ? server->GetServerComm() : nullptr,
                                                            fixedDisk ? 0 : 1, chosen) != IDCANCEL;
      // The tests run from left to right, so DownloadUpdate, which ends the program on success, is
      // reached only for a chosen update on a fixed disk.
      downloaded = chosen && fixedDisk && DownloadUpdate(update);
    }
  }
  if (!downloaded && offerPreferences && RunPreferences()) {
    catalogue.ClearMessageText();
  }
  if (allowed) {
    GetShellDialogs().RunSessionLogin(this, nullptr);
  }
}

void TZibbMDIClient::CeLogin(TCommandEnabler& enabler) {
  // Login makes sense only with a server among the locations, counted here with the argument
  // false.
  enabler.Enable(GetObData().GetNumServerLocations(false) > 0);
}

void TZibbMDIClient::CmUserInfo() {
  GetShellDialogs().RunEditUser(this);
}

void TZibbMDIClient::CeUserInfo(TCommandEnabler& enabler) {
  const TObData& catalogue = GetObData();
  bool login = false;
  // Stops at the first location whose server has a login; one is enough. Locations without a
  // server interface are passed over.
  for (int16_t i = 0; i < catalogue.GetNumLocations(false) && !login; ++i) {
    const ServerCommInterface* server = catalogue.GetLocation(i)->GetServerComm();
    login = server != nullptr && server->HasLogin();
  }
  enabler.Enable(login);
}

void TZibbMDIClient::NewSession(int32_t kind) {
  // Made before the check, because the check can show boxes during which a second start's files
  // must wait. It lasts until the function returns, past any error dialog.
  const TOpening opening(*this);
  // The locations come first and the lock second, so the lock is read after any dialogs have
  // closed and a session begun meanwhile is noticed.
  if (!CheckDataLocations(kind == TSession::kMpSir) || !IsNewEnabled()) {
    return;
  }
  TWaitCursor wait;
  DisableNewButtons();
  // Stays null until the window has been made, so the handlers below can tell a failure in making
  // it, with nothing to destroy, from one in showing it.
  TMDIChild* window = nullptr;
  try {
    window = &GetShellWindows().MakeSessionWindow(*this, kind, nullptr, "");
    ShowChild(*window);
    // Done after showing, so that changes made while the window is set up do not count as the
    // user's edits.
    GetShellWindows().ClearModified(*window);
  } catch (const QmException& exception) {
    if (window != nullptr) {
      window->Destroy();
    }
    ShowExceptionDialog(this, exception);
  } catch (...) {
    if (window != nullptr) {
      window->Destroy();
    }
  }
}

void TZibbMDIClient::ShowChild(TMDIChild& window) {
  // The window must exist in the system before it can be shown.
  window.Create();
  window.ShowWindow(SW_SHOW);
}

void TZibbMDIClient::CmNewFreq() {
  NewSession(TSession::kFrequency);
}
void TZibbMDIClient::CmNewRate() {
  NewSession(TSession::kRate);
}
void TZibbMDIClient::CmNewSurv() {
  NewSession(TSession::kSurvival);
}
void TZibbMDIClient::CmNewPrev() {
  NewSession(TSession::kPrevalence);
}
void TZibbMDIClient::CmNewSIR() {
  // The one kind for which NewSession passes true to CheckDataLocations, and from there to the
  // catalogue's verification.
  NewSession(TSession::kMpSir);
}
void TZibbMDIClient::CmNewCase() {
  NewSession(TSession::kCaseListing);
}

void TZibbMDIClient::CmOpenAny() {
  // The open commands differ only in the number they hand over, from 2 here to 8 in CmOpenCase.
  OpenFilesOfKind(2);
}
void TZibbMDIClient::CmOpenFreq() {
  OpenFilesOfKind(3);
}
void TZibbMDIClient::CmOpenRate() {
  OpenFilesOfKind(4);
}
void TZibbMDIClient::CmOpenSurv() {
  OpenFilesOfKind(5);
}
void TZibbMDIClient::CmOpenPrev() {
  OpenFilesOfKind(6);
}
void TZibbMDIClient::CmOpenSIR() {
  OpenFilesOfKind(7);
}
void TZibbMDIClient::CmOpenCase() {
  OpenFilesOfKind(8);
}

void TZibbMDIClient::CmCloseChild() {
  // The command can arrive with no active child, and then nothing happens; the enabler below
  // applies the same test.
  if (TMDIChild* child = GetActiveMDIChild()) {
    TWaitCursor wait;
    child->CloseWindow();
  }
}

void TZibbMDIClient::CeCloseChild(TCommandEnabler& enabler) {
  enabler.Enable(GetActiveMDIChild() != nullptr);
}

void TZibbMDIClient::CmPreferences() {
  // The result is not needed here, because RunPreferences itself queues the end of the program
  // after a saved update.
  RunPreferences();
}

void TZibbMDIClient::CmPrintSetup() {
  if (TQelApp* application = GetQelApp()) {
    // PSD_MARGINS makes the page setup dialog start from the stored margins, those set in
    // SetupWindow or chosen since, and not from its own defaults.
    application->GetPrinter().GetPageSetupData().Flags |= PSD_MARGINS;
    application->GetPrinter().Setup(this);
  }
}

void TZibbMDIClient::EvHelp(const THelpInfo&) {
  ShowHelpTopic(this, kIntroduction);
}

void TZibbMDIClient::CmHelpContents() {
  ShowHelpTopic(this, kIntroduction);
}
void TZibbMDIClient::CmHelpContext() {
  ShowHelpTopic(this, kIntroduction);
}
void TZibbMDIClient::CmGettingHelp() {
  ShowHelpTopic(this, "Getting_Help");
}
void TZibbMDIClient::CmWebVell() {
  // An empty path leaves the site's address alone, which is the home page.
  OpenWebLink(this, WebSiteAddress(""));
}
void TZibbMDIClient::CmWebOrbalux() {
  OpenWebLink(this, WebSiteAddress("/orbalux"));
}
void TZibbMDIClient::CmWebPrandel() {
  OpenWebLink(this, WebSiteAddress("/prandel"));
}
void TZibbMDIClient::CmWebTutorials() {
  OpenWebLink(this, WebSiteAddress("/orbalux/tutorials"));
}
void TZibbMDIClient::CmEmailSupport() {
  OpenWebLink(this, SupportMailAddress());
}
void TZibbMDIClient::CmCitations() {
  GetShellDialogs().RunCitations(this);
}
void TZibbMDIClient::CmAbout() {
  GetShellDialogs().RunAbout(this);
}

void TZibbMDIClient::CmCloseAll() {
  // FirstThat stops at the first child for which the function returns true. A child still a window
  // after CloseWindow has refused to close, so the remaining children stay open. Children that are
  // not MDI windows return false and are passed over.
  FirstThat([](TWindow& child) {
    if (dynamic_cast<TMDIChild*>(&child) == nullptr || !child.IsWindow()) {
      return false;
    }
    child.CloseWindow();
    return child.IsWindow();
  });
}

void TZibbMDIClient::CmMinimizeAll() {
  ForEach([](TWindow& child) {
    if (dynamic_cast<TMDIChild*>(&child) != nullptr && child.IsWindow()) {
      // Sent as the system command, so each child handles it as if the user had minimised it from
      // its own menu.
      child.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    }
  });
}

// wParam tells what lParam points at: 1 means the path of a table file, 0 a session to open in a
// window. A null pointer or another number is ignored. The pointer is borrowed, so the sender must
// keep its object alive until the message has been handled.
TResult TZibbMDIClient::EvOpenRequest(WPARAM wParam, LPARAM lParam) {
  try {
    if (wParam == 1 && lParam != 0) {
      OpenTableFile(reinterpret_cast<const char*>(lParam));
    } else if (wParam == 0 && lParam != 0) {
      CreateSessionWindow(*reinterpret_cast<const TSession*>(lParam), "");
    }
  } catch (...) {
    // The requests of the result windows and rate choices report nothing of their own.
  }
  // The same answer for success, failure and an ignored request, so the sender cannot learn the
  // outcome from it.
  return 0;
}
