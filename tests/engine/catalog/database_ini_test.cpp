/*
 * Checks how database.ini sections are classified and their files named, how versions and transfer
 * progress are compared, and which cache names and folders are accepted. The plain tests run over
 * tables of cases, building their sections in memory from single lines, so they need no files on
 * disk. The CacheFolderTest cases work on real folders below the fixture's temporary folder.
 * Within the test of private folders the steps build on each other: a folder is prepared, a link
 * is put beside it, and the removals at the end act on both.
 */
#include "engine/catalog/database_ini.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/catalog/cache_folder.h"
#include "engine/catalog/server_comm_interface.h"
#include "library/io/qm_ini_section.h"
#include "tests/engine/catalog/catalog_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

TEST(ClassifySection, TellsTheKindsByTheirNames) {
  struct Case {
    const char* name;
    int32_t position;
    int16_t list;
    int32_t id;
    int16_t number;
    const char* stdName;
  };
  // A standard population takes its ID from its name or its place, not from the ID=12 that every
  // section here holds: [StdMilID.7] gives 7, and [StdMil.US 2000] at position 3 gives 50000 + 3.
  // For databases and rate tables, number is the name's number less one, so [Database12] gives 11.
  // Letter case counts: [database 1] belongs to no list.
  const Case cases[] = {
      {"[Database 1]", 0, kDatabaseList, 12, 0, ""},
      {"[Database12]", 0, kDatabaseList, 12, 11, ""},
      // The smallest number a name can give, less one, is still held at the bound (its low 16 bits are 0).
      {"[Database-99999999999]", 0, kDatabaseList, 12, 0, ""},
      {"[ExpectedRateTable 3]", 1, kExpectedRateList, 12, 2, ""},
      {"[ReferentRateTable 2]", 1, kReferentRateList, 12, 1, ""},
      {"[StdMilID.7]", 5, kStdPopulationList, 7, 0, ""},
      {"[StdMil.US 2000]", 3, kStdPopulationList, 50003, 0, "US 2000"},
      {"[database 1]", 0, -1, 0, 0, ""},
      {"[CacheFiles]", 0, -1, 0, 0, ""},
  };
  for (const Case& c : cases) {
    QmIniSection section(c.name);
    section.AddLine("ID=12");
    const TCatalogSection kind = ClassifySection(section, c.position);
    EXPECT_EQ(kind.list, c.list) << c.name;
    // For a section of no list only the list is checked; the zeros in those rows are fillers, not
    // expected results.
    if (c.list != -1) {
      EXPECT_EQ(kind.id, c.id) << c.name;
      EXPECT_EQ(kind.number, c.number) << c.name;
      EXPECT_STREQ(kind.name.GetCString(), c.stdName) << c.name;
    }
  }
  // 50000 is the first ID given by position, so the bound itself must count as named and the ID
  // just below it must not.
  EXPECT_TRUE(IsNamedStdMilID(50000));
  EXPECT_FALSE(IsNamedStdMilID(49999));
}

// The rank of the keys decides, not the order of the lines: Sum1Header wins over Sum1_1 although
// it was added later, and the empty Case1 is passed over. Once CaseHeader is added, it wins over
// both.
TEST(ClassifySection, TheTestFileIsTheFirstNonEmptyKey) {
  QmIniSection section("[Database 1]");
  section.AddLine("Sum1_1=sum.qds");
  section.AddLine("Case1=");
  section.AddLine("Sum1Header=sumheader.qds");
  EXPECT_STREQ(GetSectionTestFile(section).GetCString(), "sumheader.qds");
  section.AddLine("CaseHeader=cases.qds");
  EXPECT_STREQ(GetSectionTestFile(section).GetCString(), "cases.qds");
  // The temporary section lives until the end of the full expression, long enough for the call and
  // the check on its result.
  EXPECT_TRUE(GetSectionTestFile(*std::make_unique<QmIniSection>("[Database 2]")).IsEmpty());
}

