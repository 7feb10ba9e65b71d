/*
 * Answers questions about window handles by turning each HWND into its QWidget, asking Qt, and
 * turning a resulting widget back into a handle. The handles passed in go through Widget(), where
 * a null one becomes a null widget, so the functions test the widget and not the handle. Child
 * lookup, sibling steps and the Tab search walk the same ChildrenInZOrder list, so restacking
 * controls also changes the Tab order. MoveWindow asks for a TWindow object first and touches the
 * widget directly only when there is none.
 */
#include "platform/ui/window_handles.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "platform/ui/qt/control_messages.h"
#include "platform/ui/qt/control_widgets.h"
#include "platform/ui/qt/scrolling_widget.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/qt/widget_properties.h"
#include "platform/ui/qt/z_order.h"
#include "platform/ui/window.h"

namespace {

QWidget* Widget(HWND window) {
  return window != nullptr ? ui_runtime::WidgetFromHandle(window) : nullptr;
}

// Tests the TabFocus bit, so Qt::StrongFocus passes and Qt::ClickFocus does not. isHidden() looks
// at the control's own state, so controls of a dialog that is not shown yet still count;
// isVisible() would reject them all.
bool IsTabItem(const QWidget* widget) {
  return (widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isEnabled() && !widget->isHidden();
}

}  // namespace

HWND GetDlgItem(HWND dialog, int id) {
  QWidget* parent = Widget(dialog);
  if (parent == nullptr) {
    return nullptr;
  }
  for (QWidget* child : ChildrenInZOrder(parent)) {
    const QVariant childId = child->property(kControlIdProperty);
    // A child without the property gives an invalid QVariant whose toInt() is 0, so without
    // isValid() a search for id 0 would match it. With duplicate ids the first in Z order wins.
    if (childId.isValid() && childId.toInt() == id) {
      return ui_runtime::HandleOfWidget(child);
    }
  }
  return nullptr;
}

HWND GetFocus() {
  return ui_runtime::HandleOfWidget(QApplication::focusWidget());
}

void SetFocus(HWND window) {
  if (QWidget* widget = Widget(window)) {
    widget->setFocus(Qt::OtherFocusReason);
  }
}

HWND GetParent(HWND window) {
  QWidget* widget = Widget(window);
  // A top-level widget can still have a parentWidget() in Qt, its owner, so isWindow() is tested
  // to give null for it.
  return widget != nullptr && !widget->isWindow() ? ui_runtime::HandleOfWidget(widget->parentWidget()) : nullptr;
}

HWND GetWindow(HWND window, uint32_t relation) {
  QWidget* widget = Widget(window);
  if (widget == nullptr) {
    return nullptr;
  }
  if (relation == GW_CHILD) {
    const std::vector<QWidget*> children = ChildrenInZOrder(widget);
    return children.empty() ? nullptr : ui_runtime::HandleOfWidget(children.front());
  }
  // Tested after GW_CHILD, because a top-level window has children to report but no siblings here.
  if (widget->parentWidget() == nullptr || widget->isWindow()) {
    return nullptr;
  }
  const std::vector<QWidget*> siblings = ChildrenInZOrder(widget->parentWidget());
  const auto at = std::find(siblings.begin(), siblings.end(), widget);
  switch (relation) {
    case GW_HWNDFIRST:
      return ui_runtime::HandleOfWidget(siblings.front());
    case GW_HWNDLAST:
      return ui_runtime::HandleOfWidget(siblings.back());
    case GW_HWNDNEXT:
      // The end test comes first, since at + 1 is undefined when the widget was not found. The
      // last sibling has no next one and gives null.
      return at != siblings.end() && at + 1 != siblings.end() ? ui_runtime::HandleOfWidget(*(at + 1)) : nullptr;
    case GW_HWNDPREV:
      return at != siblings.end() && at != siblings.begin() ? ui_runtime::HandleOfWidget(*(at - 1)) : nullptr;
    default:
      return nullptr;
  }
}

std::string GetWindowText(HWND window) {
  const QWidget* widget = Widget(window);
  return widget != nullptr ? GetWidgetText(widget) : std::string();
}

std::string GetClassName(HWND window) {
  const QWidget* widget = Widget(window);
  return widget != nullptr ? WidgetClassName(widget) : std::string();
}

uint32_t GetWindowLong(HWND window, int index) {
  const QWidget* widget = Widget(window);
  return widget != nullptr && index == GWL_STYLE ? WidgetStyle(widget) : 0;
}

bool IsWindowEnabled(HWND window) {
  const QWidget* widget = Widget(window);
  return widget != nullptr && widget->isEnabled();
}

bool IsWindowVisible(HWND window) {
  const QWidget* widget = Widget(window);
  return widget != nullptr && widget->isVisible();
}

TRect GetWindowRect(HWND window) {
  const QWidget* widget = Widget(window);
  if (widget == nullptr) {
    return {};
  }
  const QRect r =
      widget->isWindow() ? widget->frameGeometry() : QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
  // QRect::right() is left + width - 1, while this rectangle's right edge lies one past the last
  // pixel: left 10 and width 100 give 110, not 109.
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

TRect GetClientRect(HWND window) {
  QWidget* widget = Widget(window);
  if (widget == nullptr) {
    return {};
  }
  const QRect client = ClientRect(widget);
  return TRect{0, 0, client.width(), client.height()};
}

void MoveWindow(HWND window, int x, int y, int width, int height) {
  if (TWindow* object = GetWindowPtr(window)) {
    object->MoveWindow(x, y, width, height);
  } else if (QWidget* widget = Widget(window)) {
    // setGeometry counts from the parent widget's corner, so the client origin is added: origin
    // (2, 20) and position (5, 5) give (7, 25).
    widget->setGeometry(QRect(ClientOrigin(widget->parentWidget()) + QPoint(x, y), QSize(width, height)));
  }
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, bool previous) {
  QWidget* parent = Widget(dialog);
  if (parent == nullptr) {
    return nullptr;
  }
  const std::vector<QWidget*> children = ChildrenInZOrder(parent);
  const auto count = static_cast<int>(children.size());
  QWidget* from = Widget(control);
  // The focus may sit in a widget nested inside a control, so the direct child that contains it
  // counts as the current one.
  const auto at = std::find_if(children.begin(), children.end(), [from](const QWidget* child) {
    return from != nullptr && (child == from || child->isAncestorOf(from));
  });
  // Without a match, the search starts one step before the wanted end: with 4 children, next
  // starts at 3 and moves to 0, previous starts at 0 and moves to 3. With no children the loop
  // never runs, so there is no modulo by zero.
  int index = at != children.end() ? static_cast<int>(at - children.begin()) : (previous ? 0 : count - 1);
  for (int step = 0; step < count; ++step) {
    // Going back adds count - 1 because % of a negative number would be negative. The last of the
    // count steps lands on the start again, so a lone tab stop returns itself.
    index = (index + (previous ? count - 1 : 1)) % count;
    if (IsTabItem(children[static_cast<size_t>(index)])) {
      return ui_runtime::HandleOfWidget(children[static_cast<size_t>(index)]);
    }
  }
  return nullptr;
}

void SetWindowFont(HWND window, const TFont& font, bool redraw) {
  if (QWidget* widget = Widget(window)) {
    SetControlFont(widget, font, redraw);
  }
}
