#include "library/io/qm_file_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <limits>

#include "library/io/qm_file_name.h"

namespace {

constexpr const char* kMappingClass = "QmFileMapping";
constexpr const char* kViewClass = "QmFileView";

// The file's length, or -1 with errno set.
int64_t FileLength(int fd) noexcept {
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    return -1;
  }
  return status.st_size;
}

}  // namespace

uint32_t QmFileMapping::GetGranularity() {
  static const uint32_t granularity = [] {
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pageSize > 0 ? static_cast<uint32_t>(pageSize) : 4096U;
  }();
  return granularity;
}

QmFileMapping::QmFileMapping(const char* name, int32_t flags, int32_t createLength) try {
  if (name == nullptr) {
    QmException::Throw("Null pointer to filename", kMappingClass);
  }
  CreateMangledName(name);
  GetGranularity();
  try {
    OpenFile(name, flags, createLength);
    CheckMappable();
  } catch (...) {
    if (fd_ != -1) {
      ::close(fd_);
      fd_ = -1;
    }
    throw;
  }
}
QM_TRAIL("QmFileMapping()", kMappingClass)

QmFileMapping::~QmFileMapping() {
  for (QmFileView* view : views_) {
    try {
      view->Unmap();
    } catch (...) {
      // A destructor reports nothing.
    }
    view->mapping_ = nullptr;
  }
  if (fd_ != -1) {
    ::close(fd_);
  }
}

void QmFileMapping::CreateMangledName(const char* name) try {
  QmFileName path(name);
  path.ConvertToAbsolutePath();
  QmString mangled("QMMAP(");
  mangled << path.GetFullPath() << ")";
  mangled.Replace("\\", "/", true);
  mappingName_ = mangled;
}
QM_TRAIL("CreateMangledName()", kMappingClass)

void QmFileMapping::OpenFile(const char* name, int32_t flags, int32_t createLength) {
  const bool create = (flags & QM_IO_CREATE) != 0;
  if (create) {
    if ((flags & QM_IO_WRITE) == 0) {
      QmException::Throw("Constructor needs to be able to write the file for a create", kMappingClass);
    }
    if (QmIOInterface::Exists(name)) {
      QmIOInterface::Delete(name);
    }
    readOnly_ = false;
  } else {
    readOnly_ = (flags & QM_IO_WRITE) == 0;
  }
  int systemFlags = readOnly_ ? O_RDONLY : O_RDWR;
  if (create) {
    systemFlags |= O_CREAT | O_TRUNC;
  }
  const char* notRegular = nullptr;
  if ((flags & (QM_IO_READ | QM_IO_WRITE)) == 0) {
    errno = EINVAL;
  } else {
    fd_ = QmOpenRegularFile(name, systemFlags, notRegular);
  }
  if (notRegular != nullptr) {
    QmException::ThrowFormatted("Could not open file \"%s\" -- %s", kMappingClass, name, notRegular);
  }
  if (fd_ == -1) {
    QmException::ThrowFormattedWithSystemError("Could not open file \"%s\" -- ", false, kMappingClass, name);
  }
  if ((flags & QM_IO_TRUNCATE) != 0 && ::ftruncate(fd_, 0) != 0) {
    QmException::ThrowWithSystemError("Could not set end of file pointer -- ", false, kMappingClass);
  }
  if (create) {
    if (createLength < 0) {
      errno = EINVAL;
      QmException::ThrowFormattedWithSystemError("Could not adjust file pointer to %d bytes past EOF -- ", false,
                                                 kMappingClass, createLength);
    }
    if (::ftruncate(fd_, FileLength(fd_) + createLength) != 0) {
      QmException::ThrowWithSystemError("Could not set end of file pointer -- ", false, kMappingClass);
    }
  }
}

// What creating the system's mapping object checked: a file of length 0, or of 4 GiB or more, cannot be mapped.
void QmFileMapping::CheckMappable() const {
  const int64_t length = FileLength(fd_);
  if (length <= 0 || length > std::numeric_limits<uint32_t>::max()) {
    if (length == 0) {
      errno = EINVAL;
    } else if (length > 0) {
      errno = EFBIG;
    }
    QmException::ThrowFormattedWithSystemError("Could not create mapping \"%s\" -- ", false, kMappingClass,
                                               mappingName_.GetCString());
  }
}

uint32_t QmFileMapping::GetFileLength() const try {
  const int64_t length = FileLength(fd_);
  if (length < 0 || length > std::numeric_limits<uint32_t>::max()) {
    if (length >= 0) {
      errno = EFBIG;
    }
    QmException::ThrowWithSystemError("Could not retrieve file length -- ", false, kMappingClass);
  }
  return static_cast<uint32_t>(length);
}
QM_TRAIL("GetFileLength()", kMappingClass)

