// The database of a session that runs as a job on a computation server, opened as the program opens it: from the
// server's data location, logged on, its cache of the server's files brought up to date.
#pragma once

#include <functional>
#include <string>

class ServerComm;
class TObDatabase;
class TSession;

namespace run_session {

// The login of a server location: the user and the password the login dialog would take.
struct ServerLogin {
  std::string address;
  std::string user;
  std::string password;
};

// A catalogue of the one server location at the login's address, logged on with its user and password as the
// login dialog logs on; the server's databases (and, for an MP-SIR session, its referent rates) brought into the
// location's cache as the program's verification brings them; the session's database opened from the cache
// (OpenCatalogueDatabase). use then sees the database and the location's server client, through which the job is
// submitted as the program's server Execute submits it. An address that is no server's, a login without a password,
// a server that refuses the login or the program's version, or
// whose cache cannot be brought up to date, is refused in one sentence with the catalogue's words.
void OpenServerDatabase(const TSession& session, const ServerLogin& login,
                        const std::function<void(TObDatabase&, ServerComm&)>& use);

}  // namespace run_session
