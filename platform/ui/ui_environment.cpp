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

struct TUiEnvironment::Impl {
  std::unique_ptr<QApplication> application;
  std::unique_ptr<ui_runtime::TDispatcher> dispatcher;
  std::unique_ptr<TKeyboardFilter> keyboard;
};

TUiEnvironment::TUiEnvironment(int& argc, char** argv) : impl_(std::make_unique<Impl>()) {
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