// A file of the section named relative to database.ini stays inside its folder, whatever the letter case of its key
// and whatever separator its name begins with: every name is taken from that folder.
TEST(ClimbingFileLine, NamesTheFirstFileEntryThatLeavesTheFolder) {
  // A name climbs when its parts, read from the left, ever step above the start:
  // data/../../pop.cbf goes to depth 1, 0, then -1, while data/../cases1.cbf ends at 0 and stays.
  // Absolute names do not count as climbing, nor do keys such as CaseSelect, Sum1Rate and
  // UserFormat.
  const struct {
    const char* line;
    bool climbs;
  } kCases[] = {
      {"Case1=../../outside-data.bin", true},
      {"Sum1_1=../../outside-rates.rrb", true},
      {"CaseHeader=..\\cases.qds", true},
      {"Pop2=data/../../pop.cbf", true},
      {"PopHeader=./..", true},
      {"Sum12Header=a/b/../../../x.qds", true},
      {"format=../formats.fmt", true},
      {"StdFormat=../outside.fmt", true},
      {"STDFORMAT=..\\outside.fmt", true},
      {"CASE1=reg\\..\\..\\cases1.cbf", true},
      {"Case1=/../outside-data.bin", true},
      {"Sum1_1=\\..\\outside-rates.rrb", true},
      {"Case1=data/../cases1.cbf", false},
      {"Case1=./cases1.cbf", false},
      {"Case1=..cases1.cbf", false},
      {"Case1=/srv/registry/cases1.cbf", false},
      {"Case1=C:\\registry\\cases1.cbf", false},
      {"CASE1=reg\\cases1.cbf", false},
      {"Sum1_1=DB1000\\DBID.1000.rrb", false},
      {"CaseSelect=../not-a-file", false},
      {"Sum1Rate=../not-a-file", false},
      {"UserFormat=../user.fmt", false},
  };
  for (const auto& c : kCases) {
    QmIniSection section("[Database 1]");
    // A harmless file entry comes first, so the search has to go on past it to reach the line
    // under test.
    section.AddLine("Case2=cases2.cbf");
    section.AddLine(c.line);
    EXPECT_STREQ(GetClimbingFileLine(section).GetCString(), c.climbs ? c.line : "") << c.line;
  }
}

// A section's file is named from the location's folder with "\" as "/"; a server's database, named without a
// folder, keeps the server's own name.
TEST(LocationFileName, JoinsTheFolderAndTheNameWithEitherSeparator) {
  const struct {
    const char* folder;
    const char* name;
    const char* file;
  } kCases[] = {
      {"/data/", "cases1.cbf", "/data/cases1.cbf"},
      {"/data/", "reg\\cases1.cbf", "/data/reg/cases1.cbf"},
      {"/data/", "DB1000\\DBID.1000.rrb", "/data/DB1000/DBID.1000.rrb"},
      {"/data/", "reg/sub\\cases1.cbf", "/data/reg/sub/cases1.cbf"},
      {"/data/", "", "/data/"},
      {"", "reg\\cases1.cbf", "reg\\cases1.cbf"},
  };
  for (const auto& c : kCases) {
    EXPECT_STREQ(LocationFileName(c.folder, c.name).GetCString(), c.file) << c.folder << " " << c.name;
  }
}

// The data files of a database section: its case files up to the first gap, then each summary set's files up to the
// first set without a first file, their keys in any letter case.
TEST(SectionDataFiles, AreTheCaseAndSummaryFilesUpToTheFirstGap) {
  // Case4 is left out because Case3 is missing, and Sum4_1 because there is no third set. A
  // missing or empty Case1 means no case files at all, yet the summary sets are still read. Names
  // come back as written, with their own separators.
  const struct {
    std::vector<const char*> lines;
    std::vector<std::string> files;
  } kCases[] = {
      {{"Case1=c1.cbf", "Case2=c2.cbf", "Case4=c4.cbf"}, {"c1.cbf", "c2.cbf"}},
      {{"CASE1=reg\\c1.cbf", "case2=reg/c2.cbf", "CaseHeader=c.qds"}, {"reg\\c1.cbf", "reg/c2.cbf"}},
      {{"Case2=c2.cbf", "Sum1_1=s11.cbf"}, {"s11.cbf"}},
      {{"Sum1_1=s11.cbf", "SUM1_2=s12.cbf", "Sum2_1=s21.cbf", "Sum4_1=s41.cbf", "Sum1Header=s.qds"},
       {"s11.cbf", "s12.cbf", "s21.cbf"}},
      {{"Case1=", "Pop1=p1.cbf", "Format=f.fmt"}, {}},
  };
  for (const auto& c : kCases) {
    QmIniSection section("[Database 1]");
    for (const char* line : c.lines) {
      section.AddLine(line);
    }
    std::vector<std::string> files;
    for (const QmString& file : GetSectionDataFiles(section)) {
      files.emplace_back(file.GetCString());
    }
    EXPECT_EQ(files, c.files) << c.lines.front();
  }
  QmIniSection numbered("[Database 1]");
  numbered.AddLine("Pop1=p1.cbf");
  numbered.AddLine("POP2=p2.cbf");
  numbered.AddLine("Pop3=");
  numbered.AddLine("Pop4=p4.cbf");
  // The empty Pop3 ends the numbering just as a missing one would, so Pop4 is not counted and two
  // values remain.
  EXPECT_EQ(GetNumberedValues(numbered, "Pop").size(), 2u);
}

TEST(MeetsMinimumVersion, ComparesFieldByField) {
  struct Case {
    const char* program;
    const char* minimum;
    bool meets;
  };
  // Fields compare as numbers, so 5.10 is above 5.9. A program version that runs out of fields is
  // below a minimum that goes on (5.2 against 5.2.1), a suffix such as -x does not count against
  // it, and an empty minimum is met by every version here.
  const Case cases[] = {
      {"5.2", "5.2.1", false},
      {"5.2", "5.2", true},
      {"5.2", "5.1.9", true},
      {"5.2", "", true},
      {"5.2", "6", false},
      {"5.2.1", "5.2", true},
      {"5.10", "5.9", true},
      {"5.4.7.0-x", "5.4.7.0", true},
      {"5.4.7.0-x", "5.4.7.1", false},
      {"", "1", false},
      {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MeetsMinimumVersion(c.program, c.minimum), c.meets) << c.program << " against " << c.minimum;
  }
}

