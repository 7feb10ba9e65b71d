// The program's help: HTML pages, one per topic ("<topic>.htm"), in the folder "help" beside the program, shown in
// the program's help window (titled "Orbalux Help"). Each dialog, tab and window asks for its own topic.
#pragma once

#include <string>

#include "library/core/qm_string.h"

class THelpWindow;
class TWindow;

// false: makes the help ready (the main window's set-up); true: closes the help window and lets it go (the
// application's end).
void LoadHelpLibrary(bool unload);
// Shows the topic's page; a missing page is told in a box owned by owner ("The Orbalux Help file was not found.",
// caption "Orbalux Help Error").
void ShowHelpTopic(TWindow* owner, const std::string& topic);
// Replaces a file name by its full path in the program's folder.
void GetHelpFilePath(QmString& name);
// The help window; null before the help was made ready or shown.
THelpWindow* GetHelpWindow();
