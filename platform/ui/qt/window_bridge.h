// Feeds the Qt events of a window's widget to the window's Ev... virtuals, and is the context object of every
// signal connection made for the window, so that ending the bridge disconnects them all. For a control that
// scrolls its contents (lists, trees) the mouse events of its viewport come to the window as well, in the
// control's client coordinates; for a window with scroll bars the viewport is the client area. It also keeps
// what the window invalidated and has not painted yet, and the picture of a window that retains one.
#pragma once

#include <QImage>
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

  // The window's bridge; null without a window.
  static TWindowBridge* Of(const TWindow& window);

  bool eventFilter(QObject* watched, QEvent* event) override;
  // The widget that is the window's client area.
  QWidget* Client() const;

  void SetAcceptsFiles(bool accepts) { acceptsFiles_ = accepts; }
  // Invalidated through the window, the erase flag remembered for the paint that follows.
  void NoteInvalid(const QRegion& region, bool erase);
  const QRegion& PendingUpdate() const { return pendingUpdate_; }
  void Validate(const QRegion& region);
  void ScrollClient(int dx, int dy, const QRect& area, bool moveChildren);

  // The picture of a retaining window, of the client area's size (made, and all of it to be painted, when the
  // size changed); null for other windows.
  QImage* RetainedImage();
  // Shows the picture as it is now.
  void ShowRetained();
  // A user's action on a scroll bar.
  void ScrollBarAction(bool vertical, uint32_t code, int position);

  // Alt and a character typed while focus (a widget) has the focus: the menu of focus's frame whose title has that
  // mnemonic opens (OpenMenuBarTitle); else WM_SYSCHAR to PreProcessMsg of the windows from focus's up, then
  // SC_KEYMENU as EvSysCommand describes. True when a menu opened or a window took it.
  static bool DeliverSysChar(QWidget* focus, uint32_t character);

 private:
  bool KeyPress(QEvent* event);
  bool Mouse(QObject* watched, QEvent* event);
  // A paint or size event of the client area.
  void ClientEvent(QEvent* event, bool& consumed);
  bool Paint(QEvent* event);
  // The corner drag of a window whose hit test answered HTBOTTOMRIGHT.
  bool SizeDrag(QEvent* event);
  // Runs the widget's own handling of event now (the Ev... virtual asked for it during the event).
  void Resend(QObject* watched, QEvent* event);

  TWindow& window_;
  QPointer<QWidget> viewport_;
  // The viewport is the client area (a window with scroll bars).
  bool scrolling_ = false;
  QImage retained_;
  bool acceptsFiles_ = false;
  bool passThrough_ = false;
  QRegion pendingUpdate_;
  QRegion pendingErase_;
  bool dragging_ = false;
  bool sizeCursor_ = false;
  QPoint dragStart_;
  QSize dragStartSize_;
};
