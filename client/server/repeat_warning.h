// The do-not-show-again warning through which the server dialogs show the server's login message: the program's
// ShowRepeatWarning, which the application object installs here while it lives. Without it a stand-in shows the
// "WarningRepeatBox" dialog by name: nothing when the warning is switched off (true at once); else the caption,
// the message (with "WARNING!\n\n" in front unless the caption begins with "Server Login"), the link and, when
// asked, Cancel; OK with "Do not show this message in future." ticked switches the warning off. False only when the
// user cancelled.
#pragma once

class TWindow;

using TRepeatWarning = bool (*)(TWindow* parent, const char* name, const char* caption, const char* message,
                                const char* link, bool showCancel);

// Installs the program's warning (null: the stand-in) and answers the one it replaced.
TRepeatWarning SetRepeatWarning(TRepeatWarning warning);
bool ShowServerWarning(TWindow* parent, const char* name, const char* caption, const char* message, const char* link,
                       bool showCancel);
