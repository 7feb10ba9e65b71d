// "Edit Server Address" ("ServerAddressBox"): the host name and port of a computation server that the user adds to
// the data locations. OK normalises what was typed (a leading "obp://" or "obp:\\" dropped, a port typed after a
// ":" moved into the port field, port 2038 when none is given) into the address "obp://host:port" and asks that
// server whether it supports this program's version (request 19, through the catalogue's server clients); the box
// closes only when the server accepts, or when it does not support this version and the user wants it anyway.
// Every refusal is told in a box and leaves the box open with the normalised fields.
#pragma once

#include <string>

#include "library/core/qm_string.h"
#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"

class TServerAddressDialog : public TDialog {
 public:
  static constexpr int kHostId = 100;
  static constexpr int kPortId = 101;
  static constexpr int kHostLimit = 260;
  static constexpr int kPortLimit = 6;
  static constexpr const char* kDefaultPort = "2038";

  explicit TServerAddressDialog(TWindow* parent, const std::string& templateName = "ServerAddressBox");

  // The address accepted; the caller reads it after the box closed with OK.
  const QmString& GetAddress() const noexcept { return address_; }
  // Normalises the fields and checks the server (see above); true when the address is accepted.
  bool ValidateAddress();

 protected:
  // The host field shows the catalogue's default server host, the port field 2038.
  bool EvInitDialog(HWND focus) override;
  void CmOk() override;

 private:
  // The server's answer to the program's version: true when it supports it, or the user adds it anyway.
  bool CheckServer();

  TEdit host_;
  TEdit port_;
  QmString address_;
};
