// The checksum of a server cache over the cache's database.ini, which the server wrote: the input is that file, its
// "CacheFiles" list naming the sections and keys whose values are the cache's files. The cache folder holds a few
// files (one in a subfolder) and lies in a folder that holds others. A scan that finishes gives the same checksum
// again, and it never reads a file outside the cache folder: the files beside the folder changed, the checksum
// stays the same.
#include <filesystem>

#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_data_location.h"
#include "fuzz/fuzz_target.h"
#include "library/core/qm_string.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;
using orbalux_fuzz::WriteFile;

// The files beside the cache folder, which no scan may read.
void WriteOutside(const std::filesystem::path& folder, const char* contents) {
  WriteFile(folder / "outside.cbf", contents);
  WriteFile(folder / "database.ini", contents);
}

}  // namespace

ORBALUX_FUZZ_TARGET(cache_checksum) {
  const std::filesystem::path folder = orbalux_fuzz::ScratchFolder();
  const std::filesystem::path cache = folder / "cache";
  std::filesystem::create_directories(cache / "sub");
  WriteFile(cache / "database.ini", input);
  WriteFile(cache / "cases.cbf", "cases");
  WriteFile(cache / "Cases.qds", "descriptor");
  WriteFile(cache / "rates.vlm", "rates");
  WriteFile(cache / "sub" / "pop.cbf", "population");
  WriteOutside(folder, "before");

  TObData catalogue;
  QmString error;
  bool rejected = false;
  TObDataLocation location(catalogue, cache.c_str(), error, rejected);
  for (const bool rates : {false, true}) {
    uint32_t first = 0;
    if (!Accepts([&] { first = location.BuildLocalCRC(nullptr, rates); })) {
      continue;
    }
    Check(location.BuildLocalCRC(nullptr, rates) == first, "the same cache gives another checksum");
    WriteOutside(folder, "after, longer");
    Check(location.BuildLocalCRC(nullptr, rates) == first, "the checksum reads a file outside the cache folder");
    WriteOutside(folder, "before");
  }
}
