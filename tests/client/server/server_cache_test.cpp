// A server location of the catalogue served by this client: the server's database bundle fills the cache, and the
// bundles that would write outside it, or whose blocks are damaged, are refused with everything outside the cache
// left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/server/server_comm.h"
#include "engine/catalog/headless_catalog_ui.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_data_location.h"
#include "tests/client/server/server_fixture.h"
#include "tests/engine/catalog/catalog_test_support.h"
#include "tests/support/io_test_support.h"
#include "tests/support/peer_gzip.h"

namespace {

using server_peer::PeerConnection;

class ServerCacheThroughClientTest : public server_test::ServerFixture {
 protected:
  ServerCacheThroughClientTest() {
    catalogue_.SetProgramVersion("5.4.7.0");
    catalogue_.SetUserInterface(&ui_);
    catalogue_.SetServerCommFactory(
        [](TObDataLocation* location) { return std::make_unique<ServerComm>(nullptr, location); });
    peer_.Expect([](PeerConnection& c) {
      c.AcceptRequest();
      c.WriteString("5.4.7.0");
    });
    catalogue_.AddLocation(Address().c_str());
    location_ = catalogue_.GetLocation(0);
    location_->GetServerComm()->SetUserName("alice");
    location_->GetServerComm()->SetPassword(kPassword);
    location_->SetLogon(true);
  }

  // The server's answers to the next verification: the date of its databases, then their bundle.
  void ExpectBundle(int32_t date, const std::string& uncompressed) {
    peer_.Expect([date](PeerConnection& c) {
      c.AcceptRequest();
      c.WriteStatus(0);
      c.WriteInt(date);
      c.WriteString("G1");
      c.WriteString("0");
    });
    peer_.Expect([uncompressed](PeerConnection& c) {
      c.AcceptRequest();
      c.WriteStatus(0);
      c.SendFile(server_peer::GzipOf(uncompressed), static_cast<int32_t>(uncompressed.size()));
    });
  }

  THeadlessCatalogUI ui_;
  TObData catalogue_;
  TObDataLocation* location_ = nullptr;
};

TEST_F(ServerCacheThroughClientTest, TheBundleFillsTheCacheAndHostileBundlesAreRefused) {
  const std::string cache = location_->GetPath().GetCString();
  ASSERT_EQ(cache.rfind(Temp() + "cache/", 0), 0u) << cache;
  const std::string sentinel = Temp() + "sentinel";
  struct Case {
    const char* name;
    std::string bundle;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"sound", catalog_test::Bundle({{"database.ini", "[Database 1]\r\n"}, {"data\\cases.qds", "cases"}}), true},
      {"parent", catalog_test::Bundle({{"..\\..\\sentinel", "x"}}), false},
      {"absolute", catalog_test::Bundle({{sentinel, "x"}}), false},
      {"letters in length", "00000000x5abcde", false},
      {"huge length", "9999999999abc", false},
      {"missing contents", "0000000005a.txt", false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    io_test::WriteAll(sentinel, "sentinel");
    ExpectBundle(static_cast<int32_t>(20240101 + i), c.bundle);
    const std::unique_ptr<TCatalogProgressDialog> dialog = ui_.CreateMultiProgressDialog(nullptr, "Verify");
    const size_t messages = ui_.messages.size();
    EXPECT_EQ(location_->VerifyServerDatabases(*dialog), c.accepted);
    EXPECT_EQ(io_test::ReadAll(sentinel), "sentinel");
    if (c.accepted) {
      EXPECT_EQ(io_test::ReadAll(cache + "data/cases.qds"), "cases");
    } else {
      EXPECT_EQ(ui_.messages.size(), messages + 1);
      EXPECT_FALSE(std::filesystem::exists(cache));
    }
  }
  EXPECT_EQ(peer_.WaitForRecords(1 + 2 * cases.size()).size(), 1 + 2 * cases.size());
}

}  // namespace
