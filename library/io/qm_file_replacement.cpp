#include "library/io/qm_file_replacement.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/io/qm_file_error.h"
#include "library/io/qm_stop_wait.h"

namespace {

constexpr const char* kClass = "QmFileReplacement";
constexpr int32_t kReadWrite = QM_IO_READ | QM_IO_WRITE | QM_IO_SHARE_READ | QM_IO_SHARE_WRITE;
constexpr uint32_t kCopyBlock = 1 << 16;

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

// The prefix of the temporary file beside a target: the start of the target's name and a ".", short enough that the
// temporary's name fits the longest name a target may have (255 bytes), and never cut inside a UTF-8 character.
std::string TemporaryPrefix(const std::string& name) {
  constexpr size_t kKept = 32;
  size_t length = std::min(name.size(), kKept);
  while (length > 0 && length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) {
    --length;
  }
  return name.substr(0, length) + ".";
}

// Whether the path leads, through its links, to an entry of a process's descriptor folder (/dev/stdout,
// /dev/fd/1, /proc/self/fd/1): a file that is open already, written where it stands.
bool NamesOpenDescriptor(std::string path) {
  constexpr int kMostLinks = 40;
  for (int i = 0; i < kMostLinks; ++i) {
    if (path.starts_with("/dev/fd/") || (path.starts_with("/proc/") && path.find("/fd/") != std::string::npos)) {
      return true;
    }
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      return false;
    }
    std::string link(static_cast<size_t>(PATH_MAX), '\0');
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length <= 0) {
      return false;
    }
    link.resize(static_cast<size_t>(length));
    path = link.front() == '/' ? link : FolderOf(path) + link;
  }
  return false;
}

// Makes a renamed entry of folder durable; a failure here loses nothing that was not already at risk.
void SyncFolder(const std::string& folder) noexcept {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd != -1) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Locks the target with a whole-file WRITE lock, so that readers that hold READ locks finish first; a file replaced
// meanwhile by another writer is locked anew. A target that does not exist needs no lock.
void LockTarget(QmIO& guard, const QmString& target) {
  while (QmIOInterface::Exists(target)) {
    guard.Open(target, kReadWrite);
    guard.Lock(QM_WRITE_LOCK, 0, 0);
    if (!guard.IsReplacedOnDisk()) {
      return;
    }
    guard.Close();
  }
}

}  // namespace

QmFileReplacement::QmFileReplacement(const char* target) try {
  if (target == nullptr) {
    QmException::Throw("Null pointer to filename", kClass);
  }
  std::string path(target);
  namesDescriptor_ = NamesOpenDescriptor(path);
  inPlace_ = namesDescriptor_;
  struct stat status {};
  if (!inPlace_ && ::lstat(target, &status) == 0 && S_ISLNK(status.st_mode)) {
    const std::unique_ptr<char, void (*)(void*)> resolved(::realpath(target, nullptr), &std::free);
    if (resolved != nullptr) {
      path = resolved.get();
    }
  }
  target_ = path.c_str();
  if (::stat(target_, &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      QmThrowFileError(kClass, target_, "Could not replace \"%s\" -- it is a folder", target_.GetCString());
    }
    inPlace_ = inPlace_ || !S_ISREG(status.st_mode);
  }
  // In place, the new bytes wait in the system's temporary folder: the target's folder (/dev) is no place for them.
  if (inPlace_) {
    QmIOInterface::GetTempFileName(temporary_, nullptr, "replace.");
  } else {
    QmIOInterface::GetTempFileName(temporary_, FolderOf(path).c_str(), TemporaryPrefix(NameOf(path)).c_str());
  }
  try {
    stream_.Open(temporary_, kReadWrite);
  } catch (...) {
    ::unlink(temporary_);
    throw;
  }
}
QM_TRAIL("Constructor", kClass)

