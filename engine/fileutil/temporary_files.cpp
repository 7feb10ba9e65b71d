#include "engine/fileutil/temporary_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/fileutil/folder_tree.h"
#include "engine/prefs/preferences.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_io_interface.h"

namespace {

constexpr const char* kClass = "GetPrivateTempFolder";
constexpr mode_t kPrivateMode = 0700;

// The system's temporary folder: $TMPDIR, else /tmp.
std::string SystemTempFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// Whether the name is still a folder (not a link to one) of the user's own that only the user may enter.
bool IsPrivateFolder(const std::string& folder) {
  struct stat status {};
  return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
         (status.st_mode & 07777) == kPrivateMode;
}

// The private folders of the process, one per system temporary folder it was asked for while $TMPDIR changed; the
// process that made them removes them when it ends (a child made by fork that ends leaves its parent's alone).
class PrivateFolders {
 public:
  PrivateFolders() = default;
  PrivateFolders(const PrivateFolders&) = delete;
  PrivateFolders& operator=(const PrivateFolders&) = delete;
  ~PrivateFolders() {
    if (::getpid() != owner_) {
      return;
    }
    for (const auto& [parent, folder] : folders_) {
      try {
        RemoveDirAndContents(folder.c_str());
      } catch (...) {
        // The process ends in any case; what stays is the user's own.
      }
    }
  }

  std::string In(const std::string& parent) {
    const std::lock_guard lock(mutex_);
    // A process whose temporary folder is its private one (run-session's) keeps to it.
    for (const auto& [other, folder] : folders_) {
      if (folder == parent && IsPrivateFolder(folder)) {
        return folder;
      }
    }
    std::string& folder = folders_[parent];
    if (folder.empty() || !IsPrivateFolder(folder)) {
      std::string pattern = parent + (parent.back() == '/' ? "" : "/") + "orbalux-XXXXXX";
      std::vector<char> name(pattern.begin(), pattern.end());
      name.push_back('\0');
      // mkdtemp makes the folder with mode 0700 and fails rather than take a name that exists.
      if (::mkdtemp(name.data()) == nullptr) {
        QmException::ThrowFormattedWithSystemError("Could not make a private temporary folder in \"%s\" -- ", false,
                                                   kClass, parent.c_str());
      }
      folder = name.data();
    }
    return folder;
  }

 private:
  const pid_t owner_ = ::getpid();
  std::mutex mutex_;
  std::map<std::string, std::string> folders_;
};

PrivateFolders& Folders() {
  static PrivateFolders folders;
  return folders;
}

}  // namespace

QmString GetPrivateTempFolder() try { return QmString(Folders().In(SystemTempFolder()).c_str()); }
QM_TRAIL("GetPrivateTempFolder", kClass)

QmString GetSystemTempFileName(QmString& name, const char* prefix) {
  QmIOInterface::GetTempFileName(name, GetPrivateTempFolder(), prefix);
  return name;
}

const char* GetTemporaryFileName(QmString& name, const char* folder, const char* prefix) try {
  QmString preferred;
  if (folder == nullptr) {
    TPreferences().GetDataTemp(preferred);
    folder = preferred.IsEmpty() ? nullptr : preferred.GetCString();
  }
  return QmIOInterface::GetTempFileName(name, folder, prefix);
}
QM_TRAIL("GetTemporaryFileName", "GetTemporaryFileName")
