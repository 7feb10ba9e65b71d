/*
 * Keeps a byte queue in a ring buffer, with separate read and write offsets counted from the first
 * held byte. Callers' bytes enter through CopyIn and leave through CopyOut, which turn offsets
 * into buffer positions with GetPosFromOffset and split a copy where the ring wraps. Reading moves
 * just the read offset; bytes leave the stream by trimming, clearing or shrinking the capacity.
 * Both offsets stay between 0 and size_, and size_ stays within the capacity. A change of capacity
 * goes through SetCapacity, which lays the ring out afresh from position 0. There is no locking.
 */
#include "library/core/qm_memory_stream.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"

namespace {

constexpr const char* kClass = "QmMemoryStream";
constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();

}  // namespace

QmMemoryStream::QmMemoryStream() try {
  // Both limits start at 0, so this call also makes the first buffer: SetCapacityMin finds a
  // capacity of 0 and reserves 1024 bytes.
  SetCapacityLimits(1024, kLargest);
  Clear();
}
QM_TRAIL("default constructor", kClass)

void QmMemoryStream::GetStreamName(QmString& name) try {
  char text[64];
  std::snprintf(text, sizeof text, "QmMemoryStream at memory offset %" PRIuPTR, reinterpret_cast<uintptr_t>(this));
  name = text;
}
QM_TRAIL("GetStreamName()", kClass)

uint32_t QmMemoryStream::Read(void* buffer, uint32_t count, bool mustReadAll) try {
  // readOffset_ never passes size_, so this is not negative and the casts to unsigned below keep
  // its value.
  const int32_t available = size_ - readOffset_;
  if (mustReadAll && count > static_cast<uint32_t>(available)) {
    QmException::ThrowFormatted("iNumberToRead (value=%d) must not be greater than %d.", kClass,
                                static_cast<int32_t>(count), available);
  }
  const int32_t delivered = static_cast<int32_t>(std::min(count, static_cast<uint32_t>(available)));
  CopyOut(readOffset_, buffer, delivered);
  readOffset_ += delivered;
  return static_cast<uint32_t>(delivered);
}
QM_TRAIL("Read()", kClass)

void QmMemoryStream::Write(const void* buffer, uint32_t count) try {
  // Without growth the bytes must fit the buffer; with it they must fit under the capacity maximum.
  const int32_t limit = autoGrow_ ? capacityMax_ : GetCapacity();
  // Compared in 64 bits because count may exceed the int32_t range; past this check the narrowing
  // below keeps its value.
  if (static_cast<int64_t>(count) > static_cast<int64_t>(limit) - writeOffset_) {
    QmException::ThrowFormatted("iNumberToWrite (value=%d) must not be greater than %d.", kClass,
                                static_cast<int32_t>(count), limit - writeOffset_);
  }
  const int32_t length = static_cast<int32_t>(count);
  // Asks for room as if all the bytes were appended, which may be more than needed. With size
  // 1000, write offset 900, capacity 1024 and 200 bytes to write, it reserves 1200, rounded up to
  // 2048, though the size ends at 1100. The sum is capped at the maximum, which the check above
  // has shown to be enough.
  if (autoGrow_ && static_cast<int64_t>(size_) + length > GetCapacity()) {
    Reserve(static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(size_) + length, capacityMax_)));
  }
  // In that example 100 bytes replace held ones and the other 100 are appended, which is what
  // raises size_.
  const int32_t overwritten = std::min(length, size_ - writeOffset_);
  CopyIn(writeOffset_, buffer, overwritten);
  if (length > overwritten) {
    LoadBytesToBuffer(static_cast<const char*>(buffer) + overwritten, length - overwritten);
  }
  writeOffset_ += length;
}
QM_TRAIL("Write()", kClass)

int64_t QmMemoryStream::GetRemainingByteCount() {
  return size_ - readOffset_;
}

