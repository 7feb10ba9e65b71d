#include "platform/sys/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>

#include "library/core/qm_exception.h"
#include "platform/sys/instance_folder.h"

namespace {

constexpr const char* kClass = "TInstanceLock";

}  // namespace

TInstanceLock::TInstanceLock(const std::string& name) {
  const std::string folder = InstanceFolder();
  socketPath_ = folder + "/" + name + ".socket";
  if (socketPath_.size() >= sizeof(sockaddr_un::sun_path)) {
    QmException::ThrowFormatted("The instance socket's name is too long: %s", kClass, socketPath_.c_str());
  }
  const std::string lockPath = folder + "/" + name + ".lock";
  fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    QmException::ThrowFormattedWithSystemError("Cannot open the instance lock %s: ", false, kClass, lockPath.c_str());
  }
}

TInstanceLock::~TInstanceLock() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

bool TInstanceLock::TryAcquire() {
  if (!held_) {
    int result = 0;
    do {
      result = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    held_ = result == 0;
  }
  return held_;
}
