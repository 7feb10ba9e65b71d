// TSessionLoginDialog ("SessionLoginBox"): logs the user on to a server data location. It checks the user name and
// password with the server (the date of its databases, request 11), shows the server's login message (request 21)
// until the user switches it off or a newer one comes, records the logon in the location and, when asked, remembers
// the password as a server-issued token (request 22). Given a location's server client, it offers that server only
// and logs on at once with a remembered token the server still accepts; without one it offers every server location
// of the catalogue. Three refused inputs or failed logons end it with "Three attempts failed.". Every conversation
// goes through a copy of the chosen client; only a successful logon changes the location's. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"

class ServerComm;

class TSessionLoginDialog : public TDialog {
 public:
  TSessionLoginDialog(TWindow* parent, ServerComm* server, const char* resource = "SessionLoginBox");

  // The logon test with the server; with showErrors a failure is told ("Login Error"), counted and the password
  // emptied.
  bool Login(bool showErrors);
  // The input rules, then the logon test; the remembered token is kept or forgotten after a logon.
  bool CheckLogin();

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void CmOk() override;

 private:
  void EnPasswordChange();
  void SelectServer();
  // A refused input: counted, told and the password emptied.
  void Refuse(const std::string& message);

  TComboBox address_;
  TEdit user_;
  TEdit password_;
  TCheckBox remember_;
  int16_t failedAttempts_ = 0;
  bool passwordTyped_ = false;
  ServerComm* server_;
};
