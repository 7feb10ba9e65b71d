#include "platform/ui/mdi.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/ui/qt/ui_runtime.h"

namespace {

QMdiArea* AreaOf(const TWindow& client) {
  return qobject_cast<QMdiArea*>(client.GetWidget());
}

// The children that Cascade and Tile arrange, bottom of the stack first: shown and not minimised.
std::vector<QMdiSubWindow*> ArrangedChildren(const QMdiArea& area) {
  std::vector<QMdiSubWindow*> children;
  for (QMdiSubWindow* child : area.subWindowList(QMdiArea::StackingOrder)) {
    if (!child->isHidden() && !child->isMinimized()) {
      children.push_back(child);
    }
  }
  return children;
}

// The children the Window menu lists, in the order they were made.
std::vector<QMdiSubWindow*> ListedChildren(const QMdiArea& area) {
  std::vector<QMdiSubWindow*> children;
  for (QMdiSubWindow* child : area.subWindowList(QMdiArea::CreationOrder)) {
    if (!child->isHidden() && children.size() < TMDIClient::kMostListedChildren) {
      children.push_back(child);
    }
  }
  return children;
}

// From one cascaded child to the next: a child's title bar.
int CascadeStep(const QMdiSubWindow& child) {
  const int titleBar = child.isMaximized() ? 0 : child.contentsRect().top();
  return std::max(titleBar > 0 ? titleBar : child.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &child), 1);
}

// Where the cascade puts a child in its slot-th place in the area: one step down and right for each slot, back to
// the corner once a third of the area's height is stepped over; the child keeps its size as far as the area allows
// from there, but not below its smallest.
QRect CascadeRect(const QMdiSubWindow& child, const QRect& area, int slot) {
  const int step = CascadeStep(child);
  const int places = std::max(area.height() / (3 * step), 1);
  const int offset = slot % places * step;
  const QPoint corner = area.topLeft() + QPoint(offset, offset);
  const QSize room(std::max(area.right() - corner.x() + 1, 1), std::max(area.bottom() - corner.y() + 1, 1));
  return {corner, child.size().boundedTo(room).expandedTo(child.minimumSize())};
}

// After an arrangement the whole client repaints: the places the children left show the client's background, not
// what was there before.
void RepaintArranged(QMdiArea& area) {
  area.viewport()->update();
}

// The menu text of the n-th child listed (from 0): its number, a mnemonic for the first nine, and its caption.
std::string ListedText(size_t n, const QMdiSubWindow& child) {
  std::string caption = ui_runtime::FromQt(child.windowTitle());
  for (size_t at = caption.find('&'); at != std::string::npos; at = caption.find('&', at + 2)) {
    caption.insert(at, "&");
  }
  return (n < 9 ? "&" : "") + std::to_string(n + 1) + " " + caption;
}

}  // namespace

TMDIClient::TMDIClient() : TWindow(nullptr) {
  Attr.Style = WS_HSCROLL | WS_VSCROLL;
}

TMDIClient::~TMDIClient() {
  // The children's windows go after this object: their leaving must not reach it.
  if (auto* area = qobject_cast<QMdiArea*>(GetWidget())) {
    QObject::disconnect(area, &QMdiArea::subWindowActivated, nullptr, nullptr);
  }
}

TMDIChild* TMDIClient::GetActiveMDIChild() const {
  auto* area = qobject_cast<QMdiArea*>(GetWidget());
  QMdiSubWindow* active = area != nullptr ? area->activeSubWindow() : nullptr;
  return active != nullptr ? dynamic_cast<TMDIChild*>(OwnWindowOf(active)) : nullptr;
}

