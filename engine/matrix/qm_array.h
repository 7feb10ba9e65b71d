// QmArray: fixed-size elements held in one contiguous, growable, zero-filled byte buffer, addressed by index from a
// base index (0 for every array the program builds), with a stream form. The array copies elements in and out as raw
// bytes and never interprets them. QmSortedArray adds a comparison callback, a binary search and ordered insertion.
//
// Stream form (little-endian): header (tag 0, version 400), element size (16-bit), allocation block (32-bit), byte
// count (32-bit, element size x count), count (32-bit), base index (32-bit), then the raw element bytes.
#pragma once

#include <cstdint>

#include "library/core/qm_exception.h"
#include "library/core/qm_memory.h"

class QmInputStreamInterface;
class QmOutputStreamInterface;

// An index outside the array: "Array index %ld out of bounds", raising class "QmArray".
class QmArrayBoundException : public virtual QmException {
 public:
  explicit QmArrayBoundException(int32_t index);
  [[noreturn]] static void Throw(int32_t index);
};

// The position an insertion at position lands on in a list of count elements: a negative position appends, a position
// above count raises "Invalid position parameter, position greater than number of elements + 1" (class "QmArray").
int32_t QmCheckedInsertPosition(int32_t position, int32_t count);

// Negative when the key sorts before the element, 0 when equal, positive after.
using QmArrayCompare = int (*)(const void* key, const void* element);

class QmArray {
 public:
  static constexpr int32_t kStreamTag = 0;
  static constexpr int16_t kStreamVersion = 400;

  QmArray(int16_t elementSize, int32_t initialCount);
  QmArray(const QmArray& other);
  QmArray& operator=(const QmArray& other);
  virtual ~QmArray() = default;

  // Base index 0, allocation block max(128, 5 x element size), count zero elements in a zeroed buffer of
  // count x element size bytes (5 x element size when count is 0).
  void Setup(int16_t elementSize, int32_t initialCount);
  // Setup with the other's element size and count, then a byte copy of the other's buffer.
  void Copy(const QmArray& other);
  void Swap(QmArray& other) noexcept;

  // Inserts one element (zeros for a null element) before position and returns the position used; a position below
  // the base index appends.
  int32_t AddElement(const void* element, int32_t position);
  // Copies element index into destination (at least element-size bytes) and returns destination.
  void* GetElement(void* destination, int32_t index) const;
  // The bytes of element index, valid until the array changes.
  const char* GetElementPointer(int32_t index) const { return buffer_.GetData() + CheckedOffset(index); }
  // Overwrites element index (zeros for a null element).
  void PutElement(const void* element, int32_t index);
  // Overwrites count elements from index on with count x element size bytes of elements.
  void PutElements(const void* elements, int32_t index, int32_t count);
  void RemoveElement(int32_t index);
  // Count 0; the buffer shrinks to max(128, 5 x element size) zero bytes.
  void RemoveAllElements();

  int32_t GetNumElements() const noexcept { return count_; }
  int32_t GetAllocatedSize() const noexcept { return buffer_.GetSize(); }
  int16_t GetElementSize() const noexcept { return elementSize_; }
  int32_t GetBaseIndex() const noexcept { return baseIndex_; }
  int32_t GetAllocationBlockSize() const noexcept { return allocationBlock_; }
  void SetAllocationBlockSize(int32_t bytes);

  // The index (base included) of the first element, in index order, that compares equal to key; -1 when none.
  int32_t Find(const void* key, QmArrayCompare comparison) const;
  // Sorts in place over (element, element) comparisons; equal elements keep no guaranteed order.
  void Sort(QmArrayCompare comparison);

  // A stream whose counts disagree with each other or with what remains raises and leaves the array as it was.
  void Read(QmInputStreamInterface& stream);
  void Write(QmOutputStreamInterface& stream) const;

 protected:
  // Raises the bound exception unless base <= index < base + count; returns the element's byte offset.
  int32_t CheckedOffset(int32_t index) const;
  // The bytes of the element at position (from 0, not from the base index), unchecked.
  const char* RawElement(int32_t position) const noexcept {
    return buffer_.GetData() + static_cast<int64_t>(position) * elementSize_;
  }

 private:
  int16_t elementSize_ = 1;
  int32_t allocationBlock_ = 128;
  int32_t count_ = 0;
  int32_t baseIndex_ = 0;
  QmResizableChunk buffer_;
};

class QmSortedArray : public QmArray {
 public:
  QmSortedArray(int16_t elementSize, QmArrayCompare comparison, int32_t initialCount);
  QmSortedArray(const QmSortedArray&) = default;
  QmSortedArray& operator=(const QmSortedArray&) = default;
  ~QmSortedArray() override = default;

  void SetCompare(QmArrayCompare comparison) noexcept { comparison_ = comparison; }

  // Binary search: the index (base included) of an equal element, the lowest of them with first set, else the
  // highest; -1 when none.
  int32_t FindElement(const void* key, bool first) const;
  // Inserts at the search's insertion point, or before the first (first set) or after the last equal element.
  int32_t InsertElement(const void* element, bool first);

 private:
  // The position (from 0) of an equal element, or the insertion point; found tells which.
  int32_t Search(const void* key, bool first, bool& found) const;

  QmArrayCompare comparison_;
};
