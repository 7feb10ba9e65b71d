/*
 * Tries a user name and password with a real request on a copy of the server object, and passes
 * them to the real one only if it succeeds. A given server fixes the address, and its remembered
 * token is tried at once; otherwise the user picks a location, and a successful request sets
 * server_ to its server. OK runs CmOk, CheckLogin and Login, and shown failures pass through
 * Refuse, which counts them. The passwordTyped_ flag separates what the user typed from a token
 * that the dialog filled in.
 */
#include "client/server/session_login_dialog.h"

#include <algorithm>

#include "client/server/login_dialog_support.h"
#include "client/server/repeat_warning.h"
#include "client/server/server_comm.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/prefs/preferences.h"
#include "library/core/qm_exception.h"
#include "platform/ui/cursor.h"

namespace {

constexpr int kUserNameLimit = 30;
constexpr int kPasswordLimit = 25;
constexpr const char* kLoginError = "Login Error";

// The edit's own limit restrains typing but not text set by code, so the cut is repeated here.
std::string TextOf(const TEdit& edit, int limit) {
  return edit.GetText().substr(0, static_cast<size_t>(limit));
}

}  // namespace

TSessionLoginDialog::TSessionLoginDialog(TWindow* parent, ServerComm* server, const char* resource)
    : TDialog(parent, resource),
      address_(this, 100),
      user_(this, 101),
      password_(this, 102),
      remember_(this, 103),
      server_(server) {}

const TResponseTable& TSessionLoginDialog::Table() {
  using D = TSessionLoginDialog;
  static const TResponseTableFor<D> table(TDialog::Table(),
                                          {Command(IDOK, &D::CmOk), Notify(102, EN_CHANGE, &D::EnPasswordChange),
                                           Notify(100, CBN_SELCHANGE, &D::SelectServer)});
  return table;
}

bool TSessionLoginDialog::EvInitDialog(HWND focus) {
  TDialog::EvInitDialog(focus);
  user_.LimitText(kUserNameLimit);
  password_.LimitText(kPasswordLimit);
  password_.SetPasswordChar('*');
  QmString lastUser;
  TPreferences().GetRemoteLastUser(lastUser);
  if (!lastUser.IsEmpty()) {
    user_.SetText(lastUser.GetCString());
  }
  if (server_ != nullptr) {
    address_.SetItemData(address_.AddString(server_->GetAddress()), 0);
    address_.SetSelIndex(0);
    address_.EnableWindow(false);
    server_->SetUserName(lastUser);
    TObDataLocation* location = server_->GetDataLocation();
    const QmString token = location != nullptr ? GetRememberedToken(*location) : QmString();
    if (!token.IsEmpty()) {
      password_.SetText(token.GetCString());
      // Must follow SetText, whose change notice sets the flag to true. CheckLogin would then
      // refuse the token as typed text.
      passwordTyped_ = false;
      remember_.Check();
      // A silent try: a failure shows nothing and does not count as an attempt. After a success
      // CmOk logs in a second time with messages on, so the server's login message still appears.
      if (Login(false)) {
        CmOk();
        return true;
      }
    }
    user_.SetSelection(0, -1);
    password_.SetFocus();
  } else {
    AddServerLocations(address_);
    if (address_.GetCount() > 0) {
      address_.SetSelIndex(0);
      // A selection made by code sends no CBN_SELCHANGE, so the handler is called directly.
      SelectServer();
    }
  }
  // What the first painting did: with a user name shown, the password is what the user types first.
  if (!user_.GetText().empty()) {
    password_.SetFocus();
  }
  return true;
}

void TSessionLoginDialog::EnPasswordChange() {
  passwordTyped_ = true;
}

void TSessionLoginDialog::SelectServer() {
  if (address_.GetSelIndex() < 0) {
    return;
  }
  TObDataLocation* location = server_ != nullptr ? server_->GetDataLocation() : GetSelectedLocation(address_);
  const ServerComm* server = server_ != nullptr ? server_ : GetLocationServer(location);
  // Only a server that already has a user name replaces the one shown. Otherwise the name stays
  // and just the password and the check box are reset.
  if (server != nullptr && *server->GetUserName() != '\0') {
    user_.SetText(server->GetUserName());
    const QmString token = location != nullptr ? GetRememberedToken(*location) : QmString();
    password_.SetText(token.GetCString());
    remember_.SetCheck(token.IsEmpty() ? BF_UNCHECKED : BF_CHECKED);
    passwordTyped_ = false;
  } else {
    password_.SetText("");
    remember_.Uncheck();
  }
  password_.SetFocus();
}