const TResponseTable& TMDIClient::Table() {
  static const TResponseTableFor<TMDIClient> table(
      TWindow::Table(), {Command(CM_CASCADECHILDREN, &TMDIClient::CmCascadeChildren, &TMDIClient::CeChildren),
                         Command(CM_TILECHILDREN, &TMDIClient::CmTileChildren, &TMDIClient::CeChildren),
                         Command(CM_ARRANGEICONS, &TMDIClient::CmArrangeIcons, &TMDIClient::CeChildren), [] {
                           TResponseEntry listed =
                               CommandRange(kFirstChildCommand, kFirstChildCommand + kMostListedChildren - 1,
                                            &TMDIClient::CmActivateChild);
                           listed.enabler = [](TEventHandler& handler, TCommandEnabler& enabler) {
                             response_detail::As<TMDIClient>(handler).CeActivateChild(enabler);
                           };
                           return listed;
                         }()});
  return table;
}

void TMDIClient::CmCascadeChildren() {
  QMdiArea& area = *AreaOf(*this);
  const std::vector<QMdiSubWindow*> children = ArrangedChildren(area);
  for (QMdiSubWindow* child : children) {
    if (child->isMaximized()) {
      child->showNormal();
    }
  }
  const QRect domain = area.viewport()->rect();
  int slot = 0;
  for (QMdiSubWindow* child : children) {
    child->setGeometry(CascadeRect(*child, domain, slot++));
    child->raise();
  }
  RepaintArranged(area);
}

void TMDIClient::CmTileChildren() {
  QMdiArea& area = *AreaOf(*this);
  std::vector<QMdiSubWindow*> children = ArrangedChildren(area);
  if (children.empty()) {
    return;
  }
  std::reverse(children.begin(), children.end());  // the top one first
  QSize smallest;
  for (QMdiSubWindow* child : children) {
    if (child->isMaximized()) {
      child->showNormal();
    }
    smallest = smallest.expandedTo(child->minimumSize());
  }
  // The grid fills the client's whole area, which no child reaches past afterwards: scrolled children come back to
  // the origin first.
  area.horizontalScrollBar()->setValue(0);
  area.verticalScrollBar()->setValue(0);
  const QRect domain(QPoint(0, 0), area.maximumViewportSize());
  // A grid of as many columns as the square root of the count, rounded up, or more where the rows would not fit
  // down the client at the children's smallest height, but no more than the children fit across at their smallest
  // width; the last row shares its width out among the children left for it.
  const int count = static_cast<int>(children.size());
  const int fitting = std::max(domain.width() / std::max(smallest.width(), 1), 1);
  const auto rowsOf = [count](int columns) { return (count + columns - 1) / columns; };
  int columns = std::min(static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))), fitting);
  while (columns < std::min(fitting, count) && rowsOf(columns) * smallest.height() > domain.height()) {
    ++columns;
  }
  const int rows = rowsOf(columns);
  // Rows that cannot all be as low as the children's smallest height overlap, each at that height and each lower
  // by an equal share of the height left: every child lies inside the client, the lower rows in front of the upper
  // ones, so that every caption shows. The top child then takes the last place, in front of all.
  const bool overlapping = rows * smallest.height() > domain.height();
  if (overlapping) {
    std::reverse(children.begin(), children.end());
  }
  for (int n = 0; n < count; ++n) {
    const int row = n / columns;
    const int inRow = row == rows - 1 ? count - row * columns : columns;
    const int column = n % columns;
    const int left = domain.left() + domain.width() * column / inRow;
    const int right = domain.left() + domain.width() * (column + 1) / inRow;
    int top = domain.top() + domain.height() * row / rows;
    int bottom = domain.top() + domain.height() * (row + 1) / rows;
    if (overlapping) {
      top = domain.top() + (rows > 1 ? std::max(domain.height() - smallest.height(), 0) * row / (rows - 1) : 0);
      bottom = top + smallest.height();
    }
    QMdiSubWindow* child = children[static_cast<size_t>(n)];
    child->setGeometry(left, top, right - left, bottom - top);
    if (overlapping) {
      child->raise();
    }
  }
  RepaintArranged(area);
}

void TMDIClient::CmArrangeIcons() {
  // Qt lines minimized children up along the bottom edge by itself; showing them again re-arranges them.
  for (QMdiSubWindow* child : qobject_cast<QMdiArea*>(GetWidget())->subWindowList()) {
    if (child->isMinimized()) {
      child->showMinimized();
    }
  }
}

