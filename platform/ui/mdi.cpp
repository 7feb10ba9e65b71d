#include "platform/ui/mdi.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "platform/ui/qt/ui_runtime.h"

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
                         Command(CM_ARRANGEICONS, &TMDIClient::CmArrangeIcons, &TMDIClient::CeChildren)});
  return table;
}

void TMDIClient::CmCascadeChildren() {
  qobject_cast<QMdiArea*>(GetWidget())->cascadeSubWindows();
}

void TMDIClient::CmTileChildren() {
  qobject_cast<QMdiArea*>(GetWidget())->tileSubWindows();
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

void TMDIChild::CleanupWindow() {
  if (auto* client = dynamic_cast<TMDIClient*>(GetParent()); client != nullptr && client->active_ == GetHandle()) {
    client->Activated(nullptr);
  }
  TFrameWindow::CleanupWindow();
}

void TMDIChild::PlaceClient(QWidget* clientWidget) {
  auto* child = qobject_cast<QMdiSubWindow*>(GetWidget());
  child->setWidget(clientWidget);
  if (ShrinksToClient()) {
    child->adjustSize();
  }
}
