// The resources of the application shell: the main menu (100), the menu of the stand-in child windows, and the
// dialog templates of the exception box, the progress dialogs, the server login and user-information dialogs, the
// warning and question boxes, the order, server-address, About, citation and server-version boxes, and the
// placeholders of the dialogs that later parts of the program fill in (preferences, rejected variables).
#pragma once

#include "platform/ui/menu.h"

// Registers them all; tests call it too.
void RegisterShellTemplates();

// The Window pop-up of every child window's menu (the session, job and result windows', the stand-ins'): tile,
// cascade, arrange icons, close all and minimize all; the open windows are listed after it while it opens.
TMenuItemTemplate ChildWindowPopup();

// The menu of the stand-in child windows: their Window pop-up.
constexpr const char* kStandInMenu = "StandInMenu";
