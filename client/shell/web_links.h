// Opening web and mail addresses: OpenLink hands one address, as one argument, to the desktop's handler (only web
// and mail addresses are opened), ReportLinkError words a failure, OpenWebLink does both for the Help menu. The
// program's web site and support address are preferences (engine/prefs/program_texts.h).
#pragma once

#include <string>

class TWindow;

// The handler's result: above 32 on success, otherwise a shell error code.
int OpenLink(const std::string& target, int showCommand);
// "Unable to open hyperlink:\n\n" and the reason for the code, caption "Error".
void ReportLinkError(TWindow* owner, int code);
// OpenLink with the wait cursor; a failure beeps and is reported.
void OpenWebLink(TWindow* owner, const std::string& address);

// The web site's address followed by path ("" for its home page, "/orbalux" ...).
std::string WebSiteAddress(const std::string& path);
// "mailto:" and the support address.
std::string SupportMailAddress();
