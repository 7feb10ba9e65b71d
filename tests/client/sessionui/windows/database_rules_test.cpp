// The variable rules of database.ini (NoCaseList, RequiredVariables, RequireAtLeastOne) over the copy that runs: the
// program's Execute and run-session judge the session with the variables a run adds (an MP-SIR session's person,
// record order and calculated columns), so that a rule refuses, or is met, alike in both.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/client/sessionui/windows/pre_run_variants.h"
#include "tests/support/io_test_support.h"

namespace session_test {
namespace {

constexpr const char* kMpSir = "mpsir.vm";
constexpr const char* kListing = "case-listing.vl";

class DatabaseRulesTest : public PreRunVariantsTest {
 protected:
  // The sample over a copy of the sample database whose section holds the lines, with the further edits.
  std::vector<session_edit::Edit> Edited(const char* sample,
                                         const std::vector<std::pair<std::string, std::string>>& lines,
                                         const std::vector<session_edit::Edit>& more = {}) {
    std::vector<session_edit::Edit> edits = UseDatabaseCopy(sample, lines);
    edits.insert(edits.end(), more.begin(), more.end());
    return edits;
  }

  // The edited session executed in the program and run by run-session: both run, to the same cells.
  void ExpectRunAlike(const char* what, const std::vector<session_edit::Edit>& edits) {
    SCOPED_TRACE(what);
    const io_test::TempDir folder;
    ExpectRunsAlike(EditedSession(edits, folder), folder, {}, {});
  }
};

const session_edit::Edit kMpSirListing = {kMpSir, "Flags", "Output Table Type", "1 (Case Listing)"};

TEST_F(DatabaseRulesTest, TheRulesJudgeTheCopyThatRuns) {
  const std::string noListing = "can not be used when creating a case listing with this database.";
  ExpectRefusedAlike({"a person column of an MP-SIR case listing that no case listing may use",
                      Edited(kMpSir, {{"NoCaseList", "Patient ID"}}, {kMpSirListing}),
                      {},
                      "ALERT:\n\nThe following variable:\n\nPatient ID <Table tab>\n\n" + noListing,
                      "Case Listing Variable Warning",
                      MB_OK | MB_ICONEXCLAMATION,
                      -1,
                      RunSessionLine("ALERT:\n\nThe following variable:\n\nPatient ID <Table tab>\n\n" + noListing,
                                     {DatabaseKey("NoCaseList")})});
  ExpectRefusedAlike({"a column of a case listing that no case listing may use",
                      Edited(kListing, {{"NoCaseList", "Sex"}}),
                      {},
                      "ALERT:\n\nThe following variable:\n\nSex <Table tab>\n\n" + noListing,
                      "Case Listing Variable Warning",
                      MB_OK | MB_ICONEXCLAMATION,
                      -1,
                      RunSessionLine("ALERT:\n\nThe following variable:\n\nSex <Table tab>\n\n" + noListing,
                                     {Place("Var7", "BaseName"), DatabaseKey("NoCaseList")})});
  ExpectRunAlike("an MP-SIR table whose person column a run adds, where the database requires it",
                 Edited(kMpSir, {{"RequiredVariables", "Patient ID"}}));
  ExpectRunAlike("an MP-SIR case listing whose person column a run adds, where the database requires it",
                 Edited(kMpSir, {{"RequiredVariables", "Patient ID"}}, {kMpSirListing}));
  ExpectRunAlike("a frequency of Sex where the database requires one of Sex and Race",
                 Edited("frequency.vf", {{"RequireAtLeastOne", "Sex~Race"}}));
}

}  // namespace
}  // namespace session_test
