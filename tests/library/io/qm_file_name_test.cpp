#include "library/io/qm_file_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using io_test::TempDir;
using qm_test::Raised;

struct ParseCase {
  const char* path;
  const char* drive;
  const char* directory;
  const char* fileName;
  const char* extension;
};

void PrintTo(const ParseCase& c, std::ostream* out) {
  *out << '"' << c.path << '"';
}

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, SplitsAndRebuildsThePath) {
  const ParseCase& c = GetParam();
  QmFileName name(c.path);
  EXPECT_STREQ(name.GetDrive(), c.drive);
  EXPECT_STREQ(name.GetDirectory(), c.directory);
  EXPECT_STREQ(name.GetFileName(), c.fileName);
  EXPECT_STREQ(name.GetExtension(), c.extension);
  EXPECT_EQ(std::string(name.GetFullPath()), std::string(c.drive) + c.directory + c.fileName + c.extension);
}

INSTANTIATE_TEST_SUITE_P(
    WindowsAndLinuxPaths, ParseTest,
    testing::Values(ParseCase{"C:\\DATA\\INCID.CBF", "C:", "\\DATA\\", "INCID", ".CBF"},
                    ParseCase{"C:\\MY.DIR\\FILE", "C:", "\\MY.DIR\\", "FILE", ""},
                    ParseCase{"\\\\SRV\\SHARE\\DB\\X.QDS", "\\\\SRV\\SHARE", "\\DB\\", "X", ".QDS"},
                    ParseCase{"\\\\SRV\\SHARE\\X.QDS", "\\\\SRV\\SHARE", "\\", "X", ".QDS"},
                    // The share's back-slash is looked for from the third character after the server's on.
                    ParseCase{"\\\\SRV\\A\\DB\\X.QDS", "\\\\SRV\\A\\DB", "\\", "X", ".QDS"},
                    ParseCase{"  C:\\DATA\\A.B.QDS  ", "C:", "\\DATA\\", "A.B", ".QDS"},
                    ParseCase{"/srv/registry/incid.cbf", "", "/srv/registry/", "incid", ".cbf"},
                    ParseCase{"/srv/registry.d/incid", "", "/srv/registry.d/", "incid", ""},
                    ParseCase{"/srv/./a/../registry//x.qds", "", "/srv/registry/", "x", ".qds"},
                    ParseCase{"\\srv\\registry\\x.qds", "", "/srv/registry/", "x", ".qds"},
                    ParseCase{"/srv/registry/", "", "/srv/registry/", "", ""}, ParseCase{"", "", "", "", ""}));

TEST(QmFileNameTest, RelativePathsBecomeAbsoluteAgainstTheCurrentFolderWithoutResolvingLinks) {
  TempDir folder;
  ASSERT_EQ(symlink(folder.Path().c_str(), folder.Path("link").c_str()), 0);
  const std::string original = std::filesystem::current_path().string();
  std::filesystem::current_path(folder.Path("link"));
  // The current folder as the system reports it, which may itself be a resolved form.
  const std::string current = std::filesystem::current_path().string();
  QmFileName name("sub\\..\\data/incid.cbf");
  std::filesystem::current_path(original);
  EXPECT_EQ(std::string(name.GetFullPath()), current + "/data/incid.cbf");
  QmFileName linked((folder.Path("link") + "/x.qds").c_str());
  EXPECT_EQ(std::string(linked.GetDirectory()), folder.Path("link") + "/");
}

TEST(QmFileNameTest, SetExtensionAndSetDriveNormaliseTheirText) {
  QmFileName name("/data/incid.cbf");
  name.SetExtension("qds");
  EXPECT_STREQ(name.GetFullPath(), "/data/incid.qds");
  name.SetExtension(".qds");
  EXPECT_STREQ(name.GetFullPath(), "/data/incid.qds");
  name.SetExtension("");
  EXPECT_STREQ(name.GetFullPath(), "/data/incid");
  EXPECT_STREQ(name.GetCompleteFileName(), "incid");

  QmFileName windows;
  windows.SetDrive("D");
  windows.SetDirectory("\\REG");
  windows.SetFileName("X");
  EXPECT_STREQ(windows.GetFullPath(), "D:\\REG\\X");
  EXPECT_STREQ(windows.GetLocation(), "D:\\REG\\");
  windows.SetDrive("\\\\SRV\\SHARE");
  EXPECT_STREQ(windows.GetDrive(), "\\\\SRV\\SHARE");
}

