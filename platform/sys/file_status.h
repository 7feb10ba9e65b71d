// The size and times of a file as its file system reports them.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

struct TFileStatus {
  int64_t size = 0;
  std::time_t modified = 0;
  // The birth time; none where the file system keeps none.
  std::optional<std::time_t> created;
};

// None when the file's status cannot be read.
std::optional<TFileStatus> ReadFileStatus(const std::string& path);
