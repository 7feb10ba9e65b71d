// TEditUserDialog ("EditUserBox"): shows and changes the user's e-mail address (request 16) and password (request
// 12) on a server location, and switches the remembered password on or off. Opening a location shows the user's
// e-mail address and name as the server has them (request 15); a remembered token stands in the current-password
// edit, which is then locked, and a change of password refused against it counts as a failed attempt, the third
// ending the dialog. Every conversation goes through a copy of the location's client. GUI thread only.
#pragma once

#include <cstdint>

#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"

class TEditUserDialog : public TDialog {
 public:
  explicit TEditUserDialog(TWindow* parent, const char* resource = "EditUserBox");

  // The e-mail address: not empty, no ";" or blank, an "@" with a period after it ("Invalid User Information").
  bool CheckEmail();
  // The new password against the current one and the rules ("Password Error"); the password edits are emptied
  // after a refusal.
  bool CheckPassword();

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void CmOk() override;

 private:
  void EnEmailChange();
  void EnCurrentPasswordChange();
  void EnPasswordChange();
  void BnRememberClicked();
  void SelectServer();

  TComboBox address_;
  TEdit user_;
  TEdit email_;
  TEdit current_;
  TEdit new_;
  TEdit again_;
  TCheckBox remember_;
  int16_t failedAttempts_ = 0;
  bool emailChanged_ = false;
  bool passwordChanged_ = false;
  bool rememberChanged_ = false;
};
