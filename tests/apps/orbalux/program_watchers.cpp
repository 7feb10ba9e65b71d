/*
 * Two of these watchers are application-wide event filters, and the third takes the place of Qt's
 * message handler. Each installs itself in its constructor and takes itself out in its destructor,
 * so the application object must exist for as long as a filter does. The filters return false and
 * so only observe: delivery goes on as usual.
 */
#include "tests/apps/orbalux/program_watchers.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

#include "platform/ui/qt/ui_runtime.h"
#include "tests/support/ui/platform_notices.h"

namespace scenario {

TIdleWatch::TIdleWatch(const QObject& ticks) : ticks_(ticks) {
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                   [this] { idle_ = true; });
  QCoreApplication::instance()->installEventFilter(this);
}

TIdleWatch::~TIdleWatch() {
  QCoreApplication::instance()->removeEventFilter(this);
}

bool TIdleWatch::eventFilter(QObject* watched, QEvent*) {
  // An event for another object clears the flag until the dispatcher next announces that it will
  // block; the ticks object's own events leave it as it was.
  if (watched != &ticks_) {
    idle_ = false;
  }
  return false;
}

TShownWindows::TShownWindows(const QWidget* frame) : frame_(frame) {
  QCoreApplication::instance()->installEventFilter(this);
}

TShownWindows::~TShownWindows() {
  QCoreApplication::instance()->removeEventFilter(this);
}

std::string TShownWindows::FirstTitle() const {
  // Needs at least one recorded window. The QPointer turns null once the window is destroyed, and
  // the stored title then answers.
  const auto& [window, title] = shown_.front();
  return window != nullptr ? ui_runtime::FromQt(window->windowTitle()) : title;
}

bool TShownWindows::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget != nullptr && widget->isWindow() && widget != frame_ && widget->windowType() != Qt::Popup) {
    if (event->type() == QEvent::Show) {
      shown_.emplace_back(widget, ui_runtime::FromQt(widget->windowTitle()));
    } else if (!shown_.empty() && shown_.front().first == widget) {
      // Later events refresh the first window's copy, so a title set after Show outlives the
      // window.
      shown_.front().second = ui_runtime::FromQt(widget->windowTitle());
    }
  }
  return false;
}

TToolkitWarnings::TToolkitWarnings() {
  Current() = this;
  previous_ = qInstallMessageHandler(&Note);
}

TToolkitWarnings::~TToolkitWarnings() {
  qInstallMessageHandler(previous_);
  Current() = nullptr;
}

std::vector<std::pair<std::string, int>> TToolkitWarnings::Heard() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return heard_;
}

TToolkitWarnings*& TToolkitWarnings::Current() {
  static TToolkitWarnings* current = nullptr;
  return current;
}

void TToolkitWarnings::Note(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  TToolkitWarnings* self = Current();
  const std::string text = ui_runtime::FromQt(message);
  if (self != nullptr && type != QtDebugMsg && type != QtInfoMsg && !ui_test::IsPlatformNotice(text)) {
    std::lock_guard<std::mutex> lock(self->mutex_);
    // Equal texts share one entry: the same warning heard twice gives a single pair with count 2.
    auto known = std::find_if(self->heard_.begin(), self->heard_.end(),
                              [&text](const auto& heard) { return heard.first == text; });
    if (known != self->heard_.end()) {
      ++known->second;
    } else {
      self->heard_.emplace_back(text, 1);
    }
  }
  // The lock is already released here, so the previous handler runs without holding it.
  if (self != nullptr && self->previous_ != nullptr) {
    self->previous_(type, context, message);
  }
}

}  // namespace scenario
