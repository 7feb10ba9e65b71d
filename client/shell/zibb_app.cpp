/*
 * Runs the life of the application object, from starting the in-house library to shutting it down
 * once the windows are gone. Start-up builds the splash, client and frame, opens the command-line
 * files and only then lets the instance listener report. Files from the command line, a drop, the
 * recent-files message or a second start all end in the client's OpenFile. A second start's events
 * arrive in two steps: the listener's callback posts a registered message, and the handler of that
 * message collects them, or leaves them waiting while a session window is being opened.
 */
#include "client/shell/zibb_app.h"

#include <cstring>
#include <utility>

#include "client/shell/file_types.h"
#include "client/shell/file_utilities.h"
#include "client/shell/help_topics.h"
#include "client/shell/orbalux_frame.h"
#include "client/shell/repeat_warning.h"
#include "client/shell/shell_ids.h"
#include "client/shell/shell_templates.h"
#include "client/shell/splash_window.h"
#include "client/shell/zibb_mdi_client.h"
#include "engine/prefs/preferences.h"
#include "library/startup/qm_library.h"
#include "platform/sys/instance_listener.h"
#include "platform/ui/cursor.h"
#include "platform/ui/drop_info.h"

namespace {

constexpr int kRecentFiles = 6;
constexpr const char* kInstanceEventsMessage = "OrbaluxInstanceEvents";

}  // namespace

TZibbApp::TZibbApp(const char* keyName, std::vector<std::string> files, TInstanceListener* listener)
    : TQelApp("Orbalux", keyName, kRecentFiles), files_(std::move(files)), listener_(listener) {
  QmInitializeLibrary();
  RegisterShellTemplates();
  // The warning replaced here is kept so that the destructor can put it back.
  previousWarning_ = SetRepeatWarning(&ShowRepeatWarning);
}

TZibbApp::~TZibbApp() {
  // The listener is stopped first, so that its callback does not go on posting to a frame that is
  // about to be destroyed.
  StopForwarding();
  SetRepeatWarning(previousWarning_);
  // The windows, and the files they hold open, go before the library that opened them.
  if (GetMainWindow() != nullptr) {
    GetMainWindow()->Destroy();
    SetMainWindow(nullptr);
  }
  QmShutdownLibrary();
  splash_.reset();
  LoadHelpLibrary(true);
}

// Null also when the current application is of another type, which is why callers test the result.
TZibbApp* GetZibbApp() {
  return dynamic_cast<TZibbApp*>(TApplication::Current());
}

// The unchecked cast relies on InitMainWindow, which installs a TOrbaluxMDIFrame as the main
// window. Before that the result is null or meaningless to use, so call it only once the frame is
// set.
TOrbaluxMDIFrame* TZibbApp::GetFrame() const {
  return static_cast<TOrbaluxMDIFrame*>(GetMainWindow());
}

void TZibbApp::InitMainWindow() {
  splash_ = std::make_unique<TOb_SplashWin>("SplashBitmap", 400, 300,
                                            TSplashWindow::ShrinkToFit | TSplashWindow::CaptureMouse, 5000);
  splash_->Create();
  LoadHelpLibrary(false);

  auto client = std::make_unique<TZibbMDIClient>();
  client->Attr.Style &= ~WS_HSCROLL;
  // The plain pointer is taken before ownership moves into the frame below. It is valid only as
  // long as the frame keeps its client.
  client_ = client.get();
  QmString version;
  TPreferences().GetProductVersion(version);
  auto frame = std::make_unique<TOrbaluxMDIFrame>(GetName() + " " + version.GetCString(), std::move(client));
  frame->Attr.ExStyle |= WS_EX_ACCEPTFILES;
  frame->SetIcon(1001);

  // This call also fills placement_, which InitInstance applies later. A maximised start needs
  // only the show command.
  nCmdShow = TPreferences().GetWindowPlacement(placement_, nullptr) == TPreferences::kShowMaximized ? SW_SHOWMAXIMIZED
                                                                                                    : SW_SHOWNORMAL;
  CreateDecorations(*frame);
  frame->SetMenuDescr(TMenuDescr(100, 1, 0, 0, 0, 0, 1));
  SetMainWindow(std::move(frame));
}

