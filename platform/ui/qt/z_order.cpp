#include "platform/ui/qt/z_order.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace {

// The order a parent's children were given, kept by the parent.
class TZOrder : public QObject {
 public:
  explicit TZOrder(QWidget* parent) : QObject(parent) { setObjectName(QStringLiteral("orbalux.zorder")); }

  std::vector<QPointer<QWidget>> order;
};

TZOrder* KeptOrder(const QWidget* parent) {
  return parent->findChild<TZOrder*>(QStringLiteral("orbalux.zorder"), Qt::FindDirectChildrenOnly);
}

// The direct child of parent that is widget or holds it; null when none.
QWidget* DirectChild(const QWidget* parent, QWidget* widget) {
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (w->parentWidget() == parent) {
      return w->isWindow() ? nullptr : w;
    }
  }
  return nullptr;
}

void Append(std::vector<QWidget*>& order, QWidget* child) {
  if (child != nullptr && std::find(order.begin(), order.end(), child) == order.end()) {
    order.push_back(child);
  }
}

}  // namespace

std::vector<QWidget*> ChildrenInZOrder(const QWidget* parent) {
  std::vector<QWidget*> order;
  if (const TZOrder* kept = KeptOrder(parent)) {
    for (const QPointer<QWidget>& child : kept->order) {
      if (child != nullptr && child->parentWidget() == parent && !child->isWindow()) {
        Append(order, child.data());
      }
    }
  }
  // Every widget enters its window's focus chain when it is made, so the chain holds the order of making.
  for (QWidget* w = parent->nextInFocusChain(); w != parent && w != nullptr; w = w->nextInFocusChain()) {
    Append(order, DirectChild(parent, w));
  }
  for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow()) {
      Append(order, child);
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
  auto at = order.end();
  if (!bottom) {
    at = after == nullptr ? order.begin() : std::find(order.begin(), order.end(), after);
    if (at != order.end() && after != nullptr) {
      ++at;
    }
  }
  order.insert(at, child);

  TZOrder* kept = KeptOrder(parent);
  if (kept == nullptr) {
    kept = new TZOrder(parent);  // owned by the parent
  }
  kept->order.assign(order.begin(), order.end());
  // Qt moves only widgets that take the focus in its chain.
  QWidget* previous = nullptr;
  for (QWidget* w : order) {
    if (w->focusPolicy() == Qt::NoFocus) {
      continue;
    }
    if (previous != nullptr) {
      QWidget::setTabOrder(previous, w);
    }
    previous = w;
  }
  if (bottom) {
    child->lower();
  } else if (after == nullptr) {
    child->raise();
  } else {
    child->stackUnder(after);
  }
}
