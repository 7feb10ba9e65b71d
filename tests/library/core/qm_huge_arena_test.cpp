/*
 * Shares one arena between four threads and checks that the pieces it hands out are zero, start on
 * a 64-byte boundary and do not overlap. Each thread appends to its own element of a vector sized
 * before the threads start, and the main thread reads the results after the joins, so the test
 * needs no lock. A second test asks for more than memory can give and checks that the arena still
 * works after the exception.
 */
#include "library/core/qm_huge_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "library/core/qm_exception.h"

namespace {

// Pieces of many sizes, some beyond a block's 32 MB, come zeroed, aligned to a cache line and apart from each other,
// also when several threads take them at once.
TEST(QmHugeArena, PiecesAreZeroedAlignedAndApartOnAnyThread) {
  QmHugeArena arena;
  constexpr int kThreads = 4;
  const std::vector<size_t> sizes = {1, 63, 64, 4096, kQmHugePage - 1, kQmHugePage + 1, 40 * kQmHugePage, 3};
  std::vector<std::vector<std::pair<uintptr_t, size_t>>> taken(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&arena, &sizes, &taken, t] {
      for (const size_t size : sizes) {
        auto* const bytes = arena.Zeroed<unsigned char>(size);
        const bool zero = std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; });
        // Dirties the piece after the zero check, so a later piece that shared bytes with it would
        // be seen as not zero.
        std::fill_n(bytes, size, static_cast<unsigned char>(t + 1));
        // Address 0 marks a piece that was not zero. It sorts to the front and trips the ASSERT_NE
        // below.
        taken[static_cast<size_t>(t)].emplace_back(zero ? reinterpret_cast<uintptr_t>(bytes) : 0, size);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  std::vector<std::pair<uintptr_t, size_t>> all;
  for (const auto& pieces : taken) {
    all.insert(all.end(), pieces.begin(), pieces.end());
  }
  // In address order, comparing each piece with the one before it is enough to find an overlap.
  std::sort(all.begin(), all.end());
  for (size_t i = 0; i < all.size(); ++i) {
    ASSERT_NE(all[i].first, 0u) << "a piece of " << all[i].second << " bytes was not zeroed";
    EXPECT_EQ(all[i].first % 64, 0u) << all[i].second;
    if (i > 0) {
      EXPECT_LE(all[i - 1].first + all[i - 1].second, all[i].first) << "pieces overlap";
    }
  }
}

TEST(QmHugeArena, APieceBeyondMemoryRaisesTheMemoryException) {
  QmHugeArena arena;
  // With a 64-bit size_t this is 2^62 - 1 elements of 8 bytes, whose byte count no longer fits in
  // size_t. The next request, 2^56 bytes, does fit, so the two reach the exception from different
  // sides.
  EXPECT_THROW(arena.Zeroed<double>(std::numeric_limits<size_t>::max() / 4), QmMemoryException);
  EXPECT_THROW(arena.Zeroed<char>(size_t{1} << 56), QmMemoryException);
  EXPECT_EQ(*arena.Zeroed<int64_t>(1), 0) << "the arena still serves";
}

}  // namespace
