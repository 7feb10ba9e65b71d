#include "platform/ui/popup_menu.h"

#include <QAction>
#include <QMenu>

#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/modal_host.h"
#include "platform/ui/qt/menu_qt.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/window.h"

namespace {

void EnableItems(QMenu& menu, const std::vector<TEventHandler*>& route) {
  EnableMenuItems(menu, [&route](TCommandEnabler& enabler) { RouteCommandEnable(route, enabler); });
  for (QAction* action : menu.actions()) {
    if (action->menu() != nullptr) {
      EnableItems(*action->menu(), route);
    }
  }
}

// The owner, its parent windows, and the application when the top one is the main window.
std::vector<TEventHandler*> OwnerRoute(TWindow* owner) {
  std::vector<TEventHandler*> route;
  TWindow* top = nullptr;
  for (TWindow* window = owner; window != nullptr; window = window->GetParent()) {
    route.push_back(window);
    top = window;
  }
  if (TApplication* application = TWindow::GetApplication();
      application != nullptr && top != nullptr && application->IsMainWindow(top)) {
    route.push_back(application);
  }
  return route;
}

}  // namespace

TPopupMenuStorage::TPopupMenuStorage() : owned(std::make_unique<QMenu>()), menu(owned.get()) {}

TPopupMenuStorage::~TPopupMenuStorage() = default;

TPopupMenu::TPopupMenu() : TMenu(TPopupMenuStorage::menu) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::AppendMenu(uint32_t flags, uint32_t id, const std::string& text) {
  if ((flags & MF_SEPARATOR) != 0) {
    menu->addSeparator();
    return;
  }
  QAction* action = MakeCommandAction(*menu, id, text);
  menu->addAction(action);
  action->setEnabled((flags & (MF_GRAYED | MF_DISABLED)) == 0);
  if ((flags & MF_CHECKED) != 0) {
    action->setCheckable(true);
    action->setChecked(true);
  }
}

void TPopupMenu::AppendMenu(uint32_t, TPopupMenu& popup, const std::string& text) {
  QMenu* sub = popup.menu;
  sub->setTitle(ui_runtime::ToQt(text));
  if (popup.owned != nullptr) {
    sub->setParent(menu, sub->windowFlags());  // owned by this menu from now on
    popup.owned.release();
  }
  menu->addMenu(sub);
}

int TPopupMenu::TrackPopupMenu(uint32_t flags, const TPoint& point, int, HWND owner) {
  TWindow* window = GetWindowPtr(owner);
  const std::vector<TEventHandler*> route = OwnerRoute(window);
  EnableItems(*menu, route);
  const uint32_t chosen = GetModalHost().TrackPopupMenu(window, *this, point, flags);
  if ((flags & TPM_RETURNCMD) != 0 || chosen == 0) {
    return static_cast<int>(chosen);
  }
  RouteCommand(route, chosen);
  return 1;
}