int32_t QmMemoryStream::GetPosFromOffset(int32_t offset) const try {
  const int32_t capacity = GetCapacity();
  if (offset < 0 || offset > capacity) {
    QmException::ThrowFormatted("lOffset (value=%d) is out of range [%d, %d].", kClass, offset, 0, capacity);
  }
  // An empty buffer has position 0 alone, and the remainder below would divide by zero.
  if (capacity == 0) {
    return 0;
  }
  // With capacity 1024 and ring start 1000, offset 100 lands at position 76. The sum is taken in
  // 64 bits since two large int32_t values could overflow.
  return static_cast<int32_t>((static_cast<int64_t>(ringStart_) + offset) % capacity);
}
QM_TRAIL("GetPosFromOffset()", kClass)

int32_t QmMemoryStream::GetDataEndPos() const {
  // When the buffer is full this equals the ring start, just as when it is empty; size_ tells the
  // two apart.
  return GetPosFromOffset(size_);
}

int32_t QmMemoryStream::GetReadPos() const {
  return GetPosFromOffset(readOffset_);
}

int32_t QmMemoryStream::GetWritePos() const {
  return GetPosFromOffset(writeOffset_);
}

void QmMemoryStream::LoadBytesToBuffer(const void* pBytes, int32_t lCount) try {
  if (pBytes == nullptr) {
    QmException::Throw("null pointer: pBytes", kClass);
  }
  // With growth the room ends at the capacity maximum, without it at the capacity.
  const int32_t room = (autoGrow_ ? capacityMax_ : GetCapacity()) - size_;
  if (lCount < 0 || lCount > room) {
    QmException::ThrowFormatted("lCount (value=%d) is out of range [%d, %d].", kClass, lCount, 0, room);
  }
  // Reached with too little space only when growth is on, since otherwise room is the free space
  // itself. The sum cannot overflow, as it is at most capacityMax_.
  if (GetCapacity() - size_ < lCount) {
    Reserve(size_ + lCount);
  }
  CopyIn(size_, pBytes, lCount);
  size_ += lCount;
}
QM_TRAIL("LoadBytesToBuffer()", kClass)

void QmMemoryStream::Reserve(int32_t lByteCount) try {
  if (lByteCount < 0) {
    QmException::ThrowFormatted("lByteCount (value=%d) must not be less than zero.", kClass, lByteCount);
  }
  // With a granularity of 1024, 1025 bytes make 2 steps, so 2048. Near the top of the range the
  // product passes int32_t, so it is held in 64 bits and capped. A request below the present
  // capacity can shrink the buffer and drop bytes from the end.
  const int64_t steps = (static_cast<int64_t>(lByteCount) + granularity_ - 1) / granularity_;
  SetCapacity(static_cast<int32_t>(std::min<int64_t>(steps * granularity_, kLargest)));
}
QM_TRAIL("TrimFromBeginning()", kClass)

int32_t QmMemoryStream::GetSize() const {
  return size_;
}

void QmMemoryStream::TrimFromBeginning(int32_t lByteCount) try {
  if (lByteCount < 0 || lByteCount > size_) {
    QmException::ThrowFormatted("lByteCount (value=%d) is out of range [%d, %d].", kClass, lByteCount, 0, size_);
  }
  // No byte moves: with capacity 1024 and ring start 1000, dropping 100 bytes puts the start at
  // 76. The offsets shift by the same amount to stay on the same bytes, and one that pointed into
  // the dropped part becomes 0.
  ringStart_ = GetPosFromOffset(lByteCount);
  size_ -= lByteCount;
  readOffset_ = std::max(0, readOffset_ - lByteCount);
  writeOffset_ = std::max(0, writeOffset_ - lByteCount);
}
QM_TRAIL("TrimFromBeginning()", kClass)

void QmMemoryStream::TrimFromEnd(int32_t lByteCount) try {
  if (lByteCount < 0 || lByteCount > size_) {
    QmException::ThrowFormatted("lByteCount (value=%d) is out of range [%d, %d].", kClass, lByteCount, 0, size_);
  }
  // The ring start stays; offsets beyond the new end are pulled back to it.
  size_ -= lByteCount;
  readOffset_ = std::min(readOffset_, size_);
  writeOffset_ = std::min(writeOffset_, size_);
}
QM_TRAIL("TrimFromEnd()", kClass)

