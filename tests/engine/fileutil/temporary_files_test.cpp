// The process's private temporary folder: made by mkdtemp with mode 0700 in $TMPDIR, one per temporary folder, made
// anew when it has gone or is no longer private, and the files of a run made in it.
#include "engine/fileutil/temporary_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/io_test_support.h"
#include "tests/support/scoped_environment.h"

namespace {

using io_test::TempDir;

mode_t Mode(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

TEST(TemporaryFilesTest, TheFilesOfARunLieInAPrivateFolderOfTheTemporaryFolder) {
  const TempDir system;
  const test_support::ScopedEnvironment temporary("TMPDIR", system.Path().c_str());
  const std::string folder = GetPrivateTempFolder().GetCString();
  EXPECT_EQ(std::filesystem::path(folder).parent_path(), system.Path());
  EXPECT_EQ(Mode(folder), 0700u);
  struct stat status {};
  ASSERT_EQ(lstat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, geteuid());

  QmString first;
  QmString second;
  GetSystemTempFileName(first, "Mtx");
  GetSystemTempFileName(second, "Mtx");
  for (const QmString& name : {first, second}) {
    const std::filesystem::path path(name.GetCString());
    EXPECT_EQ(path.parent_path(), folder);
    EXPECT_TRUE(path.filename().string().starts_with("Mtx"));
    EXPECT_EQ(Mode(path), 0600u);
  }
  EXPECT_STRNE(first.GetCString(), second.GetCString());
  EXPECT_EQ(system.Names().size(), 1u) << "one private folder serves every file";

  // Another temporary folder gets a private folder of its own.
  const TempDir other;
  {
    const test_support::ScopedEnvironment moved("TMPDIR", other.Path().c_str());
    EXPECT_EQ(std::filesystem::path(GetPrivateTempFolder().GetCString()).parent_path(), other.Path());
  }
  EXPECT_EQ(GetPrivateTempFolder().GetCString(), folder);

  // A process that makes its private folder its temporary folder keeps to it.
  const test_support::ScopedEnvironment inside("TMPDIR", folder.c_str());
  EXPECT_EQ(GetPrivateTempFolder().GetCString(), folder);
  EXPECT_EQ(std::filesystem::path(GetSystemTempFileName(first, "run").GetCString()).parent_path(), folder);
}

TEST(TemporaryFilesTest, AFolderThatIsGoneOrNoLongerPrivateIsMadeAnew) {
  const TempDir system;
  const test_support::ScopedEnvironment temporary("TMPDIR", system.Path().c_str());
  const std::string first = GetPrivateTempFolder().GetCString();
  std::filesystem::remove(first);
  const std::string second = GetPrivateTempFolder().GetCString();
  EXPECT_NE(second, first);
  EXPECT_EQ(Mode(second), 0700u);

  // Opened to others, or replaced by a link to a folder of the same name, it is left alone and another is made.
  ASSERT_EQ(chmod(second.c_str(), 0755), 0);
  const std::string third = GetPrivateTempFolder().GetCString();
  EXPECT_NE(third, second);
  std::filesystem::remove(third);
  std::filesystem::create_directory(system.Path("elsewhere"));
  std::filesystem::create_directory_symlink(system.Path("elsewhere"), third);
  const std::string fourth = GetPrivateTempFolder().GetCString();
  EXPECT_NE(fourth, third);
  EXPECT_TRUE(std::filesystem::is_empty(system.Path("elsewhere")));
}

TEST(TemporaryFilesTest, ATemporaryFolderThatCannotHoldOneRaises) {
  const TempDir system;
  const test_support::ScopedEnvironment temporary("TMPDIR", system.Path("missing").c_str());
  QmString name;
  try {
    GetSystemTempFileName(name, "Mtx");
    ADD_FAILURE() << "no private folder can be made in a missing folder";
  } catch (const QmException& error) {
    EXPECT_TRUE(std::string(error.GetErrorMessage())
                    .starts_with("Could not make a private temporary folder in \"" + system.Path("missing") + "\" -- "))
        << error.GetErrorMessage();
  }
}

}  // namespace
