// Damaged transaction logs: the kept fixtures of tests/fixtures/qlg (made by make_damaged_logs.py from one valid
// log, one fault each) raise a clear exception naming the log and leave it as it was; random damage never crashes
// or hangs the walk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/library/search/damaged_log_walker.h"
#include "tests/library/search/log_test_support.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

std::string Fixture(const std::string& name) {
  return io_test::ReadAll(std::string(ORBALUX_FIXTURES "/qlg/") + name + ".qlg");
}

class DamagedLogTest : public ::testing::Test {
 protected:
  void SetUp() override { log_test::CreateTable(dir_.Path("cases")); }

  std::string Walk(const std::string& log) {
    io_test::WriteAll(LogPath(), log);
    return WalkLogOfTable(dir_.Path("cases.cbf"));
  }
  std::string LogPath() const { return dir_.Path("cases.qlg"); }

  io_test::TempDir dir_;
};

TEST_F(DamagedLogTest, TheValidFixtureIsWalkedAndUsed) {
  EXPECT_EQ(Walk(Fixture("valid")), "");
  CBFFile table(dir_.Path("cases.cbf").c_str(), QM_IO_READ);
  const std::vector<log_test::LoggedTransaction> log = log_test::ReadLog(LogPath(), table);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].status, 'C');
  EXPECT_EQ(log[1].userValue, 7u);
  EXPECT_EQ(log[1].startDay, 739038u);
  ASSERT_EQ(log[1].actions.size(), 2u);
  EXPECT_EQ(log[1].actions[0].type, 'D');
}

TEST_F(DamagedLogTest, EachFaultIsReportedAndNothingIsWritten) {
  const std::pair<const char*, const char*> faults[] = {
      {"bad_signature", "is damaged: Bound-to file is not a list file"},
      {"bad_version", "is damaged: List file is of an unsupported version"},
      {"cut_header", "is damaged: it is 20 bytes long, not its header of 32 bytes and whole blocks"},
      {"not_whole_blocks", "is damaged: it is 200 bytes long, not its header of 32 bytes and whole blocks"},
      {"transaction_loop", "is damaged: a list passes more nodes than the file can hold at 32 (it loops)"},
      {"action_loop", "(it loops)"},
      {"node_outside", "is damaged: the node at 4096 reaches beyond the end of the file (192 bytes)"},
      {"misaligned_node", "is damaged: the node address 104 is not the address of a block behind the header"},
      {"status_object_outside", "is damaged: the object block at 8192 reaches beyond the end of the file"},
      {"object_size_beyond", "is damaged: the object block at 64 reaches beyond the end of the file"},
      {"object_size_zero", "is damaged: the object block at 64 has the size 0, not a whole number of blocks"},
      {"bad_status_byte", "Status character 'x' (120) is not recognized"},
      {"free_block_beyond", "is damaged: the free block at 160 reaches beyond the end of the file (192 bytes)"},
      {"free_list_loop", "is damaged: the free block at 160 lies in space that another part of the file holds"},
      // A list that runs through free space, which a new transaction would take: refused before the first one.
      {"action_in_free_block", "is damaged: the node at 160 lies in space that another part of the file holds"},
  };
  for (const auto& [fixture, message] : faults) {
    SCOPED_TRACE(fixture);
    const std::string log = Fixture(fixture);
    const std::string raised = Walk(log);
    EXPECT_THAT(raised, HasSubstr(message));
    if (std::string(fixture) != "bad_status_byte") {
      EXPECT_THAT(raised, StartsWith("List file \"" + LogPath() + "\" is damaged: "));
    }
    EXPECT_EQ(io_test::ReadAll(LogPath()), log);
  }
}

// What a fuzz target does, with a fixed seed: one to three bytes of the valid log changed at random.
TEST_F(DamagedLogTest, RandomDamageNeverCrashesOrHangsTheWalk) {
  const std::string valid = Fixture("valid");
  std::mt19937 random(77);
  int refused = 0;
  for (int run = 0; run < 250; ++run) {
    std::string log = valid;
    for (unsigned changes = 1 + random() % 3; changes > 0; --changes) {
      log[random() % log.size()] = static_cast<char>(random() % 256);
    }
    refused += Walk(log).empty() ? 0 : 1;
  }
  EXPECT_GT(refused, 0);
  for (const char* fixture : {"valid", "transaction_loop", "free_list_loop"}) {
    const std::string bytes = Fixture(fixture);
    EXPECT_EQ(WalkTransactionLogBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
  }
}

}  // namespace
