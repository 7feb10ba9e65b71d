#include "engine/matrix/qm_array.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "library/core/qm_stream.h"

namespace {

constexpr const char* kClass = "QmArray";
constexpr int32_t kMinimumBlock = 128;

// Buffer sizes are 32-bit; a larger request is an allocation failure, as it would be for the system.
int32_t CheckedSize(int64_t bytes) {
  if (bytes > std::numeric_limits<int32_t>::max()) {
    char message[96];
    std::snprintf(message, sizeof message, "Out of memory - tried to allocate %lld bytes.",
                  static_cast<long long>(bytes));
    throw QmMemoryException(message);
  }
  return static_cast<int32_t>(bytes);
}

[[noreturn]] void RaiseBadStream() {
  QmException::Throw("Invalid array header information", kClass);
}

}  // namespace

int32_t QmCheckedInsertPosition(int32_t position, int32_t count) {
  if (position > count) {
    QmException::Throw("Invalid position parameter, position greater than number of elements + 1", kClass);
  }
  return position < 0 ? count : position;
}

QmArrayBoundException::QmArrayBoundException(int32_t index)
    : QmException("Array index %ld out of bounds", kClass, 0, static_cast<long>(index)) {}

void QmArrayBoundException::Throw(int32_t index) {
  throw QmArrayBoundException(index);
}

QmArray::QmArray(int16_t elementSize, int32_t initialCount) try { Setup(elementSize, initialCount); }
QM_TRAIL("Constructor", kClass)

QmArray::QmArray(const QmArray& other) try { Copy(other); }
QM_TRAIL("Copy constructor", kClass)

QmArray& QmArray::operator=(const QmArray& other) {
  if (&other != this) {
    Copy(other);
  }
  return *this;
}

void QmArray::Setup(int16_t elementSize, int32_t initialCount) try {
  if (elementSize < 1) {
    QmException::Throw("Array element size must be 1 or greater", kClass);
  }
  if (initialCount < 0) {
    QmException::Throw("Number of initial elements must be 0 or greater", kClass);
  }
  const int32_t bytes = CheckedSize(static_cast<int64_t>(elementSize) * (initialCount > 0 ? initialCount : 5));
  buffer_.ResizeChunk(bytes, true, 0);
  elementSize_ = elementSize;
  allocationBlock_ = std::max<int32_t>(kMinimumBlock, 5 * elementSize);
  count_ = initialCount;
  baseIndex_ = 0;
}
QM_TRAIL("Setup()", kClass)

void QmArray::Copy(const QmArray& other) try {
  if (&other == this) {
    return;
  }
  Setup(other.elementSize_, other.count_);
  buffer_ = other.buffer_;
}
QM_TRAIL("Copy()", kClass)

void QmArray::Swap(QmArray& other) noexcept {
  std::swap(elementSize_, other.elementSize_);
  std::swap(allocationBlock_, other.allocationBlock_);
  std::swap(count_, other.count_);
  std::swap(baseIndex_, other.baseIndex_);
  buffer_.Swap(other.buffer_);
}

int32_t QmArray::CheckedOffset(int32_t index) const {
  const int64_t relative = static_cast<int64_t>(index) - baseIndex_;
  if (relative < 0 || relative >= count_) {
    QmArrayBoundException::Throw(index);
  }
  return static_cast<int32_t>(relative * elementSize_);
}

int32_t QmArray::AddElement(const void* element, int32_t position) try {
  const int64_t offset = static_cast<int64_t>(position) - baseIndex_;
  const int32_t relative =
      QmCheckedInsertPosition(static_cast<int32_t>(std::clamp<int64_t>(offset, -1, count_ + 1LL)), count_);
  const int64_t needed = static_cast<int64_t>(elementSize_) * (static_cast<int64_t>(count_) + 1);
  if (needed > buffer_.GetSize()) {
    buffer_.ResizeChunk(CheckedSize(needed + allocationBlock_), false, 0);
  }
  char* at = buffer_.GetData() + static_cast<int64_t>(relative) * elementSize_;
  std::memmove(at + elementSize_, at, static_cast<size_t>(count_ - relative) * static_cast<size_t>(elementSize_));
  if (element != nullptr) {
    std::memcpy(at, element, static_cast<size_t>(elementSize_));
  } else {
    std::memset(at, 0, static_cast<size_t>(elementSize_));
  }
  ++count_;
  return relative + baseIndex_;
}
QM_TRAIL("AddElement()", kClass)

void* QmArray::GetElement(void* destination, int32_t index) const try {
  std::memcpy(destination, buffer_.GetData() + CheckedOffset(index), static_cast<size_t>(elementSize_));
  return destination;
}
QM_TRAIL("GetElement()", kClass)

void QmArray::PutElement(const void* element, int32_t index) try {
  char* at = buffer_.GetData() + CheckedOffset(index);
  if (element != nullptr) {
    std::memcpy(at, element, static_cast<size_t>(elementSize_));
  } else {
    std::memset(at, 0, static_cast<size_t>(elementSize_));
  }
}
QM_TRAIL("PutElement()", kClass)

