// The prevalence cohort of a database's own selection statement, converted by run-session as by the program's
// session dialog: a statement whose variable exists but whose value has no line in the variable's format is refused
// with the program's message.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/apps/run_session/run_session_program.h"
#include "tests/support/io_test_support.h"

namespace {

const std::string kSamples = ORBALUX_SAMPLES;

// The sample database with a cohort selection in its section.
std::string DatabaseWithCohort(const io_test::TempDir& folder, const std::string& statement) {
  const std::string database = folder.Path("database");
  std::filesystem::copy(kSamples + "/database", database, std::filesystem::copy_options::recursive);
  std::string ini = io_test::ReadAll(database + "/database.ini");
  const size_t line = ini.find('\n', ini.find("[Database 1]"));
  EXPECT_NE(line, std::string::npos);
  ini.insert(line + 1, "PrevSurvivalSelect=" + statement + "\r\n");
  io_test::WriteAll(database + "/database.ini", ini);
  return database;
}

TEST(CohortStatementTest, ACohortValueOutsideItsFormatIsRefusedAsTheProgramRefusesIt) {
  const io_test::TempDir folder;
  const std::string session = kSamples + "/prevalence.vp";
  const run_session_test::ProgramRun refused = run_session_test::RunProgram(
      RUN_SESSION_PROGRAM, {session, "--data", DatabaseWithCohort(folder, "{main.Sex} = 7")}, folder.Path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.errors.find("Could not convert special cohort subset!"), std::string::npos) << refused.errors;
  EXPECT_EQ(refused.output, "");

  const io_test::TempDir valid;
  const run_session_test::ProgramRun run = run_session_test::RunProgram(
      RUN_SESSION_PROGRAM, {session, "--data", DatabaseWithCohort(valid, "{main.Sex} = 1")}, valid.Path());
  EXPECT_EQ(run.status, 0) << run.errors;
}

}  // namespace
