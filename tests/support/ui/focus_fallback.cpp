/*
 * Passes the activation on when a window hides, as a window manager would. An application-wide
 * event filter notes which window was active when a popup opened, picks a fallback when a window
 * hides, and lets Activate request it from a zero timer. Losing the focus window altogether
 * triggers Activate too.
 */
#include "tests/support/ui/focus_fallback.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

TFocusFallback::TFocusFallback() {
  QApplication::instance()->installEventFilter(this);
  // The platform may take the activation from a window that hides after the hide itself.
  QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
    if (focus == nullptr) {
      Activate();
    }
  });
}

TFocusFallback::~TFocusFallback() {
  QApplication::instance()->removeEventFilter(this);
}

bool TFocusFallback::eventFilter(QObject* watched, QEvent* event) {
  const auto* widget = qobject_cast<const QWidget*>(watched);
  if (widget == nullptr || !widget->isWindow() || (event->type() != QEvent::Show && event->type() != QEvent::Hide)) {
    return false;
  }
  const bool popup = widget->windowType() == Qt::Popup;
  if (event->type() == QEvent::Show) {
    if (popup) {
      beforePopup_[widget] = QApplication::activeWindow();
    }
    return false;
  }
  if (popup) {
    // The entry is removed with the popup, and the QPointer turns null if the earlier window has
    // been destroyed meanwhile.
    const QPointer<QWidget> before = beforePopup_[widget];
    beforePopup_.erase(widget);
    fallback_ = before != nullptr ? before->windowHandle() : nullptr;
  } else if (const QWindow* window = widget->windowHandle();
             window != nullptr && window->transientParent() != nullptr) {
    fallback_ = window->transientParent();
  }
  // Once the window has gone, as a window manager hears of it.
  QTimer::singleShot(0, this, [this] { Activate(); });
  return false;
}

void TFocusFallback::Activate() {
  const QWidget* active = QApplication::activeWindow();
  // An active window that is still visible keeps the activation.
  if (fallback_ != nullptr && fallback_->isVisible() && (active == nullptr || !active->isVisible())) {
    fallback_->requestActivate();
  }
}
