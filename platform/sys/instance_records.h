// The conversation between a second start of the program and its running instance, over the instance's Unix
// socket. Only a peer of the same user is spoken to, on either side.
//   running instance: on a new connection it brings its frame to the front, then sends the acknowledgement 'A';
//   second start: sends records, each awaiting its 'A' before the next: BEGIN, one FILE per name in argument
//   order, END (no records at all when it has no files).
// A record is its kind (one byte: 'B', 'F' or 'E'), the length of its text (32-bit, little-endian) and the text:
// none for BEGIN and END, the file's absolute path for FILE (1 to 4096 bytes without a zero byte). Anything else
// ends the conversation.
#pragma once

#include <cstdint>
#include <string>

namespace instance_records {

constexpr char kBegin = 'B';
constexpr char kFile = 'F';
constexpr char kEnd = 'E';
constexpr char kAcknowledge = 'A';
constexpr uint32_t kMaxNameLength = 4096;

struct TRecord {
  char kind = 0;
  std::string text;
};

// A connected or listening socket, closed with the object.
class TSocket {
 public:
  TSocket() = default;
  explicit TSocket(int fd) : fd_(fd) {}
  TSocket(TSocket&& other) noexcept : fd_(other.Release()) {}
  TSocket& operator=(TSocket&& other) noexcept;
  ~TSocket();
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;

  int Get() const noexcept { return fd_; }
  bool IsOpen() const noexcept { return fd_ >= 0; }
  int Release() noexcept;

 private:
  int fd_ = -1;
};

// Whether the peer of a connected Unix socket runs as this process's user.
bool PeerIsSameUser(int fd);
// Waits for fd to become readable, for at most timeoutMs (negative: no limit); false on time-out or when wakeFd
// (when not -1) becomes readable first.
bool WaitReadable(int fd, int wakeFd, int timeoutMs);
// Reads exactly count bytes within the time allowed for each wait; false when the peer closed, the time ran out,
// or wakeFd became readable.
bool ReadExactly(int fd, void* buffer, size_t count, int wakeFd, int timeoutMs);
bool WriteAll(int fd, const void* buffer, size_t count);

std::string EncodeRecord(char kind, const std::string& text);
// Reads one record and checks it; false for anything that is not a well-formed record.
bool ReadRecord(int fd, int wakeFd, int timeoutMs, TRecord& record);

}  // namespace instance_records
