#include "platform/ui/qt/z_order.h"

#include <QWidget>

#include <algorithm>

namespace {

// The direct child of parent that is widget or holds it; null when none.
QWidget* DirectChild(const QWidget* parent, QWidget* widget) {
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (w->parentWidget() == parent) {
      return w->isWindow() ? nullptr : w;
    }
  }
  return nullptr;
}

}  // namespace

std::vector<QWidget*> ChildrenInZOrder(const QWidget* parent) {
  std::vector<QWidget*> order;
  const QWidget* start = parent;
  for (QWidget* w = parent->nextInFocusChain(); w != start && w != nullptr; w = w->nextInFocusChain()) {
    QWidget* child = DirectChild(parent, w);
    if (child != nullptr && std::find(order.begin(), order.end(), child) == order.end()) {
      order.push_back(child);
    }
  }
  for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow() && std::find(order.begin(), order.end(), child) == order.end()) {
      order.push_back(child);
    }
  }
  return order;
}

void MoveInZOrder(QWidget* child, QWidget* after, bool bottom) {
  QWidget* parent = child->parentWidget();
  if (parent == nullptr || child->isWindow()) {
    return;
  }
  std::vector<QWidget*> order = ChildrenInZOrder(parent);
  order.erase(std::remove(order.begin(), order.end(), child), order.end());
  auto at = bottom ? order.end() : (after == nullptr ? order.begin() : std::find(order.begin(), order.end(), after));
  if (at != order.end() && !bottom && after != nullptr) {
    ++at;
  }
  order.insert(at, child);
  for (size_t i = 1; i < order.size(); ++i) {
    QWidget::setTabOrder(order[i - 1], order[i]);
  }
  if (bottom) {
    child->lower();
  } else if (after == nullptr) {
    child->raise();
  } else {
    child->stackUnder(after);
  }
}
