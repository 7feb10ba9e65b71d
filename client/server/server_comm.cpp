/*
 * Turns an address into a host and port, and opens a connection for one request up to the point
 * where the request's own values may follow. OpenRequest needs the address set first, and the
 * credentials too when the request logs in; it looks the code up in the table, connects, and goes
 * through acceptance, encryption and login in that order. The channel settings are shared by the
 * process behind a mutex and handed out as read-only snapshots, so a later change leaves a
 * snapshot already taken as it was.
 */
#include "client/server/server_comm.h"

#include <mutex>
#include <string>
#include <string_view>

#include "client/server/pc_sock.h"
#include "engine/crypto/qel_client_negotiator.h"
#include "library/core/qm_orbalux_exception.h"
#include "library/core/qm_string_tokenizer.h"

namespace {

constexpr const char* kClass = "ServerComm";
constexpr std::string_view kSlashPrefix = "obp://";
constexpr std::string_view kBackslashPrefix = "obp:\\\\";

[[noreturn]] void Fail(const char* message, int32_t code) {
  QmOrbaluxException::Throw(message, kClass, code);
}

std::mutex settingsMutex;

// Callers hold settingsMutex while they use the returned reference.
std::shared_ptr<const ServerChannelSettings>& CurrentSettings() {
  static std::shared_ptr<const ServerChannelSettings> settings = std::make_shared<const ServerChannelSettings>();
  return settings;
}

// The decimal port of text; 0 for a text without digits or a value outside 1..65535.
uint16_t ParsePort(std::string_view text) {
  uint32_t value = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') {
      Fail("Only digits 0-9 allowed in port", 2);
    }
    value = value * 10 + static_cast<uint32_t>(digit - '0');
    // Testing after each digit keeps the value at 655359 or less, so a long row of digits cannot
    // wrap round. "70000" ends here at its fifth digit.
    if (value > 65535) {
      return 0;
    }
  }
  return static_cast<uint16_t>(value);
}

}  // namespace

ServerChannelSettings::ServerChannelSettings() : negotiator(std::make_shared<QelClientNegotiator>()) {}

ServerComm::ServerComm(const char* address, TObDataLocation* dataLocation) : dataLocation_(dataLocation) {
  if (address != nullptr) {
    SetAddress(address);
  }
}

void ServerComm::SetChannelSettings(const ServerChannelSettings& settings) {
  // The copy is made before the lock is taken, which keeps the locked part down to a pointer
  // assignment.
  auto copy = std::make_shared<const ServerChannelSettings>(settings);
  const std::lock_guard lock(settingsMutex);
  CurrentSettings() = std::move(copy);
}

std::shared_ptr<const ServerChannelSettings> ServerComm::GetChannelSettings() {
  const std::lock_guard lock(settingsMutex);
  return CurrentSettings();
}

ServerComm& ServerComm::CopyFrom(const ServerComm& other) {
  // This must come first, since it sets host and port from the address text and would overwrite a
  // host found by a retry. It also means that copying from an object without an address raises
  // code 3.
  SetAddress(other.address_);
  host_ = other.host_;
  port_ = other.port_;
  password_ = other.password_;
  userName_ = other.userName_;
  dataLocation_ = other.dataLocation_;
  checksumFiles_ = other.checksumFiles_;
  flags_ = other.flags_;
  return *this;
}

ServerComm& ServerComm::CopyForJob(const ServerComm& other, const TSession& session) {
  CopyFrom(other);
  dataLocation_ = nullptr;
  // When the other is itself a job copy, CopyFrom has already brought its files, and it has no
  // data location to take them from.
  if (!checksumFiles_) {
    checksumFiles_ = TakeChecksumFiles(other.dataLocation_, session);
  }
  return *this;
}

