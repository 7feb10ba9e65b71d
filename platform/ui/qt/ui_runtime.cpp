#include "platform/ui/qt/ui_runtime.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/ui/qt/ui_environment_state.h"
#include "platform/ui/win_values.h"
#include "platform/ui/window.h"

namespace ui_runtime {
namespace {

// A handle names a window object, or the widget of a control that has none.
struct TRegistry {
  std::mutex mutex;
  std::unordered_map<uintptr_t, TWindow*> windows;
  std::unordered_map<uintptr_t, QPointer<QWidget>> widgets;
  uintptr_t next = 1;
};

constexpr const char* kHandleProperty = "orbalux.handle";

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

struct TLoopFrame {
  QEventLoop* loop;
  const void* modalKey;
};

// GUI-thread state: the running loops, the quit request and the kept exception.
struct TLoopState {
  std::vector<TLoopFrame> frames;
  bool quitRequested = false;
  int quitCode = 0;
  std::exception_ptr pending;
};

TLoopState& Loops() {
  static TLoopState state;
  return state;
}

void ExitAllLoops() {
  TLoopState& state = Loops();
  for (const TLoopFrame& frame : state.frames) {
    frame.loop->exit(frame.modalKey != nullptr ? IDCANCEL : state.quitCode);
  }
}

// Signalled once the queued action has run or has been dropped.
struct TCompletion {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool ran = false;
};

const QEvent::Type kActionEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class TActionEvent : public QEvent {
 public:
  TActionEvent(std::function<void()> action, std::shared_ptr<TCompletion> completion)
      : QEvent(kActionEvent), action_(std::move(action)), completion_(std::move(completion)) {}
  TActionEvent(const TActionEvent&) = delete;
  TActionEvent& operator=(const TActionEvent&) = delete;
  // An event Qt drops unprocessed (its receiver went) still releases the waiting sender.
  ~TActionEvent() override {
    if (completion_ != nullptr) {
      std::lock_guard<std::mutex> lock(completion_->mutex);
      completion_->finished = true;
      completion_->done.notify_all();
    }
  }

  void Run() {
    Guarded(action_);
    if (completion_ != nullptr) {
      std::lock_guard<std::mutex> lock(completion_->mutex);
      completion_->ran = true;
    }
  }

 private:
  std::function<void()> action_;
  std::shared_ptr<TCompletion> completion_;
};

bool Post(std::function<void()> action, std::shared_ptr<TCompletion> completion) {
  TEnvironmentState& environment = EnvironmentState();
  std::lock_guard<std::mutex> lock(environment.mutex);
  if (environment.dispatcher == nullptr) {
    return false;
  }
  QCoreApplication::postEvent(environment.dispatcher,
                              std::make_unique<TActionEvent>(std::move(action), std::move(completion)).release());
  return true;
}

// Holds a condemned window object until Qt deletes the holder.
class TCondemnedWindow : public QObject {
 public:
  explicit TCondemnedWindow(std::unique_ptr<TWindow> window) : window_(std::move(window)) {}

 private:
  std::unique_ptr<TWindow> window_;
};

}  // namespace

bool TDispatcher::event(QEvent* event) {
  if (event->type() == kActionEvent) {
    static_cast<TActionEvent*>(event)->Run();
    return true;
  }
  return QObject::event(event);
}

HWND RegisterWindow(TWindow* window) {
  TRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const uintptr_t number = registry.next++;
  registry.windows[number] = window;
  return reinterpret_cast<HWND>(number);
}

void UnregisterWindow(HWND handle) {
  TRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.windows.erase(reinterpret_cast<uintptr_t>(handle));
}

TWindow* WindowFromHandle(HWND handle) {
  TRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto found = registry.windows.find(reinterpret_cast<uintptr_t>(handle));
  return found != registry.windows.end() ? found->second : nullptr;
}

bool IsLive(HWND handle) {
  TRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const auto number = reinterpret_cast<uintptr_t>(handle);
  return handle != nullptr && (registry.windows.count(number) != 0 || registry.widgets.count(number) != 0);
}

HWND HandleOfWidget(QWidget* widget) {
  if (widget == nullptr) {
    return nullptr;
  }
  if (const TWindow* window = TWindow::OwnWindowOf(widget)) {
    return window->GetHandle();
  }
  const QVariant known = widget->property(kHandleProperty);
  if (known.isValid()) {
    return reinterpret_cast<HWND>(known.value<qulonglong>());
  }
  TRegistry& registry = Registry();
  uintptr_t number = 0;
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    number = registry.next++;
    registry.widgets[number] = widget;
  }
  widget->setProperty(kHandleProperty, QVariant::fromValue<qulonglong>(number));
  QObject::connect(widget, &QObject::destroyed, [number] {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.widgets.erase(number);
  });
  return reinterpret_cast<HWND>(number);
}

