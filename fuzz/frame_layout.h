// The frames of the enciphered server channel read from their layout, apart from the channel's own code, for the
// targets to check the channel against: plaintext blocks of 8 bytes; a short frame is its payload count n (1 to
// 247), the payload and fill to whole blocks; a long frame is 0, the command 0, n big-endian in 4 bytes (0 to 8194),
// the payload and fill.
#pragma once

#include <string>
#include <string_view>

namespace orbalux_fuzz {

struct FramedPayload {
  // The payload of the whole, well-formed frames from the start.
  std::string payload;
  // The bytes those frames take; a malformed or cut frame begins there.
  size_t framedBytes = 0;
};

FramedPayload ReadFrames(std::string_view plaintext);

}  // namespace orbalux_fuzz
