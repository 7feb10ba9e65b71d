// The application-wide filter under the keyboard functions (keyboard.h): it keeps the key state, runs the keyboard
// hook on each key press and release of the widget with the focus, and turns Alt and a character into the frame's
// menu of that letter, or else WM_SYSCHAR and SC_KEYMENU for the windows, before Qt's own mnemonics see it. The UI
// environment installs it.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>

#include "platform/ui/ui_types.h"

class QKeyEvent;

// The state behind GetKeyState and the keyboard hooks (keyboard.cpp), as the filter keeps it.
namespace keyboard_state {
void SetKeyDown(uint32_t virtualKey, bool down);
void SetModifiers(bool shift, bool control, bool alt);
void SetButtons(bool left, bool right);
// Runs the hook chain with HC_ACTION; true when a hook swallowed the key. False without hooks.
bool RunHooks(uint32_t virtualKey, LPARAM lParam);
}  // namespace keyboard_state

class TKeyboardFilter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A key already handled at its shortcut check, which Qt then delivers as a key press (or not at all).
  struct TPending {
    int key = 0;
    ulong timestamp = 0;
    bool swallow = false;
    bool valid = false;
  };

  // Hook, then Alt and a character; true when the key goes no further.
  bool PreTranslate(QKeyEvent* key, bool release);
  // False for a key that Qt hands on to the parent of the widget that ignored it.
  bool IsNewKey(QObject* watched, QEvent* event);

  TPending pending_;
  // The key event seen last, of which type, and where.
  const QEvent* lastEvent_ = nullptr;
  QEvent::Type lastType_ = QEvent::None;
  QPointer<QWidget> lastWidget_;
};
