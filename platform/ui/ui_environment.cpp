#include "platform/ui/ui_environment.h"

#include <QApplication>
#include <QFont>

#include "platform/ui/font_faces.h"
#include "platform/ui/qt/keyboard_filter.h"
#include "platform/ui/qt/ui_environment_state.h"
#include "platform/ui/qt/ui_runtime.h"

namespace ui_runtime {

TEnvironmentState& EnvironmentState() {
  static TEnvironmentState state;
  return state;
}

}  // namespace ui_runtime

namespace {

// The switch that keeps Qt from moving widgets by copying their pixels.
constexpr const char* kNoFastMove = "QT_NO_FAST_MOVE";

}  // namespace

struct TUiEnvironment::Impl {
  std::unique_ptr<QApplication> application;
  std::unique_ptr<ui_runtime::TDispatcher> dispatcher;
  std::unique_ptr<TKeyboardFilter> keyboard;
};

TUiEnvironment::TUiEnvironment(int& argc, char** argv) : impl_(std::make_unique<Impl>()) {
  // Qt moves a filled widget that nothing covers by copying its pixels, and marks it as moved until it next paints.
  // A widget moved while its window was being repainted anyway (a session window's page laid out as the window
  // grows) keeps that mark, as it paints with its window; the next time it alone repaints (a progress dialog disables
  // the frame, which greys every control), Qt takes the mark for "nothing covers it" and paints it straight over the
  // windows in front of it. Moved widgets are repainted instead.
  if (qEnvironmentVariableIsEmpty(kNoFastMove)) {
    qputenv(kNoFastMove, "1");
  }
  impl_->application = std::make_unique<QApplication>(argc, argv);
  // Dialogs are laid out in units of the dialog font, which maps to the same face in every build.
  QApplication::setFont(QFont(ui_runtime::ToQt(MapFontFace(kDialogFontFace)), kDialogFontPoints));
  impl_->dispatcher = std::make_unique<ui_runtime::TDispatcher>();
  impl_->keyboard = std::make_unique<TKeyboardFilter>();
  impl_->application->installEventFilter(impl_->keyboard.get());
  ui_runtime::TEnvironmentState& state = ui_runtime::EnvironmentState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.dispatcher = impl_->dispatcher.get();
}

TUiEnvironment::~TUiEnvironment() {
  {
    ui_runtime::TEnvironmentState& state = ui_runtime::EnvironmentState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.dispatcher = nullptr;
  }
  // Dropping the dispatcher drops the actions still queued for it, which releases any waiting sender.
  impl_->dispatcher.reset();
  impl_->keyboard.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  impl_->application.reset();
}
