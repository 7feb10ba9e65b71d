/*
 * Builds one registry database with its sample sessions on the first call and returns that same
 * object afterwards. Inputs that change the database work on a copy in the scratch folder, which
 * shares its files with the fixed one through hard links. One file of the copy is made separate,
 * and SetIniKeys can then merge keys into it.
 */
#include "fuzz/sample_registry.h"

#include <cstdint>

#include "apps/make_database/database_generator.h"
#include "apps/make_samples/mpsir_sample.h"
#include "apps/make_samples/referent_rate_sample.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/incidence_folder.h"
#include "library/io/qm_ini_file.h"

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
    // Follows the loop because the sample needs the table written there, and because growing the
    // vector inside the loop would invalidate its iterators.
    made.samples.push_back({sample_sessions::kMPSIRSample, sample_sessions::MakeMPSIRSample(made.folder)});
    return made;
  }();
  return registry;
}

std::filesystem::path RegistryWithOwnFile(const char* name) {
  const std::filesystem::path folder = ScratchFolder() / "registry";
  const std::filesystem::path fixed = TheSampleRegistry().folder;
  std::filesystem::copy(fixed, folder,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::create_hard_links);
  // Drops only this folder's link, and the fixed file stays. Without it copy_file would fail on
  // the existing name, and a write through the link would change the fixed registry.
  std::filesystem::remove(folder / name);
  std::filesystem::copy_file(fixed / name, folder / name);
  return folder;
}

void SetIniKeys(const std::filesystem::path& iniFile, std::string_view keys) {
  const std::filesystem::path keysFile = ScratchFolder() / "keys.ini";
  WriteFile(keysFile, keys);
  QmIniFile added(keysFile.c_str(), true, false, QM_IO_READ);
  QmIniFile ini(iniFile.c_str(), true, false, QmIniFile::kOpenMode);
  for (int32_t i = 0; i < added.GetNumSections(); ++i) {
    QmIniSection& section = *added.GetSection(i);
    for (int32_t k = 0; k < section.GetNumLines(); ++k) {
      ini.GetSection(added.GetSectionName(i))->SetString(section.GetLine(k).GetKey(), section.GetLine(k).GetValue());
    }
  }
  ini.Write(true, QmIniFile::kOpenMode);
  // Not reached when something above throws: keys.ini then stays in the scratch folder.
  std::filesystem::remove(keysFile);
}

}  // namespace orbalux_fuzz