// The percentage is cut, not rounded (199 of 200 is 99.5, giving 99), and held at 100 when more
// arrives than was announced.
TEST(TransferPercent, NeverDividesByAnUnknownTotal) {
  EXPECT_EQ(TransferPercent(50, 200), 25);
  EXPECT_EQ(TransferPercent(199, 200), 99);
  EXPECT_EQ(TransferPercent(100, 0), 0);
  EXPECT_EQ(TransferPercent(100, -5), 0);
  EXPECT_EQ(TransferPercent(5000, 200), 100);
  // 3 << 32 has only zeros in its low 32 bits, so a count narrowed to 32 bits would give 0 instead
  // of 100.
  EXPECT_EQ(TransferPercent(int64_t{3} << 32, 2147483647), 100);
}

TEST(CacheNames, OnlyRelativeNamesThatStayInside) {
  for (const char* good : {"database.ini", "data\\a.dat", "data/sub/b.dat", "a..b", "data//c"}) {
    EXPECT_TRUE(IsContainedRelativeName(good)) << good;
  }
  // A "." part is refused even where the name would stay inside, and so is a drive letter without
  // a separator, as in C:x. Two dots within a longer part, as in a..b above, are an ordinary name.
  for (const char* bad : {"", "..", "../x", "data\\..\\..\\x", "/etc/passwd", "\\x", "\\\\server\\share\\x", "C:\\x",
                          "C:x", "./x", "data/./x"}) {
    EXPECT_FALSE(IsContainedRelativeName(bad)) << bad;
  }
}

// Adds nothing to the fixture but a suite name of its own.
class CacheFolderTest : public catalog_test::CatalogFixture {};

TEST_F(CacheFolderTest, IsNamedAfterUserHostAndPortAndRefusesNamesThatLeadElsewhere) {
  EXPECT_EQ(std::string(BuildCacheFolder("ann", "registry.example", 2038)),
            CacheFolder("ann", "registry.example", 2038));
  for (const auto& [user, host] : std::vector<std::pair<const char*, const char*>>{
           {"../ann", "h"}, {"a/b", "h"}, {"a\\b", "h"}, {"..", "h"}, {"", "h"}, {"ann", "../h"}, {"ann", ""}}) {
    EXPECT_THROW(BuildCacheFolder(user, host, 1), QmException) << user << " " << host;
  }
}

TEST_F(CacheFolderTest, IsMadePrivateAndRefusedWhenALinkOrOutsideTheRoot) {
  const std::string folder = CacheFolder("ann", "h", 1);
  PrepareCacheFolder(folder.c_str());
  struct stat status {};
  ASSERT_EQ(::stat(folder.c_str(), &status), 0);
  // The mask keeps the permission bits and drops the file type, which st_mode holds as well.
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((Temp() + "cache").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  EXPECT_TRUE(IsOwnCacheFolder(folder.c_str()));

  std::filesystem::create_directories(dir_.Path("elsewhere"));
  // The link is made without a trailing slash but handed over with one, a form in which POSIX path
  // lookup follows the link to its target.
  std::filesystem::create_directory_symlink(dir_.Path("elsewhere"), Temp() + "cache/bob~h~1");
  EXPECT_THROW(PrepareCacheFolder((Temp() + "cache/bob~h~1/").c_str()), QmException);
  EXPECT_FALSE(IsOwnCacheFolder((Temp() + "cache/bob~h~1/").c_str()));
  // Only a folder directly below the root is accepted: one beside the root and one two levels down
  // are both refused.
  EXPECT_THROW(PrepareCacheFolder((Temp() + "other/").c_str()), QmException);
  EXPECT_THROW(PrepareCacheFolder((Temp() + "cache/a/b/").c_str()), QmException);

  // Removal must leave the link's target and a folder outside the root standing; only the prepared
  // folder goes.
  RemoveCacheFolder((Temp() + "cache/bob~h~1/").c_str());
  EXPECT_TRUE(std::filesystem::is_directory(dir_.Path("elsewhere")));
  RemoveCacheFolder(dir_.Path("elsewhere").c_str());
  EXPECT_TRUE(std::filesystem::is_directory(dir_.Path("elsewhere")));
  RemoveCacheFolder(folder.c_str());
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(CacheFolderTest, TheSharedTemporaryFolderIsTheDefaultRoot) {
  TPreferences().SetDataTemp("");
  prefs_test::ScopedEnvironment tmp("TMPDIR", dir_.Path("system").c_str());
  EXPECT_EQ(std::string(GetCacheRoot()), dir_.Path("system") + "/cache/");
}

}  // namespace