int32_t QmMemoryStream::GetCapacity() const {
  return buffer_.GetSize();
}

void QmMemoryStream::SetCapacity(int32_t lNewCapacity) try {
  if (lNewCapacity < 0) {
    QmException::ThrowFormatted("lNewCapacity (value=%d) must not be less than zero.", kClass, lNewCapacity);
  }
  const int32_t capacity = std::clamp(lNewCapacity, capacityMin_, capacityMax_);
  if (capacity == GetCapacity()) {
    return;
  }
  // The new buffer is allocated before any member changes, so a failed allocation leaves the
  // stream as it was. The copy must come before the swap because CopyOut reads buffer_ through the
  // old ring start.
  QmResizableChunk laidOut;
  laidOut.Resize(capacity);
  const int32_t kept = std::min(size_, capacity);
  CopyOut(0, laidOut.GetData(), kept);
  if (capacity < size_) {
    TrimFromEnd(size_ - capacity);
  }
  buffer_.Swap(laidOut);
  ringStart_ = 0;
}
QM_TRAIL("SetCapacity()", kClass)

int32_t QmMemoryStream::GetCapacityMin() const {
  return capacityMin_;
}

void QmMemoryStream::SetCapacityMin(int32_t lNewCapacityMin) try {
  if (lNewCapacityMin < 0 || lNewCapacityMin > capacityMax_) {
    QmException::ThrowFormatted("lNewCapacityMin (value=%d) is out of range [%d, %d].", kClass, lNewCapacityMin, 0,
                                capacityMax_);
  }
  // Growing comes before the new minimum is stored, so if the allocation fails the old limit still
  // stands.
  if (GetCapacity() < lNewCapacityMin) {
    Reserve(lNewCapacityMin);
  }
  capacityMin_ = lNewCapacityMin;
}
QM_TRAIL("SetCapacityMin()", kClass)

int32_t QmMemoryStream::GetCapacityMax() const {
  return capacityMax_;
}

void QmMemoryStream::SetCapacityMax(int32_t lNewCapacityMax) try {
  // A maximum below the minimum would leave no capacity that satisfies both limits.
  if (lNewCapacityMax < capacityMin_) {
    QmException::Throw("lNewCapacityMax cannot be less than lNewCapacityMin.", kClass);
  }
  // Shrinking drops held bytes beyond the new maximum. The old maximum still applies during the
  // call, but the new value lies within both old limits, so the clamp leaves it alone.
  if (GetCapacity() > lNewCapacityMax) {
    SetCapacity(lNewCapacityMax);
  }
  capacityMax_ = lNewCapacityMax;
}
QM_TRAIL("SetCapacityMax()", kClass)

void QmMemoryStream::SetCapacityLimits(int32_t lNewCapacityMin, int32_t lNewCapacityMax) try {
  if (lNewCapacityMin < 0) {
    QmException::Throw("lNewCapacityMin cannot be less than zero.", kClass);
  }
  if (lNewCapacityMax < lNewCapacityMin) {
    QmException::Throw("lNewCapacityMax cannot be less than lNewCapacityMin.", kClass);
  }
  // This order lets the pair move anywhere without either setter refusing.
  if (lNewCapacityMax < capacityMin_) {
    // From [8192, 16384] to [1024, 2048], a maximum of 2048 set first would be refused for lying
    // below 8192.
    SetCapacityMin(lNewCapacityMin);
    SetCapacityMax(lNewCapacityMax);
  } else {
    // From [1024, 2048] to [8192, 16384], a minimum of 8192 set first would be refused for lying
    // above 2048.
    SetCapacityMax(lNewCapacityMax);
    SetCapacityMin(lNewCapacityMin);
  }
}
QM_TRAIL("SetCapacityLimits()", kClass)

bool QmMemoryStream::GetAutoGrow() const {
  return autoGrow_;
}

void QmMemoryStream::SetAutoGrow(bool autoGrow) {
  // Turning growth off holds back Write and LoadBytesToBuffer; Reserve and SetCapacity still
  // change the capacity.
  autoGrow_ = autoGrow;
}

