#include "platform/sys/instance_records.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace instance_records {

TSocket& TSocket::operator=(TSocket&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = other.Release();
  }
  return *this;
}

TSocket::~TSocket() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

int TSocket::Release() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool PeerIsSameUser(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && length == sizeof credentials &&
         credentials.uid == ::geteuid();
}

bool WaitReadable(int fd, int wakeFd, int timeoutMs) {
  pollfd watched[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  const nfds_t count = wakeFd >= 0 ? 2 : 1;
  int ready = 0;
  do {
    ready = ::poll(watched, count, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0 || (count == 2 && watched[1].revents != 0)) {
    return false;
  }
  return watched[0].revents != 0;
}

bool ReadExactly(int fd, void* buffer, size_t count, int wakeFd, int timeoutMs) {
  auto* bytes = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    if (!WaitReadable(fd, wakeFd, timeoutMs)) {
      return false;
    }
    const ssize_t got = ::recv(fd, bytes + done, count - done, 0);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return false;
    }
    done += static_cast<size_t>(got);
  }
  return true;
}

bool WriteAll(int fd, const void* buffer, size_t count) {
  const auto* bytes = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t sent = ::send(fd, bytes + done, count - done, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) {
      continue;
    }
    if (sent <= 0) {
      return false;
    }
    done += static_cast<size_t>(sent);
  }
  return true;
}

std::string EncodeRecord(char kind, const std::string& text) {
  std::string record(1, kind);
  const auto length = static_cast<uint32_t>(text.size());
  for (int shift = 0; shift < 32; shift += 8) {
    record.push_back(static_cast<char>((length >> shift) & 0xFF));
  }
  return record + text;
}

bool ReadRecord(int fd, int wakeFd, int timeoutMs, TRecord& record) {
  unsigned char head[5] = {};
  if (!ReadExactly(fd, head, sizeof head, wakeFd, timeoutMs)) {
    return false;
  }
  const uint32_t length = head[1] | (head[2] << 8) | (head[3] << 16) | (static_cast<uint32_t>(head[4]) << 24);
  record.kind = static_cast<char>(head[0]);
  record.text.clear();
  if (record.kind == kBegin || record.kind == kEnd) {
    return length == 0;
  }
  if (record.kind != kFile || length == 0 || length > kMaxNameLength) {
    return false;
  }
  record.text.resize(length);
  return ReadExactly(fd, record.text.data(), length, wakeFd, timeoutMs) &&
         std::memchr(record.text.data(), '\0', length) == nullptr;
}

}  // namespace instance_records
