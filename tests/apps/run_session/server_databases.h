// The server's side of the program's verification of a server location, for run-session --server against the test
// server peer: its version, the date of its databases and their bundle, and for an MP-SIR session the same of its
// referent rates, so that the run opens the session's database from the location's cache as the program does.
#pragma once

#include <string>

#include "tests/support/test_server_peer.h"

namespace run_session_test {

// The next connections of the peer answer the verification: the program's version (request 19), the databases'
// date and bundle (requests 11 and 14; the bundle holds every file of the database folder but the CSV copies of its
// data files) and, with rates, the referent rates' date and bundle (requests 24 and 23, the same files).
void ExpectServerDatabases(server_peer::TestServerPeer& peer, const std::string& folder, bool rates);

// The number of connections the verification takes.
int ServerDatabaseConnections(bool rates);

}  // namespace run_session_test
