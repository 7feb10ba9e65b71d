// The user-dirs.dirs file of the configuration folder, from which the documents folder is taken. Whatever the file
// holds, the folder is an absolute path without a trailing separator or a zero byte; and written back as a line
// that names it the way the file's own writer quotes a folder ("$HOME/..." below the home folder, a backslash before
// '"', '\', '$' and '`'), it is read back as the same folder.
#include <filesystem>
#include <string>

#include "engine/prefs/user_folders.h"
#include "fuzz/fuzz_target.h"
#include "tests/support/scoped_environment.h"

namespace {

using orbalux_fuzz::Check;

constexpr const char* kHome = "/home/fuzz";

// The line that names folder, quoted as a file of the user's folders quotes it.
std::string DocumentsLine(const std::string& folder) {
  const std::string home(kHome);
  const bool belowHome = folder.compare(0, home.size() + 1, home + "/") == 0;
  std::string line = "XDG_DOCUMENTS_DIR=\"";
  line += belowHome ? "$HOME" : "";
  for (const char c : belowHome ? folder.substr(home.size()) : folder) {
    if (c == '"' || c == '\\' || c == '$' || c == '`') {
      line += '\\';
    }
    line += c;
  }
  return line + "\"\n";
}

void CheckFolder(const std::string& folder) {
  Check(!folder.empty() && folder[0] == '/', "the documents folder is not an absolute path");
  Check(folder == "/" || folder.back() != '/', "the documents folder ends in a separator");
  Check(folder.find('\0') == std::string::npos, "the documents folder holds a zero byte");
}

}  // namespace

ORBALUX_FUZZ_TARGET(user_dirs) {
  const std::filesystem::path config = orbalux_fuzz::ScratchFolder();
  const test_support::ScopedEnvironment home("HOME", kHome);
  const test_support::ScopedEnvironment configHome("XDG_CONFIG_HOME", config.c_str());
  orbalux_fuzz::WriteFile(config / "user-dirs.dirs", input);
  const std::string folder = UserDocumentsFolder();
  CheckFolder(folder);
  orbalux_fuzz::WriteFile(config / "user-dirs.dirs", DocumentsLine(folder));
  Check(UserDocumentsFolder() == folder, "the documents folder written back reads as another");
}
