// The bundle of files a server sends for a location's cache: the input, compressed with gzip unless it is a gzip
// file already, is expanded into a cache folder. Nothing is ever written outside the cache folder, and a refused
// bundle leaves no cache folder. An accepted bundle is a run of well-formed name and contents blocks (read here from
// the layout: ten decimal digits of length, then the bytes; a name of length 0 ends it) whose names all stay inside
// the cache, and the cache then holds exactly those files (the last contents of a name), and version.ini with the
// date and groups of the bundle.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/catalog/cache_folder.h"
#include "engine/catalog/headless_catalog_ui.h"
#include "engine/catalog/ob_data.h"
#include "fuzz/catalog_profile.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/gzip_bytes.h"
#include "library/io/qm_ini_file.h"

namespace fs = std::filesystem;

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;

constexpr const char* kFolderName = "ann~srv~2038";
constexpr int32_t kDate = 20240101;
constexpr const char* kGroups = "G1~G2";

// The files of a bundle by their paths below the cache folder, from the layout; nothing when it is malformed or a
// name leaves the cache.
std::optional<std::map<std::string, std::string>> BundleFiles(std::string_view bytes) {
  std::map<std::string, std::string> files;
  const auto block = [&bytes](std::string& data) {
    if (bytes.size() < 10 || bytes.substr(0, 10).find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    const unsigned long long length = std::stoull(std::string(bytes.substr(0, 10)));
    bytes.remove_prefix(10);
    if (length >= 2147483647ULL || length > bytes.size()) {
      return false;
    }
    data = bytes.substr(0, length);
    bytes.remove_prefix(length);
    return true;
  };
  while (!bytes.empty()) {
    std::string name;
    std::string contents;
    if (!block(name)) {
      return std::nullopt;
    }
    if (name.empty()) {
      break;
    }
    for (char& c : name) {
      c = c == '\\' ? '/' : c;
    }
    const fs::path relative(name);
    if (name.find('\0') != std::string::npos || name[0] == '/' ||
        relative.begin()->string().find(':') != std::string::npos) {
      return std::nullopt;
    }
    for (const fs::path& step : relative) {
      if (step == "." || step == "..") {
        return std::nullopt;
      }
    }
    if (!block(contents)) {
      return std::nullopt;
    }
    files[relative.lexically_normal().string()] = contents;
  }
  return files;
}

// Every regular file below the folder, by its path from it.
std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) {
      Check(entry.is_regular_file(), "the cache holds something other than files and folders");
      files[entry.path().lexically_relative(folder).string()] = orbalux_fuzz::ReadFile(entry.path());
    }
  }
  return files;
}

// Checks that the scratch folder holds nothing but the bundle, the profile's folders and the cache folder.
void CheckNothingOutside(const fs::path& cache) {
  const fs::path& scratch = orbalux_fuzz::ScratchFolder();
  const fs::path allowed[] = {scratch / "bundle.gz", scratch / "temp", scratch / "temp" / "cache", cache};
  for (auto entry = fs::recursive_directory_iterator(scratch); entry != fs::recursive_directory_iterator(); ++entry) {
    const fs::path& path = entry->path();
    if (path == cache) {
      entry.disable_recursion_pending();
    }
    Check(std::find(std::begin(allowed), std::end(allowed), path) != std::end(allowed),
          ("a bundle wrote outside the cache folder: " + path.string()).c_str());
  }
}

}  // namespace

ORBALUX_FUZZ_TARGET(bundle) {
  const orbalux_fuzz::CatalogProfile profile;
  const std::string bundle = (orbalux_fuzz::ScratchFolder() / "bundle.gz").string();
  orbalux_fuzz::WriteFile(bundle, orbalux_fuzz::GzipFileOf(input));
  const fs::path cache = fs::path(profile.Temp()) / "cache" / kFolderName;
  TObData catalogue;
  QmString error;
  bool rejected = false;
  TObDataLocation location(catalogue, (cache.string() + "/").c_str(), error, rejected);
  THeadlessCatalogUI ui;
  const std::unique_ptr<ServCommProgressInterface> progress = ui.CreateTransferProgress(nullptr, "Receiving");
  const bool accepted = Accepts([&] { location.ExpandObDBFiles(*progress, bundle.c_str(), kGroups, kDate, 'd'); });
  CheckNothingOutside(cache);
  if (!accepted) {
    Check(!fs::exists(cache), "a refused bundle left its cache folder");
    return;
  }
  const std::optional<std::string> bytes = orbalux_fuzz::GzipData(bundle);
  Check(bytes.has_value(), "a damaged gzip file was taken for a bundle");
  std::optional<std::map<std::string, std::string>> expected = BundleFiles(*bytes);
  Check(expected.has_value(), "a malformed bundle, or one with a name outside the cache, was taken");
  std::map<std::string, std::string> found = FilesBelow(cache);
  Check(found.count("version.ini") == 1, "the cache has no version.ini");
  QmIniFile version((cache / "version.ini").c_str(), true, false, QM_IO_READ);
  Check(version.GetSection("Version")->GetInt("DbDate", 0) == kDate &&
            std::string(version.GetSection("Version")->GetString("DbGroups", "")) == kGroups,
        "version.ini does not hold the bundle's date and groups");
  found.erase("version.ini");
  expected->erase("version.ini");
  Check(found == *expected, "the cache holds other files than the bundle");
}
