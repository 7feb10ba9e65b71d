#include "fuzz/frame_layout.h"

#include <cstdint>

namespace orbalux_fuzz {

namespace {

constexpr size_t kBlock = 8;
constexpr size_t kShortPayloadMax = 247;
constexpr size_t kLongPayloadMax = 8194;

}  // namespace

FramedPayload ReadFrames(std::string_view plaintext) {
  FramedPayload read;
  size_t at = 0;
  while (at + kBlock <= plaintext.size()) {
    const auto* frame = reinterpret_cast<const unsigned char*>(plaintext.data() + at);
    size_t header = 1;
    size_t count = frame[0];
    if (count == 0) {
      if (frame[1] != 0) {
        break;
      }
      header = 6;
      count = size_t{frame[2]} << 24 | size_t{frame[3]} << 16 | size_t{frame[4]} << 8 | size_t{frame[5]};
      if (count > kLongPayloadMax) {
        break;
      }
    } else if (count > kShortPayloadMax) {
      break;
    }
    const size_t length = (header + count + kBlock - 1) / kBlock * kBlock;
    if (length > plaintext.size() - at) {
      break;
    }
    read.payload.append(plaintext.substr(at + header, count));
    at += length;
  }
  read.framedBytes = at;
  return read;
}

}  // namespace orbalux_fuzz
