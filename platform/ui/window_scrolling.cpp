// TWindow's retained picture, window scrolling, validation, scroll bars and scroller.
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

#include "platform/ui/qt/gdi_qt.h"
#include "platform/ui/qt/scrolling_widget.h"
#include "platform/ui/qt/window_bridge.h"
#include "platform/ui/scroller.h"
#include "platform/ui/window.h"

namespace {

// The cast gives null both when there is no widget and when it is not a scrolling one. The callers
// treat null as no bar: setters do nothing and getters report 0.
QScrollBar* BarOf(const TWindow& window, int bar) {
  auto* scrolling = dynamic_cast<TScrollingWidget*>(window.GetWidget());
  return scrolling != nullptr ? scrolling->Bar(bar) : nullptr;
}

}  // namespace

void TWindow::RetainImage() {
  // The flag is set even before the widget exists; only the repaint request needs one.
  retainsImage_ = true;
  if (GetWidget() != nullptr) {
    Invalidate();
  }
}

void TWindow::ScrollWindow(int dx, int dy, const TRect* scroll, const TRect* clip) {
  TWindowBridge* bridge = TWindowBridge::Of(*this);
  if (bridge == nullptr || (dx == 0 && dy == 0)) {
    return;
  }
  const QRect client = bridge->Client()->rect();
  // Limits the area to the client: a rectangle from x 150 to 250 in a client 200 wide scrolls 150
  // to 200 only.
  QRect area = scroll != nullptr ? ToQRect(*scroll) & client : client;
  if (clip != nullptr) {
    area &= ToQRect(*clip);
  }
  if (!area.isEmpty()) {
    // The last argument says that no scroll rectangle was given; it stays true even when clip has
    // narrowed the area.
    bridge->ScrollClient(dx, dy, area, scroll == nullptr);
  }
}

void TWindow::Validate() {
  if (TWindowBridge* bridge = TWindowBridge::Of(*this)) {
    bridge->Validate(QRegion(bridge->Client()->rect()));
  }
}

void TWindow::SetScrollRange(int bar, int minPos, int maxPos, bool) {
  if (QScrollBar* scrollBar = BarOf(*this, bar)) {
    // A maximum below the minimum collapses the range: (5, 2) becomes 5 to 5.
    scrollBar->setRange(minPos, std::max(minPos, maxPos));
  }
}

void TWindow::GetScrollRange(int bar, int& minPos, int& maxPos) const {
  const QScrollBar* scrollBar = BarOf(*this, bar);
  minPos = scrollBar != nullptr ? scrollBar->minimum() : 0;
  maxPos = scrollBar != nullptr ? scrollBar->maximum() : 0;
}

int TWindow::SetScrollPos(int bar, int pos, bool) {
  QScrollBar* scrollBar = BarOf(*this, bar);
  if (scrollBar == nullptr) {
    return 0;
  }
  // Read before setValue overwrites it. Qt clamps the new value to the range, so set the range
  // first: 50 in a range of 0 to 10 ends as 10.
  const int previous = scrollBar->value();
  scrollBar->setValue(pos);
  return previous;
}

int TWindow::GetScrollPos(int bar) const {
  const QScrollBar* scrollBar = BarOf(*this, bar);
  return scrollBar != nullptr ? scrollBar->value() : 0;
}

void TWindow::SetScrollPage(int bar, int page) {
  if (QScrollBar* scrollBar = BarOf(*this, bar)) {
    // A page of zero or less becomes 1.
    scrollBar->setPageStep(std::max(1, page));
  }
}

void TWindow::SetScroller(std::unique_ptr<TScroller> scroller) {
  // The window takes ownership; a scroller it held before is destroyed, and null leaves it with
  // none.
  scroller_ = std::move(scroller);
}
