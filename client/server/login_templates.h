// The dialog templates of the server account: "SessionLoginBox", "EditUserBox", and the stand-in
// "WarningRepeatBox" through which the server's login message shows until the program's own warning box is installed.
#pragma once

// Registers them; the program's start-up and the tests call it.
void RegisterLoginTemplates();
