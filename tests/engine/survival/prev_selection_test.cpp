// The selection statements of prevalence sessions: the duration window of the case files and the population years.
#include <gtest/gtest.h>

#include <string>

#include "engine/session/session.h"
#include "engine/session/subset.h"
#include "engine/survival/prev_selection.h"

namespace {

// Sets up the session both tests start from. Special strings 7 and 8 supply the field names that
// appear in the built statements, and with parameter 20 at 1 the expected strings hold nothing but
// the window or year clause.
TSession SelectionSession() {
  TSession session(12);
  // The statements name the field as {main.Month of Diagnosis}: the part from the tilde on must
  // not reach them.
  session.SetSpecialString(7, "Month of Diagnosis~1-13");
  session.SetSpecialString(8, "Year of Diagnosis");
  session.SetParameter(20, 1);  // all tumours: no first-malignant clause
  return session;
}

TEST(PrevSelectionTest, CaseWindow) {
  TSession session = SelectionSession();
  // The window is half-open and ends before the prevalence month: month 1 of 221 over 10 years
  // admits month 1 of 211 and excludes month 1 of 221.
  EXPECT_EQ(PrevCaseSelection(session, 221, 1, 10),
            "( ({main.Year of Diagnosis} < 221 Or ({main.Year of Diagnosis} = 221 And {main.Month of Diagnosis} < 1))"
            " And ({main.Year of Diagnosis} > 211 Or ({main.Year of Diagnosis} = 211 And {main.Month of Diagnosis} "
            ">= 1)))");
  session.AddSubset("{main.Sex} = 1", "Males", TSubset::kSecondary);
  const std::string withSecondary = PrevCaseSelection(session, 221, 7, 5);
  EXPECT_NE(withSecondary.find("{main.Year of Diagnosis} > 216"), std::string::npos);
  const std::string tail = ")) and  ({main.Sex} = 1) ";
  // Guards the unsigned subtraction below, which would wrap on a shorter statement and make substr
  // throw.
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
  // Parameter 42 decides which month needs two years: at 1, month 1 takes 220 and 221 while month
  // 7 takes just 221; at 0, month 7 takes 221 and 222 while month 1 takes just 221.
  const Case cases[] = {{1, 1, "220, 221", true}, {0, 7, "221, 222", true}, {0, 1, "221", false}, {1, 7, "221", false}};
  for (const Case& c : cases) {
    session.SetParameter(42, c.midYear);
    const PrevPopSelection selection = MakePrevPopSelection(session, 221, c.month);
    EXPECT_EQ(selection.statement, std::string(" ({main.Year of Diagnosis} = ") + c.years + ")") << c.years;
    EXPECT_EQ(selection.twoYears, c.twoYears);
  }
  // The last case left 1 here, which would select 220 and 221 for month 1.
  session.SetParameter(42, 0);
  session.AddSubset("{main.Registry} = 2", "Registry", TSubset::kStdSecondary);
  EXPECT_EQ(MakePrevPopSelection(session, 221, 1).statement,
            " ({main.Registry} = 2) and  ({main.Year of Diagnosis} = 221)");
}

}  // namespace
