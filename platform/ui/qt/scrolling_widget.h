// The widget of a window made with scroll bars: a scroll area whose viewport is the window's client area. Its bars
// show only while their range is not empty; the user's actions on them go to the window's EvHScroll and
// EvVScroll with the system's SB_ codes, and the thumb moves only when the window sets the position (or while the
// user drags it). The wheel is left to the window and its parents.
#pragma once

#include <QAbstractScrollArea>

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
