#include "platform/sys/instance_listener.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "library/core/qm_exception.h"

using instance_records::TRecord;
using instance_records::TSocket;

namespace {

constexpr const char* kClass = "TInstanceListener";

}  // namespace

TInstanceListener::TInstanceListener(const std::string& socketPath) : socketPath_(socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof address.sun_path) {
    QmException::ThrowFormatted("The instance socket's name is too long: %s", kClass, socketPath.c_str());
  }
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  int pipe[2] = {-1, -1};
  if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    QmException::ThrowWithSystemError("Cannot make the instance listener's wake-up pipe: ", false, kClass);
  }
  wakeRead_ = TSocket(pipe[0]);
  wakeWrite_ = TSocket(pipe[1]);
  listening_ = TSocket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ::unlink(socketPath.c_str());
  if (!listening_.IsOpen() || ::bind(listening_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listening_.Get(), 8) != 0) {
    QmException::ThrowFormattedWithSystemError("Cannot listen on the instance socket %s: ", false, kClass,
                                               socketPath.c_str());
  }
  thread_ = std::thread([this] { Run(); });
}

TInstanceListener::~TInstanceListener() {
  Stop();
}

void TInstanceListener::Attach(std::function<void()> wake) {
  bool waiting = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = std::move(wake);
    waiting = !events_.empty();
  }
  if (waiting) {
    wake_();
  }
}

void TInstanceListener::Deliver(const std::function<void(const TEvent&)>& handle) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (delivering_) {
    return;
  }
  delivering_ = true;
  while (!events_.empty()) {
    const TEvent event = std::move(events_.front());
    events_.pop_front();
    lock.unlock();
    std::exception_ptr failure;
    try {
      handle(event);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    ++done_;
    handled_.notify_all();
    if (failure != nullptr) {
      delivering_ = false;
      std::rethrow_exception(failure);
    }
  }
  delivering_ = false;
}

void TInstanceListener::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
      return;
    }
    stopping_ = true;
    events_.clear();
  }
  handled_.notify_all();
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = ::write(wakeWrite_.Get(), &byte, 1);
  if (thread_.joinable()) {
    thread_.join();
  }
  listening_ = TSocket();
  ::unlink(socketPath_.c_str());
}

void TInstanceListener::Run() {
  for (;;) {
    if (!instance_records::WaitReadable(listening_.Get(), wakeRead_.Get(), -1)) {
      return;
    }
    TSocket connection(::accept4(listening_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (connection.IsOpen() && instance_records::PeerIsSameUser(connection.Get())) {
      Converse(std::move(connection));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
      return;
    }
  }
}

void TInstanceListener::Converse(TSocket connection) {
  const int fd = connection.Get();
  if (!Post({TEventKind::kRaise, {}}) || !instance_records::WriteAll(fd, &instance_records::kAcknowledge, 1)) {
    return;
  }
  bool inBatch = false;
  TRecord record;
  while (instance_records::ReadRecord(fd, wakeRead_.Get(), kRecordTimeoutMs, record)) {
    const bool begins = record.kind == instance_records::kBegin;
    const bool ends = record.kind == instance_records::kEnd;
    // A batch inside a batch, or an end or a file outside one, is no conversation of ours.
    if (begins == inBatch) {
      break;
    }
    const TEventKind kind = begins ? TEventKind::kBegin : (ends ? TEventKind::kEnd : TEventKind::kFile);
    if (!Post({kind, std::move(record.text)})) {
      return;
    }
    inBatch = !ends;
    if (!instance_records::WriteAll(fd, &instance_records::kAcknowledge, 1)) {
      break;
    }
  }
  if (inBatch) {
    Post({TEventKind::kEnd, {}});
  }
}

bool TInstanceListener::Post(TEvent event) {
  std::function<void()> wake;
  uint64_t number = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
      return false;
    }
    events_.push_back(std::move(event));
    number = ++posted_;
    wake = wake_;
  }
  if (!wake) {
    return true;
  }
  wake();
  std::unique_lock<std::mutex> lock(mutex_);
  handled_.wait(lock, [&] { return stopping_ || done_ >= number; });
  return !stopping_;
}
