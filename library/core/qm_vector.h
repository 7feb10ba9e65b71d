// The library's vectors: QmAllocator routes every container allocation through the checked allocator (QmLineAllocator
// on cache lines of its own), QmVector adds a movable lower index bound with checked access, and QmPointerVector owns
// the objects it points to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "library/core/qm_exception.h"
#include "library/core/qm_memory.h"

// A stateless standard allocator: memory comes from QmAllocate, so running out of it is a QmMemoryException.
template <class T>
class QmAllocator {
 public:
  using value_type = T;

  QmAllocator() noexcept = default;
  template <class U>
  QmAllocator(const QmAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor): rebinding converts.

  T* allocate(size_t count) { return static_cast<T*>(QmAllocate(static_cast<int32_t>(CheckedBytes(count)))); }
  void deallocate(T* block, size_t) noexcept { QmFree(block); }

  // The bytes of count objects, raising QmMemoryException beyond what one allocation takes.
  static size_t CheckedBytes(size_t count) {
    if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max()) / sizeof(T)) {
      char message[128];
      std::snprintf(message, sizeof message, "Out of memory - tried to allocate %zu elements of %zu bytes.", count,
                    sizeof(T));
      throw QmMemoryException(message);
    }
    return count * sizeof(T);
  }

  template <class U>
  bool operator==(const QmAllocator<U>&) const noexcept {
    return true;
  }
};

// The checked allocator on cache lines of its own (QmAllocateLines): for what one worker thread of a pass writes at
// every record, which then shares no cache line with what the other threads read or write, wherever the allocations
// happen to lie.
template <class T>
class QmLineAllocator : public QmAllocator<T> {
 public:
  template <class U>
  struct rebind {
    using other = QmLineAllocator<U>;
  };

  QmLineAllocator() noexcept = default;
  template <class U>
  QmLineAllocator(const QmLineAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor): rebinding converts.

  T* allocate(size_t count) {
    static_assert(alignof(T) <= kQmCacheLine);
    return static_cast<T*>(QmAllocateLines(static_cast<int32_t>(QmAllocator<T>::CheckedBytes(count))));
  }
};

template <class T>
using QmLineVector = std::vector<T, QmLineAllocator<T>>;

// The checked allocator without the zeroing of new plain values: for buffers that are always written before they are
// read, so that making room in them does not touch their memory.
template <class T>
class QmUninitializedAllocator : public QmAllocator<T> {
 public:
  template <class U>
  struct rebind {
    using other = QmUninitializedAllocator<U>;
  };

  QmUninitializedAllocator() noexcept = default;
  template <class U>
  QmUninitializedAllocator(const QmUninitializedAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)

  template <class U>
  void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(place)) U;
  }
  template <class U, class... Arguments>
  void construct(U* place, Arguments&&... arguments) {
    ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
  }
};

// A standard vector whose checked operator[] counts from a lower bound (0 unless set).
template <class T>
class QmVector : public std::vector<T, QmAllocator<T>> {
 public:
  using Base = std::vector<T, QmAllocator<T>>;
  using Base::Base;

  QmVector() = default;
  QmVector(const QmVector&) = default;
  QmVector(QmVector&&) noexcept = default;
  QmVector& operator=(const QmVector&) = default;
  QmVector& operator=(QmVector&&) noexcept = default;
  virtual ~QmVector() = default;

  // Called before all elements are dropped; nothing to do for plain values.
  virtual void ReleaseElements() {}

  int32_t GetLowerBound() const noexcept { return lowerBound_; }
  void SetLowerBound(int32_t lowerBound) noexcept { lowerBound_ = lowerBound; }

  // The element with index i, valid from the lower bound to lower bound + size - 1.
  typename Base::reference operator[](int32_t index) { return Base::operator[](CheckedPosition(index)); }
  typename Base::const_reference operator[](int32_t index) const { return Base::operator[](CheckedPosition(index)); }

 private:
  size_t CheckedPosition(int32_t index) const {
    const int64_t position = static_cast<int64_t>(index) - lowerBound_;
    if (position < 0 || position >= static_cast<int64_t>(this->size())) {
      QmException::ThrowFormatted("Index %d out of range; array is from %d to %d", "QmVector", index, lowerBound_,
                                  static_cast<int32_t>(lowerBound_ + static_cast<int64_t>(this->size()) - 1));
    }
    return static_cast<size_t>(position);
  }

  int32_t lowerBound_ = 0;
};

namespace qm_detail {

// A heap copy of item: by its virtual Clone when it has one, otherwise by copy construction.
template <class T>
std::unique_ptr<T> Duplicate(const T& item) {
  if constexpr (requires { item.Clone(); }) {
    auto cloned = item.Clone();
    if constexpr (requires { cloned.release(); }) {
      return std::unique_ptr<T>(cloned.release());
    } else {
      return std::unique_ptr<T>(cloned);
    }
  } else {
    return std::make_unique<T>(item);
  }
}

}  // namespace qm_detail

// A vector of pointers that owns the objects: erasing or destroying deletes them (null pointers are skipped).
// To take an object out without deleting it, clear its slot before erasing. The pointers cannot be copied (two
// vectors would delete the same objects); Copy duplicates the objects instead.
template <class T, class B = QmVector<T*>>
class QmPointerVector : public B {
 public:
  using iterator = typename B::iterator;
  using const_iterator = typename B::const_iterator;

  QmPointerVector() = default;
  QmPointerVector(const QmPointerVector&) = delete;
  QmPointerVector& operator=(const QmPointerVector&) = delete;
  QmPointerVector(QmPointerVector&& other) noexcept : B(std::move(other)) { other.B::clear(); }
  QmPointerVector& operator=(QmPointerVector&& other) noexcept {
    if (&other != this) {
      clear();
      B::operator=(std::move(other));
      other.B::clear();
    }
    return *this;
  }
  ~QmPointerVector() override { ReleaseElements(); }

  void ReleaseElements() override {
    for (T*& element : static_cast<B&>(*this)) {
      DeleteElement(element);
    }
  }

  iterator erase(const_iterator position) {
    DeleteElement(*(this->begin() + (position - this->cbegin())));
    return B::erase(position);
  }
  iterator erase(const_iterator first, const_iterator last) {
    for (auto it = this->begin() + (first - this->cbegin()); it != this->begin() + (last - this->cbegin()); ++it) {
      DeleteElement(*it);
    }
    return B::erase(first, last);
  }
  void clear() noexcept {
    ReleaseElements();
    B::clear();
  }
  void pop_back() {
    DeleteElement(this->back());
    B::pop_back();
  }
  // Shrinking deletes the objects dropped; growing adds null pointers.
  void resize(size_t count) {
    if (count < this->size()) {
      erase(this->cbegin() + static_cast<std::ptrdiff_t>(count), this->cend());
    } else {
      B::resize(count);
    }
  }

  // Appends a duplicate of each of other's objects in order (a null pointer stays null).
  void Copy(const QmPointerVector& other) try {
    const size_t count = other.size();  // Copying a vector into itself duplicates what it held at the start.
    this->reserve(this->size() + count);
    for (size_t i = 0; i < count; ++i) {
      const T* element = *(other.cbegin() + static_cast<std::ptrdiff_t>(i));
      std::unique_ptr<T> duplicate = element != nullptr ? qm_detail::Duplicate(*element) : nullptr;
      this->push_back(duplicate.get());
      duplicate.release();
    }
  }
  QM_TRAIL_STD("Copy()", "QmPointerVector")

 private:
  static void DeleteElement(T*& element) noexcept {
    delete element;
    element = nullptr;
  }
};
