#include "platform/ui/qt/menu_qt.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenuBar>
#include <QVariant>

#include <vector>

#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/win_values.h"

namespace {

constexpr const char* kCommandProperty = "orbalux.command";
constexpr const char* kHooksProperty = "orbalux.hooks";

const TMenuHooks* HooksOf(const QWidget& menu) {
  return static_cast<const TMenuHooks*>(menu.property(kHooksProperty).value<void*>());
}

}  // namespace

bool OpenMenuBarTitle(const QWidget& window, uint32_t character) {
  const auto* main = qobject_cast<const QMainWindow*>(window.window());
  auto* bar = main != nullptr ? qobject_cast<QMenuBar*>(main->menuWidget()) : nullptr;
  if (bar == nullptr || !bar->isVisible() || !bar->isEnabled() || character == 0 || character > 0x7F) {
    return false;
  }
  const QKeySequence wanted(
      QKeyCombination(Qt::ALT, static_cast<Qt::Key>(QChar(static_cast<char16_t>(character)).toUpper().unicode())));
  for (QAction* title : bar->actions()) {
    if (title->isVisible() && title->isEnabled() && title->menu() != nullptr &&
        QKeySequence::mnemonic(title->text()) == wanted) {
      bar->setActiveAction(title);
      // As the bar's own Alt and letter do, the menu opens with its first item chosen (a sub-menu not opened): what
      // Down chooses in a menu that has none chosen yet.
      if (QMenu* menu = title->menu(); menu->isVisible() && menu->activeAction() == nullptr) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &release);
      }
      return true;
    }
  }
  return false;
}

void SetItemText(QAction* action, const std::string& text) {
  const size_t tab = text.find('\t');
  action->setText(ui_runtime::ToQt(text.substr(0, tab)));
  action->setShortcut(tab == std::string::npos ? QKeySequence()
                                               : QKeySequence::fromString(ui_runtime::ToQt(text.substr(tab + 1))));
}

std::string ItemTextOf(const QAction* action) {
  std::string text = ui_runtime::FromQt(action->text());
  if (!action->shortcut().isEmpty()) {
    text += "\t" + ui_runtime::FromQt(action->shortcut().toString());
  }
  return text;
}

uint32_t CommandIdOf(const QAction* action) {
  return action->property(kCommandProperty).toUInt();
}

QAction* MakeCommandAction(QWidget& menu, uint32_t id, const std::string& text) {
  auto* action = new QAction(&menu);  // owned by its menu
  action->setProperty(kCommandProperty, id);
  action->setShortcutContext(Qt::WindowShortcut);
  SetItemText(action, text);
  if (const TMenuHooks* hooks = HooksOf(menu)) {
    QObject::connect(action, &QAction::triggered, action,
                     [hooks, id] { ui_runtime::Guarded([hooks, id] { hooks->command(id); }); });
  }
  return action;
}

std::unique_ptr<QMenu> BuildPopup(const TMenuItemTemplate& item, const TMenuHooks& hooks) {
  auto menu = std::make_unique<QMenu>(ui_runtime::ToQt(item.text));
  menu->setProperty(kHooksProperty, QVariant::fromValue(static_cast<void*>(const_cast<TMenuHooks*>(&hooks))));
  QMenu* raw = menu.get();
  QObject::connect(raw, &QMenu::aboutToShow, raw,
                   [&hooks, raw] { ui_runtime::Guarded([&] { hooks.aboutToShow(*raw); }); });
  for (const TMenuItemTemplate& child : item.popup) {
    if (!child.popup.empty()) {
      QMenu* sub = BuildPopup(child, hooks).release();
      sub->setParent(raw, sub->windowFlags());  // owned by its parent pop-up
      raw->addMenu(sub);
    } else if (child.text.empty() && child.id == 0) {
      raw->addSeparator();
    } else {
      raw->addAction(MakeCommandAction(*raw, child.id, child.text));
    }
  }
  return menu;
}

void EnableMenuItems(QMenu& menu, const std::function<void(TCommandEnabler&)>& route) {
  std::vector<uint32_t> ids;
  for (const QAction* action : menu.actions()) {
    if (!action->isSeparator() && action->menu() == nullptr) {
      ids.push_back(CommandIdOf(action));
    }
  }
  TMenu wrapper(&menu);
  for (uint32_t id : ids) {
    const int position = wrapper.GetPosition(id);
    if (position < 0) {
      continue;  // an earlier enabler removed it
    }
    TMenuItemEnabler enabler(wrapper, id, position);
    route(enabler);
    const int now = wrapper.GetPosition(id);
    if (now < 0) {
      continue;
    }
    QAction* action = menu.actions().at(now);
    action->setEnabled(enabler.IsEnabled());
    if (enabler.GetCheck().has_value()) {
      action->setCheckable(true);
      action->setChecked(*enabler.GetCheck() == BF_CHECKED);
    }
    if (enabler.GetText().has_value()) {
      SetItemText(action, *enabler.GetText());
    }
  }
}
