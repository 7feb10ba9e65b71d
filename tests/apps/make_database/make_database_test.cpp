// make-database as a tool: one seed gives the same bytes, the folder must be new or empty, a cancelled run leaves
// no database.ini, and the command line is checked.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "apps/make_database/database_generator.h"
#include "apps/make_database/make_database_arguments.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_type.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "library/io/qm_io.h"
#include "tests/apps/make_database/generated_database.h"
#include "tests/support/io_test_support.h"

namespace {

using registry_test::GeneratedDatabase;
using synthetic_registry::MakeDatabaseCommand;
using synthetic_registry::ParseMakeDatabaseArguments;
using synthetic_registry::RegistryDatabaseOptions;
using synthetic_registry::WriteRegistryDatabase;

std::vector<std::string> FileNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

RegistryDatabaseOptions Options(const std::string& folder, int32_t cases, uint64_t seed, bool csv) {
  RegistryDatabaseOptions options;
  options.folder = folder;
  options.cases = cases;
  options.seed = seed;
  options.csv = csv;
  return options;
}

TEST(MakeDatabaseTest, OneSeedGivesTheSameBytesAndAnotherSeedOtherCases) {
  const GeneratedDatabase& reference = GeneratedDatabase::Get();
  io_test::TempDir dir;
  WriteRegistryDatabase(Options(dir.Path("again"), registry_test::kCases, registry_test::kSeed, true));
  WriteRegistryDatabase(Options(dir.Path("other"), registry_test::kCases, registry_test::kSeed + 1, false));
  const std::vector<std::string> names = FileNames(reference.Folder());
  ASSERT_EQ(FileNames(dir.Path("again")), names);
  for (const std::string& name : names) {
    EXPECT_TRUE(io_test::ReadAll(dir.Path("again/" + name)) == io_test::ReadAll(reference.Path(name))) << name;
  }
  // The populations follow the model alone; they differ only where cases outnumber it.
  for (const char* name : {"cases1.cbf", "cases2.cbf", "patients.cbf", "summary1.cbf"}) {
    EXPECT_FALSE(io_test::ReadAll(dir.Path(std::string("other/") + name)) == io_test::ReadAll(reference.Path(name)))
        << name;
  }
  // Without CSV copies the same database less its .csv files.
  std::vector<std::string> withoutCsv;
  for (const std::string& name : names) {
    if (!name.ends_with(".csv")) {
      withoutCsv.push_back(name);
    }
  }
  EXPECT_EQ(FileNames(dir.Path("other")), withoutCsv);
}

TEST(MakeDatabaseTest, WritesOnlyIntoANewOrEmptyFolder) {
  io_test::TempDir dir;
  io_test::WriteAll(dir.Path("keep.txt"), "mine");
  try {
    WriteRegistryDatabase(Options(dir.Path(), 100, 1, false));
    FAIL() << "a folder with a file was written into";
  } catch (const QmFileException& error) {
    EXPECT_NE(std::string(error.GetErrorMessage()).find("is not empty"), std::string::npos);
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(io_test::ReadAll(dir.Path("keep.txt")), "mine");
  EXPECT_THROW(WriteRegistryDatabase(Options(dir.Path("keep.txt"), 100, 1, false)), QmFileException);
  EXPECT_THROW(WriteRegistryDatabase(Options(dir.Path("new"), 0, 1, false)), QmException);
}

// A database written without categories holds the same records as the sample's layout: the data files, their index
// files and CSV copies are the same bytes, every descriptor opens through the library without a category and with no
// field in one, and the merged variable's labels name the cause of death without a category.
TEST(MakeDatabaseTest, ADatabaseWithoutCategoriesHoldsTheSameRecordsAndNamesNoCategory) {
  io_test::TempDir dir;
  RegistryDatabaseOptions options = Options(dir.Path("plain"), 300, 5, true);
  WriteRegistryDatabase(options);
  options.folder = dir.Path("bare");
  options.layout.categories = false;
  WriteRegistryDatabase(options);
  const std::vector<std::string> names = FileNames(dir.Path("plain"));
  ASSERT_EQ(FileNames(dir.Path("bare")), names);
  int32_t descriptors = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const bool same = !name.ends_with(".qds") && name != "system.fmt";
    EXPECT_EQ(io_test::ReadAll(dir.Path("bare/" + name)) == io_test::ReadAll(dir.Path("plain/" + name)), same);
    if (!name.ends_with(".qds")) {
      continue;
    }
    ++descriptors;
    for (const auto& [folder, categories] : {std::pair{"plain/", true}, std::pair{"bare/", false}}) {
      const std::string descriptor = dir.Path(folder + name);
      const std::string data = descriptor.substr(0, descriptor.size() - 4) + ".cbf";
      std::unique_ptr<QmFile> file = QmOpenFile(data.c_str(), QM_IO_READ, nullptr, descriptor.c_str());
      EXPECT_EQ(file->GetNumCategories() > 0, categories) << folder;
      for (int32_t i = 0; i < file->GetNumFields(); ++i) {
        EXPECT_EQ(file->FieldGetInfo(i).GetCategory() == QmField::kNoCategory, !categories)
            << folder << file->FieldGetInfo(i).GetName().GetCString();
      }
    }
  }
  EXPECT_GT(descriptors, 0);
  const std::string labels = io_test::ReadAll(dir.Path("bare/system.fmt"));
  EXPECT_NE(labels.find("~{Cause of Death} = 'Dead of this cancer'"), std::string::npos) << labels;
  EXPECT_NE(io_test::ReadAll(dir.Path("plain/system.fmt")).find("~{Follow-up.Cause of Death} = 'Dead of this cancer'"),
            std::string::npos);
}

// The lines of an ini document: section name, key as written and value, in their order.
std::vector<std::tuple<std::string, std::string, std::string>> IniLines(const std::string& path) {
  QmIniFile ini(path.c_str(), true, false, QmIniFile::kOpenMode);
  std::vector<std::tuple<std::string, std::string, std::string>> lines;
  for (int32_t i = 0; i < ini.GetNumSections(); ++i) {
    QmIniSection& section = *ini.GetSection(i);
    for (int32_t k = 0; k < section.GetNumLines(); ++k) {
      lines.emplace_back(section.GetName(), section.GetLine(k).GetKey(), section.GetLine(k).GetValue());
    }
  }
  return lines;
}

// A registry's layout holds the sample layout's records where its database.ini names them: every line of the
// sample's database.ini but the keys left out is there, its key in capitals, a file named from the location's folder
// through the subfolder with back-slashes; the expected-rate table is the only section of its own location's
// database.ini, with a dictionary of its own there; every other data file is the same bytes.
TEST(MakeDatabaseTest, ARegistryLayoutNamesTheSampleLayoutsFilesWhereItPutsThem) {
  io_test::TempDir dir;
  RegistryDatabaseOptions options = Options(dir.Path("plain"), 300, 5, false);
  WriteRegistryDatabase(options);
  options.folder = dir.Path("reg");
  options.layout = {.subfolder = "data/reg",
                    .capitalKeys = true,
                    .backslashes = true,
                    .omittedKeys = {"geogvar", "Behavar"},
                    .rateLocation = dir.Path("rates")};
  WriteRegistryDatabase(options);

  const std::string rateSection = "[ExpectedRateTable 1]";
  std::vector<std::tuple<std::string, std::string, std::string>> database;
  std::vector<std::tuple<std::string, std::string, std::string>> rates;
  int32_t files = 0;
  std::error_code ignored;
  for (const auto& [section, key, value] : IniLines(dir.Path("plain/database.ini"))) {
    if (section == "[Database 1]" && (key == "Geogvar" || key == "Behavar")) {
      continue;
    }
    const bool rateTable = section == rateSection;
    std::string upper = key;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return std::toupper(c); });
    std::string laidOut = value;
    const std::string location = rateTable ? dir.Path("rates") : dir.Path("reg");
    if (std::string name = rateTable && key == "Format" ? "expected_rates.fmt" : value;
        std::filesystem::is_regular_file(dir.Path("plain/" + value), ignored)) {
      ++files;
      laidOut = "data\\reg\\" + name;
      EXPECT_TRUE(std::filesystem::is_regular_file(location + "/data/reg/" + name)) << name;
      if (name.ends_with(".cbf")) {
        EXPECT_TRUE(io_test::ReadAll(location + "/data/reg/" + name) == io_test::ReadAll(dir.Path("plain/" + name)))
            << name;
      }
    }
    (rateTable ? rates : database).emplace_back(section, upper, laidOut);
  }
  EXPECT_GT(files, 10);
  EXPECT_EQ(IniLines(dir.Path("reg/database.ini")), database);
  EXPECT_EQ(IniLines(dir.Path("rates/database.ini")), rates);
  // The expected-rate table's year and rate are described in its own location only.
  EXPECT_EQ(io_test::ReadAll(dir.Path("reg/data/reg/registry.fmt")).find("[Format=Expected Rate Year]"),
            std::string::npos);
  EXPECT_NE(io_test::ReadAll(dir.Path("rates/data/reg/expected_rates.fmt")).find("[Format=Expected Rate Year]"),
            std::string::npos);
  EXPECT_EQ(FileNames(dir.Path("reg")), (std::vector<std::string>{"data", "database.ini"}));
  EXPECT_EQ(FileNames(dir.Path("rates")), (std::vector<std::string>{"data", "database.ini"}));
}

