/*
 * Judges how the windows of an MDI client stand at one moment and returns each fault as a sentence
 * for a test to print; an empty list means none was found. ArrangementFaults walks the child
 * windows from the bottom of the stack to the top. Each one is held against the client's visible
 * area, then its contents and any result grid are checked, and last it is compared with the
 * captions of the windows already passed. The helpers append to one shared list and change nothing
 * in the windows, so the check can be repeated after any step.
 */
#include "tests/apps/orbalux/window_arrangement.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWidget>

#include <algorithm>
#include <sstream>

#include "client/results/mdi_matrix.h"
#include "client/results/mdi_table.h"
#include "platform/ui/mdi.h"
#include "platform/ui/qt/ui_runtime.h"

namespace scenario {
namespace {

// Past this many controls reaching out of one window the rest are only counted.
constexpr int kNamedControls = 3;
// The least room a result grid needs to show anything, in pixels.
constexpr int kLeastGridWidth = 100;
constexpr int kLeastGridHeight = 50;

// Position first, then size: a rectangle at 10,20 that is 300 wide and 200 high reads "(10,20
// 300x200)".
std::string Text(const QRect& rect) {
  std::ostringstream text;
  text << "(" << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height() << ")";
  return text.str();
}

// One of the program's own windows is named by its class and id, a plain Qt widget by its Qt
// class. Buttons and labels add up to 40 characters of their text, which helps to tell apart
// controls of one class.
std::string Name(const QWidget* widget) {
  std::string name;
  if (const TWindow* window = TWindow::OwnWindowOf(widget)) {
    name = std::string(window->GetClassName()) + " " + std::to_string(window->GetId());
  } else {
    name = widget->metaObject()->className();
  }
  QString text;
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
    text = button->text();
  } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
    text = label->text();
  }
  return text.isEmpty() ? name : name + " \"" + ui_runtime::FromQt(text.left(40)) + "\"";
}

// Chosen over the other overload by the pointer's static type, so a child window is named by its
// caption alone.
std::string Name(const QMdiSubWindow* child) {
  const TWindow* window = TWindow::OwnWindowOf(child);
  return std::string("\"") + (window != nullptr ? window->GetCaption() : ui_runtime::FromQt(child->windowTitle())) +
         "\"";
}

// Inside a scrolling view's viewport, where controls may lie outside the part shown.
bool Scrolls(const QWidget* widget, const QWidget* top) {
  // Climbs from the parent and stops short of top. The scroll bars of a view are not inside its
  // viewport, so they count as not scrolling and are still checked.
  for (const QWidget* w = widget->parentWidget(); w != nullptr && w != top; w = w->parentWidget()) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
    if (area != nullptr && area->viewport() == w) {
      return true;
    }
  }
  return false;
}

// The contents must fill the client area exactly, and each visible control must lie within its
// direct parent.
void CheckContents(const QMdiSubWindow& child, std::vector<std::string>& faults) {
  const QWidget* content = child.widget();
  if (content == nullptr) {
    return;
  }
  // The window's client area is what its frame and caption leave.
  if (content->geometry() != child.contentsRect()) {
    faults.push_back(Name(&child) + ": its contents " + Text(content->geometry()) + " do not fill its client area " +
                     Text(child.contentsRect()));
  }
  int outside = 0;
  // The search goes down through all levels. A geometry is in its parent's coordinates, so it is
  // compared with the parent's rect, which starts at 0,0: a button at x 90 and 20 wide is cut off
  // in a parent 100 wide.
  for (const QWidget* widget : content->findChildren<QWidget*>()) {
    const QWidget* parent = widget->parentWidget();
    // Visibility is asked relative to the child window, so controls on a hidden page are passed
    // over. Widgets that are windows of their own and those without any size are left out too.
    if (widget->isWindow() || parent == nullptr || !widget->isVisibleTo(&child) || widget->geometry().isEmpty() ||
        Scrolls(widget, content) || parent->rect().contains(widget->geometry())) {
      continue;
    }
    // Counts every control but names the first three: with five cut off, three get their own line
    // and the last line says 2 more.
    if (++outside <= kNamedControls) {
      faults.push_back(Name(&child) + ": " + Name(widget) + " " + Text(widget->geometry()) + " is cut off by " +
                       Name(parent) + " " + Text(parent->rect()));
    }
  }
  if (outside > kNamedControls) {
    faults.push_back(Name(&child) + ": " + std::to_string(outside - kNamedControls) + " more controls are cut off");
  }
}

