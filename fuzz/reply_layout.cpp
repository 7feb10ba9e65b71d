/*
 * Takes values off the front of a view of the reply, so the calls must follow the layout's order;
 * a string refused after its count does not put the count back.
 */
#include "fuzz/reply_layout.h"

#include <cstring>
#include <string>

#include "client/server/pc_sock.h"
#include "fuzz/fuzz_target.h"

namespace orbalux_fuzz {

int32_t ReplyLayout::Int(int32_t& value) {
  if (bytes_.size() < 4) {
    return -6;
  }
  value = static_cast<int32_t>(LittleEndianAt(bytes_, 0));
  bytes_.remove_prefix(4);
  return 0;
}

int32_t ReplyLayout::String(std::string& text) {
  int32_t length = 0;
  if (const int32_t refusal = Int(length); refusal != 0) {
    return refusal;
  }
  if (length <= 0) {
    text.clear();
    return 0;
  }
  // Tested before the bytes present, so a count over the limit gives -6 even when its bytes are
  // cut short.
  if (length > PCSock::kMaxStringLength) {
    return -6;
  }
  if (bytes_.size() < static_cast<size_t>(length)) {
    return -8;
  }
  const std::string whole(bytes_.substr(0, static_cast<size_t>(length)));
  // A count of 5 over a, b, zero, c, d gives "ab", yet all 5 bytes are taken off.
  text = whole.substr(0, std::strlen(whole.c_str()));
  bytes_.remove_prefix(static_cast<size_t>(length));
  return 0;
}

std::string ReplyLayout::StatusMessage(int32_t status, const std::string& text) {
  if (text.empty()) {
    return "The server answered with the error status " + std::to_string(status) + " and no message";
  }
  return text;
}

}  // namespace orbalux_fuzz
