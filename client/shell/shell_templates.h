// The resources of the application shell: the main menu (100), the menu of the stand-in child windows, and the
// dialog templates of the exception box, the progress dialogs, the server login and user-information dialogs and the
// placeholders of the main window's dialogs that later parts of the program fill in.
#pragma once

// Registers them all; tests call it too.
void RegisterShellTemplates();

// The menu of the stand-in child windows: their Window pop-up.
constexpr const char* kStandInMenu = "StandInMenu";
