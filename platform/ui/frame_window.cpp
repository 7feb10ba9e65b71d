#include "platform/ui/frame_window.h"

#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <array>
#include <functional>

#include "platform/ui/application.h"
#include "platform/ui/mdi.h"
#include "platform/ui/qt/menu_qt.h"
#include "platform/ui/qt/resources_qt.h"
#include "platform/ui/qt/ui_runtime.h"

namespace {

// Whether the widget can have the focus: shown and enabled, and, for a control the focus moves to by itself, one
// that takes it from the keyboard.
bool CanTakeFocus(const QWidget& widget, bool tabStop) {
  return widget.isVisible() && widget.isEnabled() && (!tabStop || (widget.focusPolicy() & Qt::TabFocus) != 0);
}

void AddOnce(std::vector<TEventHandler*>& chain, TEventHandler* handler) {
  if (handler != nullptr && std::find(chain.begin(), chain.end(), handler) == chain.end()) {
    chain.push_back(handler);
  }
}

// The menus of a template, and for each of the six groups the range of them that belongs to it.
struct TGroupedMenus {
  std::vector<std::unique_ptr<QMenu>> menus;
  std::array<std::pair<size_t, size_t>, TMenuDescr::NumGroups> groups{};
};

TGroupedMenus BuildGroupedMenus(const TMenuDescr& descr, const TMenuHooks& hooks) {
  TGroupedMenus built;
  for (const TMenuItemTemplate& popup : FindMenuTemplate(descr.GetMenuId()).popups) {
    built.menus.push_back(BuildPopup(popup, hooks));
  }
  size_t next = 0;
  for (int group = 0; group < TMenuDescr::NumGroups; ++group) {
    const size_t end =
        std::min(built.menus.size(), next + static_cast<size_t>(std::max(descr.GetGroupCount(group), 0)));
    built.groups[static_cast<size_t>(group)] = {next, end};
    next = end;
  }
  return built;
}

}  // namespace

TFrameWindow::TFrameWindow(TWindow* parent, const std::string& title, std::unique_ptr<TWindow> clientWnd,
                           bool shrinkToClient)
    : TWindow(parent, title), shrinkToClient_(shrinkToClient) {
  if (clientWnd != nullptr) {
    client_ = clientWnd.get();
    client_->SetParent(this);
    client_->Attr.Style |= WS_CHILD;
    Adopt(std::move(clientWnd));
  }
}

TFrameWindow::~TFrameWindow() = default;

void TFrameWindow::SetMenuDescr(const TMenuDescr& descr) {
  descr_ = descr;
}

void TFrameWindow::SetIcon(const TResId& icon) {
  LoadIconResource(icon);
  icon_ = icon;
  if (QWidget* widget = GetWidget()) {
    ApplyIcon(*widget);
  }
}

void TFrameWindow::ApplyIcon(QWidget& widget) const {
  if (!icon_.has_value()) {
    return;
  }
  const QIcon icon(LoadIconResource(*icon_));
  widget.setWindowIcon(icon);
  // The main window's icon is the program's: every window without one of its own shows it.
  if (TApplication* application = GetApplication(); application != nullptr && application->IsMainWindow(this)) {
    QApplication::setWindowIcon(icon);
  }
}

std::vector<TEventHandler*> TFrameWindow::FocusPath() const {
  // The application's focus when it lies in this frame, else the control that last had the focus in it (the
  // program may be in the background while it idles).
  const QWidget* frame = GetWidget();
  const QWidget* focus = QApplication::focusWidget();
  if (frame != nullptr && (focus == nullptr || !frame->isAncestorOf(focus))) {
    focus = frame->focusWidget();
  }
  std::vector<TEventHandler*> path;
  for (TWindow* window = focus != nullptr ? WindowOfWidget(focus) : nullptr; window != nullptr;
       window = window->GetParent()) {
    if (window == this) {
      return path;
    }
    path.push_back(window);
  }
  return {};
}

std::vector<TEventHandler*> TFrameWindow::CommandChain() {
  std::vector<TEventHandler*> chain = FocusPath();
  AddOnce(chain, this);
  if (TApplication* application = GetApplication(); application != nullptr && application->IsMainWindow(this)) {
    AddOnce(chain, application);
  }
  return chain;
}

bool TFrameWindow::RouteCommand(uint32_t id) {
  return ::RouteCommand(CommandChain(), id);
}

void TFrameWindow::RouteCommandEnable(TCommandEnabler& enabler) {
  ::RouteCommandEnable(CommandChain(), enabler);
}

TResult TFrameWindow::EvCommand(uint32_t id, HWND hWndCtl, uint32_t notifyCode) {
  if (hWndCtl != nullptr) {
    return TWindow::EvCommand(id, hWndCtl, notifyCode);
  }
  RouteCommand(id);
  return 0;
}