QWidget* WidgetFromHandle(HWND handle) {
  if (TWindow* window = WindowFromHandle(handle)) {
    return window->GetWidget();
  }
  TRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto found = registry.widgets.find(reinterpret_cast<uintptr_t>(handle));
  return found != registry.widgets.end() ? found->second.data() : nullptr;
}

bool IsGuiThread() {
  const QCoreApplication* application = QCoreApplication::instance();
  return application != nullptr && QThread::currentThread() == application->thread();
}

bool IsRunning() {
  TEnvironmentState& environment = EnvironmentState();
  std::lock_guard<std::mutex> lock(environment.mutex);
  return environment.dispatcher != nullptr;
}

bool RunOnGuiThread(const std::function<void()>& action) {
  if (IsGuiThread()) {
    action();
    return true;
  }
  auto completion = std::make_shared<TCompletion>();
  if (!Post(action, completion)) {
    return false;
  }
  std::unique_lock<std::mutex> lock(completion->mutex);
  completion->done.wait(lock, [&] { return completion->finished; });
  return completion->ran;
}

bool PostToGuiThread(std::function<void()> action) {
  return Post(std::move(action), nullptr);
}

void Guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (...) {
    TLoopState& state = Loops();
    if (state.pending == nullptr) {
      state.pending = std::current_exception();
    }
    ExitAllLoops();
  }
}

void RethrowPending() {
  TLoopState& state = Loops();
  if (state.pending != nullptr) {
    std::exception_ptr pending = state.pending;
    state.pending = nullptr;
    std::rethrow_exception(pending);
  }
}

int RunLoop(const void* modalKey) {
  TLoopState& state = Loops();
  RethrowPending();
  if (state.quitRequested) {
    return modalKey != nullptr ? IDCANCEL : state.quitCode;
  }
  QEventLoop loop;
  state.frames.push_back({&loop, modalKey});
  const int code = loop.exec();
  state.frames.pop_back();
  RethrowPending();
  return code;
}

void ExitLoop(const void* modalKey, int code) {
  for (const TLoopFrame& frame : Loops().frames) {
    if (frame.modalKey == modalKey) {
      frame.loop->exit(code);
    }
  }
}

int RunModal(TWindow& window) {
  QWidget* widget = window.GetWidget();
  widget->setWindowModality(Qt::ApplicationModal);
  widget->show();
  const int result = RunLoop(&window);
  if (QWidget* still = window.GetWidget()) {
    still->setWindowModality(Qt::NonModal);
  }
  return result;
}

void RequestQuit(int code) {
  TLoopState& state = Loops();
  state.quitRequested = true;
  state.quitCode = code;
  ExitAllLoops();
}

bool IsQuitRequested() {
  return Loops().quitRequested;
}
int QuitCode() {
  return Loops().quitCode;
}

void ClearQuit() {
  Loops().quitRequested = false;
  Loops().quitCode = 0;
}

void Condemn(std::unique_ptr<TWindow> window) {
  if (QCoreApplication::instance() == nullptr) {
    window.reset();
    return;
  }
  // Qt's deferred deletion keeps the object until the loop that was running has finished with the event being
  // handled: a modal loop that handler opens meanwhile, or a PumpWaitingMessages it calls, leaves it alone.
  (new TCondemnedWindow(std::move(window)))->deleteLater();
}

void DeleteCondemned() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void PumpWaitingMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // Inside a loop (ours or a Qt dialog's) a handler is on the stack, which may have ended windows that it still
  // uses; outside every loop (start-up, the end, tests) the caller lets the ended windows go.
  if (QThread::currentThread()->loopLevel() == 0) {
    DeleteCondemned();
  }
  RethrowPending();
}

QString ToQt(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQt(const QString& text) {
  return text.toUtf8().toStdString();
}

void SetTransientOwner(QWidget* popup, TWindow* owner) {
  QWidget* ownerWidget = owner != nullptr ? owner->GetWidget() : nullptr;
  if (ownerWidget == nullptr || ownerWidget->window()->windowHandle() == nullptr) {
    return;
  }
  popup->winId();
  popup->windowHandle()->setTransientParent(ownerWidget->window()->windowHandle());
}

}  // namespace ui_runtime
