#include "platform/sys/file_status.h"

#include <fcntl.h>
#include <sys/stat.h>

std::optional<TFileStatus> ReadFileStatus(const std::string& path) {
  struct statx status {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &status) != 0) {
    return std::nullopt;
  }
  TFileStatus result;
  result.size = static_cast<int64_t>(status.stx_size);
  result.modified = static_cast<std::time_t>(status.stx_mtime.tv_sec);
  if ((status.stx_mask & STATX_BTIME) != 0) {
    result.created = static_cast<std::time_t>(status.stx_btime.tv_sec);
  }
  return result;
}
