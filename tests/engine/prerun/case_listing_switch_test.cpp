// A survival or MP-SIR case listing over a database that does not allow one is switched off as the session dialogs
// switch it, told once; a listing the database allows, and a session of tables, are left alone.
#include "engine/prerun/case_listing_switch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "tests/engine/catalog/database_folder.h"
#include "tests/engine/prerun/recorded_answers.h"
#include "tests/library/drivers/cbf_table.h"

namespace {

namespace sp = survival_parameters;

// Both kinds of listing are told in these same words, so the tests tell them apart by the places
// listed with the message.
const std::string kNotice =
    "ALERT:\n\nThis database does not allow case listings.\n\nThe session's case listing is "
    "switched off.";

// The session's variables as name/dimension/level.
std::vector<std::string> Variables(const TSession& session) {
  std::vector<std::string> variables;
  for (const auto& variable : session.GetVariables()) {
    // A row variable reads as "Sex/0/0" and a special case-listing one as "Age/5/0", so one
    // comparison catches a variable that was removed, moved to another dimension or put in another
    // order.
    variables.push_back(std::string(variable->GetName()) + "/" + std::to_string(variable->GetDimension()) + "/" +
                        std::to_string(variable->GetDimensionLevel()));
  }
  return variables;
}

TSessionVar Variable(const char* name, int32_t dimension) {
  TSessionVar variable(name, dimension, 0, TSessionVar::kNotSpecial);
  variable.SetName(name);
  return variable;
}

class CaseListingSwitchTest : public database_test::DatabaseFixture {
 protected:
  // The base fixture is built first, so its incid table is there to be replaced. The new one must
  // be in place before a test calls OpenDatabase.
  CaseListingSwitchTest() {
    // A stored number beside the coded fields: a table variable only a survival case listing takes.
    for (const char* file : {"incid.cbf", "incid.qds"}) {
      std::filesystem::remove(Data(file));
    }
    cbf_test::CreateTable(Data("incid"), {{"Age", 'S', 0, 0, 0, 8},
                                          {"Sex", 'S', 0, 0, 0, 2},
                                          {"Year", 'S'},
                                          {"Site", 'S', 0, 0, 0, 4},
                                          {"Patient ID", 'I'},
                                          {"Dose", 'N', 4, 0, 100}});
  }

