#include "fuzz/gzip_bytes.h"

#include <zlib.h>

#include <memory>

#include "fuzz/fuzz_target.h"

namespace orbalux_fuzz {

namespace {

using GzipStream = std::unique_ptr<gzFile_s, int (*)(gzFile)>;

}  // namespace

std::string GzipFileOf(std::string_view data) {
  if (data.substr(0, 2) == "\x1F\x8B") {
    return std::string(data);
  }
  const std::filesystem::path path = ScratchFolder() / "compressed.gz";
  {
    const GzipStream file(gzopen(path.c_str(), "wb1"), gzclose);
    if (file == nullptr ||
        (!data.empty() && gzwrite(file.get(), data.data(), static_cast<unsigned>(data.size())) <= 0)) {
      Fail("the data cannot be compressed");
    }
  }
  std::string bytes = ReadFile(path);
  std::filesystem::remove(path);
  return bytes;
}

std::optional<std::string> GzipData(const std::filesystem::path& path) {
  const GzipStream file(gzopen(path.c_str(), "rb"), gzclose);
  std::string bytes;
  char piece[65536];
  for (;;) {
    const int read = gzread(file.get(), piece, sizeof piece);
    int error = Z_OK;
    gzerror(file.get(), &error);
    if (read < 0 || (error != Z_OK && error != Z_STREAM_END)) {
      return std::nullopt;
    }
    if (read == 0) {
      return bytes;
    }
    bytes.append(piece, static_cast<size_t>(read));
  }
}

}  // namespace orbalux_fuzz
