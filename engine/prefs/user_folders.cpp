#include "engine/prefs/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace {

// The variable's value when it is set to an absolute path, else an empty text.
std::string AbsolutePathFromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') {
    path.pop_back();
  }
  return path;
}

// The value of a "XDG_DOCUMENTS_DIR=..." line: the shell-quoted text between double quotes, "$HOME" in front
// replaced by the home folder; empty when the line holds no such value (a zero byte names no folder).
std::string DocumentsFolderOfLine(const std::string& line, const std::string& home) {
  static const std::string kKey = "XDG_DOCUMENTS_DIR=\"";
  if (line.compare(0, kKey.size(), kKey) != 0 || line.size() < kKey.size() + 1 || line.back() != '"') {
    return std::string();
  }
  std::string value;
  for (size_t i = kKey.size(); i + 1 < line.size(); ++i) {
    if (line[i] == '\\' && i + 2 < line.size()) {
      ++i;
    }
    value += line[i];
  }
  if (value.find('\0') != std::string::npos) {
    return std::string();
  }
  static const std::string kHome = "$HOME";
  if (value.compare(0, kHome.size(), kHome) == 0 && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
    return home.empty() ? std::string() : home + value.substr(kHome.size());
  }
  return value.empty() || value[0] != '/' ? std::string() : value;
}

std::string ProgramFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("/") : program.parent_path().string();
}

std::string UserHomeFolder() {
  std::string home = AbsolutePathFromEnvironment("HOME");
  if (home.empty()) {
    std::vector<char> buffer(16384);
    passwd account{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &account, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
      home = found->pw_dir;
    }
  }
  return WithoutTrailingSlashes(home);
}

}  // namespace

std::string UserConfigFolder() {
  const std::string configured = AbsolutePathFromEnvironment("XDG_CONFIG_HOME");
  if (!configured.empty()) {
    return WithoutTrailingSlashes(configured);
  }
  const std::string home = UserHomeFolder();
  return home.empty() ? std::string() : home + "/.config";
}

std::string UserDocumentsFolder() {
  const std::string home = UserHomeFolder();
  const std::string config = UserConfigFolder();
  std::string documents;
  if (!config.empty()) {
    std::ifstream dirs(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(dirs, line)) {
      const std::string candidate = DocumentsFolderOfLine(line, home);
      if (!candidate.empty()) {
        documents = candidate;
      }
    }
  }
  if (documents.empty()) {
    documents = home.empty() ? ProgramFolder() : home;
  }
  return WithoutTrailingSlashes(documents);
}