// A layout that would put a file outside its location's folder, two databases into one database.ini, or leave out a
// key the section lacks is refused before anything is written.
TEST(MakeDatabaseTest, ALayoutThatCannotBeWrittenIsRefusedBeforeAnyFile) {
  io_test::TempDir dir;
  struct Refused {
    synthetic_registry::DatabaseLayout layout;
    const char* message;
  };
  const Refused refused[] = {
      {{.subfolder = "../up"}, "The subfolder \"../up\" is not a relative path of folder names"},
      {{.subfolder = "/abs"}, "The subfolder \"/abs\" is not a relative path"},
      {{.subfolder = "a/./b"}, "The subfolder \"a/./b\" is not a relative path"},
      {{.subfolder = "a\\b"}, "The subfolder \"a\\b\" is not a relative path"},
      {{.omittedKeys = {"Geogvar", "NoSuchKey"}}, "\"NoSuchKey\" is not a key of the section [Database 1]"},
      {{.rateLocation = dir.Path("db")}, "The expected-rate table's location"},
  };
  for (const Refused& test : refused) {
    SCOPED_TRACE(test.message);
    RegistryDatabaseOptions options = Options(dir.Path("db"), 100, 1, false);
    options.layout = test.layout;
    try {
      WriteRegistryDatabase(options);
      ADD_FAILURE() << "written";
    } catch (const QmException& error) {
      EXPECT_TRUE(std::string(error.GetErrorMessage()).starts_with(test.message)) << error.GetErrorMessage();
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path("db/database.ini")));
    std::filesystem::remove_all(dir.Path("db"));
  }
}

