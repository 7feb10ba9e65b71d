/*
 * Points the temporary and user folders at root, generates a registry database in its data
 * subfolder and loads the catalogue from there.
 */
#include "apps/ui-gallery/sample_registry.h"

#include "apps/make_database/database_generator.h"
#include "engine/catalog/ob_data.h"
#include "engine/prefs/preferences.h"

bool OpenSampleRegistry(const std::string& root, int32_t cases, uint64_t seed, TObData& catalogue,
                        const std::function<void(const std::string& folder)>& extend) {
  TPreferences().SetDataTemp((root + "/").c_str());
  TPreferences().SetDataUser((root + "/").c_str());
  synthetic_registry::RegistryDatabaseOptions options;
  options.folder = root + "/data";
  options.cases = cases;
  options.seed = seed;
  synthetic_registry::WriteRegistryDatabase(options);
  // Runs between writing and loading, so the catalogue sees its changes; an empty function is
  // skipped.
  if (extend) {
    extend(options.folder);
  }
  catalogue.AddLocation((options.folder + "/").c_str());
  return catalogue.VerifyDataLocations(nullptr, false);
}
