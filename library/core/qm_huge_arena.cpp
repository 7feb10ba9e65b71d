/*
 * Hands out zeroed memory by moving a pointer through large blocks mapped from the system. Take
 * rounds a request up to 64 bytes and cuts it from the current block; when too little is left it
 * maps a new block and the old one's tail goes unused. One mutex guards the pointers and the block
 * list. The destructor unmaps whole blocks, so pointers into them end with the arena.
 */
#include "library/core/qm_huge_arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "library/core/qm_exception.h"

namespace {

constexpr size_t kAlignment = 64;

size_t RoundUp(size_t bytes, size_t unit) noexcept {
  return (bytes + unit - 1) / unit * unit;
}

[[noreturn]] void RaiseOutOfMemory(size_t bytes) {
  char message[128];
  std::snprintf(message, sizeof message, "Out of memory - tried to allocate %zu bytes.", bytes);
  throw QmMemoryException(message);
}

// bytes of zeroed memory from the system, starting on a huge page's boundary.
char* MapAligned(size_t bytes) {
  // One huge page more than asked leaves room for an aligned start wherever the mapping lands; the
  // spare at the ends is unmapped below.
  const size_t mapped = bytes + kQmHugePage;
  void* const start = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) {
    RaiseOutOfMemory(bytes);
  }
  char* const raw = static_cast<char*>(start);
  char* const first = raw + (RoundUp(reinterpret_cast<uintptr_t>(raw), kQmHugePage) - reinterpret_cast<uintptr_t>(raw));
  if (first != raw) {
    ::munmap(raw, static_cast<size_t>(first - raw));
  }
  char* const last = first + bytes;
  if (last != raw + mapped) {
    ::munmap(last, static_cast<size_t>(raw + mapped - last));
  }
  return first;
}

}  // namespace

void QmAdviseHugePages(void* block, size_t count) noexcept {
  const auto begin = RoundUp(reinterpret_cast<uintptr_t>(block), kQmHugePage);
  const auto end = (reinterpret_cast<uintptr_t>(block) + count) & ~(kQmHugePage - 1);
  if (end > begin) {
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
}

QmHugeArena::~QmHugeArena() {
  for (const Block& block : blocks_) {
    ::munmap(block.first, block.bytes);
  }
}

void* QmHugeArena::Take(size_t count, size_t size) {
  // Leaves 32 MB of headroom, so neither the rounding up nor MapAligned's extra huge page can
  // overflow.
  if (count > (std::numeric_limits<size_t>::max() - kBlockBytes) / size) {
    RaiseOutOfMemory(std::numeric_limits<size_t>::max());
  }
  const size_t bytes = RoundUp(std::max<size_t>(count * size, 1), kAlignment);
  const std::lock_guard<std::mutex> hold(lock_);
  if (static_cast<size_t>(end_ - next_) < bytes) {
    const size_t blockBytes = std::max(kBlockBytes, RoundUp(bytes, kQmHugePage));
    // Room for the entry comes before the mapping, so push_back cannot throw and leak the new
    // block.
    blocks_.reserve(blocks_.size() + 1);
    char* const first = MapAligned(blockBytes);
    QmAdviseHugePages(first, blockBytes);
    blocks_.push_back({first, blockBytes});
    next_ = first;
    end_ = first + blockBytes;
  }
  void* const taken = next_;
  next_ += bytes;
  return taken;
}
