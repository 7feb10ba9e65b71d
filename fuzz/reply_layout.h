// The values of a server's reply as a client socket reads them, taken from the reply's layout: integers 4 bytes
// little-endian; a string its byte count and bytes, cut at a zero byte, none for a count of 0 or below. A value the
// client cannot read gives the code it refuses the reply with: -6 for a value cut short or a string over its limit,
// -8 for a string whose bytes are cut short. A status other than 0 is raised with its code and the server's text, or
// with the client's own sentence when the text is empty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orbalux_fuzz {

class ReplyLayout {
 public:
  explicit ReplyLayout(std::string_view bytes) : bytes_(bytes) {}

  // The next integer into value: 0, or the refusal's code.
  int32_t Int(int32_t& value);
  // The next string into text: 0, or the refusal's code.
  int32_t String(std::string& text);
  // The message a status other than 0 is raised with, given the server's text that follows it.
  static std::string StatusMessage(int32_t status, const std::string& text);
  // The bytes not read yet.
  std::string_view Rest() const { return bytes_; }

 private:
  std::string_view bytes_;
};

}  // namespace orbalux_fuzz
