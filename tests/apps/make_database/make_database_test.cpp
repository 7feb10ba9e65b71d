// make-database as a tool: one seed gives the same bytes, the folder must be new or empty, a cancelled run leaves
// no database.ini, and the command line is checked.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/make_database/database_generator.h"
#include "apps/make_database/make_database_arguments.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_type.h"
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