// The grid of a result window, null for other windows.
const TWindow* ResultGrid(const QMdiSubWindow& child) {
  // A child without a window of the program gives null here, and both casts pass null on, so the
  // answer is null as well.
  const TWindow* window = TWindow::OwnWindowOf(&child);
  if (const auto* matrix = dynamic_cast<const TMDIMatrix*>(window)) {
    return &matrix->Grid();
  }
  if (const auto* table = dynamic_cast<const TMDITable*>(window)) {
    return &table->Grid();
  }
  return nullptr;
}

// Windows without a result grid pass unchecked; area is the size of the client's visible part.
void CheckGrid(const QMdiSubWindow& child, const QSize& area, std::vector<std::string>& faults) {
  const TWindow* grid = ResultGrid(child);
  const QWidget* widget = grid != nullptr ? grid->GetWidget() : nullptr;
  if (widget == nullptr) {
    return;
  }
  const TRect client = grid->GetClientRect();
  if (client.Width() < kLeastGridWidth || client.Height() < kLeastGridHeight) {
    faults.push_back(Name(&child) + ": its grid has no room (" + std::to_string(client.Width()) + "x" +
                     std::to_string(client.Height()) + ")");
    // In a grid this small the scroll bars say nothing more, so one fault is enough.
    return;
  }
  // A grid may scroll in a direction only where its window takes at least half the client: a long narrow listing
  // scrolls down in a narrow window.
  bool across = false;
  bool down = false;
  for (const QScrollBar* bar : widget->findChildren<QScrollBar*>()) {
    if (bar->isVisible()) {
      (bar->orientation() == Qt::Horizontal ? across : down) = true;
    }
  }
  // Doubling the window's side avoids rounding: 400 of 801 pixels is less than half, which an
  // integer division of 801 would miss.
  if ((across && child.width() * 2 < area.width()) || (down && child.height() * 2 < area.height())) {
    faults.push_back(Name(&child) + " " + Text(child.geometry()) + " has to scroll its grid " +
                     (across ? "across" : "down") + ", yet takes less than half the client's " +
                     (across ? "width" : "height") + " (" + std::to_string(area.width()) + "x" +
                     std::to_string(area.height()) + ")");
  }
}

// The band of the caption that holds its text, from the window's top: the title bar's height less half of what it has
// to spare around the title's font, as the window system's own cascade leaves it visible.
QRect CaptionText(const QMdiSubWindow& child) {
  // With a bar of 30 pixels and a font 16 high, half of the spare 14 is taken off and 23 remain. A
  // window whose contents begin at its very top gets an empty band, which the caller skips.
  QStyleOptionTitleBar option;
  option.initFrom(&child);
  const int bar = child.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &child);
  const int text = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).height();
  return QRect(child.geometry().topLeft(),
               QSize(child.width(), std::min(bar - (bar - text) / 2, child.contentsRect().top())));
}

}  // namespace

std::vector<std::string> ArrangementFaults(const TMDIClient& client) {
  std::vector<std::string> faults;
  const auto* area = qobject_cast<const QMdiArea*>(client.GetWidget());
  // A client that is not shown by a QMdiArea gives an empty list, the same answer as a faultless
  // one.
  if (area == nullptr) {
    return faults;
  }
  const QWidget* frame = area->window();
  if (const QScreen* screen = frame->screen();
      screen != nullptr && !screen->geometry().contains(frame->frameGeometry())) {
    faults.push_back("the frame " + Text(frame->frameGeometry()) + " reaches past the screen " +
                     Text(screen->geometry()));
  }
  const QRect visible = area->viewport()->rect();
  std::vector<const QMdiSubWindow*> below;
  // This order lists the lowest window first, so below holds just the windows that the current one
  // may cover.
  for (const QMdiSubWindow* child : area->subWindowList(QMdiArea::StackingOrder)) {
    // Hidden and minimised windows are not added to below either, so their captions may be
    // covered.
    if (!child->isVisible() || child->isMinimized()) {
      continue;
    }
    if (!visible.contains(child->geometry())) {
      faults.push_back(Name(child) + " " + Text(child->geometry()) + " reaches past the client's visible area " +
                       Text(visible));
    }
    CheckContents(*child, faults);
    CheckGrid(*child, visible.size(), faults);
    // One shared pixel counts as covering. Over a lower window at y 0 with a band of 23, a window
    // at y 23 passes and one at y 22 is a fault if they overlap sideways.
    for (const QMdiSubWindow* lower : below) {
      const QRect caption = CaptionText(*lower);
      if (!caption.isEmpty() && child->geometry().intersects(caption)) {
        faults.push_back(Name(child) + " " + Text(child->geometry()) + " covers the caption of " + Name(lower) + " " +
                         Text(caption));
      }
    }
    below.push_back(child);
  }
  return faults;
}

}  // namespace scenario
