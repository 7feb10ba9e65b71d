#include "tests/support/ui/focus_fallback.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

TFocusFallback::TFocusFallback() {
  QApplication::instance()->installEventFilter(this);
}

TFocusFallback::~TFocusFallback() {
  QApplication::instance()->removeEventFilter(this);
}

bool TFocusFallback::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Hide) {
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  const QWindow* window = widget != nullptr && widget->isWindow() ? widget->windowHandle() : nullptr;
  QWindow* owner = window != nullptr ? window->transientParent() : nullptr;
  if (owner == nullptr) {
    return false;
  }
  // Once the window has gone, as a window manager hears of it.
  QTimer::singleShot(0, this, [owner = QPointer<QWindow>(owner)] {
    const QWidget* active = QApplication::activeWindow();
    if (owner != nullptr && owner->isVisible() && (active == nullptr || !active->isVisible())) {
      owner->requestActivate();
    }
  });
  return false;
}