int32_t QmMemoryStream::GetReadOffset() const {
  return readOffset_;
}

void QmMemoryStream::SetReadOffset(int32_t lOffset) try {
  if (lOffset < 0 || lOffset > size_) {
    QmException::ThrowFormatted("lOffset (value=%d) is out of range [%d, %d].", kClass, lOffset, 0, size_);
  }
  readOffset_ = lOffset;
}
QM_TRAIL("SetReadOffset()", kClass)

int32_t QmMemoryStream::GetWriteOffset() const {
  return writeOffset_;
}

void QmMemoryStream::SetWriteOffset(int32_t lOffset) try {
  // An offset equal to the size is allowed: the next Write then overwrites nothing and appends
  // everything.
  if (lOffset < 0 || lOffset > size_) {
    QmException::ThrowFormatted("lOffset (value=%d) is out of range [%d, %d].", kClass, lOffset, 0, size_);
  }
  writeOffset_ = lOffset;
}
QM_TRAIL("SetWriteOffset()", kClass)

void QmMemoryStream::Clear() try {
  // Keeps the buffer and its capacity, so refilling needs no new allocation up to that size.
  TrimFromEnd(size_);
  readOffset_ = 0;
  writeOffset_ = 0;
}
QM_TRAIL("Clear()", kClass)

void QmMemoryStream::RetrieveBufferData(QmResizableChunk& chunk) const try {
  // The resize must come first, since it may move the chunk's data. With nothing held the chunk
  // ends up empty and CopyOut returns at once.
  chunk.Resize(size_);
  CopyOut(0, chunk.GetData(), size_);
}
QM_TRAIL("RetrieveBufferData()", kClass)

void QmMemoryStream::RetrieveBufferDataSlice(QmResizableChunk& chunk, int32_t lSliceBeg, int32_t lSliceSize) const try {
  // The slice must begin at a held byte, so an empty stream refuses every slice, even one of size
  // 0.
  if (lSliceBeg < 0 || lSliceBeg > size_ - 1) {
    QmException::ThrowFormatted("lSliceBeg (value=%d) cannot be outside of range [%d, %d].", kClass, lSliceBeg, 0,
                                size_);
  }
  if (lSliceSize < 0 || lSliceSize > size_ - lSliceBeg) {
    QmException::ThrowFormatted("lSliceSize (value=%d) cannot be outside of range [%d, %d].", kClass, lSliceSize, 0,
                                size_ - lSliceBeg);
  }
  chunk.Resize(lSliceSize);
  CopyOut(lSliceBeg, chunk.GetData(), lSliceSize);
}
QM_TRAIL("RetrieveBufferDataSlice()", kClass)

void QmMemoryStream::CopyOut(int32_t offset, void* destination, int32_t count) const {
  if (count <= 0) {
    return;
  }
  const int32_t position = GetPosFromOffset(offset);
  // With capacity 1024, position 1000 and count 100, the first piece is 24 bytes and the other 76
  // come from the buffer's start. Without a wrap the second copy has length 0.
  const int32_t first = std::min(count, GetCapacity() - position);
  char* target = static_cast<char*>(destination);
  std::memcpy(target, buffer_.GetData() + position, static_cast<size_t>(first));
  std::memcpy(target + first, buffer_.GetData(), static_cast<size_t>(count - first));
}

// Mirrors CopyOut and leaves size_ and the offsets to the caller. The caller must have made sure
// that offset + count fits the capacity, or the copy would wrap onto held bytes or run past the
// buffer.
void QmMemoryStream::CopyIn(int32_t offset, const void* source, int32_t count) {
  if (count <= 0) {
    return;
  }
  const int32_t position = GetPosFromOffset(offset);
  const int32_t first = std::min(count, GetCapacity() - position);
  const char* bytes = static_cast<const char*>(source);
  std::memcpy(buffer_.GetData() + position, bytes, static_cast<size_t>(first));
  std::memcpy(buffer_.GetData(), bytes + first, static_cast<size_t>(count - first));
}
