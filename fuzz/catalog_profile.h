// The private profile of the catalogue targets: preferences in the process's fixed folder, whose temporary-data
// folder (and so the cache root of the server locations) lies in the scratch folder.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/scoped_environment.h"

namespace orbalux_fuzz {

class CatalogProfile {
 public:
  CatalogProfile();

  // The temporary-data folder, with a trailing separator.
  const std::string& Temp() const noexcept { return temp_; }

 private:
  test_support::ScopedEnvironment home_;
  test_support::ScopedEnvironment config_;
  std::string temp_;
};

}  // namespace orbalux_fuzz
