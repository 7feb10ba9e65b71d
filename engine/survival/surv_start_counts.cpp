/*
 * Hands out zeroed blocks for sparse counts from arena chunks, with lists of stops and dense
 * blocks in separate chunks. Callers keep the 32-bit place returned and turn it into an address
 * with At or DenseAt; no block is given back.
 */
#include "engine/survival/surv_start_counts.h"

#include <bit>
#include <cstdint>
#include <limits>

#include "library/core/qm_exception.h"

namespace {

// The places of a table's blocks, 32 bits, have run out.
[[noreturn]] void RaiseOutOfPlaces() {
  throw QmMemoryException(
      "Out of memory - the counts by start of expected survival take more than the 4 GB one stripe of them can hold.");
}

}  // namespace

SurvCalc::StartCounts::StopBlocks::StopBlocks(size_t stops, QmHugeArena& arena)
    : chunkBytes_(std::max(kLeastChunkBytes, kChunkBlocks * BytesOf(LargestRoom(std::max<size_t>(stops, 1))))),
      placeBits_(static_cast<int>(std::bit_width(chunkBytes_ - 1))),
      denseBytes_(DenseBytesOf(std::max<size_t>(stops, 1))),
      denseBits_(static_cast<int>(std::bit_width(std::max<size_t>(kLeastChunkBytes / denseBytes_, 1))) - 1),
      arena_(arena) {}

size_t SurvCalc::StartCounts::StopBlocks::LargestRoom(size_t stops) noexcept {
  size_t room = 1;
  // Doubles as Widen does, so no list outgrows the room the chunks are sized for: 100 stops give
  // 8, since 16 * 8 reaches 100.
  while (!TurnsDense(2 * room, stops)) {
    room *= 2;
  }
  return room;
}

uint32_t SurvCalc::StartCounts::StopBlocks::Take(size_t bytes) {
  // A block that would lie across two chunks begins the next.
  if (chunks_.empty() || used_ + bytes > chunkBytes_) {
    if (chunks_.size() + 1 > size_t{std::numeric_limits<uint32_t>::max()} >> placeBits_) {
      RaiseOutOfPlaces();
    }
    chunks_.push_back(arena_.Zeroed<uint8_t>(chunkBytes_));
    used_ = 0;
  }
  // The offset stays below 2^placeBits_, so the OR leaves the chunk number intact.
  const auto at = static_cast<uint32_t>(((chunks_.size() - 1) << placeBits_) | used_);
  used_ += bytes;
  return at;
}

uint32_t SurvCalc::StartCounts::StopBlocks::TakeDense() {
  if (dense_ == std::numeric_limits<uint32_t>::max()) {
    RaiseOutOfPlaces();
  }
  // Holds when the next number opens a chunk: with 16 blocks each, at 0, 16, 32.
  if (dense_ >> denseBits_ == denseChunks_.size()) {
    denseChunks_.push_back(arena_.Zeroed<uint8_t>(DenseChunkBytes()));
  }
  return dense_++;
}
