/*
 * Wraps malloc so that running out of memory can still be reported. QmAllocate and QmAllocateLines
 * both pass through TakeBlock, which also refills a 32000-byte reserve; a failure frees that
 * reserve before throwing, so the handlers have something to allocate from. All threads share the
 * reserve through one atomic pointer. QmResizableChunk does not use those two functions: it owns a
 * buffer from realloc and gives up the reserve when realloc fails. Its data pointer is null
 * exactly when its size is 0.
 */
#include "library/core/qm_memory.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/core/qm_exception.h"
#include "library/core/qm_huge_arena.h"

namespace {

constexpr size_t kReserveSize = 32000;
// Blocks from this size on are backed by huge pages where the system allows: such a block is mostly written once
// and soon, and a first write into each 4 KB page would cost a page fault of its own.
constexpr size_t kHugeBlock = 2 * kQmHugePage;

// The reserve block; lock-free so that the common path of QmAllocate costs one atomic load.
std::atomic<void*> theReserve{nullptr};

// Acquires the reserve when it is absent; false when that allocation failed.
bool EnsureReserve() noexcept {
  if (theReserve.load(std::memory_order_acquire) != nullptr) {
    return true;
  }
  void* block = std::malloc(kReserveSize);
  if (block == nullptr) {
    return false;
  }
  void* expected = nullptr;
  // Another thread may have stored its block since the load above; the loser frees its own, so one
  // reserve is kept and nothing leaks.
  if (!theReserve.compare_exchange_strong(expected, block, std::memory_order_acq_rel)) {
    std::free(block);
  }
  return true;
}

[[noreturn]] void RaiseMemory(const char* format, int32_t count) {
  QmReleaseMemoryReserve();
  char message[128];
  std::snprintf(message, sizeof message, format, count);
  throw QmMemoryException(message);
}

// The block that malloc or aligned_alloc gave for count bytes, checked and prepared as QmAllocate promises.
void* TakeBlock(char* block, int32_t count) {
  const bool reserveHeld = EnsureReserve();
  // A block without a reserve counts as a failure too, so that a later shortage can still be
  // reported. free accepts the null of a failed malloc.
  if (block == nullptr || !reserveHeld) {
    std::free(block);
    RaiseMemory("Out of memory - tried to allocate %d bytes.", count);
  }
  // A malloc block may start anywhere, but 4 MB holds at least one whole 2 MB page wherever it
  // begins.
  if (static_cast<size_t>(count) >= kHugeBlock) {
    QmAdviseHugePages(block, static_cast<size_t>(count));
  }
  if (count > 0) {
    block[0] = '\0';
  }
  return block;
}

void CheckCount(int32_t count) {
  if (count < 0) {
    RaiseMemory("Bad memory allocation request - tried to allocate %d bytes.", count);
  }
}

}  // namespace

void* QmAllocate(int32_t count) {
  CheckCount(count);
  // malloc(0) may return null, which TakeBlock would take for a shortage, so a count of 0 asks for
  // 1 byte.
  return TakeBlock(static_cast<char*>(std::malloc(count > 0 ? static_cast<size_t>(count) : 1)), count);
}

void* QmAllocateLines(int32_t count) {
  CheckCount(count);
  const size_t lines = (static_cast<size_t>(std::max(count, 1)) + kQmCacheLine - 1) / kQmCacheLine;
  return TakeBlock(static_cast<char*>(std::aligned_alloc(kQmCacheLine, lines * kQmCacheLine)), count);
}

void QmFree(void* block) noexcept {
  std::free(block);
}

bool QmHoldsMemoryReserve() noexcept {
  return theReserve.load(std::memory_order_acquire) != nullptr;
}

void QmReleaseMemoryReserve() noexcept {
  // The exchange hands the pointer to one caller, so two threads releasing at once cannot free it
  // twice.
  std::free(theReserve.exchange(nullptr, std::memory_order_acq_rel));
}

QmResizableChunk::QmResizableChunk(int32_t size) try { ResizeChunk(size, true, 0); }
QM_TRAIL("constructor(long)", "QmResizableChunk")

QmResizableChunk::QmResizableChunk(int32_t size, char fill) try { ResizeChunk(size, true, fill); }
QM_TRAIL("constructor(long, char)", "QmResizableChunk")

QmResizableChunk::QmResizableChunk(const QmResizableChunk& other) : QmResizableChunk() {
  *this = other;
}