QmFileReplacement::~QmFileReplacement() {
  if (inPlaceDescriptor_ != -1) {
    ::close(inPlaceDescriptor_);
  }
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
  if (!inPlace_) {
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
    // The new file gets the old one's permissions, or those of a newly created file.
    struct stat status {};
    const mode_t mode = ::stat(target_, &status) == 0 ? (status.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (::chmod(temporary_, mode) != 0) {
      QmThrowFileSystemError(kClass, temporary_, "Could not set the permissions of \"%s\" -- ",
                             temporary_.GetCString());
    }
  }
  prepared_ = true;
}
QM_TRAIL("Prepare()", kClass)

void QmFileReplacement::Commit() {
  CommitTogether({this});
}

void QmFileReplacement::CommitTogether(std::initializer_list<QmFileReplacement*> replacements) {
  CommitTogether(std::span<QmFileReplacement* const>(replacements.begin(), replacements.size()));
}

void QmFileReplacement::CommitTogether(std::span<QmFileReplacement* const> replacements) try {
  for (QmFileReplacement* replacement : replacements) {
    replacement->Prepare();
  }
  for (QmFileReplacement* replacement : replacements) {
    if (replacement->inPlace_) {
      replacement->OpenInPlace();
    }
  }
  struct Renamed {
    QmFileReplacement* replacement;
    QmString old;
  };
  std::vector<Renamed> renamed;
  // Readers lock the file they have open: each rename waits for them, and the locks are held until all are done.
  std::vector<std::unique_ptr<QmIO>> guards;
  try {
    for (QmFileReplacement* replacement : replacements) {
      if (!replacement->inPlace_) {
        guards.push_back(std::make_unique<QmIO>());
        LockTarget(*guards.back(), replacement->target_);
        renamed.push_back({replacement, replacement->RenameKeepingOld()});
      }
    }
    for (QmFileReplacement* replacement : replacements) {
      if (replacement->inPlace_) {
        replacement->WriteInPlace();
      }
    }
  } catch (...) {
    for (auto done = renamed.rbegin(); done != renamed.rend(); ++done) {
      done->replacement->RestoreOld(done->old);
    }
    throw;
  }
  for (const Renamed& done : renamed) {
    if (!done.old.IsEmpty()) {
      ::unlink(done.old);
    }
    SyncFolder(FolderOf(done.replacement->target_.GetCString()));
  }
}
QM_TRAIL("CommitTogether()", kClass)

QmString QmFileReplacement::RenameKeepingOld() {
  QmString old;
  // The exchange leaves the old file under the temporary's name, and the target never missing.
  if (::renameat2(AT_FDCWD, temporary_, AT_FDCWD, target_, RENAME_EXCHANGE) == 0) {
    old = temporary_;
  } else if (errno == ENOENT) {
    if (::rename(temporary_, target_) != 0) {
      QmThrowFileSystemError(kClass, target_, "Could not replace \"%s\" -- ", target_.GetCString());
    }
  } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
    // A file system that exchanges no names: the old file is moved aside first.
    const std::string path(target_.GetCString());
    QmIOInterface::GetTempFileName(old, FolderOf(path).c_str(), TemporaryPrefix(NameOf(path)).c_str());
    if (::rename(target_, old) != 0) {
      const int error = errno;
      ::unlink(old);
      errno = error;
      QmThrowFileSystemError(kClass, target_, "Could not replace \"%s\" -- ", target_.GetCString());
    }
    if (::rename(temporary_, target_) != 0) {
      const int error = errno;
      ::rename(old, target_);
      errno = error;
      QmThrowFileSystemError(kClass, target_, "Could not replace \"%s\" -- ", target_.GetCString());
    }
  } else {
    QmThrowFileSystemError(kClass, target_, "Could not replace \"%s\" -- ", target_.GetCString());
  }
  committed_ = true;
  return old;
}

void QmFileReplacement::RestoreOld(const QmString& old) noexcept {
  if (old.IsEmpty()) {
    ::unlink(target_);
  } else {
    ::rename(old, target_);
  }
}

void QmFileReplacement::OpenInPlace() {
  // Appended where the target stands: a FIFO or a device takes the bytes in order, and a file that is a process's
  // standard output keeps what was written to it before.
  inPlaceDescriptor_ = QmOpenForAppending(target_, namesDescriptor_);
  if (inPlaceDescriptor_ == -1) {
    if (errno == ECANCELED) {
      throw QmOperationCanceled("Operation Cancelled", kClass);
    }
    QmThrowFileSystemError(kClass, target_, "Could not write \"%s\" -- ", target_.GetCString());
  }
}

void QmFileReplacement::WriteInPlace() {
  QmIO source(temporary_, QM_IO_READ);
  std::vector<char> block(kCopyBlock);
  for (uint32_t got; (got = source.Read(block.data(), kCopyBlock, false)) > 0;) {
    if (!QmWriteAll(inPlaceDescriptor_, block.data(), got)) {
      if (errno == ECANCELED) {
        throw QmOperationCanceled("Operation Cancelled", kClass);
      }
      QmThrowFileSystemError(kClass, target_, "Could not write \"%s\" -- ", target_.GetCString());
    }
  }
  source.Close();
  ::close(std::exchange(inPlaceDescriptor_, -1));
  ::unlink(temporary_);
  committed_ = true;
}

QmFileReplacement& QmFileReplacements::Add(const char* target) {
  return *replacements_.emplace_back(std::make_unique<QmFileReplacement>(target));
}

void QmFileReplacements::CommitTogether() {
  std::vector<QmFileReplacement*> all;
  for (const std::unique_ptr<QmFileReplacement>& replacement : replacements_) {
    all.push_back(replacement.get());
  }
  QmFileReplacement::CommitTogether(all);
}
