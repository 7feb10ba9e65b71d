#include "tests/support/cached_registry_database.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <tuple>

namespace test_support {

namespace {

namespace fs = std::filesystem;

using Key = std::tuple<int32_t, uint64_t, bool, synthetic_registry::DatabaseLayout>;

struct Made {
  fs::path folder;
  synthetic_registry::RegistryDatabaseCounts counts;
};

// The databases made so far, in one folder of the program's own, removed when the program ends.
class Cache {
 public:
  ~Cache() {
    if (!root_.empty()) {
      std::error_code ignored;
      fs::remove_all(root_, ignored);
    }
  }

  const Made& Get(const synthetic_registry::RegistryDatabaseOptions& options) {
    const Key key{options.cases, options.seed, options.csv, options.layout};
    const auto found = made_.find(key);
    if (found != made_.end()) {
      return found->second;
    }
    synthetic_registry::RegistryDatabaseOptions own = options;
    own.folder = (Root() / std::to_string(made_.size())).string();
    const synthetic_registry::RegistryDatabaseCounts counts = synthetic_registry::WriteRegistryDatabase(own);
    return made_.emplace(key, Made{own.folder, counts}).first->second;
  }

  std::mutex mutex;

 private:
  const fs::path& Root() {
    if (root_.empty()) {
      std::string pattern = (fs::temp_directory_path() / "orbalux-test-databases-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "Cannot make " + pattern);
      }
      root_ = pattern;
    }
    return root_;
  }

  fs::path root_;
  std::map<Key, Made> made_;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

bool NewOrEmpty(const fs::path& folder) {
  std::error_code error;
  return !fs::exists(folder, error) || (fs::is_directory(folder, error) && fs::is_empty(folder, error));
}

}  // namespace

synthetic_registry::RegistryDatabaseCounts WriteCachedRegistryDatabase(
    const synthetic_registry::RegistryDatabaseOptions& options) {
  if (options.folder.empty() || options.cases < 1 || !NewOrEmpty(options.folder) ||
      !options.layout.rateLocation.empty()) {
    return synthetic_registry::WriteRegistryDatabase(options);
  }
  Cache& cache = TheCache();
  const std::lock_guard lock(cache.mutex);
  const Made& made = cache.Get(options);
  fs::create_directories(options.folder);
  fs::copy(made.folder, options.folder, fs::copy_options::recursive);
  return made.counts;
}

}  // namespace test_support
