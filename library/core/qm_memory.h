// Checked raw allocation with a reserve block, and the growable byte buffer under the library's
// variable-length objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The bytes of memory that the processors' caches hold and pass between cores as one.
inline constexpr size_t kQmCacheLine = 64;

// A block of count bytes whose first byte is 0 when count > 0. Raises QmMemoryException on a negative count or
// when memory runs out, releasing the reserve first so that the handlers up the chain can still allocate. A block of
// several megabytes is backed by huge pages where the system allows, so that writing it costs few page faults.
void* QmAllocate(int32_t count);
// The same, beginning on a cache line and filling its last line, so that the block shares no cache line with any
// other allocation: a thread that writes into it often slows no other thread down (no false sharing), wherever the
// threads' allocations happen to lie. Given back with QmFree.
void* QmAllocateLines(int32_t count);
void QmFree(void* block) noexcept;

// The 32000-byte reserve: held after any successful QmAllocate, given back before a failure is reported.
bool QmHoldsMemoryReserve() noexcept;
void QmReleaseMemoryReserve() noexcept;

class QmResizableChunk {
 public:
  QmResizableChunk() = default;
  explicit QmResizableChunk(int32_t size);
  QmResizableChunk(int32_t size, char fill);
  QmResizableChunk(const QmResizableChunk& other);
  QmResizableChunk& operator=(const QmResizableChunk& other);
  QmResizableChunk(QmResizableChunk&& other) noexcept;
  QmResizableChunk& operator=(QmResizableChunk&& other) noexcept;
  virtual ~QmResizableChunk();

  virtual std::unique_ptr<QmResizableChunk> Clone() const;

  // Reallocates to newSize bytes, keeping the first min(old, new); added bytes are not set.
  void Resize(int32_t newSize);
  // Resize, then fill every byte (fillAll) or only the added ones with fill.
  void ResizeChunk(int32_t newSize, bool fillAll, char fill);
  char* AsPtrAtOffset(int32_t index);
  const char* AsPtrAtOffset(int32_t index) const;
  void CheckEmpty(bool mustBeEmpty) const;
  // Copies min(count, source size - sourceOffset) bytes to destOffset, growing this chunk when needed.
  void CopyFrom(const QmResizableChunk& source, int32_t count, int32_t sourceOffset, int32_t destOffset);
  void Swap(QmResizableChunk& other) noexcept;

  char* GetData() noexcept { return data_; }
  const char* GetData() const noexcept { return data_; }
  int32_t GetSize() const noexcept { return size_; }

 private:
  char* data_ = nullptr;
  int32_t size_ = 0;
};
