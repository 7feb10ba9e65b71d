// Runs the fuzz targets of the server channel over their seeds and deterministic variations of them, so that every
// reader meets truncated, hostile and random input in the normal test run, with the targets' checks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "tests/support/peer_bytes.h"

namespace {

using server_peer::LittleEndian;

class NetFuzzEntries : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { orbalux_fuzz::Initialize(); }

  // Each seed runs unchanged first, then damaged copies of randomly picked ones; an empty result
  // from RunInput means the input passed. The seeds must not be empty, since the pick divides by
  // their number.
  static void Feed(const char* target, const std::vector<std::string>& seeds, int variations) {
    const orbalux_fuzz::Entry entry = orbalux_fuzz::Targets().at(target);
    // The fixed start value makes the damage the same on every run, so a failing input comes back.
    std::mt19937 random(2038);
    for (const std::string& seed : seeds) {
      EXPECT_EQ(orbalux_fuzz::RunInput(entry, seed), "");
    }
    for (int i = 0; i < variations; ++i) {
      std::string input = seeds[random() % seeds.size()];
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int change = 0; change < changes && !input.empty(); ++change) {
        input[random() % input.size()] = static_cast<char>(random());
      }
      // The new length lies between 0 and the old size plus 7: a 10-byte input ends with 0 to 17
      // bytes, cut off or filled up with zero bytes.
      input.resize(random() % (input.size() + 8));
      EXPECT_EQ(orbalux_fuzz::RunInput(entry, input), "") << testing::PrintToString(input);
    }
  }
};

TEST_F(NetFuzzEntries, FramesSurviveDamage) {
  // The explicit lengths keep the zero bytes in the literals. The bytes 01 00 announce the 256
  // letters, and two zero bytes fill the frame to 264, a multiple of 8.
  const std::string longFrame = std::string("\0\0\0\0\x01\x00", 6) + std::string(256, 'L') + std::string(2, '\0');
  Feed("frames",
       {std::string("\x05hello\0\0", 8), longFrame, std::string("\0\x02\0\0\0\0\0\0", 8), std::string(8, '\xFF')}, 300);
}

TEST_F(NetFuzzEntries, NegotiationRepliesSurviveDamage) {
  const std::string key = "0123456789ABCDEF0123456789ABCDEF";
  // The announced key length counts the closing zero byte: 32 characters give 33.
  const std::string reply = LittleEndian(7) + LittleEndian(739000) + LittleEndian(1) +
                            LittleEndian(static_cast<uint32_t>(key.size() + 1)) + key + std::string(1, '\0');
  // The second seed keeps the first three integers, then announces a huge key length with nothing
  // behind it.
  Feed("negotiation", {reply, reply.substr(0, 12) + LittleEndian(0xFFFFFFF0)}, 100);
}

TEST_F(NetFuzzEntries, ServerRepliesSurviveDamage) {
  const std::string replies = LittleEndian(0) + LittleEndian(5) + LittleEndian(3) + "abc" + LittleEndian(4) +
                              LittleEndian(2) + "no" + LittleEndian(0x7FFFFFFF);
  Feed("replies", {replies}, 40);
}

TEST_F(NetFuzzEntries, JobConversationsSurviveDamage) {
  // Step and job share one number: step 40 and job 25 give 40002501. The seed with step 101 goes
  // past a full 100.
  const auto progress = [](int32_t step, int32_t job, const std::string& text) {
    return LittleEndian(static_cast<uint32_t>(step * 1000000 + job * 100 + 1)) +
           LittleEndian(static_cast<uint32_t>(text.size())) + text;
  };
  const std::string file = "result matrix";
  const std::string end = LittleEndian(0) + LittleEndian(0) + LittleEndian(0);
  Feed("job_conversation",
       {progress(40, 25, "Counting cases") + progress(100, 100, "") + end +
            LittleEndian(static_cast<uint32_t>(file.size())) + LittleEndian(0xFFFFFFFF) + file,
        progress(0, 0, "Setting up") + LittleEndian(2) + LittleEndian(0) + LittleEndian(56),
        progress(101, 0, "Too far") + end},
       60);
}

}  // namespace
