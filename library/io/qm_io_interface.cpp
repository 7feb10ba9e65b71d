#include "library/io/qm_io_interface.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "library/core/qm_memory.h"
#include "library/core/qm_progress.h"
#include "library/core/qm_string.h"
#include "library/io/qm_file_error.h"
#include "library/io/qm_io.h"

namespace {

constexpr const char* kClass = "QmIOInterface";
constexpr int32_t kPieceSize = 8192;
constexpr int32_t kProgressRange = 100000;

long long AsLong(nativeint value) noexcept {
  return static_cast<long long>(value);
}

bool FitsIn32Bits(nativeint value) noexcept {
  return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

const char* OpenFailureReason(int errorNumber) noexcept {
  switch (errorNumber) {
    case ENOENT:
    case ENOTDIR:
      return "No such file or directory.";
    case EMFILE:
    case ENFILE:
      return "Too many open files.";
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return "Permission denied.";
    case EINVAL:
      return "Invalid access code.";
    default:
      return "Unknown error.";
  }
}

// The reason a file of that mode cannot be one of the library's files, or null for a regular file.
const char* NotRegularReason(mode_t mode) noexcept {
  if (S_ISREG(mode)) {
    return nullptr;
  }
  if (S_ISDIR(mode)) {
    return "Not a regular file: a folder.";
  }
  if (S_ISFIFO(mode)) {
    return "Not a regular file: a FIFO.";
  }
  if (S_ISCHR(mode)) {
    return "Not a regular file: a character device.";
  }
  if (S_ISBLK(mode)) {
    return "Not a regular file: a block device.";
  }
  if (S_ISSOCK(mode)) {
    return "Not a regular file: a socket.";
  }
  return "Not a regular file.";
}

void CheckByteCount(nativeint count) {
  if (count < 0) {
    QmException::ThrowFormatted("Cannot copy a negative number of bytes (%lld)", kClass, AsLong(count));
  }
}

}  // namespace

QmFileOpenFailedException::QmFileOpenFailedException(const char* operation, const char* fileName, int errorNumber) {
  FormatErrorMessage("Error in %s file '%s'.  %s", operation, fileName != nullptr ? fileName : "",
                     OpenFailureReason(errorNumber));
  SetClassName("QmIO");
  SetFileName(fileName);
}

QmFileOpenFailedException::QmFileOpenFailedException(const char* operation, const char* fileName, const char* reason) {
  FormatErrorMessage("Error in %s file '%s'.  %s", operation, fileName != nullptr ? fileName : "",
                     reason != nullptr ? reason : "");
  SetClassName("QmIO");
  SetFileName(fileName);
}

int QmOpenFlagsToSystem(int32_t flags) {
  if ((flags & QM_IO_WRITE) != 0) {
    int systemFlags = O_RDWR;
    if ((flags & QM_IO_CREATE) != 0) {
      systemFlags |= O_CREAT;
    }
    if ((flags & QM_IO_TRUNCATE) != 0) {
      systemFlags |= O_TRUNC;
    }
    if ((flags & QM_IO_APPEND) != 0) {
      systemFlags |= O_APPEND;
    }
    return systemFlags;
  }
  if ((flags & QM_IO_READ) == 0) {
    QmException::Throw("Invalid file flags", "QmIO");
  }
  return O_RDONLY;
}

int QmOpenRegularFile(const char* name, int systemFlags, const char*& notRegular) noexcept {
  notRegular = nullptr;
  // Without O_NONBLOCK the open of a FIFO would wait for its other end, and that of some devices for the device.
  const int fd = ::open(name, systemFlags | O_CLOEXEC | O_NONBLOCK, 0666);
  struct stat status {};
  if (fd == -1) {
    // A folder opened for writing, a FIFO without a reader or a socket refuses the open itself.
    const int error = errno;
    if (::stat(name, &status) == 0 && !S_ISREG(status.st_mode)) {
      notRegular = NotRegularReason(status.st_mode);
      errno = 0;
    } else {
      errno = error;
    }
    return -1;
  }
  const int error = ::fstat(fd, &status) != 0 ? errno : 0;
  if (error == 0) {
    notRegular = NotRegularReason(status.st_mode);
  }
  if (error != 0 || notRegular != nullptr || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    const int failure = notRegular != nullptr ? 0 : (error != 0 ? error : errno);
    ::close(fd);
    errno = failure;
    return -1;
  }
  return fd;
}

int QmOpenDescriptor(const char* name, int systemFlags) {
  const char* notRegular = nullptr;
  const int fd = QmOpenRegularFile(name, systemFlags, notRegular);
  if (fd == -1) {
    if (notRegular != nullptr) {
      throw QmFileOpenFailedException("opening", name, notRegular);
    }
    throw QmFileOpenFailedException("opening", name, errno);
  }
  return fd;
}

void QmIOInterface::GetStreamName(QmString& name) {
  const char* fileName = GetFileName();
  name = fileName != nullptr ? fileName : "";
}

int64_t QmIOInterface::GetRemainingByteCount() {
  return std::max<nativeint>(0, GetFileSize64() - Tell64());
}

int32_t QmIOInterface::GetFileSize() try {
  const nativeint size = GetFileSize64();
  if (!FitsIn32Bits(size)) {
    QmException::ThrowFormatted("File size, %lld, is not representable in 32 bits (signed long).", kClass,
                                AsLong(size));
  }
  return static_cast<int32_t>(size);
}
QM_TRAIL("GetFileSize()", kClass)

int32_t QmIOInterface::Seek(int32_t offset, int32_t whence) try {
  nativeint position = offset;
  switch (whence) {
    case 0:
      Seek64Absolute(offset);
      break;
    case 1:
      position = Seek64FromCurrent(offset);
      break;
    case 2:
      position = Seek64FromEnd(offset);
      break;
    default:
      QmException::ThrowFormatted("Invalid value for 'iWhence': %d", kClass, whence);
  }
  if (!FitsIn32Bits(position)) {
    QmException::ThrowFormatted(
        "The resulting position (%lld) is not representable in a long int (32 bits, signed).  Use \"Seek64\"().",
        kClass, AsLong(position));
  }
  return static_cast<int32_t>(position);
}
QM_TRAIL("Seek()", kClass)

int32_t QmIOInterface::Tell() try {
  const nativeint position = Tell64();
  if (!FitsIn32Bits(position)) {
    QmException::Throw("The file position is not representable in a long int (32 bits, signed).  Use \"Tell64()\".",
                       "QmIO");
  }
  return static_cast<int32_t>(position);
}
QM_TRAIL("Tell()", kClass)

void QmIOInterface::Truncate(int32_t count) try { Truncate64(count); }
QM_TRAIL("Truncate()", kClass)

bool QmIOInterface::Exists(const char* name) {
  struct stat status {};
  return name != nullptr && ::stat(name, &status) == 0;
}

bool QmIOInterface::CanOpen(const char* name, int32_t flags) try {
  // Only a test: it must not empty the file.
  const int systemFlags = QmOpenFlagsToSystem(flags & ~QM_IO_TRUNCATE);
  if (name == nullptr) {
    return false;
  }
  const char* notRegular = nullptr;
  const int fd = QmOpenRegularFile(name, systemFlags, notRegular);
  if (fd == -1) {
    return false;
  }
  ::close(fd);
  return true;
}
QM_TRAIL("CanOpen()", kClass)

int32_t QmIOInterface::GetFileSizeByName(const char* name) try {
  struct stat status {};
  if (name == nullptr || ::stat(name, &status) != 0) {
    return 0;
  }
  if (!FitsIn32Bits(status.st_size)) {
    QmException::ThrowFormatted("File size, %lld, is not representable in 32 bits (signed long).", kClass,
                                AsLong(status.st_size));
  }
  return static_cast<int32_t>(status.st_size);
}
QM_TRAIL("GetFileSizeByName()", kClass)

void QmIOInterface::Create(const char* name) try {
  QmIO file(name, QM_IO_WRITE | QM_IO_CREATE | QM_IO_TRUNCATE);
  file.Close();
}
QM_TRAIL("Create()", kClass)

void QmIOInterface::Delete(const char* name) try {
  if (name == nullptr) {
    QmException::Throw("Null pointer to filename", kClass);
  }
  if (::unlink(name) == 0) {
    return;
  }
  const int errorNumber = errno;
  if (Exists(name)) {
    throw QmFileOpenFailedException("deleting", name, errorNumber);
  }
}
QM_TRAIL("Delete()", kClass)

void QmIOInterface::Rename(const char* destination, const char* source) try {
  if (destination == nullptr || source == nullptr) {
    QmException::Throw("Null pointer to filename", kClass);
  }
  if (::rename(source, destination) == 0) {
    return;
  }
  Copy(destination, source, QmDefaultProgress);
  Delete(source);
}
QM_TRAIL("Rename()", kClass)

void QmIOInterface::Copy(const char* destination, const char* source, QmProgressInterface& progress) try {
  if (destination == nullptr || source == nullptr) {
    QmException::Throw("Null pointer to filename", kClass);
  }
  // A file copied onto itself would be emptied first (and its two locks would wait for each other).
  struct stat sourceStatus {};
  struct stat destinationStatus {};
  if (::stat(source, &sourceStatus) == 0 && ::stat(destination, &destinationStatus) == 0 &&
      sourceStatus.st_dev == destinationStatus.st_dev && sourceStatus.st_ino == destinationStatus.st_ino) {
    return;
  }
  QmIO from(source, QM_IO_READ | QM_IO_SHARE_READ | QM_IO_SHARE_WRITE);
  QmIO to(destination, QM_IO_WRITE | QM_IO_CREATE | QM_IO_SHARE_READ | QM_IO_SHARE_WRITE);
  from.Lock(QM_READ_LOCK, 0, 0);
  to.Lock(QM_WRITE_LOCK, 0, 0);
  to.Truncate64(0);
  CopyBlockToFile(from, to, 0, 0, from.GetFileSize64(), progress);
  // The copy reaches the file before its lock goes.
  to.Flush();
  from.UnLock(QM_READ_LOCK, 0, 0);
  to.UnLock(QM_WRITE_LOCK, 0, 0);
  from.Close();
  to.Close();
}
QM_TRAIL("Copy()", kClass)

void QmIOInterface::CopyBlockToFile(QmIOInterface& source, QmIOInterface& destination, nativeint destinationOffset,
                                    nativeint sourceOffset, nativeint count, QmProgressInterface& progress) try {
  CheckByteCount(count);
  source.Flush();
  QmResizableChunk piece(kPieceSize);
  const nativeint pieces = count / kPieceSize + 1;
  source.Seek64Absolute(sourceOffset);
  destination.Seek64Absolute(destinationOffset);
  QmSetProgressMessage(progress, 256, "Copying files...");
  QmSetProgressDetail(progress, 256, "\"%s\" --> \"%s\"", source.GetFileName(), destination.GetFileName());
  progress.SetRange(0, kProgressRange);
  nativeint remaining = count;
  const double step = static_cast<double>(kProgressRange) / static_cast<double>(pieces);
  for (nativeint i = 0; i < pieces; ++i) {
    const auto length = static_cast<uint32_t>(std::min<nativeint>(remaining, kPieceSize));
    remaining -= length;
    const uint32_t got = source.Read(piece.GetData(), length, false);
    destination.Write(piece.GetData(), got);
    progress.SetPosition(static_cast<int32_t>(std::lround(static_cast<double>(i) * step)));
    if (!progress.ShouldContinue()) {
      QmIOCanceledException::ThrowFormatted("Block copy canceled; %lld bytes remained to be copied", kClass,
                                            AsLong(remaining));
    }
  }
  progress.SetPosition(progress.GetMaximum());
}
QM_TRAIL("CopyBlockToFile()", kClass)

void QmIOInterface::CopyBlock(QmIOInterface& stream, nativeint destinationOffset, nativeint sourceOffset,
                              nativeint count) try {
  CheckByteCount(count);
  if (destinationOffset == sourceOffset || count == 0) {
    return;
  }
  stream.Flush();
  QmResizableChunk piece(kPieceSize);
  // A destination after the source is copied from the end backwards, so that no byte is overwritten before it
  // was read.
  const bool backwards = destinationOffset > sourceOffset;
  nativeint from = backwards ? sourceOffset + count : sourceOffset;
  nativeint to = backwards ? destinationOffset + count : destinationOffset;
  nativeint remaining = count;
  const nativeint pieces = count / kPieceSize + 1;
  for (nativeint i = 0; i < pieces; ++i) {
    const auto length = static_cast<uint32_t>(std::min<nativeint>(remaining, kPieceSize));
    remaining -= length;
    if (backwards) {
      from -= length;
      to -= length;
    }
    stream.Seek64Absolute(from);
    const uint32_t got = stream.Read(piece.GetData(), length, false);
    stream.Seek64Absolute(to);
    stream.Write(piece.GetData(), got);
    if (!backwards) {
      from += length;
      to += length;
    }
  }
}
QM_TRAIL("CopyBlock()", kClass)

const char* QmIOInterface::GetTempFileName(QmString& result, const char* directory, const char* prefix) try {
  std::string folder;
  if (directory != nullptr) {
    folder = directory;
  } else {
    const char* temporary = std::getenv("TMPDIR");
    folder = temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
    struct stat status {};
    const bool found = ::stat(folder.c_str(), &status) == 0;
    if (!found || !S_ISDIR(status.st_mode)) {
      if (found) {
        errno = ENOTDIR;
      }
      QmException::ThrowWithSystemError("Could not get temporary path name -- WIN32 : ", false, "QmIO");
    }
  }
  std::string pattern = folder;
  if (!pattern.empty() && pattern.back() != '/') {
    pattern += '/';
  }
  pattern += prefix != nullptr ? prefix : "";
  pattern += "XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd == -1) {
    QmException::ThrowWithSystemError("Could not get temporary file name -- WIN32 : ", false, "QmIO");
  }
  ::close(fd);
  result = pattern.c_str();
  return result.GetCString();
}
QM_TRAIL("GetTempFileName", kClass)

int32_t QmIOInterface::GetLongRepresentationOfNativeint(nativeint value) try {
  if (!FitsIn32Bits(value)) {
    QmException::ThrowFormatted("64-bit value %lld is not representable in 32 bits (signed long).", kClass,
                                AsLong(value));
  }
  return static_cast<int32_t>(value);
}
QM_TRAIL("GetLongRepresentationOfNativeint(nativeint)", kClass)
