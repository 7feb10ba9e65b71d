// A synthetic registry database generated once into a private folder of $TMPDIR for a benchmark, and removed with
// it: the library is started first.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/make_database/database_generator.h"
#include "apps/make_database/registry_layout.h"
#include "bench/scratch_folder.h"
#include "library/startup/qm_library.h"

namespace bench_registry {

class GeneratedDatabase {
 public:
  GeneratedDatabase(int32_t cases, uint64_t seed) {
    QmInitializeLibrary();
    folder_ = bench_scratch::MakeFolder("registry");
    synthetic_registry::RegistryDatabaseOptions options;
    options.folder = folder_ + "/db";
    options.cases = cases;
    options.seed = seed;
    synthetic_registry::WriteRegistryDatabase(options);
  }
  GeneratedDatabase(const GeneratedDatabase&) = delete;
  GeneratedDatabase& operator=(const GeneratedDatabase&) = delete;
  ~GeneratedDatabase() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // A file of the database, and one beside it for a benchmark's output.
  std::string File(const std::string& name) const { return folder_ + "/db/" + name; }
  std::string Scratch(const std::string& name) const { return folder_ + "/" + name; }
  std::vector<std::string> CaseFiles() const {
    return {File(std::string(synthetic_registry::kCaseFileNames[0]) + ".cbf"),
            File(std::string(synthetic_registry::kCaseFileNames[1]) + ".cbf")};
  }

 private:
  std::string folder_;
};

}  // namespace bench_registry
