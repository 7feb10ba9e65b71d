// What the tests of the server client share: a private profile whose temporary-files folder is the test's own,
// the test server peer with a client of it (user alice, short time-outs), and a job that records what the
// submission tells it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/server/server_comm.h"
#include "client/server/server_job_sink.h"
#include "engine/crypto/qel_client_negotiator.h"
#include "engine/prefs/preferences.h"
#include "tests/engine/prefs/profile_fixture.h"
#include "tests/support/peer_gzip.h"
#include "tests/support/test_server_peer.h"

namespace server_test {

using Files = std::shared_ptr<std::vector<std::string>>;

// The job id the peer gives, and the result matrix it sends (compressed).
constexpr int32_t kJobId = 77;
inline const std::string kMatrix = "ZMx result matrix " + std::string(3000, 'm');

// The server's side of request 13 up to the wait: the flags, the job id, the two checksum texts, then the files
// (the session, and the bundle when there is one), which are kept in files.
inline void TakeJob(server_peer::PeerConnection& c, size_t fileCount, const Files& files) {
  c.AcceptRequest();
  c.ReadInt();
  c.WriteInt(kJobId);
  c.ReadString();
  c.ReadString();
  for (size_t i = 0; i < fileCount; ++i) {
    files->push_back(c.ReceiveFile());
  }
}

// The end of the wait, the status and the result code; result 0 sends the matrix compressed.
inline void EndJob(server_peer::PeerConnection& c, int32_t result) {
  c.WriteInt(0);
  c.WriteStatus(0);
  c.WriteInt(result);
  if (result == 0) {
    c.SendFile(server_peer::GzipOf(kMatrix), static_cast<int32_t>(kMatrix.size()));
  }
}

// Request 17 on its own connection.
inline void ControlJob(server_peer::PeerConnection& c) {
  c.AcceptRequest();
  c.ServeJobControl();
}

// Everything a submission told its job, in order: "progress <text> <current> <overall>", "receiving",
// "message <caption>: <text>". onProgress runs for every record (a test presses Cancel there).
class RecordingJob : public TServerJobSink {
 public:
  void ShowProgress(const TJobProgress& progress) override {
    events.push_back("progress " + std::string(progress.text) + " " + std::to_string(progress.stepPercent) + " " +
                     std::to_string(progress.overallPercent));
    if (onProgress) {
      onProgress(progress.text);
    }
  }
  void ReceivingMatrix() override { events.push_back("receiving"); }
  void ShowMessage(const char* text, const char* caption) override {
    events.push_back("message " + std::string(caption) + ": " + text);
  }

  std::vector<std::string> events;
  std::function<void(const std::string& text)> onProgress;
};

class ServerFixture : public prefs_test::ProfileFixture {
 protected:
  static constexpr const char* kPassword = "s3cret-pw";

  ServerFixture() {
    std::filesystem::create_directories(Temp());
    TPreferences().SetDataTemp(Temp().c_str());
    ServerChannelSettings settings;
    settings.negotiator = std::make_shared<QelClientNegotiator>();
    settings.acceptanceTimeout = 300;
    settings.valueTimeout = 3000;
    ServerComm::SetChannelSettings(settings);
    server_.SetAddress(Address().c_str());
    server_.SetUserName("alice");
    server_.SetPassword(kPassword);
  }
  ~ServerFixture() override { ServerComm::SetChannelSettings(ServerChannelSettings()); }

  std::string Address() const { return "obp://127.0.0.1:" + std::to_string(peer_.Port()); }
  // The temporary-files folder, with a trailing separator.
  std::string Temp() const { return dir_.Path("temp") + "/"; }
  // The names of the files in it.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Temp())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  // Every folder then has that many bytes free.
  static void SetFreeSpace(uint64_t bytes) {
    ServerChannelSettings settings = *ServerComm::GetChannelSettings();
    settings.freeDiskSpace = [bytes](const char*, uint64_t& freeBytes) {
      freeBytes = bytes;
      return true;
    };
    ServerComm::SetChannelSettings(settings);
  }
  server_peer::PeerRecord Record() {
    const auto records = peer_.WaitForRecords(1);
    EXPECT_EQ(records.size(), 1u);
    return records.empty() ? server_peer::PeerRecord() : records[0];
  }

  server_peer::TestServerPeer peer_;
  ServerComm server_;
};

}  // namespace server_test
