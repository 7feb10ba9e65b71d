// The variable rules of database.ini (NoCaseList, RequiredVariables, RequireAtLeastOne) over the copy that runs: the
// program's Execute and run-session judge the session with the variables a run adds (an MP-SIR session's person,
// record order and calculated columns), so that a rule refuses, or is met, alike in both. Every column a case listing
// shows is judged by NoCaseList, and a field an MP-SIR session reads through its event variable is one it uses. A
// database's switch that holds case listings off (DisableSurvivalCaseList, DisableMPSIRCaseList) turns a saved listing
// into its tables in both, run-session saying so.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/sessionui/survival/survival_dialog.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/client/sessionui/windows/pre_run_variants.h"
#include "tests/support/io_test_support.h"

namespace session_test {
namespace {

constexpr const char* kMpSir = "mpsir.vm";
constexpr const char* kListing = "case-listing.vl";
constexpr const char* kSurvivalListing = "survival-listing.vs";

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

  // The survival listing of the edits over a database that does not allow it: opening it in the program shows the
  // boxes given (text, caption) as the dialog switches the listing off, and Execute refuses the tables it leaves
  // without output on the Parameters tab; run-session states the lines and ends with that refusal.
  void ExpectListingOffWithoutOutput(const char* what, const std::vector<session_edit::Edit>& edits,
                                     const std::vector<std::pair<std::string, std::string>>& boxesOnOpening,
                                     std::vector<std::string> lines) {
    SCOPED_TRACE(what);
    for (const auto& [text, caption] : boxesOnOpening) {
      ui.ExpectBox(text, caption).Answer(IDOK);
    }
    // run-session states the program's words.
    const std::string refusal =
        "Session will produce no output. Select standard life, or relative rate. (\"Standard Life Table\" in section "
        "[Flags])";
    ExpectRefusedAlike({what,
                        edits,
                        {},
                        "ALERT:\n\nSession will produce no output.\nSelect standard life, or relative rate.",
                        "Execute",
                        MB_OK | MB_ICONEXCLAMATION,
                        TSurvivalDialog::kParametersTab,
                        refusal});
    const io_test::TempDir folder;
    const run_session_test::ProgramRun run =
        run_session_test::RunProgram(RUN_SESSION_PROGRAM, {EditedSession(edits, folder)}, folder.Path());
    lines.push_back(refusal);
    EXPECT_EQ(StatedLines(run.errors), lines);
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

TEST_F(DatabaseRulesTest, EveryColumnAListingShowsIsJudgedByNoCaseList) {
  const std::string noListing = "can not be used when creating a case listing with this database.";
  const auto refusal = [&noListing](const char* what, std::vector<session_edit::Edit> edits, const std::string& listed,
                                    std::vector<TSessionPlace> places) {
    places.push_back(DatabaseKey("NoCaseList"));
    const std::string box = "ALERT:\n\nThe following variables:\n\n" + listed + "\n" + noListing;
    return TPreRunRefusal{
        what, std::move(edits),           {}, box, "Case Listing Variable Warning", MB_OK | MB_ICONEXCLAMATION,
        -1,   RunSessionLine(box, places)};
  };
  const auto baseNames = [](std::initializer_list<int> numbers) {
    std::vector<TSessionPlace> places;
    for (const int n : numbers) {
      places.push_back(Place("Var" + std::to_string(n), "BaseName"));
    }
    return places;
  };
  ExpectRefusedAlike(refusal(
      "the columns of a case listing",
      Edited(kListing, {{"NoCaseList",
                         "Patient ID~Record Number~Year of Diagnosis~Age at Diagnosis~Sex~Race~Primary "
                         "Site~Stage"}}),
      "Patient ID <Table tab>\nRecord Number <Table tab>\nYear of Diagnosis <Table tab>\nAge at Diagnosis <Table "
      "tab>\nSex <Table tab>\nRace <Table tab>\nPrimary Site <Table tab>\nStage <Table tab>\n",
      baseNames({1, 2, 5, 6, 7, 8, 9, 10})));
  ExpectRefusedAlike(
      refusal("the columns of a survival case listing, its table's among them",
              Edited(kSurvivalListing, {{"NoCaseList",
                                         "Sex~Age at Diagnosis~Race~Vital Status~Month of Diagnosis~Year of "
                                         "Diagnosis~Month of Last Contact~Year of Last Contact"}}),
              "Sex <Table tab>\nAge at Diagnosis <Table tab>\nRace <Table tab>\nVital Status <Table tab>\nMonth of "
              "Diagnosis <Table tab>\nYear of Diagnosis <Table tab>\nMonth of Last Contact <Table tab>\nYear of Last "
              "Contact <Table tab>\n",
              baseNames({1, 2, 3, 4, 5, 6, 7, 8})));
  ExpectRefusedAlike(refusal(
      "the columns of an MP-SIR case listing, its event variable's among them",
      Edited(kMpSir,
             {{"NoCaseList",
               "Patient ID~Record Number~Primary Site~Age at Diagnosis~Vital Status~Month of "
               "Diagnosis~Year of Diagnosis~Month of Last Contact~Year of Last Contact"}},
             {kMpSirListing}),
      "Primary Site [used in Primary Site (Event Variable)] <Events tab>\nPatient ID <Table tab>\nRecord Number "
      "<Table tab>\nAge at Diagnosis <Table tab>\nVital Status <Table tab>\nMonth of Diagnosis <Table tab>\nYear "
      "of Diagnosis <Table tab>\nMonth of Last Contact <Table tab>\nYear of Last Contact <Table tab>\n",
      baseNames({1})));
  ExpectRunAlike("an MP-SIR table whose event variable reads a field no case listing may use",
                 Edited(kMpSir, {{"NoCaseList", "Primary Site"}}));
}

TEST_F(DatabaseRulesTest, AFieldTheEventVariableReadsIsUsed) {
  ExpectRunAlike("an MP-SIR table where the database requires one of the event variable's field and Race",
                 Edited(kMpSir, {{"RequireAtLeastOne", "Primary Site~Race"}}));
  ExpectRunAlike("an MP-SIR case listing where the database requires the event variable's field",
                 Edited(kMpSir, {{"RequireAtLeastOne", "Primary Site"}}, {kMpSirListing}));
  // The events page keeps the event variable's field beside it by name, which meets the rule alone: renamed here.
  ExpectRunAlike("an MP-SIR table where the database requires the field only its event variable reads",
                 Edited(kMpSir, {{"RequiredVariables", "Primary Site"}}, {{kMpSir, "Var2", "Name", "Site Beside"}}));
}

TEST_F(DatabaseRulesTest, ADatabaseWithoutCaseListingsTurnsASavedListingIntoItsTables) {
  const std::string switched =
      "ALERT:\n\nThis database does not allow case listings.\n\nThe session's case listing is switched off.";
  {
    SCOPED_TRACE("an MP-SIR case listing");
    const io_test::TempDir folder;
    ExpectRunsAlike(
        EditedSession(Edited(kMpSir, {{"DisableMPSIRCaseList", "true"}}, {kMpSirListing}), folder), folder, {},
        {"warning: " +
         RunSessionLine(switched, {Place("Flags", "Output Table Type"), DatabaseKey("DisableMPSIRCaseList")})});
    const io_test::TempDir tables;
    const run_session_test::ProgramRun run = run_session_test::RunProgram(
        RUN_SESSION_PROGRAM, {kSamples + "/" + kMpSir, "--cells", tables.Path("cells.tsv")}, tables.Path());
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(FirstDifference(io_test::ReadAll(folder.Path("cells.tsv")), io_test::ReadAll(tables.Path("cells.tsv"))),
              "")
        << "the sample's SIR tables";
  }
  // The Parameters page turns every output of the tables off while the session lists its cases, and switching the
  // listing off turns none on: the tables are refused for want of an output.
  const std::string survivalLine =
      "warning: " + RunSessionLine(switched, {Place("Flags", "Case Listing"), DatabaseKey("DisableSurvivalCaseList")});
  ExpectListingOffWithoutOutput("a survival case listing",
                                Edited(kSurvivalListing, {{"DisableSurvivalCaseList", "true"}}), {}, {survivalLine});
  ExpectListingOffWithoutOutput("a survival case listing that also asks for the standard life table",
                                Edited(kSurvivalListing, {{"DisableSurvivalCaseList", "true"}},
                                       {{kSurvivalListing, "Flags", "Standard Life Table", "true"}}),
                                {}, {survivalLine});
  const std::string stored =
      "ALERT:\n\nThe following variable:\n\nPatient ID <Row>\n\ncan be used for Case "
      "Listings, but will be removed from the table\nwhen producing statistics.";
  ExpectListingOffWithoutOutput(
      "a survival case listing by a stored number, which only a listing takes",
      Edited(kSurvivalListing, {{"DisableSurvivalCaseList", "true"}},
             {{kSurvivalListing, "Var1", "Name", "Patient ID"}, {kSurvivalListing, "Var1", "BaseName", "Patient ID"}}),
      {{stored, "Case Listing Variables"}},
      {survivalLine, "warning: " + RunSessionLine(stored, {Place("Var1", "Dimension")})});
}

}  // namespace
}  // namespace session_test
