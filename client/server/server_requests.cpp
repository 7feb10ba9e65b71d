// The requests of a server location, its login dialog and its user dialog: each opens its own connection, exchanges
// a short fixed sequence of values and closes the connection when it returns.
#include "client/server/pc_sock.h"
#include "client/server/server_comm.h"
#include "library/core/qm_orbalux_exception.h"

namespace {

constexpr const char* kClass = "ServerComm";

// An out argument holds what the server sent, the empty text included.
void ReadText(PCSock& socket, QmString& text) {
  text.Clear();
  socket.ReadString(text);
}

}  // namespace

// An empty version accepts every server, but the request is still made, so a failed connection
// shows here too. The comparison is for exact equality: "8.4" and "8.4.0" do not match. On a
// mismatch the argument is overwritten with the error text before the throw, so the caller's
// version is lost.
void ServerComm::CheckVersion(QmString& version) {
  QmString server;
  GetServerVersion(server);
  if (!version.IsEmpty() && version != server) {
    QmString text;
    text << "Version " << version << " is not supported by the server " << address_ << ".";
    version = text;
    QmOrbaluxException::Throw(version, kClass, 11);
  }
}

// The reply is the bare text with no status before it. The returned reference is the argument
// itself.
QmString& ServerComm::GetServerVersion(QmString& version) {
  PCSock socket;
  OpenRequest(socket, 19);
  ReadText(socket, version);
  return version;
}

void ServerComm::GetDatabaseDate(int32_t& date, QmString& groups, QmString& checksum) {
  GetFilesDate(11, date, groups, checksum);
}

void ServerComm::GetRatesDate(int32_t& date, QmString& groups, QmString& checksum) {
  GetFilesDate(24, date, groups, checksum);
}

// The database (code 11) and the rates (code 24) share one reply layout: status, date, groups,
// checksum. The reads must keep that order, as the values carry no names.
void ServerComm::GetFilesDate(int32_t code, int32_t& date, QmString& groups, QmString& checksum) {
  PCSock socket;
  OpenRequest(socket, code);
  socket.ReadStatus();
  const int32_t received = socket.ReadInt();
  // Zero and negative dates are refused before any out argument is touched. A failure in the later
  // reads can still leave a new date beside old texts.
  if (received < 1) {
    QmOrbaluxException::Throw("Invalid DBFF Date", kClass, 7);
  }
  date = received;
  ReadText(socket, groups);
  ReadText(socket, checksum);
}

const char* ServerComm::GetDatabaseFile(ServCommProgressInterface& progress, QmString& fileName) {
  return GetFile(14, true, progress, fileName);
}

const char* ServerComm::GetRatesFile(ServCommProgressInterface& progress, QmString& fileName) {
  return GetFile(23, true, progress, fileName);
}

const char* ServerComm::GetUpdateFile(ServCommProgressInterface& progress, QmString& fileName) {
  return GetFile(18, false, progress, fileName);
}

// Request 18 sends no status, so its reply begins with the file's two sizes; reading a status
// there would shift every later value. The file is kept as received, without expansion, and
// fileName stays unchanged when the server announces zero bytes.
const char* ServerComm::GetFile(int32_t code, bool withStatus, ServCommProgressInterface& progress,
                                QmString& fileName) {
  PCSock socket;
  OpenRequest(socket, code);
  if (withStatus) {
    socket.ReadStatus();
  }
  return ReceiveFile(socket, fileName, progress, false);
}

void ServerComm::ChangePassword(const char* password) {
  PCSock socket;
  OpenRequest(socket, 12);
  socket.WriteString(password);
  socket.ReadStatus();
  // Replaced only once the status has been read: if that throws, the object keeps the old
  // password.
  password_ = password;
}

void ServerComm::GetUserInfo(QmString& displayName, QmString& email) {
  PCSock socket;
  OpenRequest(socket, 15);
  socket.ReadStatus();
  ReadText(socket, displayName);
  ReadText(socket, email);
}

void ServerComm::SetEmail(const char* email) {
  PCSock socket;
  OpenRequest(socket, 16);
  socket.WriteString(email);
  socket.ReadStatus();
}

// Three texts without a status. The login dialog takes an empty key to mean that there is no
// message to show.
void ServerComm::GetLoginMessage(QmString& key, QmString& text, QmString& link) {
  PCSock socket;
  OpenRequest(socket, 21);
  ReadText(socket, key);
  ReadText(socket, text);
  ReadText(socket, link);
}

void ServerComm::GetPasswordToken(QmString& token) {
  PCSock socket;
  OpenRequest(socket, 22);
  socket.ReadStatus();
  ReadText(socket, token);
}
