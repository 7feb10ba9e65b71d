// The prevalence cohort of a database's own selection statement, converted by run-session as by the program's
// session dialog: a statement whose variable exists but whose value is no label of it is refused with the program's
// message.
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
  const size_t section = ini.find("[Database 1]\n");
  EXPECT_NE(section, std::string::npos);
  ini.insert(section + 13, "PrevSurvivalSelect=" + statement + "\n");
  io_test::WriteAll(database + "/database.ini", ini);
  return database;
}

TEST(CohortStatementTest, ACohortValueThatIsNoLabelIsRefusedAsTheProgramRefusesIt) {
  const io_test::TempDir folder;
  const std::string session = kSamples + "/prevalence.vp";
  const run_session_test::ProgramRun refused = run_session_test::RunProgram(
      RUN_SESSION_PROGRAM, {session, "--data", DatabaseWithCohort(folder, "{main.Sex} = 'Males'")}, folder.Path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.errors.find("Could not convert special cohort subset!"), std::string::npos) << refused.errors;
  EXPECT_EQ(refused.output, "");

  const io_test::TempDir valid;
  const run_session_test::ProgramRun run = run_session_test::RunProgram(
      RUN_SESSION_PROGRAM, {session, "--data", DatabaseWithCohort(valid, "{main.Sex} = 'Male'")}, valid.Path());
  EXPECT_EQ(run.status, 0) << run.errors;
}

}  // namespace