void ServerComm::SetAddress(const char* address) {
  address_ = address;
  const std::string_view text = address_.GetCString();
  if (!text.starts_with(kSlashPrefix) && !text.starts_with(kBackslashPrefix)) {
    Fail("Unknown Address (Prefix)", 3);
  }
  // Both prefixes are 6 characters long, so one size skips either.
  QmStringTokenizer tokens(address_.GetCString() + kSlashPrefix.size(), ":");
  host_ = tokens.HasMoreTokens() ? tokens.GetNextToken().GetCString() : "";
  if (host_.IsEmpty()) {
    Fail("Address must be supplied", 3);
  }
  std::string portText;
  if (tokens.HasMoreTokens()) {
    portText = tokens.GetNextToken().GetCString();
  } else {
    address_ << ":";
  }
  if (portText.empty()) {
    address_ << "2038";
    port_ = kDefaultPort;
    return;
  }
  // One closing slash is dropped, so "2038/" reads as 2038. A port text of "/" alone becomes empty
  // and is refused as 0; it does not get the default port.
  if (portText.back() == '\\' || portText.back() == '/') {
    portText.pop_back();
  }
  // A value beyond 16 bits is refused like 0, not wrapped into another port.
  port_ = ParsePort(portText);
  if (port_ == 0) {
    Fail("Unknown port", 2);
  }
}

void ServerComm::Connect(PCSock& socket) {
  if (port_ == 0) {
    Fail("Undefined Port", 2);
  }
  if (host_.IsEmpty()) {
    Fail("Undefined Address", 3);
  }
  std::string failure;
  try {
    socket.Connect(host_, port_);
    return;
  } catch (const PCSockException& e) {
    // The text is copied because the exception is gone once the handler ends, and it is still
    // needed if no retry is possible.
    failure = e.GetErrorMessage();
  }
  const std::shared_ptr<const ServerChannelSettings> settings = GetChannelSettings();
  std::string host = host_.GetCString();
  const size_t at = settings->primaryDomain.empty() ? std::string::npos : host.find(settings->primaryDomain);
  if (at == std::string::npos) {
    Fail(failure.c_str(), -10);
  }
  // With primary domain "one.test" and alternate "two.test", the host "calc.one.test" is tried
  // again as "calc.two.test".
  host.replace(at, settings->primaryDomain.size(), settings->alternateDomain);
  try {
    socket.Connect(host.c_str(), port_);
  } catch (const PCSockException& e) {
    Fail(e.GetErrorMessage(), -10);
  }
  // Keeping the host that answered lets later requests go straight to it; the address text stays
  // as it was.
  SetHost(host.c_str());
}

void ServerComm::OpenRequest(PCSock& socket, int32_t code) {
  const std::shared_ptr<const ServerChannelSettings> settings = GetChannelSettings();
  bool needsEncryption = false;
  bool needsLogin = false;
  const bool known = GetServerRequestInfo(code, needsEncryption, needsLogin);
  // In the present table this stops request 20, which asks for the login but not for encryption.
  if (needsLogin && !needsEncryption) {
    QmOrbaluxException::ThrowFormatted("Request %d would send the password unencrypted", kClass, -10, code);
  }
  Connect(socket);
  socket.WriteInt(code);
  if (!known) {
    Fail("Unknown server request", -10);
  }
  // The time-out is set on the open socket, so it has to follow Connect. Acceptance gets the short
  // limit, and the longer one replaces it before further values are read.
  socket.SetTimeout(settings->acceptanceTimeout);
  try {
    socket.ReadStatus();
  } catch (const QmException&) {
    // A time-out, a closed connection and a refusal by the server all end in this one message; the
    // server's own text is not passed on.
    Fail("Connection refused!", -10);
  }
  socket.SetTimeout(settings->valueTimeout);
  // The channel starts only after the status has been read in the clear, and before the login, so
  // that name and password travel inside it.
  if (needsEncryption) {
    socket.SetNegotiator(*settings->negotiator);
  }
  if (needsLogin) {
    if (userName_.IsEmpty()) {
      Fail("Unknown username", 4);
    }
    if (password_.IsEmpty()) {
      Fail("Unknown password", 5);
    }
    socket.WriteString(userName_);
    socket.WriteString(password_);
  }
}

// Both answers are set to false before the look-up, so an unknown code leaves them defined.
bool ServerComm::GetServerRequestInfo(int32_t code, bool& needsEncryption, bool& needsLogin) noexcept {
  needsEncryption = false;
  needsLogin = false;
  switch (code) {
    case 10:
    case 18:
    case 19:
    case 21:
      return true;
    case 20:
      needsLogin = true;
      return true;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 22:
    case 23:
    case 24:
      needsEncryption = true;
      needsLogin = true;
      return true;
    default:
      return false;
  }
}
