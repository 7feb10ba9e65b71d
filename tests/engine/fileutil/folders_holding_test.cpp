#include "engine/fileutil/folders_holding.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/io/qm_stop_wait.h"
#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using io_test::TempDir;
using io_test::WriteAll;
namespace fs = std::filesystem;

// The folders FoldersHolding finds along the path, inside the test's own folder.
std::vector<std::string> FoundInside(const TempDir& dir, const std::string& path, const char* name) {
  std::vector<std::string> folders;
  for (const size_t length : FoldersHolding(path, name)) {
    const std::string folder = path.substr(0, length);
    if (folder.starts_with(dir.Path() + "/")) {
      folders.push_back(folder.substr(dir.Path().size() + 1));
    }
  }
  return folders;
}

// The name found in any letter case, the root's side first; a folder that is missing ends the walk, and a file or a
// folder of that name counts as the name is found; a path that is not from the root has no folders to walk.
TEST(FoldersHolding, FindsTheFoldersAlongThePathThatHoldTheName) {
  TempDir dir;
  fs::create_directories(dir.Path("a/b/c/d"));
  fs::create_directories(dir.Path("a/b/database.ini"));
  WriteAll(dir.Path("a/database.ini"), "");
  WriteAll(dir.Path("a/b/c/DataBase.INI"), "");
  WriteAll(dir.Path("a/b/c/d/database.ini.bak"), "");
  const struct {
    std::string path;
    std::vector<std::string> folders;
  } kCases[] = {
      {"a/b/c/d/cases1.cbf", {"a/", "a/b/", "a/b/c/"}},
      {"a/b/c/d/", {"a/", "a/b/", "a/b/c/"}},
      {"a/b/c/database.ini", {"a/", "a/b/", "a/b/c/"}},
      {"a/b/x/c/cases1.cbf", {"a/", "a/b/"}},
      {"a/cases1.cbf/c/cases1.cbf", {"a/"}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FoundInside(dir, dir.Path(c.path), "database.ini"), c.folders) << c.path;
  }
  EXPECT_TRUE(FoldersHolding("a/b/c/d/cases1.cbf", "database.ini").empty());
  EXPECT_TRUE(FoldersHolding("", "database.ini").empty());
}

// A path a thousand folders deep is walked to its end, each folder once.
TEST(FoldersHolding, WalksADeepPathToItsEnd) {
  TempDir dir;
  std::string path = dir.Path() + "/";
  for (int level = 1; level <= 1000; ++level) {
    path += "f/";
    if (level == 10 || level == 1000) {
      fs::create_directories(path);
      WriteAll(path + "database.ini", "");
    }
  }
  const std::vector<std::string> found = FoundInside(dir, path + "cases1.cbf", "database.ini");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].size(), 20u);
  EXPECT_EQ(found[1].size(), 2000u);
}

// A stop of the process ends the walk with the library's exception.
TEST(FoldersHolding, AStopEndsTheWalk) {
  TempDir dir;
  fs::create_directories(dir.Path("a"));
  const int stop = eventfd(1, EFD_CLOEXEC);
  ASSERT_NE(stop, -1);
  QmSetStopDescriptor(stop);
  const std::string message = qm_test::RaisedMessage([&] { FoldersHolding(dir.Path("a/cases1.cbf"), "database.ini"); });
  QmSetStopDescriptor(-1);
  close(stop);
  EXPECT_EQ(message, "The walk up the folders of the path was stopped");
}

}  // namespace
