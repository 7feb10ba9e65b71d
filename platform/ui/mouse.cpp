#include "platform/ui/mouse.h"

#include <QCursor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "platform/ui/qt/gdi_qt.h"
#include "platform/ui/qt/mouse_state.h"
#include "platform/ui/qt/scrolling_widget.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/scroller.h"
#include "platform/ui/window.h"

namespace {

struct TMouse {
  HWND capture = nullptr;
  std::optional<QRect> confinement;
  std::optional<QPoint> last;
  // The automatic scrolling under way: its window and timer.
  HWND scrolling = nullptr;
  std::unique_ptr<QTimer> timer;
  bool timerEnabled = true;
};

TMouse& Mouse() {
  static TMouse mouse;
  return mouse;
}

void EndAutoScroll() {
  TMouse& mouse = Mouse();
  if (mouse.scrolling == nullptr) {
    return;
  }
  mouse.scrolling = nullptr;
  mouse.timer.reset();
  ReleaseCapture();
}

}  // namespace

HWND TWindow::SetCapture() {
  TMouse& mouse = Mouse();
  const HWND previous = GetCapture();
  if (QWidget* widget = GetWidget()) {
    QWidget* client = ClientArea(widget);
    if (client->isVisible()) {
      client->grabMouse();
    }
    mouse.capture = GetHandle();
  }
  return previous;
}

HWND GetCapture() {
  TMouse& mouse = Mouse();
  if (mouse.capture != nullptr && !ui_runtime::IsLive(mouse.capture)) {
    mouse.capture = nullptr;
  }
  return mouse.capture;
}

bool ReleaseCapture() {
  TMouse& mouse = Mouse();
  const TWindow* captured = ui_runtime::WindowFromHandle(mouse.capture);
  if (captured != nullptr && captured->GetWidget() != nullptr) {
    QWidget* client = ClientArea(captured->GetWidget());
    if (QWidget::mouseGrabber() == client) {
      client->releaseMouse();
    }
  }
  return std::exchange(mouse.capture, nullptr) != nullptr;
}

bool ClipCursor(const TRect* screenRect) {
  Mouse().confinement = screenRect != nullptr ? std::optional<QRect>(ToQRect(*screenRect)) : std::nullopt;
  return true;
}

bool GetCursorPos(TPoint& point) {
  const TMouse& mouse = Mouse();
  const QPoint where = mouse_state::Clamp(mouse.last.value_or(QCursor::pos()));
  point = {where.x(), where.y()};
  return true;
}

namespace mouse_state {

QPoint Clamp(const QPoint& global) {
  const std::optional<QRect>& confinement = Mouse().confinement;
  if (!confinement.has_value() || confinement->isEmpty()) {
    return global;
  }
  return {std::clamp(global.x(), confinement->left(), confinement->right()),
          std::clamp(global.y(), confinement->top(), confinement->bottom())};
}

bool IsConfined() {
  return Mouse().confinement.has_value();
}

void NoteCursor(const QPoint& global) {
  Mouse().last = global;
}

void StartAutoScroll(TWindow& window) {
  TMouse& mouse = Mouse();
  EndAutoScroll();
  window.SetCapture();
  mouse.scrolling = window.GetHandle();
  if (mouse.timerEnabled) {
    mouse.timer = std::make_unique<QTimer>();
    mouse.timer->setInterval(50);
    QObject::connect(mouse.timer.get(), &QTimer::timeout, [] { ui_runtime::Guarded([] { RunAutoScrollPass(); }); });
    mouse.timer->start();
  }
}

void MouseHandled(bool leftRelease, bool moveWithoutLeft) {
  if (leftRelease || moveWithoutLeft) {
    EndAutoScroll();
  }
}

bool RunAutoScrollPass() {
  TMouse& mouse = Mouse();
  TWindow* window = ui_runtime::WindowFromHandle(mouse.scrolling);
  TScroller* scroller = window != nullptr ? window->GetScroller() : nullptr;
  if (scroller == nullptr || !scroller->IsAutoMode()) {
    EndAutoScroll();
    return false;
  }
  scroller->AutoScroll();
  return true;
}

void SetAutoScrollTimer(bool enabled) {
  TMouse& mouse = Mouse();
  mouse.timerEnabled = enabled;
  if (!enabled) {
    mouse.timer.reset();
  }
}

}  // namespace mouse_state
