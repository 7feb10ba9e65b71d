// The resources of the application shell: the main menu (100), the menu of the stand-in child windows, and the
// dialog templates of the exception box, the progress box of the data locations, the warning and question boxes,
// the order, server-address, About, citation and server-version boxes, and the placeholders of the dialogs that
// later parts of the program fill in (preferences, user information, login, rejected variables).
#pragma once

// Registers them all; tests call it too.
void RegisterShellTemplates();

// The menu of the stand-in child windows: their Window pop-up.
constexpr const char* kStandInMenu = "StandInMenu";
