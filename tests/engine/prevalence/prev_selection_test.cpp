// The selection statements of prevalence sessions: the duration window of the case files and the population years.
#include <gtest/gtest.h>

#include <string>

#include "apps/make_database/registry_layout.h"
#include "engine/prevalence/prev_age_values.h"
#include "engine/prevalence/prev_selection.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/subset.h"
#include "engine/subset/session_database_setup.h"
#include "tests/engine/survival/survival_test_support.h"

namespace {

using survival_test::MessageOf;

// Returns a fresh session by value, so the parameters and subsets one test adds never reach
// another. Multiple-primary type 1 makes the case selection open directly with the date window.
TSession SelectionSession() {
  TSession session(statistic_codes::kCrudePrevalence);
  // Only the name before the "~" shows up in the expected statements, as {main.Month of
  // Diagnosis}; the "1-13" part does not.
  session.SetSpecialString(special_strings::kBeginMonthVar, "Month of Diagnosis~1-13");
  session.SetSpecialString(special_strings::kBeginYearVar, "Year of Diagnosis");
  session.SetParameter(prevalence_parameters::kMultiplePrimaryType, 1);  // all tumours: no first-malignant clause
  return session;
}

TEST(PrevSelectionTest, CaseWindow) {
  TSession session = SelectionSession();
  // Years are codes counted from 1800, so 221 is 2021. The window is half open: diagnosed before
  // month 1 of 221 and not before month 1 of 221 - 10 = 211, which is exactly 120 months. Each
  // bound needs its own year-and-month pair, because the month only decides within the boundary
  // year.
  EXPECT_EQ(PrevCaseSelection(session, 221, 1, 10),
            "( ({main.Year of Diagnosis} < 221 Or ({main.Year of Diagnosis} = 221 And {main.Month of Diagnosis} < 1))"
            " And ({main.Year of Diagnosis} > 211 Or ({main.Year of Diagnosis} = 211 And {main.Month of Diagnosis} "
            ">= 1)))");
  session.AddSubset("{main.Sex} = 1", "Males", TSubset::kSecondary);
  // A duration of 5 years moves the lower year to 221 - 5 = 216, while the month stays that of the
  // prevalence date.
  const std::string withSecondary = PrevCaseSelection(session, 221, 7, 5);
  EXPECT_NE(withSecondary.find("{main.Year of Diagnosis} > 216"), std::string::npos);
  // The first two parentheses close the date window, so the secondary subset is joined to the
  // window as a whole and can only narrow it.
  const std::string tail = ")) and  ({main.Sex} = 1) ";
  // Without this stop a shorter statement would wrap the unsigned subtraction below, and substr
  // would throw instead of reporting a failed comparison.
  ASSERT_GT(withSecondary.size(), tail.size());
  EXPECT_EQ(withSecondary.substr(withSecondary.size() - tail.size()), tail);
}

TEST(PrevSelectionTest, PopulationYears) {
  TSession session = SelectionSession();
  struct Case {
    int midYear;
    int month;
    const char* years;
    bool twoYears;
  };
  // Mid-year populations put January between the middles of 220 and 221; populations without that
  // setting put July between 221 and 222. The other two pairings fall on a population date and
  // need a single year.
  const Case cases[] = {{1, 1, "220, 221", true}, {0, 7, "221, 222", true}, {0, 1, "221", false}, {1, 7, "221", false}};
  for (const Case& c : cases) {
    session.SetParameter(prevalence_parameters::kMidYearPopulations, c.midYear);
    const PrevPopSelection selection = MakePrevPopSelection(session, 221, c.month);
    EXPECT_EQ(selection.statement, std::string(" ({main.Year of Diagnosis} = ") + c.years + ")") << c.years;
    // The flag has to agree with the year list, since the populations of two years are added up
    // and the sum must later be halved.
    EXPECT_EQ(selection.twoYears, c.twoYears);
  }
  // The last case left this parameter at 1, which for January would select 220 and 221 instead of
  // the single year expected below.
  session.SetParameter(prevalence_parameters::kMidYearPopulations, 0);
  session.AddSubset("{main.Registry} = 2", "Registry", TSubset::kStdSecondary);
  // Here the subset stands before the year clause, whereas the case selection puts its secondary
  // subset after the window.
  EXPECT_EQ(MakePrevPopSelection(session, 221, 1).statement,
            " ({main.Registry} = 2) and  ({main.Year of Diagnosis} = 221)");
}

TEST(PrevSelectionTest, StandardPopulationYearAndAges) {
  TSession session = SelectionSession();
  session.SetParameter(prevalence_parameters::kStandardPopulationYear, 2000);
  TSessionVar stdAge("Age Recode", TSessionVar::kNotApplicable, 18, TSessionVar::kPopulation);
  stdAge.AddFormat("00-04", "0-1", nullptr);
  stdAge.AddFormat("05-09", "2", nullptr);
  // Code 4 belongs to no group, so it must be missing from the age list: the groups flatten to
  // 0,1,2,3,5,6 and the standard population leaves that age out.
  stdAge.AddFormat("10+", "3,5-6", nullptr);
  // The line break before each closing parenthesis is part of the statement, and these variables
  // are named without the "main." prefix.
  EXPECT_EQ(PrevStdPopSelection(session, stdAge), " ({Year} = 2000\r\n)  and  ({Age Recode} = 0,1,2,3,5,6\r\n) ");
  session.AddSubset("{main.Age} = 1-2", "Age", TSubset::kAge);
  session.AddSubset("{main.Registry} = 1", "Std Age", TSubset::kStdAge);
  // The position depends on the kind of subset, not on the order of adding: the Age subset opens
  // the statement and the standard-age subset ends it.
  EXPECT_EQ(
      PrevStdPopSelection(session, stdAge),
      "({main.Age} = 1-2) and  ({Year} = 2000\r\n)  and  ({Age Recode} = 0,1,2,3,5,6\r\n)  and ({main.Registry} = 1)");
}

// The Age subset lists age-variable values; every age of every entry holding a listed value is admitted, wherever
// the entry stands in the list.
TEST(PrevSelectionTest, AgeSet) {
  // Value 2 has two entries, 10-14 and 16-17, and value 1 stands after the first of them, so a
  // search that stops at the first match or assumes sorted entries would fail.
  const PrevAgeValues ages("0~0-4;2~10-14;1~5-9;3~15;2~16-17");
  struct Case {
    const char* subset;
    std::vector<int> admitted;
  };
  // The cases cover a single value, a list broken by a line end and spaces, and a range. For
  // example 0 and 3 admit ages 0-4 and 15.
  const Case cases[] = {
      {"{main.Age} = 2", {10, 11, 12, 13, 14, 16, 17}},
      {"{main.Age} =\r\n 0, 3", {0, 1, 2, 3, 4, 15}},
      {"{main.Age} = 1-3", {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
  };
  for (const Case& c : cases) {
    // One flag per age from 0 to 17, the highest age listed; comparing whole vectors also checks
    // the length of the result.
    std::vector<bool> expected(18, false);
    for (const int age : c.admitted) {
      expected[static_cast<size_t>(age)] = true;
    }
    EXPECT_EQ(PrevAgeSet(c.subset, ages), expected) << c.subset;
  }
  // Values 2 and 3 are listed and 4 is not; one unknown value refuses the whole selection instead
  // of being dropped from it.
  EXPECT_EQ(MessageOf([&] { PrevAgeSet("{main.Age} = 2-4", ages); }),
            "The Age selection admits the age value 4, which Age Var Values does not list");
  EXPECT_EQ(MessageOf([&] { PrevAgeSet("{main.Age} = 1,,2", ages); }), "Invalid item in the Age selection: \"\"");
  // A range must rise. The message quotes the item as it was cut from the text, leading space
  // included.
  EXPECT_EQ(MessageOf([&] { PrevAgeSet("{main.Age} = 3-1", ages); }), "Invalid item in the Age selection: \" 3-1\"");
}

// First Malignant (parameter 20 = 0) selects by the database's first-malignant variable. A database that defines
// none cannot make the clause: the session is refused rather than run over every tumour.
TEST(PrevSelectionTest, FirstMalignantClauseFromTheDatabase) {
  const survival_test::GeneratedRegistry registry(20, 5);
  TSession session(statistic_codes::kCrudePrevalence);
  session.SetParameter(prevalence_parameters::kDatabaseId, synthetic_registry::kCaseDatabaseId);
  SetSessionFromDataFolder(session, registry.Folder().c_str());
  session.SetParameter(prevalence_parameters::kMultiplePrimaryType, 0);
  const std::string statement = PrevCaseSelection(session, 221, 1, 10);
  // Cutting at the first " and (" leaves only the leading clause, so this test does not depend on
  // the wording of the date window.
  EXPECT_EQ(statement.substr(0, statement.find(" and (")), "{main.First Malignant Primary}=1");
  session.SetParameter(prevalence_parameters::kMultiplePrimaryType, 3);
  const std::string firstPrimary = PrevCaseSelection(session, 221, 1, 10);
  EXPECT_EQ(firstPrimary.substr(0, firstPrimary.find(" and (")), "{main.Sequence Number}=0-1");
  session.SetParameter(prevalence_parameters::kMultiplePrimaryType, 0);
  // Emptying the variable's name after set-up stands for a database that defines none; everything
  // else still matches the session that worked above.
  session.SetSpecialString(special_strings::kFirstMalignantVar, "");
  EXPECT_EQ(MessageOf([&] { PrevCaseSelection(session, 221, 1, 10); }), "Invalid Exclusion Statement Found");
}

}  // namespace
