#include "platform/ui/qt/keyboard_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "platform/ui/qt/key_codes.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/qt/window_bridge.h"
#include "platform/ui/win_values.h"

namespace {

// Keys go to the widget with the focus (a release may go to the widget that had it at the press); the copies Qt
// hands on to the parents of a widget that ignored a key are not new keys.
bool IsFocusReceiver(const QObject* watched) {
  const QWidget* focus = QApplication::focusWidget();
  const auto* widget = qobject_cast<const QWidget*>(watched);
  return widget != nullptr &&
         (focus == nullptr ? widget->isWindow() : widget == focus || !widget->isAncestorOf(focus));
}

void NoteModifiers(Qt::KeyboardModifiers modifiers) {
  keyboard_state::SetModifiers((modifiers & Qt::ShiftModifier) != 0, (modifiers & Qt::ControlModifier) != 0,
                               (modifiers & Qt::AltModifier) != 0);
}

void NoteKey(const QKeyEvent* key, bool down) {
  NoteModifiers(key->modifiers());
  keyboard_state::SetKeyDown(VirtualKeyFromQt(key->key()), down);
}

// Alt (without Ctrl) and a letter or digit: the character it types.
uint32_t AltCharacter(const QKeyEvent* key) {
  if ((key->modifiers() & Qt::AltModifier) == 0 || (key->modifiers() & Qt::ControlModifier) != 0) {
    return 0;
  }
  const int code = key->key();
  if (code >= Qt::Key_0 && code <= Qt::Key_9) {
    return static_cast<uint32_t>(code);
  }
  if (code >= Qt::Key_A && code <= Qt::Key_Z) {
    return static_cast<uint32_t>((key->modifiers() & Qt::ShiftModifier) != 0 ? code : code - Qt::Key_A + 'a');
  }
  return 0;
}

}  // namespace

bool TKeyboardFilter::PreTranslate(QKeyEvent* key, bool release) {
  bool swallowed = false;
  ui_runtime::Guarded([&] {
    const uint32_t virtualKey = VirtualKeyFromQt(key->key());
    if (virtualKey != 0) {
      uint16_t flags = (key->modifiers() & Qt::AltModifier) != 0 ? KF_ALTDOWN : 0;
      flags |= release ? KF_UP | KF_REPEAT : (key->isAutoRepeat() ? KF_REPEAT : 0);
      swallowed = keyboard_state::RunHooks(virtualKey, MAKELPARAM(1, flags));
    }
    const uint32_t character = release ? 0 : AltCharacter(key);
    if (!swallowed && character != 0) {
      swallowed = TWindowBridge::DeliverSysChar(QApplication::focusWidget(), character);
    }
  });
  return swallowed;
}

bool TKeyboardFilter::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      NoteModifiers(mouse->modifiers());
      keyboard_state::SetButtons((mouse->buttons() & Qt::LeftButton) != 0, (mouse->buttons() & Qt::RightButton) != 0);
      return false;
    }
    case QEvent::ShortcutOverride: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (!IsFocusReceiver(watched)) {
        return false;
      }
      NoteKey(key, true);
      pending_ = {key->key(), key->timestamp(), PreTranslate(key, false), true};
      if (pending_.swallow) {
        event->accept();  // no shortcut: Qt delivers the key, which is then swallowed
        return true;
      }
      return false;
    }
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (!IsFocusReceiver(watched)) {
        return false;
      }
      NoteKey(key, true);
      const bool seen = pending_.valid && pending_.key == key->key() && pending_.timestamp == key->timestamp();
      const bool swallow = seen ? pending_.swallow : PreTranslate(key, false);
      pending_ = {};
      return swallow;
    }
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (!IsFocusReceiver(watched)) {
        return false;
      }
      NoteKey(key, false);
      return PreTranslate(key, true);
    }
    default:
      return false;
  }
}