void QmFileMapping::AdjustFileLength(int32_t delta) try {
  if (delta == 0) {
    return;
  }
  UnmapViews();
  const int64_t length = FileLength(fd_);
  if (length < 0 || length + delta < 0) {
    if (length >= 0) {
      errno = EINVAL;
    }
    QmException::ThrowFormattedWithSystemError("Could not adjust file pointer to %d bytes past EOF -- ", false,
                                               kMappingClass, delta);
  }
  if (::ftruncate(fd_, length + delta) != 0) {
    QmException::ThrowWithSystemError("Could not set end of file pointer -- ", false, kMappingClass);
  }
  CheckMappable();
  RemapViews();
}
QM_TRAIL("AdjustFileLength()", kMappingClass)

void QmFileMapping::Invalidate() try {
  UnmapViews();
  CheckMappable();
  RemapViews();
}
QM_TRAIL("Invalidate()", kMappingClass)

void QmFileMapping::UnLock(int32_t, nativeint, nativeint) noexcept {}

void QmFileMapping::AddView(QmFileView* view) {
  views_.push_back(view);
}

void QmFileMapping::RemoveView(QmFileView* view) noexcept {
  const auto found = std::find(views_.begin(), views_.end(), view);
  if (found != views_.end()) {
    views_.erase(found);
  }
}

void QmFileMapping::UnmapViews() {
  for (QmFileView* view : views_) {
    view->Unmap();
  }
}

void QmFileMapping::RemapViews() noexcept {
  for (QmFileView* view : views_) {
    view->Map(true);
  }
}

QmFileView::QmFileView(QmFileMapping& mapping, uint32_t offset, int32_t length, bool readOnly) try
    : offset_(offset), length_(length), readOnly_(readOnly), mapping_(&mapping) {
  Map(false);
  try {
    mapping.AddView(this);
  } catch (...) {
    ::munmap(address_, delta_ + static_cast<size_t>(length_));
    throw;
  }
}
QM_TRAIL("QmFileView()", kViewClass)

QmFileView::~QmFileView() {
  try {
    Unmap();
  } catch (...) {
    // A destructor reports nothing; the view leaves the list in any case.
  }
  if (mapping_ != nullptr) {
    mapping_->RemoveView(this);
  }
}

void QmFileView::Map(bool allowRefusal) {
  address_ = nullptr;
  delta_ = offset_ % QmFileMapping::GetGranularity();
  const int64_t start = static_cast<int64_t>(offset_) - delta_;
  const int64_t size = static_cast<int64_t>(delta_) + length_;
  if (mapping_ == nullptr) {
    errno = EBADF;
  } else if (length_ <= 0 || static_cast<int64_t>(offset_) + length_ > FileLength(mapping_->fd_)) {
    errno = EINVAL;  // a range beyond the end of the file would fault when touched
  } else {
    const int protection = readOnly_ ? PROT_READ : PROT_READ | PROT_WRITE;
    void* address = ::mmap(nullptr, static_cast<size_t>(size), protection, MAP_SHARED, mapping_->fd_, start);
    if (address != MAP_FAILED) {
      address_ = address;
      return;
    }
  }
  if (!allowRefusal) {
    QmException::ThrowFormattedWithSystemError("Unable to map %d bytes starting at %u -- ", false, kViewClass, length_,
                                               offset_);
  }
}

void QmFileView::Unmap() {
  if (address_ == nullptr) {
    return;
  }
  if (::munmap(address_, delta_ + static_cast<size_t>(length_)) != 0) {
    QmException::ThrowWithSystemError("Could not unmap view -- ", false, kViewClass);
  }
  address_ = nullptr;
}

void QmFileView::Reset(uint32_t offset, int32_t length) try {
  Unmap();
  offset_ = offset;
  length_ = length;
  Map(false);
}
QM_TRAIL("Reset()", kViewClass)

void QmFileView::SetOffset(uint32_t offset, bool readOnly) try {
  Unmap();
  offset_ = offset;
  readOnly_ = readOnly;
  Map(false);
}
QM_TRAIL("SetOffset()", kViewClass)

void QmFileView::Flush() try {
  if (address_ == nullptr || ::msync(address_, delta_ + static_cast<size_t>(length_), MS_SYNC) != 0) {
    if (address_ == nullptr) {
      errno = EINVAL;
    }
    QmException::ThrowFormattedWithSystemError("Could not flush view at 0x%08" PRIxPTR " -- ", false, kViewClass,
                                               reinterpret_cast<uintptr_t>(address_));
  }
}
QM_TRAIL("Flush()", kViewClass)
