// Text lines handed to a stream a block at a time, so that a large text never stands whole in memory; a stop signal
// raises RunStopped before the next block.
#pragma once

#include <cstdint>
#include <string>

#include "apps/run_session/stop_signals.h"
#include "library/core/qm_stream.h"

namespace run_session {

class LineOutput {
 public:
  explicit LineOutput(QmOutputStreamInterface& stream) : stream_(stream) { block_.reserve(kBlock); }

  void Put(const char* line) {
    block_ += line;
    if (block_.size() >= kBlock) {
      StopIfRequested();
      Flush();
    }
  }
  // Writes what is held; the last lines need it.
  void Flush() {
    stream_.Write(block_.data(), static_cast<uint32_t>(block_.size()));
    block_.clear();
  }

 private:
  static constexpr size_t kBlock = size_t{1} << 16;

  QmOutputStreamInterface& stream_;
  std::string block_;
};

}  // namespace run_session
