/*
 * Redirects HOME and XDG_CONFIG_HOME to fixed folders, then stores the temporary-data preference;
 * the two environment members are declared ahead of the path, so both are in force by then.
 */
#include "fuzz/catalog_profile.h"

#include "engine/prefs/preferences.h"
#include "fuzz/fuzz_target.h"

namespace orbalux_fuzz {

namespace {

std::string FixedPath(const char* name) {
  const std::filesystem::path path = FixedFolder() / name;
  std::filesystem::create_directories(path);
  return path.string();
}

}  // namespace

CatalogProfile::CatalogProfile()
    : home_("HOME", FixedPath("home").c_str()),
      config_("XDG_CONFIG_HOME", FixedPath("config").c_str()),
      temp_((ScratchFolder() / "temp").string() + "/") {
  // Being static, the store runs once per process, so later profiles need the same temp_.
  static const bool stored = TPreferences().SetDataTemp(temp_.c_str());
  if (!stored) {
    Fail("the temporary-data folder cannot be stored");
  }
  std::filesystem::create_directories(temp_);
}

}  // namespace orbalux_fuzz
