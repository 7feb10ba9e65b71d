#include "platform/ui/application.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>

#include "library/core/qm_exception.h"
#include "platform/ui/drop_info.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/qt/ui_runtime.h"

namespace {

TApplication* current = nullptr;

}  // namespace

struct TApplication::Impl {
  QObject idleContext;
  long idleCount = 0;
};

TApplication::TApplication(const std::string& name) : name_(name), impl_(std::make_unique<Impl>()) {
  if (current != nullptr) {
    QmException::Throw("Only one application object may exist at a time.", "TApplication");
  }
  if (!ui_runtime::IsRunning()) {
    QmException::Throw("The UI environment must exist before the application object.", "TApplication");
  }
  current = this;
  ui_runtime::ClearQuit();
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &impl_->idleContext,
                   [this] { ui_runtime::Guarded([this] { IdleAction(impl_->idleCount++); }); });
  QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &impl_->idleContext, [this] { impl_->idleCount = 0; });
}

TApplication::~TApplication() {
  if (mainWindow_ != nullptr) {
    mainWindow_->Destroy();
    SetMainWindow(nullptr);
  }
  ui_runtime::ClearQuit();
  current = nullptr;
}

TApplication* TApplication::Current() {
  return current;
}

int TApplication::Run() {
  InitInstance();
  const int code = ui_runtime::RunLoop(nullptr);
  return ui_runtime::IsQuitRequested() ? ui_runtime::QuitCode() : code;
}

void TApplication::InitMainWindow() {}

void TApplication::InitInstance() {
  InitMainWindow();
  if (mainWindow_ == nullptr) {
    QmException::Throw("InitMainWindow made no main window.", "TApplication");
  }
  mainWindow_->Create();
  mainWindow_->ShowWindow(nCmdShow);
}

bool TApplication::IdleAction(long idleCount) {
  return mainWindow_ != nullptr && mainWindow_->IsWindow() && mainWindow_->IdleAction(idleCount);
}

void TApplication::PumpWaitingMessages() {
  ui_runtime::PumpWaitingMessages();
}

void TApplication::PostQuitMessage(int exitCode) {
  ui_runtime::RequestQuit(exitCode);
}

int TApplication::BeginModal(TWindow& window) {
  window.Create();
  return ui_runtime::RunModal(window);
}

void TApplication::EndModal(TWindow& window, int result) {
  ui_runtime::ExitLoop(&window, result);
}

void TApplication::SetMainWindow(std::unique_ptr<TFrameWindow> window) {
  if (mainWindow_ != nullptr) {
    // The windows that ended with the old main window, or before it, go while it and the application still exist.
    ui_runtime::DeleteCondemned();
  }
  mainWindow_ = std::move(window);
}

bool TApplication::IsMainWindow(const TWindow* window) const {
  return window != nullptr && window == static_cast<const TWindow*>(mainWindow_.get());
}

void TApplication::MainWindowDestroyed() {
  PostQuitMessage(0);
}

void TApplication::EvDropFiles(TDropInfo&) {}

const TResponseTable& TApplication::Table() {
  static const TResponseTableFor<TApplication> table(TEventHandler::Table(), {Command(CM_EXIT, &TApplication::CmExit)});
  return table;
}

void TApplication::CmExit() {
  if (mainWindow_ != nullptr && mainWindow_->IsWindow()) {
    mainWindow_->HandleMessage(WM_CLOSE);
  }
}
