// The widget of a window made with scroll bars: a scroll area whose viewport is the window's client area. Its bars
// show only while their range is not empty; the user's actions on them go to the window's EvHScroll and
// EvVScroll with the system's SB_ codes, and the thumb moves only when the window sets the position (or while the
// user drags it). The wheel is left to the window and its parents.
#pragma once

#include <QAbstractScrollArea>
#include <QRect>

class QScrollBar;
class QWheelEvent;
class TWindow;

class TScrollingWidget : public QAbstractScrollArea {
 public:
  TScrollingWidget(TWindow& window, QWidget* parent);

  // SB_HORZ or SB_VERT.
  QScrollBar* Bar(int bar) const;

 protected:
  void wheelEvent(QWheelEvent* event) override;

 private:
  void Wire(QScrollBar* bar, bool vertical);

  TWindow& window_;
};

// The widget that is a window's client area: the viewport of a TScrollingWidget, else the widget itself.
QWidget* ClientArea(QWidget* widget);
// The client area in the coordinates of ClientArea(widget): all of it, except for an MDI child, whose title bar
// and frame lie around its client area.
QRect ClientRect(const QWidget* widget);
// Where the client area of a child's parent starts in the parent: its children's client coordinates count from
// there. 0,0 without a parent.
QPoint ClientOrigin(const QWidget* parent);
