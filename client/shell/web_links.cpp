/*
 * Opens web and mail addresses through the desktop's handler and turns a failure code into a
 * message for the user. The result of OpenLink runs straight into ReportLinkError, so both rely on
 * the same convention that codes up to 32 are errors.
 */
#include "client/shell/web_links.h"

#include "engine/prefs/program_texts.h"
#include "platform/ui/cursor.h"
#include "platform/ui/modal_host.h"
#include "platform/ui/shell_open.h"

namespace {

const char* LinkErrorReason(int code) {
  switch (code) {
    case 0:
      return "The operating system is out\nof memory or resources.";
    case 2:
      return "The specified file was not found.";
    case 3:
      return "The specified path was not found.";
    case 5:
      return "The operating system denied\naccess to the specified file.";
    case 8:
      return "There was not enough memory to complete the operation.";
    case 11:
      return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
    case 26:
      return "A sharing violation occurred. ";
    case 27:
      return "The filename association is\nincomplete or invalid.";
    case 28:
      return "The DDE transaction could not\nbe completed because the request timed out.";
    case 29:
      return "The DDE transaction failed.";
    case 30:
      return "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
    case 31:
      return "There is no application associated\nwith the given filename extension.";
    case 32:
      return "The specified dynamic-link library was not found.";
    default:
      // Null tells ReportLinkError to word the failure with its number instead.
      return nullptr;
  }
}

}  // namespace

int OpenLink(const std::string& target, int showCommand) {
  return ShellOpen(target, showCommand);
}

void ReportLinkError(TWindow* owner, int code) {
  const char* reason = LinkErrorReason(code);
  // Both arms of the choice become a std::string. Code 5 gives the access text; code 7 has no case
  // and ends as "Unknown Error (7) occurred."
  const std::string text = std::string("Unable to open hyperlink:\n\n") +
                           (reason != nullptr ? reason : "Unknown Error (" + std::to_string(code) + ") occurred.");
  MessageBox(owner, text, "Error", MB_ICONEXCLAMATION | MB_OK);
}

void OpenWebLink(TWindow* owner, const std::string& address) {
  TWaitCursor wait;
  const int result = OpenLink(address, SW_SHOW);
  // The bound includes 32, which is itself an error code with a text of its own above; 33 is the
  // first success.
  if (result <= 32) {
    MessageBeep(MB_ICONEXCLAMATION);
    ReportLinkError(owner, result);
  }
}

std::string WebSiteAddress(const std::string& path) {
  return ProgramWebSite() + path;
}

std::string SupportMailAddress() {
  return "mailto:" + SupportEmailAddress();
}
