// The database and software citations, and the estimate of a printout's variable definitions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/catalog/citation_texts.h"
#include "engine/catalog/variable_definitions.h"
#include "engine/prefs/preferences.h"
#include "engine/prefs/program_texts.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "tests/engine/prefs/profile_fixture.h"

namespace {

std::string Citation(const char* citationTemplate, int32_t id, const char* name) {
  QmString text("stale");
  return DatabaseCitation(citationTemplate, id, name, text).GetCString();
}

TEST(CitationTest, TheTemplateTheUserCreatedAndTheStandardCitation) {
  EXPECT_EQ(Citation("Cite #name# (#name#) now", 12, "Incidence 9"), "Cite Incidence 9 (#name#) now")
      << "only the first marker is replaced";
  EXPECT_EQ(Citation("Fixed text", 60000, "Mine"), "Fixed text");
  EXPECT_EQ(Citation("", 50000, "Mine"), "User created database.  No citation specified.  Orbalux database: Mine");
  const std::string standard = Citation("", 49999, "Incidence 9");
  EXPECT_EQ(standard.find(program_texts::kDataProgrammeAddress) != std::string::npos, true) << standard;
  const std::string named = std::string("Orbalux Database: Incidence 9, ") + program_texts::kClientOrganisation + ", " +
                            program_texts::kClientDivision + ", " + program_texts::kClientProgramme + ", " +
                            program_texts::kClientBranch + ".";
  EXPECT_EQ(standard.substr(standard.size() - named.size()), named) << standard;

  const std::string mortality = Citation("", 7, "Mortality - All Causes");
  const std::string credit = std::string("  Underlying mortality data provided by ") +
                             program_texts::kMortalityProvider + " (" + program_texts::kMortalityProviderAddress + ").";
  EXPECT_EQ(mortality.substr(mortality.size() - credit.size()), credit) << mortality;
  EXPECT_EQ(Citation("", 7, "Mortality Data").find("Underlying"), std::string::npos);
}

TEST(CitationTest, ASessionCitesItsDatabaseByTemplateIdAndName) {
  TSession session(statistic_codes::kCrudeRates);
  session.SetDatabase("Registry A");
  session.SetParameter(rate_parameters::kDatabaseId, 50000);
  QmString text;
  EXPECT_STREQ(BuildDatabaseCitation(session, text).GetCString(),
               "User created database.  No citation specified.  Orbalux database: Registry A");
  session.SetSpecialString(special_strings::kCitation, "From #name#.");
  EXPECT_STREQ(BuildDatabaseCitation(session, text).GetCString(), "From Registry A.");
}

using SoftwareCitationTest = prefs_test::ProfileFixture;

TEST_F(SoftwareCitationTest, TheSoftwareCitationIsAppendedWithTheWebSiteAndVersion) {
  TPreferences().SetString("WebSite", "https://site.example.net");
  QmString version;
  TPreferences().GetProductVersion(version);
  QmString text("Before. ");
  BuildSoftwareCitation(nullptr, text);
  EXPECT_EQ(std::string(text.GetCString()),
            std::string("Before. ") + program_texts::kClientProgramme + ", " + program_texts::kClientOrganisation +
                ". Orbalux software (https://site.example.net) version " + version.GetCString() + ".");
}

// A variable as the estimate sees it: name, base name, origin, dimension, type and its groupings (value, label).
struct Variable {
  const char* name;
  const char* base;
  int32_t origin;
  int32_t dimension = TSessionVar::kRow;
  int32_t type = TSessionVar::kNotSpecial;
  std::vector<std::pair<std::string, std::string>> groupings = {};
  const char* conversion = "";
};

TSession MakeSession(int32_t statistic, const std::vector<Variable>& variables, int16_t version = 124) {
  TSession session(statistic);
  session.SetVersion(version);
  for (const Variable& v : variables) {
    TSessionVar variable(v.base, v.dimension, 0, v.type);
    variable.SetName(v.name);
    variable.SetOrigin(v.origin);
    variable.SetConversion(v.conversion);
    for (const auto& [value, label] : v.groupings) {
      variable.AddFormat(label.c_str(), value.c_str(), nullptr);
    }
    session.AddVariable(variable);
  }
  return session;
}

std::vector<std::pair<std::string, std::string>> Groups(int count, const std::string& label) {
  std::vector<std::pair<std::string, std::string>> groups;
  for (int i = 1; i <= count; ++i) {
    groups.emplace_back(std::to_string(i), label + std::to_string(i));
  }
  return groups;
}

TEST(VariableDefinitionsTest, LinesAndVariablesOfEachKindOfSession) {
  using V = TSessionVar;
  const std::string longPiece(300, 's');
  struct Case {
    const char* what;
    TSession session;
    int32_t lines;
    int32_t variables;
  };
  std::vector<Case> cases;
  cases.push_back(
      {"no user-defined variable",
       MakeSession(statistic_codes::kCrudeRates, {{"Site", "Site", V::kBase}, {"Sex", "Sex", V::kBase, V::kColumn}}), 0,
       2});
  cases.push_back(
      {"a user variable: two lines and one per grouping",
       MakeSession(statistic_codes::kCrudeRates, {{"Age Groups", "Age", V::kUser, V::kRow, 0, Groups(3, "G")}}), 5, 1});
  cases.push_back(
      {"an old session: one more line and only the first grouping",
       MakeSession(statistic_codes::kCrudeRates, {{"Age Groups", "Age", V::kUser, V::kRow, 0, Groups(3, "G")}}, 114), 4,
       1});
  cases.push_back(
      {"a name met twice has its groupings counted once",
       MakeSession(statistic_codes::kCrudeRates, {{"Age Groups", "Age", V::kUser, V::kRow, 0, Groups(3, "G")},
                                                  {"Age Groups", "Age", V::kUser, V::kColumn, 0, Groups(3, "G")}}),
       7, 2});
  cases.push_back({"merged pieces, and one line more per 140 characters of a long piece",
                   MakeSession(statistic_codes::kCrudeRates,
                               {{"Sites",
                                 "Site",
                                 V::kMerged,
                                 V::kRow,
                                 0,
                                 {{"1", "Group~{main.Site} = 1~OR {main.Site} = 2"}, {"2", "Long~" + longPiece}}}}),
                   2 + 3 + 2 + 2, 1});
  cases.push_back({"trend and population variables off the axes are not defined; V counts the axes only",
                   MakeSession(statistic_codes::kCrudeRates,
                               {{"Years", "Year", V::kUser, V::kRow, V::kTrend, Groups(2, "Y")},
                                {"Pop Age", "Age", V::kUser, V::kNotApplicable, V::kPopulation, Groups(2, "A")}}),
                   0, 1});
  cases.push_back(
      {"a rate session leaves out calculated variables",
       MakeSession(statistic_codes::kCrudeRates, {{"Calc", "Age", V::kCalculated, V::kRow, 0, Groups(2, "C")}}), 0, 1});
  cases.push_back({"survival leaves out cause-of-death and sort variables",
                   MakeSession(statistic_codes::kRelativeSurvival,
                               {{"COD", "Cause", V::kUser, V::kRow, V::kCauseOfDeath, Groups(2, "C")},
                                {"Sorted", "Site", V::kUser, V::kRow, V::kSort, Groups(2, "S")},
                                {"Kept", "Site", V::kUser, V::kRow, 0, Groups(1, "K")}}),
                   3, 3});
  cases.push_back({"prevalence leaves out its calculated age",
                   MakeSession(statistic_codes::kCrudePrevalence,
                               {{"Age at Prevalence Date (Calculated)", "Age", V::kUser, V::kRow, 0, Groups(2, "A")}}),
                   0, 1});
  cases.push_back({"MP-SIR: the table's axes, each name once without its record prefix",
                   MakeSession(statistic_codes::kMpSir,
                               {{"Index Record.Site Groups", "Site", V::kUser, V::kRow, 0, Groups(2, "S")},
                                {"First Event.Site Groups", "Site", V::kUser, V::kColumn, 0, Groups(2, "S")},
                                {"Listed", "Site", V::kUser, V::kCaseListing, 0, Groups(2, "L")}}),
                   4, 3});
  cases.push_back(
      {"without the preference nothing is defined",
       MakeSession(statistic_codes::kCrudeRates, {{"Age Groups", "Age", V::kUser, V::kRow, 0, Groups(3, "G")}}), -1,
       1});
  for (Case& c : cases) {
    const bool preference = c.lines >= 0;
    const TVariableDefinitionEstimate estimate = EstimateVariableDefinitions(c.session, preference);
    EXPECT_EQ(estimate.lines, preference ? c.lines : 0) << c.what;
    EXPECT_EQ(estimate.variables, c.variables) << c.what;
  }
}

TEST(VariableDefinitionsTest, RateSpecialVariableAndMpSirEventVariable) {
  using V = TSessionVar;
  TSession rate = MakeSession(statistic_codes::kCrudeRates, {{"Age Std", "Age", V::kUser, V::kRow, 0, Groups(2, "A")}});
  rate.SetSpecialString(special_strings::kMpSirEventBaseVar, "Age Std~x");
  EXPECT_EQ(EstimateVariableDefinitions(rate, true).lines, 0) << "special variable 47 is not defined";

  TSession sir =
      MakeSession(statistic_codes::kMpSir,
                  {{"Event (Event Variable)", "Event", V::kUser, V::kNotApplicable, V::kMpSirEvent, Groups(2, "E")}});
  sir.SetParameter(mpsir_parameters::kOutputTableType, 0);
  EXPECT_EQ(EstimateVariableDefinitions(sir, true).lines, 0) << "no referent-rate session";
  TSession rates = MakeSession(statistic_codes::kCrudeRates, {{"Event", "Event", V::kBase}});
  rates.SetSpecialString(special_strings::kMpSirEventVar, "Event");
  sir.SetRateSession(&rates);
  EXPECT_EQ(EstimateVariableDefinitions(sir, true).lines, 0) << "the referent rates use the same plain variable";
  rates.SetSpecialString(special_strings::kMpSirEventVar, "Other Event");
  sir.SetRateSession(&rates);
  EXPECT_EQ(EstimateVariableDefinitions(sir, true).lines, 4) << "the referent rates use another event variable";
}

TEST(VariableDefinitionsTest, UnconvertedValuesAreWrittenAsTheBaseVariablesLabels) {
  using V = TSessionVar;
  // 40 base groups labelled "Site label 1" ...: "1-40" becomes 9 x 12 + 31 x 13 + 39 x 3 = 628 characters, 4 more
  // lines.
  const std::vector<Variable> variables = {
      {"Site", "Site", V::kBase, V::kNotApplicable, 0, Groups(40, "Site label ")},
      {"Site Groups", "Site", V::kUser, V::kRow, 0, {{"1-40", "All"}}},
  };
  EXPECT_EQ(EstimateVariableDefinitions(MakeSession(statistic_codes::kCrudeRates, variables), true).lines, 2 + 1 + 4);
  std::vector<Variable> converted = variables;
  converted[1].conversion = "0,99,1900";
  EXPECT_EQ(EstimateVariableDefinitions(MakeSession(statistic_codes::kCrudeRates, converted), true).lines, 2 + 1 + 4)
      << "a conversion whose first number is 0 still expands";
  converted[1].conversion = "5,99,1900";
  EXPECT_EQ(EstimateVariableDefinitions(MakeSession(statistic_codes::kCrudeRates, converted), true).lines, 2 + 1);
  // A value without a base group ends its range: "1-2000000000" is written as the first 40 labels and the item.
  std::vector<Variable> wide = variables;
  wide[1].groupings = {{"1-2000000000", "All"}};
  EXPECT_EQ(EstimateVariableDefinitions(MakeSession(statistic_codes::kCrudeRates, wide), true).lines, 2 + 1 + 4);
}

TEST(VariableDefinitionsTest, APrintoutIsLongAboveThreeHundredLinesWithMoreThanHalfOfThemDefinitions) {
  EXPECT_TRUE((TVariableDefinitionEstimate{151, 150}.IsLong()));
  EXPECT_FALSE((TVariableDefinitionEstimate{150, 200}.IsLong()));
  EXPECT_FALSE((TVariableDefinitionEstimate{200, 100}.IsLong()));
  EXPECT_TRUE((TVariableDefinitionEstimate{301, 0}.IsLong()));
}

}  // namespace
