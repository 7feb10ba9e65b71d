// Building Qt menus from menu templates, with actions that carry their command ids.
#pragma once

#include <QAction>
#include <QMenu>

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/menu.h"

// What a built menu does: run a command, and prepare a pop-up that is about to open.
struct TMenuHooks {
  std::function<void(uint32_t)> command;
  std::function<void(QMenu&)> aboutToShow;
};

// The pop-up of a template item, its actions wired to the hooks, which must outlive it.
std::unique_ptr<QMenu> BuildPopup(const TMenuItemTemplate& item, const TMenuHooks& hooks);
// A command item of menu, wired to the hooks of the menu; its text is split at "\t" into the text and the
// accelerator.
QAction* MakeCommandAction(QWidget& menu, uint32_t id, const std::string& text);
// The command id an action carries; 0 for a separator or a pop-up.
uint32_t CommandIdOf(const QAction* action);
// The item text of an action, with its accelerator after "\t".
std::string ItemTextOf(const QAction* action);
void SetItemText(QAction* action, const std::string& text);
// Runs the command enablers of every command item of menu against the chain.
void EnableMenuItems(QMenu& menu, const std::function<void(TCommandEnabler&)>& route);
// Alt and character typed in window: the shown, enabled title of the menu bar of window's top-level window whose
// mnemonic is character (letters in either case) opens its menu with its first item chosen, as the bar's own Alt and
// letter do. False when no title has that mnemonic.
bool OpenMenuBarTitle(const QWidget& window, uint32_t character);