// Stops at the first question after the cases have begun.
class StopDuringCases : public QmNullProgress {
 public:
  void SetMessage(const char* text) override { inCases_ = std::string(text) == "Writing the cases"; }
  bool ShouldContinue() override { return !inCases_ || ++asked_ < 3; }

 private:
  bool inCases_ = false;
  int asked_ = 0;
};

TEST(MakeDatabaseTest, ACancelledRunLeavesNoDatabaseIni) {
  io_test::TempDir dir;
  StopDuringCases progress;
  EXPECT_THROW(WriteRegistryDatabase(Options(dir.Path("db"), 1000, 1, false), progress), QmOperationCanceled);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("db/database.ini")));
}

TEST(MakeDatabaseTest, ReadsItsCommandLine) {
  struct Case {
    std::vector<const char*> arguments;
    const char* error;
  };
  const Case cases[] = {
      {{"--out", "d", "--cases", "10", "--seed", "3"}, nullptr},
      {{"--csv", "--seed", "18446744073709551615", "--cases", "2147483647", "--out", "d"}, nullptr},
      {{"--help"}, nullptr},
      {{"--out", "d", "--cases", "10"}, "--seed is missing"},
      {{"--out", "d", "--seed", "1"}, "--cases is missing"},
      {{"--cases", "1", "--seed", "1"}, "--out is missing"},
      {{"--out", "", "--cases", "1", "--seed", "1"}, "--out needs a folder name"},
      {{"--out", "d", "--cases", "0", "--seed", "1"}, "--cases takes a whole number from 1 to 2147483647, not \"0\""},
      {{"--out", "d", "--cases", "2147483648", "--seed", "1"}, "--cases takes a whole number"},
      {{"--out", "d", "--cases", "12x", "--seed", "1"}, "--cases takes a whole number"},
      {{"--out", "d", "--cases", "+5", "--seed", "1"}, "--cases takes a whole number"},
      {{"--out", "d", "--cases", "5", "--seed", "-1"}, "--seed takes a whole number from 0 to 18446744073709551615"},
      {{"--out", "d", "--cases", "5", "--seed"}, "--seed needs a value"},
      {{"--out", "d", "--out", "e", "--cases", "5", "--seed", "1"}, "--out is given twice"},
      {{"--out", "d", "--cases", "5", "--seed", "1", "--rows", "5"}, "Unknown argument \"--rows\""},
      {{"--out", "d", "--cases", "5", "--seed", "1", "--subfolder", "a", "--subfolder", "b"},
       "--subfolder is given twice"},
      {{"--out", "d", "--cases", "5", "--seed", "1", "--leave-out", ""}, "--leave-out needs a value"},
      {{"--out", "d", "--cases", "5", "--seed", "1", "--rate-location"}, "--rate-location needs a value"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.error != nullptr ? test.error : "accepted");
    try {
      const MakeDatabaseCommand command = ParseMakeDatabaseArguments(test.arguments);
      EXPECT_EQ(test.error, nullptr);
      if (!command.help) {
        EXPECT_EQ(command.options.folder, "d");
      }
    } catch (const QmException& error) {
      ASSERT_NE(test.error, nullptr) << error.GetErrorMessage();
      EXPECT_TRUE(std::string(error.GetErrorMessage()).starts_with(test.error)) << error.GetErrorMessage();
    }
  }
  const MakeDatabaseCommand command = ParseMakeDatabaseArguments(cases[1].arguments);
  EXPECT_TRUE(command.options.csv);
  EXPECT_EQ(command.options.cases, 2147483647);
  EXPECT_EQ(command.options.seed, 18446744073709551615ull);
  EXPECT_EQ(command.options.layout, synthetic_registry::DatabaseLayout());

  const std::vector<const char*> registry = {"--out",           "d",
                                             "--cases",         "5",
                                             "--seed",          "1",
                                             "--subfolder",     "data/reg",
                                             "--leave-out",     "Geogvar",
                                             "--capital-keys",  "--leave-out",
                                             "Behavar",         "--backslashes",
                                             "--rate-location", "r",
                                             "--no-categories"};
  const synthetic_registry::DatabaseLayout expected = {.categories = false,
                                                       .subfolder = "data/reg",
                                                       .capitalKeys = true,
                                                       .backslashes = true,
                                                       .omittedKeys = {"Geogvar", "Behavar"},
                                                       .rateLocation = "r"};
  EXPECT_EQ(ParseMakeDatabaseArguments(registry).options.layout, expected);
}

// The program's exit status and what it printed.
std::pair<int, std::string> RunProgram(const std::string& arguments) {
  const std::string line = std::string(MAKE_DATABASE_PROGRAM) + " " + arguments + " 2>&1";
  FILE* pipe = popen(line.c_str(), "r");
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    output += buffer;
  }
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(MakeDatabaseTest, RunsAsAProgram) {
  io_test::TempDir dir;
  const std::string folder = "'" + dir.Path("db") + "'";
  const auto [written, report] = RunProgram("--out " + folder + " --cases 300 --seed 5");
  EXPECT_EQ(written, 0) << report;
  EXPECT_TRUE(std::filesystem::exists(dir.Path("db/database.ini")));
  const auto [refused, reason] = RunProgram("--out " + folder + " --cases 300 --seed 5");
  EXPECT_EQ(refused, 1);
  EXPECT_NE(reason.find("is not empty"), std::string::npos) << reason;
  const auto [usage, help] = RunProgram("--out " + folder);
  EXPECT_EQ(usage, 2);
  EXPECT_NE(help.find("--cases is missing"), std::string::npos) << help;
  EXPECT_NE(help.find("Usage: make-database"), std::string::npos) << help;
}

}  // namespace
