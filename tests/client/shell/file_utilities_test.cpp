// The working folder of the shell's file names: a working folder deleted while the program runs (the user folder the
// Preferences made current) gives names in the preferences' user folder, where it threw before and ended the
// program from an Export.
#include "client/shell/file_utilities.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/prefs/preferences.h"
#include "tests/engine/prefs/profile_fixture.h"

namespace {

// Restores the working folder the test started in.
class WorkingFolder {
 public:
  WorkingFolder() : start_(std::filesystem::current_path()) {}
  ~WorkingFolder() { std::filesystem::current_path(start_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path start_;
};

using InWorkingFolderTest = prefs_test::ProfileFixture;

TEST_F(InWorkingFolderTest, AGoneWorkingFolderGivesTheUserFolder) {
  const WorkingFolder restore;
  const std::string user = dir_.Path("user");
  std::filesystem::create_directories(user);
  TPreferences().SetDataUser((user + "/").c_str());
  const std::string working = dir_.Path("working");
  std::filesystem::create_directories(working);
  std::filesystem::current_path(working);
  EXPECT_EQ(InWorkingFolder("export"), working + "/export");
  std::filesystem::remove(working);
  EXPECT_EQ(std::filesystem::path(InWorkingFolder("export")), std::filesystem::path(user) / "export");
}

}  // namespace
