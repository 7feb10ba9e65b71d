#include "platform/ui/qt/scrolling_widget.h"

#include <QMdiSubWindow>
#include <QScrollBar>
#include <QWheelEvent>

#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/qt/window_bridge.h"
#include "platform/ui/scroller.h"
#include "platform/ui/window.h"

namespace {

// The scroll code of a bar action the user took; -1 for the thumb's moves, which come as sliderMoved.
int ScrollCode(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      return SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd:
      return SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub:
      return SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd:
      return SB_PAGEDOWN;
    case QAbstractSlider::SliderToMinimum:
      return SB_TOP;
    case QAbstractSlider::SliderToMaximum:
      return SB_BOTTOM;
    default:
      return -1;
  }
}

}  // namespace

TScrollingWidget::TScrollingWidget(TWindow& window, QWidget* parent) : QAbstractScrollArea(parent), window_(window) {
  if ((window.Attr.ExStyle & WS_EX_CLIENTEDGE) != 0) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  } else {
    setFrameStyle(QFrame::NoFrame);
  }
  setHorizontalScrollBarPolicy((window.Attr.Style & WS_HSCROLL) != 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy((window.Attr.Style & WS_VSCROLL) != 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  Wire(horizontalScrollBar(), false);
  Wire(verticalScrollBar(), true);
}

QScrollBar* TScrollingWidget::Bar(int bar) const {
  return bar == SB_VERT ? verticalScrollBar() : horizontalScrollBar();
}

void TScrollingWidget::Wire(QScrollBar* bar, bool vertical) {
  bar->setRange(0, 0);
  bar->setTracking(false);
  auto deliver = [this, vertical](uint32_t code, int position) {
    ui_runtime::Guarded([&] {
      if (TWindowBridge* bridge = TWindowBridge::Of(window_)) {
        bridge->ScrollBarAction(vertical, code, position);
      }
    });
  };
  connect(bar, &QAbstractSlider::actionTriggered, this, [bar, deliver](int action) {
    const int code = ScrollCode(action);
    if (code < 0) {
      return;
    }
    bar->setSliderPosition(bar->value());  // the window decides where the thumb goes
    deliver(static_cast<uint32_t>(code), bar->value());
  });
  connect(bar, &QAbstractSlider::sliderMoved, this, [deliver](int position) { deliver(SB_THUMBTRACK, position); });
  connect(bar, &QAbstractSlider::sliderReleased, this,
          [bar, deliver] { deliver(SB_THUMBPOSITION, bar->sliderPosition()); });
}

void TScrollingWidget::wheelEvent(QWheelEvent* event) {
  event->ignore();
}

QWidget* ClientArea(QWidget* widget) {
  auto* scrolling = dynamic_cast<TScrollingWidget*>(widget);
  return scrolling != nullptr ? scrolling->viewport() : widget;
}

QRect ClientRect(const QWidget* widget) {
  if (const auto* child = qobject_cast<const QMdiSubWindow*>(widget)) {
    return child->contentsRect();
  }
  const auto* scrolling = dynamic_cast<const TScrollingWidget*>(widget);
  return scrolling != nullptr ? scrolling->viewport()->rect() : widget->rect();
}

QPoint ClientOrigin(const QWidget* parent) {
  return parent != nullptr ? ClientRect(parent).topLeft() : QPoint();
}