// The count is looked at only after a failure, so a third try that succeeds still logs in. The
// third refusal shows its own message before this one.
void TSessionLoginDialog::CmOk() {
  if (CheckLogin()) {
    TDialog::CmOk();
  } else if (failedAttempts_ >= 3) {
    ShowLoginMessage(this, "Three attempts failed.", kLoginError);
    Destroy(IDCANCEL);
  }
}

// Missing fields count as failed attempts too, since they go through Refuse. Once Login has
// returned true, server_ is not null, and the lines after it depend on that.
bool TSessionLoginDialog::CheckLogin() {
  const std::string user = TextOf(user_, kUserNameLimit);
  const std::string password = TextOf(password_, kPasswordLimit);
  if (address_.GetSelIndex() < 0) {
    Refuse("Server Address is required.");
    return false;
  }
  if (user.empty()) {
    Refuse("Username is required.");
    return false;
  }
  if (password.empty()) {
    Refuse("Password is required.");
    return false;
  }
  // A token is accepted only when the dialog put it there; the same text typed by hand is refused.
  if (passwordTyped_ && IsPasswordToken(password)) {
    Refuse("Password is invalid.");
    return false;
  }
  if (!Login(true)) {
    return false;
  }
  TObDataLocation* location = server_->GetDataLocation();
  QmString kept;
  if (remember_.GetCheck() == BF_CHECKED) {
    kept = RequestPasswordToken(this, *server_);
  }
  // With the box clear, kept is empty and is passed on all the same.
  if (location != nullptr) {
    location->CacheVersion(kept, true);
  }
  return true;
}

void TSessionLoginDialog::Refuse(const std::string& message) {
  ++failedAttempts_;
  ShowLoginMessage(this, message, kLoginError);
  password_.SetText("");
}

bool TSessionLoginDialog::Login(bool showErrors) {
  const std::string user = TextOf(user_, kUserNameLimit);
  const std::string password = TextOf(password_, kPasswordLimit);
  TObDataLocation* location = server_ != nullptr ? server_->GetDataLocation() : GetSelectedLocation(address_);
  ServerComm* chosen = server_ != nullptr ? server_ : GetLocationServer(location);
  if (address_.GetSelIndex() < 0 || user.empty() || password.empty() || chosen == nullptr) {
    return false;
  }
  TWaitCursor wait;
  // The try runs on a copy, so a wrong name or password never reaches the server object that
  // others may hold.
  ServerComm copy;
  copy.CopyFrom(*chosen);
  copy.SetUserName(user.c_str());
  copy.SetPassword(password.c_str());
  std::string error = "Unable to verify user.";
  bool loggedOn = false;
  try {
    int32_t date = 0;
    QmString groups;
    QmString checksum;
    // This request serves as the login check; the three values it returns are not used.
    copy.GetDatabaseDate(date, groups, checksum);
    loggedOn = true;
    QmString key;
    QmString text;
    QmString link;
    copy.GetLoginMessage(key, text, link);
    std::string message = text.GetCString();
    // The server marks line breaks with '~': "Closed today~Back at 8" is shown on two lines.
    std::replace(message.begin(), message.end(), '~', '\n');
    if (!key.IsEmpty() && showErrors) {
      const TPreferences preferences;
      if (preferences.SetServerLoginMessage(key)) {
        preferences.SetWarning("ServerLoginWarning", true);
      }
      ShowServerWarning(this, "ServerLoginWarning", "Server Login Message", message.c_str(), link, false);
    }
  } catch (const QmException& e) {
    // A failed login message leaves the logon standing.
    if (!loggedOn) {
      error = e.GetErrorMessage();
    }
  }
  if (loggedOn) {
    if (server_ == nullptr) {
      server_ = chosen;
    }
    // The name goes in before SetLogon, which can fail because of it.
    server_->SetUserName(copy.GetUserName());
    server_->SetPassword(copy.GetPassword());
    try {
      if (location != nullptr) {
        location->SetLogon(true);
      }
    } catch (const QmException& e) {
      // A user name that cannot name the location's cache folder: the location is left as it was.
      loggedOn = false;
      error = e.GetErrorMessage();
    }
  }
  // Refuse also empties the password field, so after a silent failure the filled-in token stays.
  if (!loggedOn && showErrors) {
    Refuse(error);
  }
  return loggedOn;
}
