// Memory for the large tables of one piece of work, taken from the system in blocks backed by huge pages where the
// system allows: a table written soon after it is made then costs a page fault for each 2 MB rather than for each
// 4 KB, which on some machines costs more than the writing itself.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

// The size of a huge page.
inline constexpr size_t kQmHugePage = size_t{2} << 20;

// Advises that the whole huge pages within [block, block + count) be backed by huge pages. Only advice: the memory
// works the same without it.
void QmAdviseHugePages(void* block, size_t count) noexcept;

// Hands out zeroed memory that is given back only when the arena ends. Safe to use from several threads at once.
class QmHugeArena {
 public:
  QmHugeArena() = default;
  QmHugeArena(const QmHugeArena&) = delete;
  QmHugeArena& operator=(const QmHugeArena&) = delete;
  ~QmHugeArena();

  // count objects of T, all bytes zero, aligned to a cache line. Raises QmMemoryException when the system has no
  // more memory.
  template <class T>
  T* Zeroed(size_t count) {
    return static_cast<T*>(Take(count, sizeof(T)));
  }

 private:
  struct Block {
    char* first;
    size_t bytes;
  };
  // A block of at least kBlockBytes: most of it is never written, and memory never written costs nothing.
  static constexpr size_t kBlockBytes = 16 * kQmHugePage;

  void* Take(size_t count, size_t size);

  std::mutex lock_;
  std::vector<Block> blocks_;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

// The arena's memory for a standard container that ends no later than the arena; what the container gives back stays
// with the arena until the arena ends.
template <class T>
class QmArenaAllocator {
 public:
  using value_type = T;

  explicit QmArenaAllocator(QmHugeArena& arena) noexcept : arena_(&arena) {}
  template <class U>
  QmArenaAllocator(const QmArenaAllocator<U>& other) noexcept : arena_(other.arena_) {}

  T* allocate(size_t count) { return arena_->Zeroed<T>(count); }
  void deallocate(T*, size_t) noexcept {}
  template <class U>
  bool operator==(const QmArenaAllocator<U>& other) const noexcept {
    return arena_ == other.arena_;
  }

 private:
  template <class U>
  friend class QmArenaAllocator;

  QmHugeArena* arena_;
};

// A vector of the arena's memory.
template <class T>
using QmArenaVector = std::vector<T, QmArenaAllocator<T>>;
