/*
 * Runs the dialog that edits a user's e-mail address and password on a server location.
 * EvInitDialog fills the location list and calls SelectServer, which loads the account of the
 * selected location and resets the change flags. The edit and check-box handlers then set those
 * flags, and CmOk reads them to decide which checks to run and which requests to send. Requests go
 * through a temporary copy of the ServerComm, so the location's own client takes over a new
 * password only after the server has accepted it.
 */
#include "client/server/edit_user_dialog.h"

#include <functional>
#include <string>

#include "client/server/login_dialog_support.h"
#include "client/server/server_comm.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/prefs/preferences.h"
#include "library/core/qm_exception.h"
#include "platform/ui/cursor.h"

namespace {

constexpr int kUserNameLimit = 30;
constexpr int kPasswordLimit = 25;
constexpr int kEmailLimit = 120;
// The length of a new password, and how much of it the rules look at.
constexpr size_t kPasswordLength = 6;
constexpr const char* kCaption = "Edit User Information";
constexpr const char* kUserInfoError = "Unable to reset User Information";
constexpr const char* kPasswordResetError = "Unable to reset Password";

// The cut keeps the limit for text put into the edit by the program as well as for typed text.
std::string TextOf(const TEdit& edit, int limit) {
  return edit.GetText().substr(0, static_cast<size_t>(limit));
}

// Plain ASCII letters only: digits, signs and the bytes of accented letters count as non-letters,
// whatever the locale.
bool IsLetter(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// The first rule the new password breaks; empty when it keeps them all.
std::string PasswordRuleBroken(const std::string& password, const std::string& again) {
  const std::string length = std::to_string(kPasswordLength);
  // Has to come first, because the loop below reads the first six characters without a further
  // check.
  if (password.size() < kPasswordLength) {
    return "Must be at least " + length + " characters long.";
  }
  size_t letters = 0;
  for (size_t i = 0; i < kPasswordLength; ++i) {
    letters += IsLetter(password[i]) ? 1 : 0;
  }
  // Only the first six characters count: "abcdef1" is refused here although a digit follows,
  // "a12345" is refused below for having one letter, and "ab1234" goes on to the comparison.
  if (letters == kPasswordLength) {
    return "At least one of the first " + length + " characters must be non-alphabetical.";
  }
  if (letters < 2) {
    return "At least two of the first " + length + " characters must be letters.";
  }
  if (again != password) {
    return "Must enter the same new password both times.";
  }
  return {};
}

}  // namespace

// The numbers are the control ids of the "EditUserBox" template and appear again in Table(); the
// three places must agree.
TEditUserDialog::TEditUserDialog(TWindow* parent, const char* resource)
    : TDialog(parent, resource),
      address_(this, 110),
      user_(this, 111),
      email_(this, 112),
      current_(this, 114),
      new_(this, 115),
      again_(this, 116),
      remember_(this, 117) {}

const TResponseTable& TEditUserDialog::Table() {
  using D = TEditUserDialog;
  // Built once, at the first call, and chained to the table of TDialog. Both new-password edits
  // share one handler, as a change in either means a change of password.
  static const TResponseTableFor<D> table(
      TDialog::Table(), {Command(IDOK, &D::CmOk), Notify(112, EN_CHANGE, &D::EnEmailChange),
                         Notify(114, EN_CHANGE, &D::EnCurrentPasswordChange),
                         Notify(115, EN_CHANGE, &D::EnPasswordChange), Notify(116, EN_CHANGE, &D::EnPasswordChange),
                         Notify(117, BN_CLICKED, &D::BnRememberClicked), Notify(110, CBN_SELCHANGE, &D::SelectServer)});
  return table;
}

bool TEditUserDialog::EvInitDialog(HWND focus) {
  TDialog::EvInitDialog(focus);
  user_.LimitText(kUserNameLimit);
  email_.LimitText(kEmailLimit);
  for (TEdit* password : {&current_, &new_, &again_}) {
    password->LimitText(kPasswordLimit);
    password->SetPasswordChar('*');
  }
  QmString lastUser;
  // Filled in before SelectServer runs, which uses this name for its query unless the server's
  // client already has one.
  if (!TPreferences().GetRemoteLastUser(lastUser).IsEmpty()) {
    user_.SetText(lastUser.GetCString());
  }
  AddServerLocations(address_);
  address_.SetSelIndex(0);
  // Called directly, since setting the selection from code does not send CBN_SELCHANGE.
  SelectServer();
  return true;
}

void TEditUserDialog::EnEmailChange() {
  emailChanged_ = true;
}

void TEditUserDialog::EnCurrentPasswordChange() {
  // There is now a typed password that could be remembered, so the box becomes available.
  remember_.EnableWindow(true);
}

void TEditUserDialog::EnPasswordChange() {
  passwordChanged_ = true;
  remember_.EnableWindow(true);
}

void TEditUserDialog::BnRememberClicked() {
  rememberChanged_ = true;
}

// Rebuilds the dialog for the selected location. Without a server client it returns at once and
// leaves the edits and flags as they were.
void TEditUserDialog::SelectServer() {
  TObDataLocation* location = GetSelectedLocation(address_);
  const ServerComm* server = GetLocationServer(location);
  if (server == nullptr) {
    return;
  }
  TWaitCursor wait;
  for (TEdit* edit : {&email_, &current_, &new_, &again_}) {
    edit->SetText("");
  }
  SetCaption(kCaption);
  rememberChanged_ = false;
  QmString token;
  // A client that already has a user name fixes the name for this dialog, and only then is the
  // location's cache asked for a token.
  if (*server->GetUserName() != '\0') {
    user_.SetText(server->GetUserName());
    user_.EnableWindow(false);
    token = GetRememberedToken(*location);
  } else {
    user_.EnableWindow(true);
  }
  // The client itself may hold a token that was not found in the cache. Marking the box as changed
  // makes CmOk write that token to the cache.
  if (token.IsEmpty() && IsPasswordToken(server->GetPassword())) {
    token = server->GetPassword();
    rememberChanged_ = true;
  }
  const bool remembered = !token.IsEmpty();
  current_.SetText(token.GetCString());
  // A token is not a password the user typed, so the edit is locked; CheckPassword later
  // recognises the token by this disabled state.
  current_.EnableWindow(!remembered);
  remember_.SetCheck(remembered ? BF_CHECKED : BF_UNCHECKED);
  remember_.EnableWindow(remembered);
  const std::string user = TextOf(user_, kUserNameLimit);
  const std::string current = TextOf(current_, kPasswordLimit);
  // The query needs a user name and some password, either the text in the edit or the one the
  // client already holds.
  if (!user.empty() && (!current.empty() || *server->GetPassword() != '\0')) {
    try {
      // The query runs on a copy, so a failure leaves the location's client with its own name and
      // password.
      ServerComm copy;
      copy.CopyFrom(*server);
      copy.SetUserName(user.c_str());
      if (!current.empty()) {
        copy.SetPassword(current.c_str());
      }
      QmString name;
      QmString email;
      copy.GetUserInfo(name, email);
      if (!email.IsEmpty()) {
        email_.SetText(email.GetCString());
      }
      current_.SetText(copy.GetPassword());
      if (!name.IsEmpty()) {
        SetCaption(std::string("Edit User: ") + name.GetCString());
      }
    } catch (...) {
      // The dialog opens without the server's values.
    }
  }
  // Reset last, because the SetText calls above can raise EN_CHANGE and would otherwise look like
  // input from the user.
  emailChanged_ = false;
  passwordChanged_ = false;
}

// Checks and sends the changed parts, e-mail first and password second, and updates the location's
// client and cache at the end. A failed check or a refused request shows its message and normally
// leaves the dialog open for another try.
void TEditUserDialog::CmOk() {
  TWaitCursor wait;
  const std::string user = TextOf(user_, kUserNameLimit);
  const std::string current = TextOf(current_, kPasswordLimit);
  const std::string again = TextOf(again_, kPasswordLimit);
  const std::string email = TextOf(email_, kEmailLimit);
  TObDataLocation* location = nullptr;
  ServerComm* server = nullptr;
  ServerComm copy;
  if (!user.empty()) {
    location = GetSelectedLocation(address_);
    server = GetLocationServer(location);
  }
  if (server != nullptr) {
    copy.CopyFrom(*server);
    copy.SetUserName(user.c_str());
    copy.SetPassword(current.c_str());
  }
  bool success = true;
  bool storeRemembered = false;
  // The server's refusal of a change is told under the caption; false then.
  const auto send = [this](const char* caption, const std::function<void()>& request) {
    // Only a QmException becomes a message box; an exception of another type leaves CmOk.
    try {
      request();
      return true;
    } catch (const QmException& e) {
      ShowLoginMessage(this, e.GetErrorMessage(), caption);
      return false;
    }
  };
  if (emailChanged_) {
    if (current.empty()) {
      ShowLoginMessage(this, "Password is required", kUserInfoError);
      success = false;
    } else {
      success = CheckEmail();
    }
    if (success && server != nullptr && !email.empty()) {
      success = send(kUserInfoError, [&] { copy.SetEmail(email.c_str()); });
    }
  }
  if (passwordChanged_) {
    if (current.empty()) {
      ShowLoginMessage(this, "Old Password is required", kPasswordResetError);
      success = false;
    } else {
      success = CheckPassword();
    }
    if (success && server != nullptr) {
      if (!again.empty()) {
        // CheckPassword has just found both new-password edits equal, so either text could be
        // sent.
        success = send(kPasswordResetError, [&] { copy.ChangePassword(again.c_str()); });
      }
      storeRemembered = true;
    }
    if ((!success || server == nullptr) && failedAttempts_ >= 3) {
      ShowLoginMessage(this, "Three attempts failed.", "Password Verification Error");
      Destroy(IDCANCEL);
      return;
    }
  } else if (rememberChanged_) {
    // Only the check box was touched: no account request is sent, just the cache is brought up to
    // date.
    storeRemembered = true;
  }
  if (!success) {
    return;
  }
  // From here on the location's client works with the name and password of the copy, and the token
  // request below uses them too.
  if (server != nullptr && passwordChanged_) {
    server->SetUserName(copy.GetUserName());
    server->SetPassword(copy.GetPassword());
  }
  if (storeRemembered && location != nullptr) {
    // An unticked box writes an empty text to the cache, which forgets the token.
    if (remember_.GetCheck() != BF_CHECKED) {
      QmString forgotten;
      location->CacheVersion(forgotten, true);
    } else if (server != nullptr && *server->GetPassword() != '\0') {
      // A password that is already a token is cached as it is; otherwise the server is asked for
      // one. If that request fails the result is empty, and caching it also removes an older
      // token.
      QmString kept = IsPasswordToken(server->GetPassword()) ? QmString(server->GetPassword())
                                                             : RequestPasswordToken(this, *server);
      location->CacheVersion(kept, true);
    }
  }
  Destroy(IDOK);
}

bool TEditUserDialog::CheckEmail() {
  const std::string email = TextOf(email_, kEmailLimit);
  const size_t at = email.find('@');
  const char* message = nullptr;
  if (email.empty()) {
    message = "E-mail address required.";
  } else if (email.find(';') != std::string::npos) {
    message = "No semi-colons allowed in an e-mail address.";
  } else if (email.find(' ') != std::string::npos) {
    message = "No spaces allowed in an e-mail address.";
  } else if (at == std::string::npos) {
    message = "'@' required in an e-mail address.";
  } else if (email.find('.', at) == std::string::npos) {
    message = "At least 1 period required after '@' in an e-mail address.";
  }
  if (message != nullptr) {
    ShowLoginMessage(this, message, "Invalid User Information");
  }
  return message == nullptr;
}

bool TEditUserDialog::CheckPassword() {
  std::string message;
  // A disabled edit holds a remembered token, which is not accepted as proof of the old password.
  // Only this refusal raises failedAttempts_; breaking a password rule does not.
  if (!current_.IsWindowEnabled()) {
    message = "Old password not valid.";
    ++failedAttempts_;
  } else {
    message = PasswordRuleBroken(TextOf(new_, kPasswordLimit), TextOf(again_, kPasswordLimit));
  }
  if (message.empty()) {
    return true;
  }
  ShowLoginMessage(this, message, "Password Error");
  for (TEdit* edit : {&current_, &new_, &again_}) {
    edit->SetText("");
  }
  return false;
}
