// Small streams and helpers shared by the typed-stream tests.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "library/core/qm_exception.h"
#include "library/core/qm_memory.h"
#include "library/core/qm_memory_stream.h"
#include "library/core/qm_stream.h"
#include "library/core/qm_string.h"

namespace stream_test {

// An input over fixed bytes that cannot tell how many remain. It records the largest single request; a dishonest
// source delivers short reads even when told to deliver everything.
class ByteSource : public QmInputStreamInterface {
 public:
  explicit ByteSource(std::string bytes, bool honest = true) : bytes_(std::move(bytes)), honest_(honest) {}

  void GetStreamName(QmString& name) override { name = "byte source"; }
  uint32_t Read(void* buffer, uint32_t count, bool mustReadAll) override {
    largestRequest_ = std::max(largestRequest_, count);
    const uint32_t delivered = static_cast<uint32_t>(std::min<size_t>(count, bytes_.size() - position_));
    if (mustReadAll && honest_ && delivered < count) {
      QmException::Throw("byte source ended", "ByteSource");
    }
    std::memcpy(buffer, bytes_.data() + position_, delivered);
    position_ += delivered;
    return delivered;
  }

  uint32_t LargestRequest() const { return largestRequest_; }
  size_t Position() const { return position_; }

 private:
  std::string bytes_;
  bool honest_;
  size_t position_ = 0;
  uint32_t largestRequest_ = 0;
};

// A memory stream holding the given bytes, read offset 0.
inline void Fill(QmMemoryStream& stream, const std::string& bytes) {
  stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Every byte held by a memory stream, in order.
inline std::string Held(const QmMemoryStream& stream) {
  QmResizableChunk chunk;
  stream.RetrieveBufferData(chunk);
  return std::string(chunk.GetData(), static_cast<size_t>(chunk.GetSize()));
}

}  // namespace stream_test
