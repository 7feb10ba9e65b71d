#include "engine/survival/surv_start_counts.h"

#include <cstdint>
#include <limits>

#include "library/core/qm_exception.h"

SurvCalc::StartCounts::StopBlocks::StopBlocks(size_t stops, QmHugeArena& arena)
    : chunkBytes_(std::max(kQmHugePage, kChunkBlocks * BytesOf(std::bit_ceil(std::max<size_t>(stops, 1))))),
      arena_(arena),
      chunks_(size_t{std::numeric_limits<uint32_t>::max()} / chunkBytes_ + 1, nullptr) {}

uint32_t SurvCalc::StartCounts::StopBlocks::Take(size_t bytes) {
  const std::lock_guard<std::mutex> hold(lock_);
  size_t at = used_;
  // A block that would lie across two chunks begins the next.
  if (at % chunkBytes_ + bytes > chunkBytes_) {
    at = (at / chunkBytes_ + 1) * chunkBytes_;
  }
  if (at + bytes > std::numeric_limits<uint32_t>::max()) {
    throw QmMemoryException("Out of memory - the counts by start of expected survival take more than 4 GB.");
  }
  uint8_t*& chunk = chunks_[at / chunkBytes_];
  if (chunk == nullptr) {
    chunk = arena_.Zeroed<uint8_t>(chunkBytes_);
  }
  used_ = at + bytes;
  return static_cast<uint32_t>(at);
}