QmResizableChunk& QmResizableChunk::operator=(const QmResizableChunk& other) try {
  if (&other != this) {
    ResizeChunk(other.size_, false, 0);
    if (other.size_ > 0) {
      std::memcpy(data_, other.data_, static_cast<size_t>(other.size_));
    }
  }
  return *this;
}
QM_TRAIL("operator=()", "QmResizableChunk")

QmResizableChunk::QmResizableChunk(QmResizableChunk&& other) noexcept {
  Swap(other);
}

QmResizableChunk& QmResizableChunk::operator=(QmResizableChunk&& other) noexcept {
  if (&other != this) {
    // Emptying other into taken and then swapping leaves this chunk's old buffer in taken, which
    // frees it when the block ends.
    QmResizableChunk taken(std::move(other));
    Swap(taken);
  }
  return *this;
}

QmResizableChunk::~QmResizableChunk() {
  std::free(data_);
}

std::unique_ptr<QmResizableChunk> QmResizableChunk::Clone() const {
  return std::make_unique<QmResizableChunk>(*this);
}

void QmResizableChunk::Resize(int32_t newSize) try {
  if (newSize == size_) {
    return;
  }
  if (newSize < 0) {
    QmException::ThrowFormatted("lNewSize, value %d, must be non-negative.", "QmResizableChunk", newSize);
  }
  // What realloc does with size 0 differs between C libraries, so emptying is done by hand.
  if (newSize == 0) {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
    return;
  }
  // A failed realloc leaves the old block as it was, so data_ and size_ change only after the
  // check and the chunk keeps its contents.
  char* grown = static_cast<char*>(std::realloc(data_, static_cast<size_t>(newSize)));
  if (grown == nullptr) {
    QmReleaseMemoryReserve();
    char message[128];
    std::snprintf(message, sizeof message, "Could not reallocate chunk - tried to allocate %d bytes.", newSize);
    throw QmMemoryException(message);
  }
  data_ = grown;
  size_ = newSize;
}
QM_TRAIL("Resize()", "QmResizableChunk")

void QmResizableChunk::ResizeChunk(int32_t newSize, bool fillAll, char fill) try {
  const int32_t oldSize = size_;
  Resize(newSize);
  if (newSize > 0) {
    // Growing from 10 to 16 without fillAll sets bytes 10 to 15; shrinking to 4 gives from = 4 and
    // sets nothing.
    const int32_t from = fillAll ? 0 : std::min(oldSize, newSize);
    std::memset(data_ + from, fill, static_cast<size_t>(newSize - from));
  }
}
QM_TRAIL("ResizeChunk()", "QmResizableChunk")

char* QmResizableChunk::AsPtrAtOffset(int32_t index) try {
  if (index < 0 || index >= size_) {
    QmException::ThrowFormatted("index (value=%d) is out of range [%d, %d]", "QmResizableChunk", index, 0, size_);
  }
  return data_ + index;
}
QM_TRAIL("AsPtrAtOffset<char>()", "QmResizableChunk")

const char* QmResizableChunk::AsPtrAtOffset(int32_t index) const {
  return const_cast<QmResizableChunk*>(this)->AsPtrAtOffset(index);
}

void QmResizableChunk::CheckEmpty(bool mustBeEmpty) const {
  if (mustBeEmpty && size_ != 0) {
    QmException::Throw("chunk must be empty", "QmResizableChunk");
  }
  if (!mustBeEmpty && size_ == 0) {
    QmException::Throw("chunk must not be empty", "QmResizableChunk");
  }
}

void QmResizableChunk::CopyFrom(const QmResizableChunk& source, int32_t count, int32_t sourceOffset,
                                int32_t destOffset) try {
  // With 12 source bytes, an offset of 5 and a count of 10, n is 7; an offset at or past the
  // source's end gives 0 and changes nothing.
  const int32_t n = std::max(0, std::min(count, source.size_ - sourceOffset));
  if (n == 0) {
    return;
  }
  if (size_ - destOffset < n) {
    // Growing may move our own bytes; when copying from ourselves the source moves with them.
    ResizeChunk(destOffset + n, false, 0);
  }
  // The ranges may overlap when a chunk copies within itself, which memcpy does not allow.
  std::memmove(data_ + destOffset, source.data_ + sourceOffset, static_cast<size_t>(n));
}
QM_TRAIL("CopyFrom()", "QmResizableChunk")

void QmResizableChunk::Swap(QmResizableChunk& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
}
