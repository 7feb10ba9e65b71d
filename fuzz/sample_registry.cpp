#include "fuzz/sample_registry.h"

#include <cstdint>

#include "apps/make_database/database_generator.h"
#include "apps/make_samples/mpsir_sample.h"
#include "apps/make_samples/referent_rate_sample.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/incidence_folder.h"

namespace orbalux_fuzz {

namespace {

constexpr int32_t kCases = 300;
constexpr uint64_t kSeed = 5;

}  // namespace

const SampleRegistry& TheSampleRegistry() {
  static const SampleRegistry registry = [] {
    UseOwnProfile();
    SampleRegistry made;
    made.folder = (FixedFolder() / "registry").string();
    synthetic_registry::RegistryDatabaseOptions options;
    options.folder = made.folder;
    options.cases = kCases;
    options.seed = kSeed;
    synthetic_registry::WriteRegistryDatabase(options);
    made.samples = sample_sessions::MakeSampleSessions(made.folder);
    for (const sample_sessions::SampleSession& sample : made.samples) {
      if (sample.fileName == sample_sessions::kReferentRatesSample) {
        WriteReferentRateSample(made.folder, sample.session, FixedFolder().string());
      }
    }
    made.samples.push_back({sample_sessions::kMPSIRSample, sample_sessions::MakeMPSIRSample(made.folder)});
    return made;
  }();
  return registry;
}

}  // namespace orbalux_fuzz
