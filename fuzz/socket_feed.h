// A connected pair of local sockets for the targets of the server channel: the bytes of an input are sent from one
// end, which then stops sending, so that the reader on the other end meets the end of the connection after them.
// What the reader sends back stays readable at the first end.
#pragma once

#include <string>
#include <string_view>

namespace orbalux_fuzz {

class SocketFeed {
 public:
  // The inputs are cut to this, so that they fit the sockets' buffers in one go.
  static constexpr size_t kMaxBytes = 64 * 1024;

  explicit SocketFeed(std::string_view bytes);
  SocketFeed(const SocketFeed&) = delete;
  SocketFeed& operator=(const SocketFeed&) = delete;
  ~SocketFeed();

  // The reader's end.
  int Reader() const noexcept { return ends_[1]; }
  // Everything the reader sent so far.
  std::string Received() const;

 private:
  int ends_[2];
};

}  // namespace orbalux_fuzz
