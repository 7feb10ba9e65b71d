// Feeds the Qt events of a window's widget to the window's Ev... virtuals, and is the context object of every
// signal connection made for the window, so that ending the bridge disconnects them all. For a control that
// scrolls its contents (lists, trees) the mouse events of its viewport come to the window as well, in the
// control's client coordinates. It also keeps what the window invalidated and has not painted yet.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QSize>

#include <cstdint>

class QEvent;
class QWidget;
class TWindow;

class TWindowBridge : public QObject {
 public:
  explicit TWindowBridge(TWindow& window);

  bool eventFilter(QObject* watched, QEvent* event) override;

  void SetAcceptsFiles(bool accepts) { acceptsFiles_ = accepts; }
  // Invalidated through the window, the erase flag remembered for the paint that follows.
  void NoteInvalid(const QRegion& region, bool erase);
  const QRegion& PendingUpdate() const { return pendingUpdate_; }

  // Alt and a character typed while focus (a widget) has the focus: WM_SYSCHAR to PreProcessMsg of the windows
  // from focus's up, then SC_KEYMENU as EvSysCommand describes. True when a window took it.
  static bool DeliverSysChar(QWidget* focus, uint32_t character);

 private:
  bool KeyPress(QEvent* event);
  bool Mouse(QObject* watched, QEvent* event);
  bool Paint(QEvent* event);
  // The corner drag of a window whose hit test answered HTBOTTOMRIGHT.
  bool SizeDrag(QEvent* event);
  // Runs the widget's own handling of event now (the Ev... virtual asked for it during the event).
  void Resend(QObject* watched, QEvent* event);

  TWindow& window_;
  QPointer<QWidget> viewport_;
  bool acceptsFiles_ = false;
  bool passThrough_ = false;
  QRegion pendingUpdate_;
  QRegion pendingErase_;
  bool dragging_ = false;
  bool sizeCursor_ = false;
  QPoint dragStart_;
  QSize dragStartSize_;
};