void TZibbApp::CreateDecorations(TOrbaluxMDIFrame& frame) {
  auto& toolBar = frame.Adopt(std::make_unique<TDockableControlBar>(&frame));
  toolBar.SetCaption("Toolbar");
  for (const uint32_t command : {CM_NEWFREQ, CM_NEWRATE, CM_NEWSURV, CM_NEWPREV, CM_NEWSIR, CM_NEWCASE}) {
    // The command number serves as both arguments of the gadget, unlike the two buttons below that
    // name a separate first number. The client finds a button again by its command through
    // GadgetWithId.
    toolBar.Insert(std::make_unique<TButtonGadget>(static_cast<int>(command), static_cast<int>(command)));
  }
  toolBar.Insert(std::make_unique<TSeparatorGadget>(8));
  toolBar.Insert(std::make_unique<TButtonGadget>(1797, static_cast<int>(CM_OPENANY)));
  toolBar.Insert(std::make_unique<TSeparatorGadget>(8));
  toolBar.Insert(std::make_unique<TButtonGadget>(2100, static_cast<int>(CM_HELPCONTEXT)));
  THarbor(frame).Insert(toolBar, THarbor::alTop);
  // ToolBar and StatusBar only point at gadgets the frame has adopted. The client reads them
  // during its own set-up and when it disables the New buttons.
  ToolBar = &toolBar;

  auto& statusBar = frame.Adopt(std::make_unique<TStatusBar>(&frame));
  frame.Insert(statusBar, TDecoratedFrame::Bottom);
  StatusBar = &statusBar;
}

void TZibbApp::InitInstance() {
  TQelApp::InitInstance();
  // The placement is the whole window's, frame included, which the system knows once the window is shown.
  if (nCmdShow == SW_SHOWNORMAL) {
    GetMainWindow()->MoveWindow(placement_.left, placement_.top, placement_.width, placement_.height);
  }
  // The client's start-up check can call Quit while the windows are being set up, and its flag is
  // seen here.
  if (!quitting_) {
    OpenCommandLineFiles();
  }
  // Attached last, so that files handed over by a second start come after those of this start's
  // command line.
  AttachForwarding();
}

void TZibbApp::Quit() {
  // PostQuitMessage only queues the end, and the code that called goes on running. The flag lets
  // InitInstance skip the command-line files in the meantime.
  quitting_ = true;
  PostQuitMessage(0);
}

void TZibbApp::OpenCommandLineFiles() {
  for (const std::string& file : files_) {
    client_->OpenFile(file);
  }
  // Runs even when the command line named no files, since the loop above is then simply empty.
  RegisterFileTypes();
}

void TZibbApp::RegisterFileTypes() {
  TWaitCursor wait;
  const std::string dataFolder = UserDataFolder();
  // The desktop's caches are refreshed only when WriteFileTypes returns true.
  if (WriteFileTypes(ProgramFolder() + "/orbalux", dataFolder)) {
    RefreshDesktopCaches(dataFolder);
  }
}

void TZibbApp::AttachForwarding() {
  if (listener_ == nullptr || GetMainWindow() == nullptr || !GetMainWindow()->IsWindow()) {
    return;
  }
  const HWND frame = GetMainWindow()->GetHandle();
  const uint32_t message = RegisterWindowMessage(kInstanceEventsMessage);
  // The callback captures the handle and message number by value and does nothing but post.
  // Delivery itself happens in EvForwarded, when the frame's message queue gets to it.
  listener_->Attach([frame, message] { ::PostMessage(frame, message, 0, 0); });
}

void TZibbApp::StopForwarding() {
  if (listener_ != nullptr) {
    listener_->Stop();
  }
}

