// A server location of the catalogue served by this client: the server's database bundle fills the cache, and the
// bundles that would write outside it, or whose blocks are damaged, are refused with everything outside the cache
// left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/server/serv_comm_progress.h"
#include "client/server/server_comm.h"
#include "engine/catalog/headless_catalog_ui.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "tests/client/server/server_fixture.h"
#include "tests/engine/catalog/catalog_test_support.h"
#include "tests/support/io_test_support.h"
#include "tests/support/peer_gzip.h"

namespace {

using server_peer::PeerConnection;

// Sets up one catalogue location that points at the test peer, with a logged-on user and a
// headless user interface. The set-up uses the peer's first connection, so each test starts with
// one record already taken.
class ServerCacheThroughClientTest : public server_test::ServerFixture {
 protected:
  ServerCacheThroughClientTest() {
    catalogue_->SetProgramVersion("5.4.7.0");
    catalogue_->SetUserInterface(&ui_);
    // A test casts the location's client back to ServerComm, which is valid because this factory
    // makes one.
    catalogue_->SetServerCommFactory(
        [](TObDataLocation* location) { return std::make_unique<ServerComm>(nullptr, location); });
    // The version answer has to be queued before AddLocation, because setting up the location
    // already asks the peer.
    peer_.Expect([](PeerConnection& c) {
      c.AcceptRequest();
      c.WriteString("5.4.7.0");
    });
    catalogue_->AddLocation(Address().c_str());
    location_ = catalogue_->GetLocation(0);
    location_->GetServerComm()->SetUserName("alice");
    location_->GetServerComm()->SetPassword(kPassword);
    location_->SetLogon(true);
  }

  // The server's answers to the next verification: the date of its databases, then their bundle.
  void ExpectBundle(int32_t date, const std::string& uncompressed) {
    // A verification takes two connections, one per script queued here. The values are captured by
    // copy because the scripts run after this function has returned.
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

  // The catalogue is given a pointer to ui_, so ui_ is declared first and outlives it. location_
  // belongs to the catalogue and dangles once that is reset.
  THeadlessCatalogUI ui_;
  std::unique_ptr<TObData> catalogue_ = std::make_unique<TObData>();
  TObDataLocation* location_ = nullptr;
};

TEST_F(ServerCacheThroughClientTest, TheBundleFillsTheCacheAndHostileBundlesAreRefused) {
  const std::string cache = location_->GetPath().GetCString();
  // A find limited to position 0 is a prefix test: the cache must lie inside the test's own
  // temporary folder before hostile bundles are tried on it.
  ASSERT_EQ(cache.rfind(Temp() + "cache/", 0), 0u) << cache;
  const std::string sentinel = Temp() + "sentinel";
  struct Case {
    const char* name;
    std::string bundle;
    bool accepted;
  };
  // The last three bundles are damaged by hand. A length takes ten characters: "00000000x5" has a
  // letter in it, 9999999999 is far beyond the three bytes that follow, and 0000000005 covers just
  // the name "a.txt", after which the bundle ends.
  const std::vector<Case> cases = {
      {"sound", catalog_test::Bundle({{"database.ini", "[Database 1]\r\n"}, {"data\\cases.qds", "cases"}}), true},
      {"parent", catalog_test::Bundle({{"..\\..\\sentinel", "x"}}), false},
      {"absolute", catalog_test::Bundle({{sentinel, "x"}}), false},
      {"letters in length", "00000000x5abcde", false},
      {"huge length", "9999999999abc", false},
      {"missing contents", "0000000005a.txt", false},
  };
  // The sound bundle comes first, so the next round starts with a filled cache. The date rises by
  // one each round, from 20240101 to 20240106, so no round announces a date seen before.
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // Written anew each round, so that damage done by one bundle could not show up under the name
    // of another.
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
      // A refusal removes the whole cache folder, including the files the sound bundle had put
      // there, and not just the entries of the refused bundle.
      EXPECT_FALSE(std::filesystem::exists(cache));
    }
  }
  // One connection for the set-up and two for each of the six cases make 13: the refused bundles
  // were fetched once and not asked for again.
  EXPECT_EQ(peer_.WaitForRecords(1 + 2 * cases.size()).size(), 1 + 2 * cases.size());
}

// A job's copy of the location's client is made on the GUI thread and takes the files of the cache checksums there:
// its submission, on a worker thread, sends their checksums and touches no location, even one that is gone.
TEST_F(ServerCacheThroughClientTest, AJobsCopyTakesTheChecksumFilesWhenItIsMade) {
  // DbList leads through Case# to data\cases.qds, and RateList through Rate# to rates\ref.qds, so
  // each of the two checksum texts has a file of its own.
  const std::string ini =
      "[CacheFiles]\r\n1=DbList\r\n2=RateList\r\nDbList1=Database\r\nDatabase1=Case#\r\n"
      "RateList1=ReferentRateTable\r\nReferentRateTable1=Rate#\r\n\r\n[Database 1]\r\nCase1=data\\cases.qds\r\n\r\n"
      "[ReferentRateTable 1]\r\nRate1=rates\\ref.qds\r\n";
  ExpectBundle(20240101,
               catalog_test::Bundle(
                   {{"database.ini", ini}, {"data\\cases.qds", "cases"}, {"rates\\ref.qds", "referent rates"}}));
  // The cache has to be filled first, because the copy made below takes its checksum files from
  // there.
  ASSERT_TRUE(location_->VerifyServerDatabases(*ui_.CreateMultiProgressDialog(nullptr, "Verify")));

  const TSession session(statistic_codes::kMpSir);
  ServerComm job;
  job.CopyForJob(*static_cast<ServerComm*>(location_->GetServerComm()), session);
  EXPECT_EQ(job.GetDataLocation(), nullptr);
  EXPECT_STREQ(job.GetUserName(), "alice");
  // Destroys the location as well, so location_ must not be used from here on; the submission has
  // to manage with what the copy took.
  catalogue_.reset();

  const server_test::Files files = std::make_shared<std::vector<std::string>>();
  // One file is expected, the session without a bundle. Result 7 is not 0, so EndJob sends no
  // matrix.
  peer_.Expect([files](PeerConnection& c) {
    server_test::TakeJob(c, 1, files);
    server_test::EndJob(c, 7);
  });
  std::atomic<int32_t> state{ServCommProgress::kRun};
  server_test::RecordingJob sink;
  QmString output;
  int32_t result = 0;
  std::thread worker([&] { result = job.SubmitSession(session, output, sink, state); });
  worker.join();
  EXPECT_EQ(result, 7);
  const std::vector<server_peer::PeerRecord> records = peer_.WaitForRecords(4);
  ASSERT_EQ(records.size(), 4u);
  const std::vector<std::string>& arrived = records.back().arrived;
  const auto login = std::find(arrived.begin(), arrived.end(), std::string("string ") + kPassword);
  // Counts the password itself plus the three values compared below. It also fails when the
  // password was not found, where the distance is 0, and so keeps login + 4 inside the vector.
  ASSERT_GE(std::distance(login, arrived.end()), 4);
  EXPECT_EQ(std::vector<std::string>(login + 1, login + 4),
            (std::vector<std::string>{"int 1", "string " + catalog_test::CrcText({ini, "cases"}),
                                      "string " + catalog_test::CrcText({"referent rates"})}));
}

}  // namespace
