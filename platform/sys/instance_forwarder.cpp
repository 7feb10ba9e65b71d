#include "platform/sys/instance_forwarder.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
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

// The running instance's answer, however long it takes to come; false when the conversation ended first.
bool Acknowledged(int fd) {
  char reply = 0;
  return instance_records::ReadExactly(fd, &reply, 1, -1, -1) && reply == instance_records::kAcknowledge;
}

bool Send(int fd, char kind, const std::string& text) {
  const std::string record = instance_records::EncodeRecord(kind, text);
  return instance_records::WriteAll(fd, record.data(), record.size()) && Acknowledged(fd);
}

}  // namespace

TForwardOutcome ForwardFiles(const std::string& socketPath, const std::vector<std::string>& files) {
  const TSocket connection = Connect(socketPath);
  if (!connection.IsOpen()) {
    return {TForwardResult::kNobodyListening, 0};
  }
  const int fd = connection.Get();
  if (!instance_records::PeerIsSameUser(fd) || !Acknowledged(fd)) {
    return {TForwardResult::kFailed, 0};
  }
  if (files.empty()) {
    return {TForwardResult::kDelivered, 0};
  }
  if (!Send(fd, instance_records::kBegin, {})) {
    return {TForwardResult::kFailed, 0};
  }
  size_t handed = 0;
  for (const std::string& file : files) {
    const std::string path = Absolute(file);
    if (path.empty() || path.size() > instance_records::kMaxNameLength || path.find('\0') != std::string::npos ||
        !Send(fd, instance_records::kFile, path)) {
      return {TForwardResult::kFailed, handed};
    }
    ++handed;
  }
  // Every file was handled; an END that is not answered leaves only the batch open, which the instance closes.
  return {Send(fd, instance_records::kEnd, {}) ? TForwardResult::kDelivered : TForwardResult::kFailed, handed};
}

TSecondStart ForwardOrTakeOver(TInstanceLock& lock, std::vector<std::string>& files, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const TForwardOutcome outcome = ForwardFiles(lock.GetSocketPath(), files);
    files.erase(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(outcome.handed));
    if (outcome.result == TForwardResult::kDelivered || (outcome.result == TForwardResult::kFailed && files.empty())) {
      return TSecondStart::kForwarded;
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
