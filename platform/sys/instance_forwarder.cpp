#include "platform/sys/instance_forwarder.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/sys/instance_lock.h"
#include "platform/sys/instance_records.h"

using instance_records::TSocket;

namespace {

constexpr std::chrono::milliseconds kRetryPause(100);

TSocket Connect(const std::string& socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof address.sun_path) {
    return TSocket();
  }
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  TSocket connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (connection.IsOpen() && ::connect(connection.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    connection = TSocket();
  }
  return connection;
}

std::string Absolute(const std::string& file) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(file, error);
  return error ? file : absolute.lexically_normal().string();
}

bool Acknowledged(int fd, int timeoutMs) {
  char reply = 0;
  return instance_records::ReadExactly(fd, &reply, 1, -1, timeoutMs) && reply == instance_records::kAcknowledge;
}

bool Send(int fd, char kind, const std::string& text, int timeoutMs) {
  const std::string record = instance_records::EncodeRecord(kind, text);
  return instance_records::WriteAll(fd, record.data(), record.size()) && Acknowledged(fd, timeoutMs);
}

}  // namespace

TForwardResult ForwardFiles(const std::string& socketPath, const std::vector<std::string>& files,
                            std::chrono::milliseconds replyTimeout) {
  const TSocket connection = Connect(socketPath);
  if (!connection.IsOpen()) {
    return TForwardResult::kNobodyListening;
  }
  const int fd = connection.Get();
  const int timeoutMs = static_cast<int>(replyTimeout.count());
  if (!instance_records::PeerIsSameUser(fd) || !Acknowledged(fd, timeoutMs)) {
    return TForwardResult::kFailed;
  }
  if (files.empty()) {
    return TForwardResult::kDelivered;
  }
  if (!Send(fd, instance_records::kBegin, {}, timeoutMs)) {
    return TForwardResult::kFailed;
  }
  for (const std::string& file : files) {
    const std::string path = Absolute(file);
    if (path.empty() || path.size() > instance_records::kMaxNameLength || path.find('\0') != std::string::npos ||
        !Send(fd, instance_records::kFile, path, timeoutMs)) {
      return TForwardResult::kFailed;
    }
  }
  return Send(fd, instance_records::kEnd, {}, timeoutMs) ? TForwardResult::kDelivered : TForwardResult::kFailed;
}

TSecondStart ForwardOrTakeOver(TInstanceLock& lock, const std::vector<std::string>& files,
                               std::chrono::milliseconds wait, std::chrono::milliseconds replyTimeout) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    switch (ForwardFiles(lock.GetSocketPath(), files, replyTimeout)) {
      case TForwardResult::kDelivered:
        return TSecondStart::kForwarded;
      case TForwardResult::kFailed:
        return TSecondStart::kNotForwarded;
      case TForwardResult::kNobodyListening:
        break;
    }
    if (lock.TryAcquire()) {
      return TSecondStart::kTookOver;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return TSecondStart::kNotForwarded;
    }
    std::this_thread::sleep_for(kRetryPause);
  }
}
