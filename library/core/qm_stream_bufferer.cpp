#include "library/core/qm_stream_bufferer.h"

#include <algorithm>
#include <cstring>

#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClass = "QmInputStreamBufferer";

}  // namespace

QmInputStreamBufferer::QmInputStreamBufferer(QmInputStreamInterface& source) try : source_(&source) {
  history_.Resize(1024);
}
QM_TRAIL("constructor(QmInputStreamInterface &)", kClass)

void QmInputStreamBufferer::GetStreamName(QmString& name) {
  source_->GetStreamName(name);
}

uint32_t QmInputStreamBufferer::Read(void* buffer, uint32_t count, bool mustReadAll) try {
  char* bytes = static_cast<char*>(buffer);
  const int32_t replayed = static_cast<int32_t>(std::min(count, static_cast<uint32_t>(reserve_)));
  if (replayed > 0) {
    ReadBytesFromBuffer(bytes, replayed);
  }
  const uint32_t wanted = count - static_cast<uint32_t>(replayed);
  const uint32_t fresh = wanted > 0 ? source_->Read(bytes + replayed, wanted, mustReadAll) : 0;
  if (fresh > 0) {
    // Make room for the newest bytes, dropping the whole history when it holds fewer than must go.
    const int32_t capacity = GetBufferCapacity();
    const int64_t excess = static_cast<int64_t>(size_) + fresh - capacity;
    if (excess > 0) {
      JettisonBytesFromBuffer(size_ < excess ? std::min(capacity, size_) : static_cast<int32_t>(excess));
    }
    const int32_t kept = static_cast<int32_t>(std::min(fresh, static_cast<uint32_t>(capacity)));
    LoadBytesToBuffer(bytes + replayed + fresh - kept, kept);
  }
  return static_cast<uint32_t>(replayed) + fresh;
}
QM_TRAIL("Read(void *, unsigned int, bool)", kClass)

int64_t QmInputStreamBufferer::GetRemainingByteCount() {
  const int64_t remaining = source_->GetRemainingByteCount();
  return remaining < 0 ? -1 : remaining + reserve_;
}

int32_t QmInputStreamBufferer::GetBufferEndPos() const {
  return PosFromOffset(size_);
}

void QmInputStreamBufferer::LoadBytesToBuffer(const void* bytes, int32_t count) try {
  const int32_t capacity = GetBufferCapacity();
  if (count < 0 || capacity - size_ < count) {
    QmException::ThrowFormatted(
        "Not enough room in buffer.\nTried to add: %d bytes\nBufferCapacity: %d\nBufferSize: %d\n", kClass, count,
        capacity, size_);
  }
  if (count == 0) {
    return;
  }
  const int32_t position = PosFromOffset(size_);
  const int32_t first = std::min(count, capacity - position);
  const char* source = static_cast<const char*>(bytes);
  std::memcpy(history_.GetData() + position, source, static_cast<size_t>(first));
  std::memcpy(history_.GetData(), source + first, static_cast<size_t>(count - first));
  size_ += count;
}
QM_TRAIL("LoadBytesToBuffer()", kClass)

void QmInputStreamBufferer::ReadBytesFromBuffer(void* buffer, int32_t count) try {
  if (count < 0 || count > reserve_) {
    QmException::ThrowFormatted("Cannot read %d bytes from buffer.\nBufferReserveCount: %d\n", kClass, count, reserve_);
  }
  if (count == 0) {
    return;
  }
  const int32_t position = PosFromOffset(size_ - reserve_);
  const int32_t first = std::min(count, GetBufferCapacity() - position);
  char* target = static_cast<char*>(buffer);
  std::memcpy(target, history_.GetData() + position, static_cast<size_t>(first));
  std::memcpy(target + first, history_.GetData(), static_cast<size_t>(count - first));
  reserve_ -= count;
}
QM_TRAIL("ReadBytesFromBuffer", kClass)

int32_t QmInputStreamBufferer::GetBufferCapacity() const {
  return history_.GetSize();
}

void QmInputStreamBufferer::SetBufferCapacity(int32_t capacity) try {
  if (capacity < reserve_) {
    QmException::ThrowFormatted("New capacity (value=%d) must not be less than ReserveCount (value=%d).", kClass,
                                capacity, reserve_);
  }
  if (capacity == GetBufferCapacity()) {
    return;
  }
  const int32_t dropped = std::max(0, size_ - capacity);
  const int32_t kept = size_ - dropped;
  QmResizableChunk laidOut;
  laidOut.Resize(capacity);
  if (kept > 0) {
    const int32_t position = PosFromOffset(dropped);
    const int32_t first = std::min(kept, GetBufferCapacity() - position);
    std::memcpy(laidOut.GetData(), history_.GetData() + position, static_cast<size_t>(first));
    std::memcpy(laidOut.GetData() + first, history_.GetData(), static_cast<size_t>(kept - first));
  }
  history_.Swap(laidOut);
  ringStart_ = 0;
  size_ = kept;
}
QM_TRAIL("SetBufferCapacity()", kClass)

int32_t QmInputStreamBufferer::GetBufferSize() const {
  return size_;
}

int32_t QmInputStreamBufferer::GetReserveCount() const {
  return reserve_;
}

void QmInputStreamBufferer::Unread(int32_t count) try {
  CheckHistoryCount(count);
  reserve_ += count;
}
QM_TRAIL("Unread()", kClass)

void QmInputStreamBufferer::JettisonBytesFromBuffer(int32_t count) try {
  CheckHistoryCount(count);
  ringStart_ = PosFromOffset(count);
  size_ -= count;
}
QM_TRAIL("JettisonBytesFromBuffer()", kClass)

int32_t QmInputStreamBufferer::PosFromOffset(int32_t offset) const {
  const int32_t capacity = GetBufferCapacity();
  return capacity == 0 ? 0 : static_cast<int32_t>((static_cast<int64_t>(ringStart_) + offset) % capacity);
}

void QmInputStreamBufferer::CheckHistoryCount(int32_t count) const {
  if (count < 0 || count > size_ - reserve_) {
    QmException::ThrowFormatted("ByteCount (value=%d) is out of range [0..%d].\nBufferSize=%d\nBufferReserveCount=%d\n",
                                kClass, count, size_ - reserve_, size_, reserve_);
  }
}
