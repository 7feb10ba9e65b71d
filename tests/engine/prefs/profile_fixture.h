// A fresh user profile per test: HOME and XDG_CONFIG_HOME point into a private temporary folder, and the
// environment is given back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "engine/prefs/registry_store.h"
#include "tests/support/io_test_support.h"
#include "tests/support/scoped_environment.h"

namespace prefs_test {

using test_support::ScopedEnvironment;

class ProfileFixture : public ::testing::Test {
 protected:
  ProfileFixture()
      : home_("HOME", MakeFolder(dir_.Path("home")).c_str()), config_("XDG_CONFIG_HOME", dir_.Path("config").c_str()) {}

  static std::string MakeFolder(const std::string& path) {
    ::mkdir(path.c_str(), 0700);
    return path;
  }
  std::string Home() const { return dir_.Path("home"); }
  std::string Config() const { return dir_.Path("config"); }
  std::string StoreFile() const { return Config() + "/orbalux/registry.ini"; }

  io_test::TempDir dir_;
  ScopedEnvironment home_;
  ScopedEnvironment config_;
};

}  // namespace prefs_test
