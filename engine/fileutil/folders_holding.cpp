#include "engine/fileutil/folders_holding.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "library/core/qm_ascii_case.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_stop_wait.h"

namespace {

// An open descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) noexcept : descriptor_(descriptor) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (descriptor_ != -1) {
      ::close(descriptor_);
    }
  }
  int Get() const noexcept { return descriptor_; }

 private:
  int descriptor_;
};

// Whether the open folder holds an entry of the name, or of the name in another letter case.
bool Holds(int folder, const char* name) {
  struct stat status {};
  if (::fstatat(folder, name, &status, 0) == 0) {
    return true;
  }
  const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed == -1) {
    return false;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(listed), &::closedir);
  if (listing == nullptr) {
    ::close(listed);
    return false;
  }
  while (const dirent* entry = ::readdir(listing.get())) {
    if (EqualsNoCase(entry->d_name, name)) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<size_t> FoldersHolding(std::string_view path, const char* name) {
  std::vector<size_t> found;
  if (!path.starts_with('/')) {
    return found;
  }
  // A folder is only passed through (O_PATH), which a folder the user may enter but not list allows.
  constexpr int kPassThrough = O_PATH | O_DIRECTORY | O_CLOEXEC;
  auto folder = std::make_unique<Descriptor>(::open("/", kPassThrough));
  for (size_t end = 0; folder->Get() != -1;) {
    if (QmStopCame()) {
      QmException::Throw("The walk up the folders of the path was stopped", "FoldersHolding");
    }
    if (Holds(folder->Get(), name)) {
      found.push_back(end + 1);
    }
    const size_t next = path.find('/', end + 1);
    if (next == std::string_view::npos) {
      break;
    }
    const std::string part(path.substr(end + 1, next - end - 1));
    folder = std::make_unique<Descriptor>(::openat(folder->Get(), part.c_str(), kPassThrough));
    end = next;
  }
  return found;
}
