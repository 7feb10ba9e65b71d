// The printouts behind the session and result windows' printing commands: a session window prints and previews
// its session information (TVellPrintout), a result window its matrix (TZmxPrintout), and a result window copies
// its session information as laid out on the application's printer. The preview is a TPrintPreviewWin run as the
// application's modal window over the main window; it shows every page, whatever page range the print dialog held.
#pragma once

// Installs them in place of the windows' defaults.
void InstallPrintouts();