  // A survival case listing by sex and dose, listing age, with every choice the pages turn off while it lists.
  static TSession SurvivalListing() {
    TSession session(statistic_codes::kRelativeSurvival);
    session.AddVariable(Variable("Sex", TSessionVar::kRow));
    session.AddVariable(Variable("Dose", TSessionVar::kRow));
    session.AddVariable(Variable("Age", TSessionVar::kCaseListing));
    session.SetParameter(sp::kCaseListing, 1);
    // All are set to 1, so that a 0 after the switch shows the parameter was cleared and not
    // merely never set.
    for (const int32_t parameter : {sp::kStandardLifeTable, sp::kCumulativeSummary, sp::kZerothInterval,
                                    sp::kPeriodDetail, sp::kSePercentageOn, sp::kSuppressUnderMinimum}) {
      session.SetParameter(parameter, 1);
    }
    session.SetParameter(sp::kZTestInterval, 5);
    session.SetInterval("1-5");
    return session;
  }
};

TEST_F(CaseListingSwitchTest, ADisallowedSurvivalListingIsSwitchedOffAsTheDialogSwitchesIt) {
  // The key is written to database.ini, so the database has to be opened after it for the setting
  // to count.
  SetDatabaseKey("DisableSurvivalCaseList", "true");
  ASSERT_TRUE(OpenDatabase());
  // Each kind of listing has its own key: the survival key leaves MP-SIR listings allowed.
  EXPECT_FALSE(CaseListingAllowed(TSession::kSurvival, database_));
  EXPECT_TRUE(CaseListingAllowed(TSession::kMpSir, database_));
  for (const char* minimum : {"", "50"}) {
    SCOPED_TRACE(std::string("minimum cases ") + minimum);
    SetDatabaseKey("SurvivalMinCases", minimum);
    // Opened again on each pass, so that the database sees the minimum just written.
    ASSERT_TRUE(OpenDatabase());
    TSession session = SurvivalListing();
    TRecordedAnswers answers;
    CompleteCaseListingAllowed(session, database_, answers);
    // The notice comes first, then the variable that cannot stay. Their order matters, since the
    // checks below go by index.
    ASSERT_EQ(answers.told.size(), 2U);
    EXPECT_EQ(answers.told[0].text, kNotice);
    EXPECT_EQ(answers.told[0].caption, "Case Listing");
    // The first place is the session's own setting and the second is the database key that forbids
    // it, so a user can find either end of the conflict.
    EXPECT_EQ(answers.told[0].places,
              (std::vector<TSessionPlace>{{"[Flags]", "Case Listing"},
                                          {"[Database 1] of database.ini", "DisableSurvivalCaseList"}}));
    EXPECT_EQ(answers.told[1].text,
              "ALERT:\n\nThe following variable:\n\nDose <Row>\n\ncan be used for Case Listings, but will be removed "
              "from the table\nwhen producing statistics.");
    EXPECT_EQ(answers.told[1].caption, "Case Listing Variables");
    EXPECT_EQ(answers.told[1].places, (std::vector<TSessionPlace>{{"[Var2]", "Dimension"}}));
    EXPECT_TRUE(answers.refused.empty() && answers.asked.empty());

    // Sex stays as a row. Dose goes because it is a stored number that only a listing can take, as
    // the second message says, and Age goes without a message of its own because it was there only
    // to be listed.
    EXPECT_EQ(Variables(session), std::vector<std::string>{"Sex/0/0"});
    EXPECT_EQ(session.IsCaseListing(), 0);
    for (const int32_t parameter : {sp::kStandardLifeTable, sp::kCumulativeSummary, sp::kZerothInterval,
                                    sp::kZTestInterval, sp::kPeriodDetail, sp::kSePercentageOn}) {
      EXPECT_EQ(session.GetParameter(parameter), 0) << parameter;
    }
    EXPECT_STREQ(session.GetInterval(), "");
    // SurvivalListing does not set these two, yet both must be 1 once the session produces
    // statistics.
    EXPECT_EQ(session.GetParameter(sp::kAdjustOverOne), 1);
    EXPECT_EQ(session.GetParameter(sp::kAdjustIncreasing), 1);
    // This flag went in as 1 like the others, but what is expected depends on the pass: with a
    // minimum of 50 it stays 1, otherwise it is cleared.
    EXPECT_EQ(session.GetParameter(sp::kSuppressUnderMinimum), *minimum == '\0' ? 0 : 1);

    const std::vector<std::string> switched = Variables(session);
    TRecordedAnswers again;
    // A second run finds no listing to switch off, so it must tell nothing and change nothing.
    CompleteCaseListingAllowed(session, database_, again);
    EXPECT_TRUE(again.told.empty());
    EXPECT_EQ(Variables(session), switched);
  }
}

TEST_F(CaseListingSwitchTest, ADisallowedMpSirListingBecomesItsSirTables) {
  SetDatabaseKey("DisableMPSIRCaseList", "true");
  ASSERT_TRUE(OpenDatabase());
  TSession session(statistic_codes::kMpSir);
  session.AddVariable(Variable("Age", TSessionVar::kCaseListingSpecial));
  session.SetParameter(mpsir_parameters::kOutputTableType, 1);
  session.SetParameter(mpsir_parameters::kLimitToEvents, 1);
  TRecordedAnswers answers;
  CompleteCaseListingAllowed(session, database_, answers);
  // Only the notice is told: no variable is removed here, unlike the survival case with Dose.
  ASSERT_EQ(answers.told.size(), 1U);
  EXPECT_EQ(answers.told[0].text, kNotice);
  EXPECT_EQ(answers.told[0].places,
            (std::vector<TSessionPlace>{{"[Flags]", "Output Table Type"},
                                        {"[Database 1] of database.ini", "DisableMPSIRCaseList"}}));
  // Here the listing is an output table type of 1, so switching it off means going back to type 0.
  // The limit to events, also set to 1, is cleared with it.
  EXPECT_EQ(session.GetParameter(mpsir_parameters::kOutputTableType), 0);
  EXPECT_EQ(session.GetParameter(mpsir_parameters::kLimitToEvents), 0);
  EXPECT_EQ(Variables(session), std::vector<std::string>{"Age/5/0"}) << "the Table page keeps the listing's columns";
}

TEST_F(CaseListingSwitchTest, AListingTheDatabaseAllowsAndTablesAreLeftAlone) {
  // Only MP-SIR listings are forbidden. The survival session passes because its own key is not
  // set, and the MP-SIR session because its output is frequencies and not a listing.
  SetDatabaseKey("DisableMPSIRCaseList", "true");
  ASSERT_TRUE(OpenDatabase());
  TSession listing = SurvivalListing();
  TSession frequencies(statistic_codes::kMpSir);
  frequencies.SetParameter(mpsir_parameters::kOutputTableType, mpsir_parameters::kFrequencyOutput);
  // Pointers, because the call changes the session it is given: copies would hide a change from
  // the checks after the loop.
  for (TSession* session : {&listing, &frequencies}) {
    const std::vector<std::string> variables = Variables(*session);
    const int32_t listed = session->IsCaseListing();
    TRecordedAnswers answers;
    CompleteCaseListingAllowed(*session, database_, answers);
    EXPECT_TRUE(answers.told.empty());
    EXPECT_EQ(Variables(*session), variables);
    EXPECT_EQ(session->IsCaseListing(), listed);
  }
  // Variables and the listing flag were compared in the loop. These two cover the choices a switch
  // would have reset to 0.
  EXPECT_EQ(listing.GetParameter(sp::kStandardLifeTable), 1);
  EXPECT_EQ(frequencies.GetParameter(mpsir_parameters::kOutputTableType), mpsir_parameters::kFrequencyOutput);
}

}  // namespace
