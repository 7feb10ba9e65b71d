#include "tests/apps/run_session/server_databases.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/prefs/preferences.h"
#include "tests/support/io_test_support.h"
#include "tests/support/peer_gzip.h"

namespace run_session_test {

namespace {

using server_peer::PeerConnection;

// A bundle: each file's name (folders joined by back-slashes, as the server names them) and bytes, each as ten
// decimal digits of length and the text.
std::string Bundle(const std::string& folder) {
  std::string bytes;
  const auto add = [&bytes](const std::string& block) {
    char length[11];
    std::snprintf(length, sizeof length, "%010d", static_cast<int>(block.size()));
    bytes += length + block;
  };
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".csv") {
      continue;
    }
    std::string name = std::filesystem::relative(entry.path(), folder).generic_string();
    for (char& c : name) {
      c = c == '/' ? '\\' : c;
    }
    add(name);
    add(io_test::ReadAll(entry.path().string()));
  }
  return bytes;
}

// The date and then the bundle of one kind of the server's files.
void ExpectFiles(server_peer::TestServerPeer& peer, const std::shared_ptr<const std::string>& bundle) {
  peer.Expect([](PeerConnection& c) {
    c.AcceptRequest();
    c.WriteStatus(0);
    c.WriteInt(20260101);
    c.WriteString("G1");
    c.WriteString("0");
  });
  peer.Expect([bundle](PeerConnection& c) {
    c.AcceptRequest();
    c.WriteStatus(0);
    c.SendFile(server_peer::GzipOf(*bundle), static_cast<int32_t>(bundle->size()));
  });
}

}  // namespace

void ExpectServerDatabases(server_peer::TestServerPeer& peer, const std::string& folder, bool rates) {
  QmString version;
  TPreferences().GetProductVersion(version);
  peer.Expect([text = std::string(version.GetCString())](PeerConnection& c) {
    c.AcceptRequest();
    c.WriteString(text);
  });
  const auto bundle = std::make_shared<const std::string>(Bundle(folder));
  ExpectFiles(peer, bundle);
  if (rates) {
    ExpectFiles(peer, bundle);
  }
}

int ServerDatabaseConnections(bool rates) {
  return rates ? 5 : 3;
}

}  // namespace run_session_test
