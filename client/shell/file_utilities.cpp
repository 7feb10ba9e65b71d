/*
 * Locates the program's folder and the working folder, tests whether the program could rewrite
 * itself in place, and passes folder browsing to the modal host. ProgramFolder prefers the
 * override and otherwise asks the kernel anew at each call. IsProgramOnFixedDisk judges that same
 * folder, so an override changes its answer too.
 */
#include "client/shell/file_utilities.h"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "engine/prefs/preferences.h"
#include "library/core/qm_string.h"
#include "platform/ui/modal_host.h"

namespace {

// A static inside a function is built at first use, so code that runs during static initialization
// may call this already.
std::string& ProgramFolderOverride() {
  static std::string folder;
  return folder;
}

// File systems whose files live on another machine.
constexpr std::array<long, 8> kNetworkFileSystems = {NFS_SUPER_MAGIC,  SMB_SUPER_MAGIC,  CIFS_SUPER_MAGIC,
                                                     SMB2_SUPER_MAGIC, CODA_SUPER_MAGIC, AFS_SUPER_MAGIC,
                                                     NCP_SUPER_MAGIC,  V9FS_MAGIC};

}  // namespace

std::string ProgramFolder() {
  if (!ProgramFolderOverride().empty()) {
    return ProgramFolderOverride();
  }
  std::error_code error;
  // The link names the running executable; when it cannot be read, the working folder stands in.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path(error).string() : program.parent_path().string();
}

void SetProgramFolder(const std::string& folder) {
  ProgramFolderOverride() = folder;
}

std::string InWorkingFolder(const std::string& name) {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) {
    QmString user;
    folder = TPreferences().GetDataUser(user, true).GetCString();
  }
  return (folder / name).string();
}

bool IsProgramOnFixedDisk() {
  const std::string folder = ProgramFolder();
  struct statfs system {};
  if (::statfs(folder.c_str(), &system) != 0) {
    return false;
  }
  for (const long network : kNetworkFileSystems) {
    // The type of f_type differs between platforms, hence the cast before comparing.
    if (static_cast<long>(system.f_type) == network) {
      return false;
    }
  }
  return ::access(folder.c_str(), W_OK) == 0;
}

bool BrowseForFolder(TWindow* owner, const std::string& title, std::string& path) {
  // The dialog works on a copy, so path keeps its value when the user cancels.
  std::string chosen = path;
  if (!GetModalHost().BrowseForFolder(owner, title, chosen)) {
    return false;
  }
  path = chosen;
  return true;
}
