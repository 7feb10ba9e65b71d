/*
 * Turns the typed host and port into one address and asks the server there whether it accepts this
 * program's version. CmOk closes the box only if ValidateAddress succeeds; that method cleans the
 * fields, stores address_ and then calls CheckServer, which reads it. Failures in the check arrive
 * as exceptions and end as message boxes.
 */
#include "client/shell/server_address_dialog.h"

#include <exception>

#include "engine/catalog/ob_data.h"
#include "engine/prefs/preferences.h"
#include "library/core/qm_orbalux_exception.h"
#include "platform/ui/cursor.h"
#include "platform/ui/modal_host.h"

namespace {

constexpr const char* kInvalidCaption = "Invalid Address";
constexpr const char* kValidationCaption = "Server Validation";
// The server's code for a program version it does not support.
constexpr int32_t kVersionNotSupported = 11;

}  // namespace

TServerAddressDialog::TServerAddressDialog(TWindow* parent, const std::string& templateName)
    : TDialog(parent, templateName), host_(this, kHostId), port_(this, kPortId) {}

bool TServerAddressDialog::EvInitDialog(HWND focus) {
  const bool result = TDialog::EvInitDialog(focus);
  host_.LimitText(kHostLimit);
  port_.LimitText(kPortLimit);
  host_.SetText(GetObData().GetDefaultServerHost().GetCString());
  port_.SetText(kDefaultPort);
  return result;
}

void TServerAddressDialog::CmOk() {
  if (ValidateAddress()) {
    TDialog::CmOk();
  }
}

bool TServerAddressDialog::ValidateAddress() {
  const TWaitCursor wait;
  bool result = true;
  std::string host = host_.GetText().substr(0, kHostLimit);
  std::string port;
  if (host.empty()) {
    MessageBox("Server address is required.", kInvalidCaption, MB_ICONEXCLAMATION | MB_OK);
    result = false;
  } else {
    for (const char* scheme : {"obp:\\\\", "obp://"}) {
      if (host.rfind(scheme, 0) == 0) {
        // Both prefixes are six characters long. They must go before the search for a colon, which
        // would otherwise stop at the one in the prefix.
        host.erase(0, 6);
        host_.SetText(host);
        break;
      }
    }
    const size_t colon = host.find(':');
    if (colon != std::string::npos) {
      port = host.substr(colon + 1);
      host.erase(colon);
      host_.SetText(host);
    }
    // A port typed after the host wins over the port field, and the default is used only when both
    // are empty; "calc1:" therefore takes the field's port.
    if (port.empty()) {
      port = port_.GetText();
      if (port.empty()) {
        port = kDefaultPort;
        port_.SetText(port);
      }
    } else {
      port_.SetText(port);
    }
    if (host.empty()) {
      MessageBox("Server Address is required.", kInvalidCaption, MB_ICONEXCLAMATION | MB_OK);
      result = false;
    }
  }
  // Stored even when the input is refused, so it counts as accepted only after a true result.
  // Without a host the server is not contacted.
  address_ = ("obp://" + host + ":" + port).c_str();
  return result && CheckServer();
}

bool TServerAddressDialog::CheckServer() {
  try {
    const std::unique_ptr<ServerCommInterface> server = GetObData().CreateServerComm(nullptr);
    server->SetAddress(address_);
    QmString version;
    TPreferences().GetProductVersion(version);
    server->CheckVersion(version);
    // Reached only if no call above threw; a normal return from CheckVersion is taken as
    // acceptance.
    return true;
  } catch (const QmOrbaluxException& e) {
    const std::string message = std::string("ALERT:\n\n") + e.GetErrorMessage();
    // This one refusal can be overruled: Yes returns true and the address is accepted.
    if (e.GetCode() == kVersionNotSupported) {
      return MessageBox(message + "\n\nWould you like to add this server to your list anyway?", kValidationCaption,
                        MB_ICONQUESTION | MB_YESNO) == IDYES;
    }
    MessageBox(message, kValidationCaption, MB_ICONEXCLAMATION | MB_OK);
  } catch (const QmException& e) {
    MessageBox(e.GetErrorMessage(), kValidationCaption, MB_ICONEXCLAMATION | MB_OK);
  } catch (const char* text) {
    MessageBox(std::string("Unable to verify server: ") + text, kValidationCaption, MB_ICONEXCLAMATION | MB_OK);
  } catch (const std::exception& e) {
    MessageBox(std::string("Unable to verify server: ") + e.what(), kValidationCaption, MB_ICONEXCLAMATION | MB_OK);
  }
  // The other failures come here once their message has been shown, and the box stays open.
  return false;
}
