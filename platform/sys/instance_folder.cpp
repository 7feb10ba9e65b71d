#include "platform/sys/instance_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClass = "InstanceFolder";

// The folder at path, made when missing, when it is fit to hold the instance's files.
bool MakeOwnFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return false;
  }
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
         (status.st_mode & 077) == 0;
}

bool IsAbsoluteFolder(const char* path) {
  return path != nullptr && path[0] == '/';
}

}  // namespace

std::string InstanceFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (IsAbsoluteFolder(runtime)) {
    const std::string folder = std::string(runtime) + "/orbalux";
    if (MakeOwnFolder(folder)) {
      return folder;
    }
  }
  const char* temporary = std::getenv("TMPDIR");
  const std::string base = IsAbsoluteFolder(temporary) ? temporary : "/tmp";
  const std::string folder = base + "/orbalux-" + std::to_string(::geteuid());
  if (!MakeOwnFolder(folder)) {
    QmException::ThrowFormatted("No folder of the user's own can hold the program's instance files (%s).", kClass,
                                folder.c_str());
  }
  return folder;
}