void TMDIClient::CeChildren(TCommandEnabler& enabler) {
  enabler.Enable(GetActiveMDIChild() != nullptr);
}

void TMDIClient::ListChildren(TMenu& popup) const {
  if (popup.GetPosition(CM_CASCADECHILDREN) < 0) {
    return;
  }
  for (uint32_t id = kFirstChildCommand; id < kFirstChildCommand + kMostListedChildren; ++id) {
    popup.RemoveItem(id);
  }
  const int count = popup.GetMenuItemCount();
  if (count > 0 && popup.IsSeparator(count - 1)) {
    popup.RemoveAt(count - 1);
  }
  const std::vector<QMdiSubWindow*> children = ListedChildren(*AreaOf(*this));
  if (children.empty()) {
    return;
  }
  popup.InsertSeparator(popup.GetMenuItemCount());
  for (size_t n = 0; n < children.size(); ++n) {
    popup.InsertItem(popup.GetMenuItemCount(), kFirstChildCommand + static_cast<uint32_t>(n),
                     ListedText(n, *children[n]));
  }
}

void TMDIClient::CmActivateChild(uint32_t id) {
  QMdiArea* area = AreaOf(*this);
  const std::vector<QMdiSubWindow*> children = ListedChildren(*area);
  const size_t n = id - kFirstChildCommand;
  if (n >= children.size()) {
    return;
  }
  // Once the menu that chose it has closed: the activation merges the child's menus, which replaces that menu.
  QMetaObject::invokeMethod(
      area,
      [area, child = QPointer<QMdiSubWindow>(children[n])] {
        if (child != nullptr) {
          if (child->isMinimized()) {
            child->showNormal();
          }
          area->setActiveSubWindow(child);
        }
      },
      Qt::QueuedConnection);
}

void TMDIClient::CeActivateChild(TCommandEnabler& enabler) {
  const std::vector<QMdiSubWindow*> children = ListedChildren(*AreaOf(*this));
  const size_t n = enabler.GetId() - kFirstChildCommand;
  enabler.Enable(n < children.size());
  if (n < children.size() && children[n] == AreaOf(*this)->activeSubWindow()) {
    enabler.SetCheck(BF_CHECKED);  // the others show no check box at all
  }
}

TResult TMDIClient::DefWindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MDIRESTORE) {
    if (TWindow* child = ui_runtime::WindowFromHandle(reinterpret_cast<HWND>(wParam))) {
      child->ShowWindow(SW_RESTORE);
    }
    return 0;
  }
  return TWindow::DefWindowProc(message, wParam, lParam);
}

