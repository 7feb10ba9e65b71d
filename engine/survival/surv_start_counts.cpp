#include "engine/survival/surv_start_counts.h"

#include <bit>
#include <cstdint>
#include <limits>

#include "library/core/qm_exception.h"

SurvCalc::StartCounts::StopBlocks::StopBlocks(size_t stops, QmHugeArena& arena)
    : chunkBytes_(std::max(kLeastChunkBytes, kChunkBlocks * DenseBytesOf(std::max<size_t>(stops, 1)))),
      placeBits_(static_cast<int>(std::bit_width(chunkBytes_ - 1))),
      arena_(arena) {}

uint32_t SurvCalc::StartCounts::StopBlocks::Take(size_t bytes) {
  // A block that would lie across two chunks begins the next.
  if (chunks_.empty() || used_ + bytes > chunkBytes_) {
    if (chunks_.size() + 1 > size_t{std::numeric_limits<uint32_t>::max()} >> placeBits_) {
      throw QmMemoryException("Out of memory - the counts by start of expected survival take more than 2 GB.");
    }
    chunks_.push_back(arena_.Zeroed<uint8_t>(chunkBytes_));
    used_ = 0;
  }
  const auto at = static_cast<uint32_t>(((chunks_.size() - 1) << placeBits_) | used_);
  used_ += bytes;
  return at;
}
