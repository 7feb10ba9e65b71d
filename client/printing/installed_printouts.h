// The printouts behind the session, result and case-listing windows' printing commands: a session window prints
// and previews its session information (TVellPrintout), a result window its matrix (TZmxPrintout), a case-listing
// window its listing (TObtblPrintout), and result and case-listing windows copy their session information as laid
// out on the application's printer. The preview is a TPrintPreviewWin run as the application's modal window over
// the main window; it shows every page, whatever page range the print dialog held (a listing's preview keeps the
// choice of its selected rows).
#pragma once

// Installs them in place of the windows' defaults.
void InstallPrintouts();
