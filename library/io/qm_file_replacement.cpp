#include "library/io/qm_file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "library/io/qm_file_error.h"

namespace {

constexpr const char* kClass = "QmFileReplacement";
constexpr int32_t kReadWrite = QM_IO_READ | QM_IO_WRITE | QM_IO_SHARE_READ | QM_IO_SHARE_WRITE;

// The folder part of a path ("." when it has none) and the name after it.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process's file-creation mask, read without changing it (so without a race against other threads).
mode_t CurrentUmask() {
  const std::unique_ptr<FILE, int (*)(FILE*)> status(std::fopen("/proc/self/status", "r"), &std::fclose);
  char line[256];
  while (status != nullptr && std::fgets(line, sizeof line, status.get()) != nullptr) {
    unsigned int mask = 0;
    if (std::sscanf(line, "Umask: %o", &mask) == 1) {
      return static_cast<mode_t>(mask);
    }
  }
  return 022;
}

// Makes a renamed entry of folder durable; a failure here loses nothing that was not already at risk.
void SyncFolder(const std::string& folder) noexcept {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd != -1) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

QmFileReplacement::QmFileReplacement(const char* target) try {
  if (target == nullptr) {
    QmException::Throw("Null pointer to filename", kClass);
  }
  std::string path(target);
  struct stat status {};
  if (::lstat(target, &status) == 0 && S_ISLNK(status.st_mode)) {
    const std::unique_ptr<char, void (*)(void*)> resolved(::realpath(target, nullptr), &std::free);
    if (resolved != nullptr) {
      path = resolved.get();
    }
  }
  target_ = path.c_str();
  const std::string prefix = NameOf(path) + ".";
  QmIOInterface::GetTempFileName(temporary_, FolderOf(path).c_str(), prefix.c_str());
  try {
    stream_.Open(temporary_, kReadWrite);
  } catch (...) {
    ::unlink(temporary_);
    throw;
  }
}
QM_TRAIL("Constructor", kClass)

QmFileReplacement::~QmFileReplacement() {
  if (committed_) {
    return;
  }
  try {
    stream_.Close();
  } catch (...) {
    // The temporary file goes in any case.
  }
  ::unlink(temporary_);
}

void QmFileReplacement::Prepare() try {
  if (prepared_) {
    return;
  }
  stream_.Close();
  {
    const int fd = ::open(temporary_, O_RDONLY | O_CLOEXEC);
    if (fd == -1 || ::fsync(fd) != 0) {
      const int error = errno;
      if (fd != -1) {
        ::close(fd);
      }
      errno = error;
      QmThrowFileSystemError(kClass, temporary_, "Could not write \"%s\" to disk -- ", temporary_.GetCString());
    }
    ::close(fd);
  }
  // The new file gets the old one's permissions, or those of a newly created file.
  struct stat status {};
  const mode_t mode = ::stat(target_, &status) == 0 ? (status.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (::chmod(temporary_, mode) != 0) {
    QmThrowFileSystemError(kClass, temporary_, "Could not set the permissions of \"%s\" -- ", temporary_.GetCString());
  }
  prepared_ = true;
}
QM_TRAIL("Prepare()", kClass)

void QmFileReplacement::Commit() try {
  Prepare();
  // Readers lock the file they have open; the rename waits for them, and a file replaced meanwhile by another
  // writer is locked anew.
  QmIO guard;
  while (QmIOInterface::Exists(target_)) {
    guard.Open(target_, kReadWrite);
    guard.Lock(QM_WRITE_LOCK, 0, 0);
    if (!guard.IsReplacedOnDisk()) {
      break;
    }
    guard.Close();
  }
  if (::rename(temporary_, target_) != 0) {
    QmThrowFileSystemError(kClass, target_, "Could not replace \"%s\" -- ", target_.GetCString());
  }
  committed_ = true;
  SyncFolder(FolderOf(target_.GetCString()));
  guard.Close();
}
QM_TRAIL("Commit()", kClass)