void TZibbApp::ResumeForwarding() {
  // The exchange clears the flag as it reads it, so one held delivery causes one new post, and a
  // call with nothing held does nothing.
  if (std::exchange(forwardingHeld_, false) && GetMainWindow() != nullptr) {
    GetMainWindow()->PostMessage(RegisterWindowMessage(kInstanceEventsMessage));
  }
}

void TZibbApp::EvDropFiles(TDropInfo& dropInfo) {
  for (int i = 0; i < dropInfo.DragQueryFileCount(); ++i) {
    client_->OpenFile(dropInfo.DragQueryFile(i));
  }
}

const TResponseTable& TZibbApp::Table() {
  static const TResponseTableFor<TZibbApp> table(
      TQelApp::Table(), {Message(WM_COPYDATA, &TZibbApp::EvCopyData), Message(WM_REMOTEOPEN, &TZibbApp::EvRemoteOpen),
                         Message(RegisterWindowMessage(kRecentFileMessage), &TZibbApp::EvRecentFile),
                         Message(RegisterWindowMessage(kInstanceEventsMessage), &TZibbApp::EvForwarded)});
  return table;
}

TResult TZibbApp::EvCopyData(WPARAM, LPARAM lParam) {
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  if (data == nullptr || data->lpData == nullptr || data->cbData == 0) {
    return 0;
  }
  const auto* name = static_cast<const char*>(data->lpData);
  TFrameWindow* frame = GetMainWindow();
  frame->ShowWindow(SW_SHOWNORMAL);
  frame->BringWindowToTop();
  // The length is capped by cbData, so a name without a terminating zero is not read past its
  // block. With a terminator the copy stops there: "a.x" sent as 4 bytes gives 3 characters.
  client_->OpenFile(std::string(name, strnlen(name, data->cbData)));
  return 1;
}

TResult TZibbApp::EvRemoteOpen(WPARAM, LPARAM lParam) {
  // A begin message carries a non-zero lParam and adds one, an end message carries zero and takes
  // one off, so the count returns to its earlier value once each begin has met its end.
  RemoteOpenCount += lParam != 0 ? 1 : -1;
  return 1;
}

TResult TZibbApp::EvRecentFile(WPARAM wParam, LPARAM) {
  std::string path;
  if (GetEntry(static_cast<uint32_t>(wParam), path) && !path.empty()) {
    client_->OpenFile(path);
  }
  return 0;
}

TResult TZibbApp::EvForwarded(WPARAM, LPARAM) {
  // While a session window is being opened, with the box that asks about the data locations, what a second start
  // hands over waits (and the second start with it) until the window is made: a file opened during the check would
  // ask the same question in a box of its own over the first, and the first would still ask once the locations were
  // mended through the second; a window made in the middle of another's making would lie under it.
  if (client_ != nullptr && client_->IsOpeningSessionWindow()) {
    // Returning without Deliver leaves the events with the listener. The flag makes
    // ResumeForwarding post this message again when the last opening ends.
    forwardingHeld_ = true;
    return 0;
  }
  TFrameWindow* frame = GetMainWindow();
  listener_->Deliver([frame](const TInstanceListener::TEvent& event) {
    switch (event.kind) {
      case TInstanceListener::TEventKind::kRaise:
        frame->BringWindowToTop();
        break;
      case TInstanceListener::TEventKind::kBegin:
        frame->HandleMessage(WM_REMOTEOPEN, 0, 1);
        break;
      case TInstanceListener::TEventKind::kFile: {
        COPYDATASTRUCT data;
        // The extra byte covers the terminating zero of c_str(), matching what EvCopyData expects.
        data.cbData = static_cast<uint32_t>(event.file.size() + 1);
        data.lpData = event.file.c_str();
        // The structure and the name live only for this call, so the receiver must copy what it
        // keeps; EvCopyData builds its own string.
        frame->HandleMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        break;
      }
      case TInstanceListener::TEventKind::kEnd:
        frame->HandleMessage(WM_REMOTEOPEN, 0, 0);
        break;
    }
  });
  return 0;
}