std::unique_ptr<QWidget> TMDIClient::MakeWidget(QWidget* parentWidget) {
  auto area = std::make_unique<QMdiArea>(parentWidget);
  // When the active child goes, the area activates the next child in this order; by creation that would be a child
  // the user may not have touched for long (the first one made, after the last made went).
  area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
  area->setHorizontalScrollBarPolicy((Attr.Style & WS_HSCROLL) != 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  area->setVerticalScrollBarPolicy((Attr.Style & WS_VSCROLL) != 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  return area;
}

void TMDIClient::SetupWindow() {
  TWindow::SetupWindow();
  auto* area = qobject_cast<QMdiArea*>(GetWidget());
  QObject::connect(area, &QMdiArea::subWindowActivated, ConnectionContext(), [this](QMdiSubWindow* window) {
    ui_runtime::Guarded([&] {
      TWindow* child = window != nullptr ? OwnWindowOf(window) : nullptr;
      Activated(child != nullptr ? child->GetHandle() : nullptr);
    });
  });
}

void TMDIClient::Activated(HWND activated) {
  const HWND deactivated = active_;
  if (activated == deactivated) {
    return;
  }
  active_ = activated;
  if (auto* lost = dynamic_cast<TMDIChild*>(ui_runtime::WindowFromHandle(deactivated))) {
    lost->EvNCActivate(false);
    lost->EvMDIActivate(activated, deactivated);
  }
  if (auto* gained = dynamic_cast<TMDIChild*>(ui_runtime::WindowFromHandle(activated))) {
    gained->EvNCActivate(true);
    gained->EvMDIActivate(activated, deactivated);
  }
  if (activated == nullptr) {
    if (auto* frame = dynamic_cast<TDecoratedFrame*>(GetParent())) {
      frame->RestoreMenu();
    }
  }
}

TMDIChild::TMDIChild(TMDIClient& parent, const std::string& title, std::unique_ptr<TWindow> clientWnd,
                     bool shrinkToClient)
    : TFrameWindow(&parent, title, std::move(clientWnd), shrinkToClient) {
  Attr.Style = WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME;
}

void TMDIChild::EvMDIActivate(HWND activated, HWND) {
  auto* frame = dynamic_cast<TDecoratedFrame*>(GetParent() != nullptr ? GetParent()->GetParent() : nullptr);
  if (frame == nullptr || activated != GetHandle()) {
    return;
  }
  if (GetMenuDescr() != nullptr) {
    frame->MergeMenu(*GetMenuDescr());
  } else {
    frame->RestoreMenu();
  }
}

bool TMDIChild::EvNCActivate(bool) {
  return true;
}

std::unique_ptr<QWidget> TMDIChild::MakeWidget(QWidget* parentWidget) {
  auto child = std::make_unique<QMdiSubWindow>();
  Qt::WindowFlags flags = child->windowFlags();
  flags.setFlag(Qt::WindowMaximizeButtonHint, (Attr.Style & WS_MAXIMIZEBOX) != 0);
  flags.setFlag(Qt::WindowMinimizeButtonHint, (Attr.Style & WS_MINIMIZEBOX) != 0);
  child->setWindowFlags(flags);
  child->setAttribute(Qt::WA_DeleteOnClose, false);
  // Before the child shows: its title bar, drawn while it is first sized, keeps the icon it has then for a while.
  ApplyIcon(*child);
  qobject_cast<QMdiArea*>(parentWidget)->addSubWindow(child.get());
  return child;
}

void TMDIChild::SetupWindow() {
  TFrameWindow::SetupWindow();
  auto* child = qobject_cast<QMdiSubWindow*>(GetWidget());
  if ((Attr.Style & WS_THICKFRAME) == 0) {
    child->setFixedSize(child->size());
  }
  child->mdiArea()->setActiveSubWindow(child);
}

void TMDIChild::PerformSetup() {
  TFrameWindow::PerformSetup();
  auto* child = qobject_cast<QMdiSubWindow*>(GetWidget());
  if (child == nullptr || child->mdiArea() == nullptr) {
    return;
  }
  if (Attr.W <= 0 && Attr.H <= 0) {
    int others = 0;
    for (const QMdiSubWindow* other : ArrangedChildren(*child->mdiArea())) {
      others += other != child ? 1 : 0;
    }
    child->setGeometry(CascadeRect(*child, child->mdiArea()->viewport()->rect(), others));
  }
  // Its size and place are now what it restores to.
  if (std::exchange(madeMaximized_, false)) {
    child->showMaximized();
  }
}

void TMDIChild::CleanupWindow() {
  if (auto* client = dynamic_cast<TMDIClient*>(GetParent()); client != nullptr && client->active_ == GetHandle()) {
    client->Activated(nullptr);
  }
  TFrameWindow::CleanupWindow();
}

void TMDIChild::PlaceClient(QWidget* clientWidget) {
  auto* child = qobject_cast<QMdiSubWindow*>(GetWidget());
  // Sized while maximised, the child would fill the client at its normal size and restore to no size of its own.
  if (child->isMaximized()) {
    madeMaximized_ = true;
    child->setWindowState(child->windowState() & ~Qt::WindowMaximized);
  }
  child->setWidget(clientWidget);
  if (ShrinksToClient()) {
    child->adjustSize();
  }
}