std::unique_ptr<QWidget> TFrameWindow::MakeWidget(QWidget*) {
  return std::make_unique<QMainWindow>();
}

void TFrameWindow::SetupWindow() {
  TWindow::SetupWindow();
  ApplyIcon(*GetWidget());
  if (QWidget* client = client_ != nullptr ? client_->GetWidget() : nullptr) {
    PlaceClient(client);
    // A client made at a fixed size (a dialog) gave the frame its size; from now on it fills the frame's client
    // area at whatever size the frame takes (maximised, restored, tiled or sized by the user).
    client->setMinimumSize(0, 0);
    client->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

void TFrameWindow::PlaceClient(QWidget* clientWidget) {
  auto* main = qobject_cast<QMainWindow*>(GetWidget());
  main->setCentralWidget(clientWidget);
  if (shrinkToClient_) {
    main->adjustSize();
  }
}

struct TDecoratedFrame::Impl {
  // Declared before the menus, which use it until they go.
  TMenuHooks hooks;
  TGroupedMenus frameMenus;
  TGroupedMenus childMenus;
  // How many commands menus are delivering: a box a command opens runs the event loop, which would delete menus
  // retired meanwhile under the menu still delivering; they wait here until the last command is over.
  int delivering = 0;
  std::vector<std::unique_ptr<QMenu>> waitingMenus;
  std::vector<QPointer<QMenu>> retiredMenus;
  std::vector<std::pair<TWindow*, TLocation>> decorations;

  // Menus the bar no longer shows go once the event being handled is over, and no sooner than the commands being
  // delivered: the command that made the bar change may have come from one of them. Those still waiting when the
  // frame goes go with it.
  void Retire(TGroupedMenus& menus) {
    for (std::unique_ptr<QMenu>& menu : menus.menus) {
      waitingMenus.push_back(std::move(menu));
    }
    menus = TGroupedMenus();
    if (delivering == 0) {
      ReleaseWaiting();
    }
  }
  void ReleaseWaiting() {
    retiredMenus.erase(std::remove_if(retiredMenus.begin(), retiredMenus.end(),
                                      [](const QPointer<QMenu>& gone) { return gone.isNull(); }),
                       retiredMenus.end());
    for (std::unique_ptr<QMenu>& menu : waitingMenus) {
      retiredMenus.emplace_back(menu.get());
      menu.release()->deleteLater();
    }
    waitingMenus.clear();
  }
  void Deliver(const std::function<void()>& command) {
    ++delivering;
    try {
      command();
    } catch (...) {
      EndDelivery();
      throw;
    }
    EndDelivery();
  }
  void EndDelivery() {
    if (--delivering == 0) {
      ReleaseWaiting();
    }
  }
};

TDecoratedFrame::TDecoratedFrame(TWindow* parent, const std::string& title, std::unique_ptr<TWindow> clientWnd,
                                 const TResId& menu)
    : TFrameWindow(parent, title, std::move(clientWnd)), menu_(menu), impl_(std::make_unique<Impl>()) {
  impl_->hooks.command = [this](uint32_t id) { impl_->Deliver([this, id] { RouteCommand(id); }); };
  impl_->hooks.aboutToShow = [this](QMenu& menu) {
    TMenu popup(&menu);
    EvInitMenuPopup(popup);
  };
}

TDecoratedFrame::~TDecoratedFrame() {
  if (auto* main = qobject_cast<QMainWindow*>(GetWidget())) {
    main->menuBar()->clear();
  }
  for (const QPointer<QMenu>& menu : impl_->retiredMenus) {
    delete menu.data();
  }
}

void TDecoratedFrame::Insert(TWindow& decoration, TLocation location) {
  impl_->decorations.emplace_back(&decoration, location);
  auto* main = qobject_cast<QMainWindow*>(GetWidget());
  if (main == nullptr || decoration.GetWidget() == nullptr) {
    return;  // placed when the frame's window is made
  }
  if (auto* bar = qobject_cast<QToolBar*>(decoration.GetWidget())) {
    main->addToolBar(location == Top ? Qt::TopToolBarArea : Qt::BottomToolBarArea, bar);
  } else if (auto* status = qobject_cast<QStatusBar*>(decoration.GetWidget())) {
    main->setStatusBar(status);
  }
}

void TDecoratedFrame::MergeMenu(const TMenuDescr& childMenu) {
  if (GetWidget() == nullptr) {
    return;
  }
  TGroupedMenus previous = std::move(impl_->childMenus);
  impl_->childMenus = BuildGroupedMenus(childMenu, impl_->hooks);
  ShowMenus(&childMenu);
  impl_->Retire(previous);
}

void TDecoratedFrame::RestoreMenu() {
  if (GetWidget() == nullptr) {
    return;
  }
  ShowMenus(nullptr);
  impl_->Retire(impl_->childMenus);
}

void TDecoratedFrame::EvInitMenuPopup(TMenu& popup) {
  EnableMenuItems(*qobject_cast<QMenu*>(popup.GetWidget()),
                  [this](TCommandEnabler& enabler) { RouteCommandEnable(enabler); });
}

TMenu TDecoratedFrame::GetMenuBar() const {
  auto* main = qobject_cast<QMainWindow*>(GetWidget());
  return TMenu(main != nullptr ? main->menuBar() : nullptr);
}

void TDecoratedFrame::ShowMenus(const TMenuDescr* childDescr) {
  QMenuBar* bar = qobject_cast<QMainWindow*>(GetWidget())->menuBar();
  bar->clear();
  for (size_t group = 0; group < TMenuDescr::NumGroups; ++group) {
    const bool fromChild = childDescr != nullptr && childDescr->GetGroupCount(static_cast<int>(group)) > 0;
    const TGroupedMenus& source = fromChild ? impl_->childMenus : impl_->frameMenus;
    for (size_t i = source.groups[group].first; i < source.groups[group].second; ++i) {
      bar->addMenu(source.menus[i].get());
    }
  }
  bar->setVisible(!bar->actions().isEmpty());
}

void TDecoratedFrame::SetupWindow() {
  TFrameWindow::SetupWindow();
  const size_t popups = FindMenuTemplate(menu_).popups.size();
  const TMenuDescr own =
      GetMenuDescr() != nullptr ? *GetMenuDescr() : TMenuDescr(menu_, static_cast<int>(popups), 0, 0, 0, 0, 0);
  impl_->frameMenus = BuildGroupedMenus(own, impl_->hooks);
  ShowMenus(nullptr);
  const std::vector<std::pair<TWindow*, TLocation>> decorations = std::move(impl_->decorations);
  for (const auto& [decoration, location] : decorations) {
    Insert(*decoration, location);
  }
}

TDecoratedMDIFrame::TDecoratedMDIFrame(const std::string& title, const TResId& menu, std::unique_ptr<TMDIClient> client)
    : TDecoratedFrame(nullptr, title, std::move(client), menu) {
  mdiClient_ = static_cast<TMDIClient*>(GetClientWindow());
}

void TDecoratedMDIFrame::EvInitMenuPopup(TMenu& popup) {
  if (mdiClient_ != nullptr && mdiClient_->IsWindow()) {
    mdiClient_->ListChildren(popup);
  }
  TDecoratedFrame::EvInitMenuPopup(popup);
}

void TDecoratedMDIFrame::EvActivate(uint32_t active, bool minimized, HWND other) {
  TDecoratedFrame::EvActivate(active, minimized, other);
  // The toolkit gives the focus of a window activated without a focus widget that can take it (the control that had
  // it disabled itself, under a box or before, or was hidden or went) to the first control of the window's tab
  // chain: in a frame, a control of the first MDI child made, which then takes the activation, and the commands
  // with it, from the child that was active. As the system's MDI frame does, the focus goes to the active child
  // instead: to the control that last had it there while it can take it, else to the child's first control that
  // can, else to the child itself.
  QWidget* frame = GetWidget();
  TMDIChild* child = mdiClient_ != nullptr && mdiClient_->IsWindow() ? mdiClient_->GetActiveMDIChild() : nullptr;
  const QWidget* focus = frame != nullptr ? frame->focusWidget() : nullptr;
  if (active == WA_INACTIVE || minimized || child == nullptr || (focus != nullptr && CanTakeFocus(*focus, false))) {
    return;
  }
  QWidget& place = *child->GetWidget();
  QWidget* target = place.focusWidget();
  if (target == nullptr || !CanTakeFocus(*target, false)) {
    target = &place;
    // The tab chain runs through the whole frame, the child's controls not all together.
    for (QWidget* next = place.nextInFocusChain(); next != &place; next = next->nextInFocusChain()) {
      if (place.isAncestorOf(next) && CanTakeFocus(*next, true)) {
        target = next;
        break;
      }
    }
  }
  target->setFocus(Qt::ActiveWindowFocusReason);
}

std::vector<TEventHandler*> TDecoratedMDIFrame::CommandChain() {
  std::vector<TEventHandler*> chain = FocusPath();
  if (mdiClient_ != nullptr) {
    AddOnce(chain, mdiClient_->GetActiveMDIChild());
    AddOnce(chain, mdiClient_);
  }
  for (TEventHandler* handler : TFrameWindow::CommandChain()) {
    AddOnce(chain, handler);
  }
  return chain;
}
