/*
 * Opens a server's database for the length of one callback. A catalogue local to the call gets the
 * server as its single location, is verified with the given login, and then supplies both the
 * session's database and the location's client. Since that catalogue ends with the call, the
 * callback must not keep either reference.
 */
#include "apps/run_session/server_database.h"

#include <string>

#include "client/server/server_comm.h"
#include "client/server/server_settings.h"
#include "engine/catalog/headless_catalog_ui.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "engine/subset/session_database_setup.h"
#include "library/core/qm_exception.h"

namespace run_session {

namespace {

constexpr const char* kClassName = "OpenServerDatabase";

// What the catalogue told the user, one sentence after another.
std::string Told(const TObData& catalogue, const THeadlessCatalogUI& ui) {
  std::string text = catalogue.GetMessageText().GetCString();
  for (const TRecordedMessage& message : ui.messages) {
    // The space goes in only once there is text: an empty catalogue text with the messages "A" and
    // "B" gives "A B".
    text += (text.empty() ? "" : " ") + message.text;
  }
  for (char& c : text) {
    if (c == '\n' || c == '\r' || c == '\t') {
      c = ' ';
    }
  }
  return text;
}

}  // namespace

void OpenServerDatabase(const TSession& session, const ServerLogin& login,
                        const std::function<void(TObDatabase&, ServerComm&)>& use) try {
  // An address the server client cannot read is refused in its words, before the catalogue takes it for a folder.
  ServerComm().SetAddress(login.address.c_str());
  // An unset password variable arrives here as an empty string too, so both cases get this
  // message.
  if (login.password.empty()) {
    QmException::ThrowFormatted("Unknown password: no password was given for the user \"%s\" of the server %s",
                                kClassName, login.user.c_str(), login.address.c_str());
  }
  TObData catalogue;
  QmString version;
  catalogue.SetProgramVersion(TPreferences().GetProductVersion(version));
  THeadlessCatalogUI ui;
  // Answers the login request without a dialog; login is captured by reference and outlives ui.
  ui.login = [&login](TObDataLocation& location) {
    location.GetServerComm()->SetUserName(login.user.c_str());
    location.GetServerComm()->SetPassword(login.password.c_str());
    location.SetLogon(true);
    return true;
  };
  // The interface and the server client are set first, so that both are in place when the location
  // is added and verified.
  catalogue.SetUserInterface(&ui);
  InstallServerClient(catalogue);
  catalogue.AddLocation(login.address.c_str());
  if (!catalogue.VerifyDataLocations(nullptr, session.GetSessionType() == TSession::kMpSir)) {
    QmException::ThrowFormatted("The databases of the server %s could not be brought up to date: %s", kClassName,
                                login.address.c_str(), Told(catalogue, ui).c_str());
  }
  TObDataLocation* location = catalogue.GetLocation(0);
  // A missing location and a client of another type both end as null, which the next test refuses
  // before server is dereferenced.
  auto* server = location != nullptr ? dynamic_cast<ServerComm*>(location->GetServerComm()) : nullptr;
  if (server == nullptr) {
    QmException::ThrowFormatted("%s is no server address", kClassName, login.address.c_str());
  }
  OpenCatalogueDatabase(session, catalogue, ("the server " + login.address).c_str(),
                        [&](TObDatabase& database) { use(database, *server); });
}
QM_TRAIL("OpenServerDatabase()", kClassName)

}  // namespace run_session