TEST(QmFileNameTest, SetLocationKeepsNameAndExtensionAndIsNotMadeAbsolute) {
  QmFileName name("/data/incid.cbf");
  name.SetLocation("  C:\\OTHER  ");
  EXPECT_STREQ(name.GetFullPath(), "C:\\OTHER\\incid.cbf");
  name.SetLocation("relative/folder");
  EXPECT_STREQ(name.GetFullPath(), "relative/folder/incid.cbf");
}

TEST(QmFileNameTest, EqualityIsByteForByteAndCopiesAreEqual) {
  const QmFileName upper("C:\\DATA\\X.QDS");
  const QmFileName lower("C:\\DATA\\x.qds");
  EXPECT_FALSE(upper == lower);
  QmFileName copy(upper);
  EXPECT_TRUE(copy == upper);
  copy = lower;
  EXPECT_TRUE(copy == lower);
}

TEST(QmFileNameTest, ErrorsAreRaisedWithTheirMessages) {
  EXPECT_STREQ(Raised([] { QmFileName name("\\\\SRVNAME"); }).GetErrorMessage(), "Invalid UNC name");
  EXPECT_STREQ(Raised([] { QmFileName name("\\\\SRV\\"); }).GetErrorMessage(), "Invalid UNC name");
  QmFileName name;
  const QmException nullPath = Raised([&] { name.Set(nullptr); });
  EXPECT_STREQ(nullPath.GetErrorMessage(), "Null pointer");
  EXPECT_STREQ(nullPath.GetClassName(), "QmFileName");
  EXPECT_STREQ(nullPath.GetCallpath(), "Set() of QmFileName");
  EXPECT_STREQ(Raised([&] { name.SetExtension(nullptr); }).GetErrorMessage(), "Null parameter");
  EXPECT_STREQ(Raised([&] { name.SetLocation(nullptr); }).GetErrorMessage(), "Null pointer");
}

TEST(QmFileNameTest, MatchExistingCaseFindsACompanionFileSpelledInAnotherCase) {
  TempDir folder;
  io_test::WriteAll(folder.Path("INCID.QDS"), "x");
  QmFileName name(folder.Path("incid.cbf").c_str());
  name.SetExtension("qds");
  EXPECT_TRUE(name.MatchExistingCase());
  EXPECT_EQ(std::string(name.GetFullPath()), folder.Path("INCID.QDS"));
  EXPECT_STREQ(name.GetExtension(), ".QDS");

  QmFileName exact(folder.Path("INCID.QDS").c_str());
  EXPECT_TRUE(exact.MatchExistingCase());
  QmFileName missing(folder.Path("other.qds").c_str());
  EXPECT_FALSE(missing.MatchExistingCase());
  EXPECT_EQ(std::string(missing.GetFullPath()), folder.Path("other.qds"));

  // Many names at once agree with one by one, whatever the folder.
  TempDir other;
  io_test::WriteAll(other.Path("incid.001"), "x");
  const std::vector<QmFileName> names = {
      QmFileName(folder.Path("incid.qds").c_str()), QmFileName(other.Path("INCID.001").c_str()),
      QmFileName(folder.Path("incid.001").c_str()), QmFileName(other.Path("incid.001").c_str())};
  std::vector<bool> each;
  for (QmFileName one : names) {
    each.push_back(one.MatchExistingCase());
  }
  EXPECT_EQ(QmFileName::ExistMatchingCase(names), each);
  EXPECT_EQ(each, (std::vector<bool>{true, true, false, true}));
}

TEST(QmFileNameTest, IsInvalidCharNamesTheCharactersThatCannotStandInAFileName) {
  for (const char c : std::string("\"/:<>\\|")) {
    EXPECT_TRUE(QmFileName::IsInvalidChar(c)) << c;
  }
  for (const char c : std::string("aZ0._- *?")) {
    EXPECT_FALSE(QmFileName::IsInvalidChar(c)) << c;
  }
}

}  // namespace
