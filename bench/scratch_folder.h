// A fresh folder for a benchmark's generated files, under $TMPDIR (or /tmp). Every folder made is removed when the
// benchmark program ends, also when it ends by an uncaught exception or std::terminate, so that no run leaves its
// data behind.
#pragma once

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace bench_scratch {

namespace detail {

struct Folders {
  std::mutex lock;
  std::vector<std::string> paths;
  std::terminate_handler previous = nullptr;
};

// Never destroyed: the folders are removed after every other static object is gone.
inline Folders& TheFolders() {
  static Folders* folders = new Folders;
  return *folders;
}

inline void RemoveAll() noexcept {
  Folders& folders = TheFolders();
  const std::lock_guard<std::mutex> hold(folders.lock);
  for (const std::string& path : folders.paths) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  folders.paths.clear();
}

[[noreturn]] inline void RemoveAllAndTerminate() {
  RemoveAll();
  if (TheFolders().previous != nullptr) {
    TheFolders().previous();
  }
  std::abort();
}

}  // namespace detail

// Makes a new folder named orbalux-<tag>-XXXXXX and answers its path; a benchmark cannot run without it.
inline std::string MakeFolder(const char* tag) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/orbalux-" + tag + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::abort();
  }
  detail::Folders& folders = detail::TheFolders();
  const std::lock_guard<std::mutex> hold(folders.lock);
  if (folders.paths.empty() && folders.previous == nullptr) {
    std::atexit(detail::RemoveAll);
    folders.previous = std::set_terminate(detail::RemoveAllAndTerminate);
  }
  folders.paths.push_back(pattern);
  return pattern;
}

}  // namespace bench_scratch