void QmArray::PutElements(const void* elements, int32_t index, int32_t count) try {
  if (count <= 0) {
    return;
  }
  CheckedOffset(static_cast<int32_t>(std::min<int64_t>(int64_t{index} + count - 1, INT32_MAX)));
  std::memcpy(buffer_.GetData() + CheckedOffset(index), elements,
              static_cast<size_t>(count) * static_cast<size_t>(elementSize_));
}
QM_TRAIL("PutElements()", kClass)

void QmArray::RemoveElement(int32_t index) try {
  const int32_t offset = CheckedOffset(index);
  const int32_t end = count_ * elementSize_;
  char* at = buffer_.GetData() + offset;
  std::memmove(at, at + elementSize_, static_cast<size_t>(end - offset - elementSize_));
  --count_;
}
QM_TRAIL("RemoveElement()", kClass)

void QmArray::RemoveAllElements() try {
  buffer_.ResizeChunk(std::max<int32_t>(kMinimumBlock, 5 * elementSize_), true, 0);
  count_ = 0;
}
QM_TRAIL("RemoveAllElements()", kClass)

void QmArray::SetAllocationBlockSize(int32_t bytes) try {
  if (bytes <= 0) {
    QmException::ThrowFormatted("Invalid block size argument of %ld", kClass, static_cast<long>(bytes));
  }
  allocationBlock_ = bytes;
}
QM_TRAIL("SetAllocationBlockSize()", kClass)

int32_t QmArray::Find(const void* key, QmArrayCompare comparison) const {
  for (int32_t i = 0; i < count_; ++i) {
    if (comparison(key, RawElement(i)) == 0) {
      return i + baseIndex_;
    }
  }
  return -1;
}

void QmArray::Sort(QmArrayCompare comparison) {
  std::qsort(buffer_.GetData(), static_cast<size_t>(count_), static_cast<size_t>(elementSize_), comparison);
}

void QmArray::Read(QmInputStreamInterface& stream) try {
  if (stream.ReadQmHeader(kStreamTag) != kStreamVersion) {
    RaiseBadStream();
  }
  const int16_t elementSize = stream.ReadShort();
  const int32_t allocationBlock = stream.ReadLong();
  const int32_t byteCount = stream.ReadLong();
  const int32_t count = stream.ReadLong();
  const int32_t baseIndex = stream.ReadLong();
  const int64_t remaining = stream.GetRemainingByteCount();
  if (elementSize < 1 || allocationBlock <= 0 || count < 0 || static_cast<int64_t>(elementSize) * count != byteCount ||
      (remaining >= 0 && byteCount > remaining)) {
    RaiseBadStream();
  }
  QmResizableChunk bytes;
  bytes.Resize(byteCount);
  const uint32_t delivered = stream.Read(bytes.GetData(), static_cast<uint32_t>(byteCount), true);
  if (delivered != static_cast<uint32_t>(byteCount)) {
    RaiseBadStream();
  }
  buffer_.Swap(bytes);
  elementSize_ = elementSize;
  allocationBlock_ = allocationBlock;
  count_ = count;
  baseIndex_ = baseIndex;
}
QM_TRAIL("Read()", kClass)

void QmArray::Write(QmOutputStreamInterface& stream) const try {
  const int32_t byteCount = count_ * elementSize_;
  stream.WriteQmHeader(kStreamTag, kStreamVersion);
  stream.WriteShort(elementSize_);
  stream.WriteLong(allocationBlock_);
  stream.WriteLong(byteCount);
  stream.WriteLong(count_);
  stream.WriteLong(baseIndex_);
  stream.Write(buffer_.GetData(), static_cast<uint32_t>(byteCount));
}
QM_TRAIL("Write()", kClass)

QmSortedArray::QmSortedArray(int16_t elementSize, QmArrayCompare comparison, int32_t initialCount)
    : QmArray(elementSize, initialCount), comparison_(comparison) {}

int32_t QmSortedArray::Search(const void* key, bool first, bool& found) const {
  const auto compareAt = [&](int32_t position) { return comparison_(key, RawElement(position)); };
  int32_t low = 0;
  int32_t high = GetNumElements() - 1;
  found = false;
  int32_t mid = 0;
  while (!found && low <= high) {
    mid = low + (high - low) / 2;
    const int c = compareAt(mid);
    if (c < 0) {
      high = mid - 1;
    } else if (c > 0) {
      low = mid + 1;
    } else {
      found = true;
    }
  }
  if (!found) {
    return low;
  }
  if (first) {
    while (mid > 0 && compareAt(mid - 1) == 0) {
      --mid;
    }
  } else {
    while (mid < GetNumElements() - 1 && compareAt(mid + 1) == 0) {
      ++mid;
    }
  }
  return mid;
}

int32_t QmSortedArray::FindElement(const void* key, bool first) const {
  bool found = false;
  const int32_t position = Search(key, first, found);
  return found ? position + GetBaseIndex() : -1;
}

int32_t QmSortedArray::InsertElement(const void* element, bool first) try {
  bool found = false;
  const int32_t position = Search(element, first, found);
  return AddElement(element, (found && !first ? position + 1 : position) + GetBaseIndex());
}
QM_TRAIL("InsertElement()", "QmSortedArray")
