// The checks of a session's subsets that need no database: the subset types each kind holds, one of a type, and a
// statement refused at the line where the editor's reading or the search's parse stops, in one sentence.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_statement_checks.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/subset.h"
#include "tests/support/qm_test_support.h"

namespace {

using qm_test::RaisedMessage;

TEST(SessionStatementChecksTest, EachKindHoldsTheSubsetsOfItsDialogsAndOfItsDatabase) {
  struct Kind {
    int32_t kind;
    std::vector<int32_t> held;
  };
  const Kind kinds[] = {
      {TSession::kRate, {1, 2, 3, 6, 7, 8}},     {TSession::kSurvival, {4, 6, 7, 8, 10, 14}},
      {TSession::kCaseListing, {5, 6, 7, 8, 9}}, {TSession::kFrequency, {2, 6, 7, 8, 9}},
      {TSession::kMpSir, {6, 7, 8, 11, 12}},     {TSession::kPrevalence, {1, 2, 3, 6, 7, 8, 13}},
  };
  for (const Kind& kind : kinds) {
    std::vector<int32_t> held;
    for (int32_t type = -1; type <= 15; ++type) {
      if (HoldsSubsetType(kind.kind, type)) {
        held.push_back(type);
      }
    }
    EXPECT_EQ(held, kind.held) << "kind " << kind.kind;
  }
}

// A subset of a type the kind does not use is read, as older records hold them, and refused for a run; a second
// subset of one type is refused when read.
TEST(SessionStatementChecksTest, ASubsetOfAnotherKindIsRefusedForARunASecondOfItsTypeWhenRead) {
  TSession listing(statistic_codes::kCaseListing);
  listing.AddSubset("{main.Sex}=9", "", TSubset::kPrimary);
  EXPECT_EQ(RaisedMessage([&] { listing.CheckValues(); }), "(nothing raised)");
  EXPECT_EQ(RaisedMessage([&] { CheckSubsetTypesForRun(listing); }),
            "Invalid File - \"Type\" in section [Subset1] is not a subset type of Case Listing sessions (5 (CaseList), "
            "9 (Person Specific), 6 (Std Primary), 7 (Std Secondary), 8 (Std Age)): \"1 (Primary)\"");
  TSession survival(statistic_codes::kRelativeSurvival);
  survival.AddSubset("{main.Cause of Death}=9", "", TSubset::kUnknownCod);
  survival.AddSubset("{main.Sex}=1", "", TSubset::kSurvival);
  EXPECT_EQ(RaisedMessage([&] { survival.CheckValues(); }), "(nothing raised)");
  survival.AddSubset("{main.Cause of Death}=8", "", TSubset::kUnknownCod);
  EXPECT_EQ(RaisedMessage([&] { survival.CheckValues(); }),
            "Invalid File - \"Type\" in section [Subset3] is not a subset type of its own (section [Subset1] holds "
            "it): \"10 (Unknown COD)\"");
  // A nested rate session's subsets are named by their own sections.
  TSession rates(statistic_codes::kCrudeRates);
  rates.AddSubset("{main.Sex}=1", "", TSubset::kPrimary);
  rates.AddSubset("{main.Sex}=2", "", TSubset::kPrimary);
  TSession mpsir(statistic_codes::kMpSir);
  mpsir.SetParameter(mpsir_parameters::kRateTableId, 1);
  mpsir.SetRateSession(&rates);
  EXPECT_THAT(
      RaisedMessage([&] { mpsir.CheckValues(); }),
      ::testing::StartsWith("Invalid File - \"Type\" in section [RateSubset2] is not a subset type of its own"));
}

TEST(SessionStatementChecksTest, AStatementIsRefusedAtTheLineWhereItStops) {
  struct Case {
    std::string statement;
    std::string refusal;
  };
  const Case cases[] = {
      {"{main.Sex}=1\r\nAnd {main.Race}=2 garbage\r\nOr {main.Race}=3",
       "Invalid File - \"Line2\" in section [Subset1] is not a selection statement (Invalid token; this portion of "
       "string \"garbage\" unparsed): \"And {main.Race}=2 garbage\""},
      // The end of the statement is its last line that holds anything.
      {"({main.Sex}=1\r\nOr {main.Race}=2\r\n \r\n",
       "Invalid File - \"Line2\" in section [Subset1] is not a selection statement (Mismatched parentheses): \"Or "
       "{main.Race}=2\""},
      // What the editor cannot read as its lines, as it reads them.
      {"{main.Sex}=1\r\nOr\r\n{main.Race}=2",
       "Invalid File - \"Line2\" in section [Subset1] is not a selection statement (No opening brace): \"Or\""},
      {" ",
       "Invalid File - \"Line1\" in section [Subset1] is not a selection statement (Search statement can not be "
       "empty): \" \""},
      // An empty statement selects nothing and is never searched.
      {"", "(nothing raised)"},
      {"NOT ({main.Sex}=1\r\nOr {main.Race}=2)", "(nothing raised)"},
  };
  for (const Case& c : cases) {
    TSession session(statistic_codes::kFrequency);
    session.AddSubset(c.statement.c_str(), "", TSubset::kSecondary);
    EXPECT_EQ(RaisedMessage([&] { session.CheckValues(); }), c.refusal) << c.statement;
  }
}

}  // namespace
