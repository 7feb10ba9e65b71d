// The variable counter: how it gathers variables with their problems, the report's singular and plural wording and
// length limits, and the helpers of the same family (name rule, record-type prefixes, record-set texts).
#include "engine/catalog/var_counter.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/catalog/database_services.h"
#include "engine/catalog/headless_database_services.h"
#include "library/core/qm_set.h"
#include "library/io/qm_ini_section.h"

namespace {

// Every test builds its own counter, and the boxes go to ui_, where the report's text, icon and
// flags can be read back.
class VarCounterTest : public ::testing::Test {
 protected:
  VarCounterTest() { SetDatabaseUI(&ui_); }
  ~VarCounterTest() override { SetDatabaseUI(nullptr); }

  // The text of the last box shown.
  std::string Shown() const { return ui_.shown.empty() ? "" : ui_.shown.back().text; }

  THeadlessDatabaseUI ui_;
};

TEST_F(VarCounterTest, AddVariableInfoKeepsTheFirstProblemAndMatchesCheckedAlternatives) {
  TVarCounter counter;
  QmIniSection lines;
  lines.AddLine("Young", "3 not found");
  // The return value is the index of the entry, whether it was just made or found again.
  EXPECT_EQ(counter.AddVariableInfo("Age Groups", "Age", "Table tab", "invalid value(s)", &lines, true), 0);
  // The same name comes again with another usage and problem. The index is 0 once more, and the
  // checks below show that the first usage and problem were kept.
  EXPECT_EQ(counter.AddVariableInfo("Age Groups", "", "Page tab", "other problem", nullptr, false), 0);
  EXPECT_EQ(counter.GetNumVariables(), 1);
  EXPECT_EQ(counter.GetNumRejected(), 1);
  EXPECT_EQ(counter.GetProblem(0), "invalid value(s)");
  EXPECT_EQ(counter.GetUsage(0), "Table tab");
  // Five fixed parts are followed by one part per dictionary line, written as key, caret and
  // value.
  ASSERT_EQ(counter.GetEntry(0).size(), 6u);
  EXPECT_EQ(counter.GetEntry(0)[5], "Young^3 not found");
  EXPECT_TRUE(counter.HasDictionaryLines());

  // A checked entry also answers to its alternative name; an unchecked one does not.
  EXPECT_EQ(counter.AddVariableInfo("Age", "", "", "", nullptr, true), 0);
  // Entry 0 still has Age as its checked alternative, so it is the false in this call that keeps
  // the two apart and makes entry 1.
  EXPECT_EQ(counter.AddVariableInfo("Age", "", "", "", nullptr, false), 1);

  // A valid entry takes a problem later, with the alternative name and check given with it.
  EXPECT_EQ(counter.AddVariable("Site"), 2);
  EXPECT_TRUE(counter.IsValid(2));
  counter.AddVariableInfo("Site", "Site Recode", "Selection", "not in database", nullptr, false);
  EXPECT_FALSE(counter.IsValid(2));
  EXPECT_EQ(counter.GetUsedIn(2), "Site Recode");
  // An index outside the entries counts as valid. FindVariable gives -1 for an unknown name, so
  // its result can be passed on without a test.
  EXPECT_TRUE(counter.IsValid(-1));
  EXPECT_TRUE(counter.IsValid(99));

  // With a context, a usage without a problem is kept as the problem text.
  TVarCounter withContext("Age Selection");
  withContext.AddVariableInfo("Sex", "", "Case Selection", "", nullptr, false);
  EXPECT_EQ(withContext.GetUsage(0), "");
  EXPECT_EQ(withContext.GetProblem(0), "Case Selection");
  // The problem text is filled here and the entry is valid all the same, so a text from GetProblem
  // does not by itself mean a rejection.
  EXPECT_TRUE(withContext.IsValid(0));
  EXPECT_FALSE(withContext.HasUsage());
}

TEST_F(VarCounterTest, FindVariableAndTheTwoTextForms) {
  TVarCounter counter;
  // A merged variable lists its fields separated by semicolons. The whole list is the alternative
  // name, and the entry is found by it because the check is on.
  counter.AddVariableInfo("Merged Site", "Site;Histology", "Row", "invalid grouping(s)", nullptr, true);
  counter.AddVariableInfo("Sex", "", "", "not in database", nullptr, false);
  EXPECT_EQ(counter.FindVariable("Sex", ""), 1);
  EXPECT_EQ(counter.FindVariable("Site;Histology", "Site;Histology"), 0);
  EXPECT_EQ(counter.FindVariable("Nothing", ""), -1);
  QmString text;
  // The two forms turn the names around: this one leads with the field and names the variable as
  // its user, the list form leads with the variable. Only the first field of "Site;Histology" is
  // shown in either.
  EXPECT_EQ(counter.GetDisplayText(text, 0), "Site [used in Merged Site] <Row>");
  EXPECT_EQ(counter.GetListText(text, 0), "Merged Site [Site] <Row>");
  EXPECT_EQ(counter.GetListText(text, 1), "Sex");
}

TEST_F(VarCounterTest, ReportWordsOneOrSeveralVariables) {
  struct Case {
    int names;
    const char* expected;
  };
  // The same heading is run with one and with two names, so the tags alone make the difference
  // between "variable is" and "variables are".
  for (const Case& c : {Case{1, "ALERT:\n\nThe following variable is not valid for the database.\n\n\tV0 - bad\n"},
                        Case{2,
                             "ALERT:\n\nThe following variables are not valid for the database.\n\n\tV0 - bad\n"
                             "\tV1 - bad\n"}}) {
    TVarCounter counter;
    for (int i = 0; i < c.names; ++i) {
      counter.AddVariableInfo(("V" + std::to_string(i)).c_str(), "", "", "bad", nullptr, false);
    }
    counter.Heading() = "<F> <v> <b> not valid for the database.";
    EXPECT_EQ(counter.ReportRejected(nullptr, "Check", 0, false), 1);
    EXPECT_EQ(Shown(), c.expected);
  }
  TVarCounter counter;
  counter.AddVariableInfo("V", "", "", "bad", nullptr, false);
  // The tag <x> is unknown and stays in the text as written, while <I> and <h> take their forms
  // for one variable, "It" and "has".
  counter.Heading() = "<I> <h> <x><< >";
  counter.Trailer() = "<T> <m>";
  counter.ReportRejected(nullptr, "Check", 0, false);
  EXPECT_EQ(Shown(), "ALERT:\n\nIt has <x><\n\nV - bad\n\nThis it");
}

TEST_F(VarCounterTest, ReportListsTwentyRowsOrFewerForLongTemplates) {
  TVarCounter counter;
  for (int i = 0; i < 25; ++i) {
    counter.AddVariableInfo(("V" + std::to_string(i)).c_str(), "", "", "bad", nullptr, false);
  }
  // All 25 variables can never fit, so each report must end in the line for the others. The count
  // of " - bad" then gives the number of rows listed.
  auto rows = [&](const char* heading, const char* trailer) {
    counter.Heading() = heading;
    counter.Trailer() = trailer;
    counter.ReportRejected(nullptr, "Check", 0, false);
    const std::string text = Shown();
    EXPECT_NE(text.find("\t(and others...)\n"), std::string::npos) << text;
    int count = 0;
    // The search goes on one character after each hit, so no row is counted twice.
    for (size_t at = text.find(" - bad"); at != std::string::npos; at = text.find(" - bad", at + 1)) {
      ++count;
    }
    return count;
  };
  // The ALERT prefix brings two newlines: three in all.
  EXPECT_EQ(rows("One\nTwo", ""), 20);
  // Eight newlines in heading (with the ALERT prefix) and trailer: 26 - 8 rows.
  EXPECT_EQ(rows("A\nB\nC\nD\nEx", "F\nG\nHx"), 18);
  // The last two characters of a template are not looked at.
  EXPECT_EQ(rows("A\nB\nC\nD\nEx", "F\nG\n\n"), 19);
}

TEST_F(VarCounterTest, ReportKindsChooseTheBoxAndItsResult) {
  // The answer has to be queued before the report runs, as the box takes it from ui_ while
  // ReportRejected is waiting for its result.
  auto report = [&](int16_t kind, int32_t answer) {
    TVarCounter counter;
    counter.AddVariableInfo("V", "", "", "bad", nullptr, false);
    counter.HelpText() = "help";
    ui_.answers.push_back(answer);
    return counter.ReportRejected(nullptr, "Check", kind, true);
  };
  EXPECT_EQ(report(1, kBoxYes), 1);
  EXPECT_EQ(ui_.shown.back().icon, TBoxIcon::kExclamation);
  // For this kind the answer No comes back as 0, so the caller can stop.
  EXPECT_EQ(report(2, kBoxNo), 0);
  EXPECT_EQ(ui_.shown.back().icon, TBoxIcon::kQuestion);
  EXPECT_EQ(report(4, kBoxYes), 1);
  EXPECT_EQ(ui_.shown.back().kind, "warning");
  EXPECT_EQ(ui_.shown.back().setting, 0);
  EXPECT_TRUE(ui_.shown.back().firstFlag);
  // The answer 2 is passed on unchanged, so callers of this kind must expect more than 0 and 1.
  EXPECT_EQ(report(5, 2), 2);
  EXPECT_EQ(ui_.shown.back().setting, 1);
  EXPECT_FALSE(ui_.shown.back().firstFlag);
  EXPECT_EQ(report(10, kBoxYes), 1);
  EXPECT_EQ(ui_.shown.back().kind, "rejected");
  EXPECT_TRUE(ui_.shown.back().firstFlag);
  EXPECT_TRUE(ui_.shown.back().secondFlag);
  // A box with only an OK button always lets the caller go on: the queued answer is 0 and the
  // result is still 1.
  EXPECT_EQ(report(0, 0), 1);
  EXPECT_EQ(ui_.shown.back().buttons, TBoxButtons::kOk);

  const size_t before = ui_.shown.size();
  TVarCounter empty;
  // With nothing rejected the result is 1 without a box. The number of boxes is compared because
  // ui_ still holds those of the reports above.
  EXPECT_EQ(empty.ReportRejected(nullptr, "Check", 1, true), 1);
  EXPECT_EQ(ui_.shown.size(), before);
}

// The last argument chooses the form. The short one allows 41 characters and no period; the long
// one allows 60 and permits the period, as in "Age.Group". The other special characters are
// refused even in the long form.
TEST(VariableNameTest, ShortAndLongForms) {
  const std::string name41(41, 'a');
  EXPECT_TRUE(IsValidVariableName(name41.c_str(), false));
  EXPECT_FALSE(IsValidVariableName((name41 + "a").c_str(), false));
  EXPECT_FALSE(IsValidVariableName("Age.Group", false));
  EXPECT_TRUE(IsValidVariableName("Age.Group", true));
  EXPECT_TRUE(IsValidVariableName(std::string(60, 'b').c_str(), true));
  EXPECT_FALSE(IsValidVariableName(std::string(61, 'b').c_str(), true));
  for (const char* bad : {"a'b", "a=b", "a~b", "a[b", "a]b"}) {
    EXPECT_FALSE(IsValidVariableName(bad, true)) << bad;
  }
  EXPECT_TRUE(IsValidVariableName("", false));
}

// The text is changed in place. Stripping also sets type from the prefix, and putting the prefix
// back reads that type, so both calls must share the same variable.
TEST(VariablePrefixTest, StripsAndPutsTheRecordTypePrefix) {
  QmString name("First Event.Site");
  int32_t type = 0;
  EXPECT_STREQ(ConvertVarPrefix(name, type, true), "Site");
  EXPECT_EQ(type, 3);
  // Relies on the 3 left in type by the call before, which brings back "First Event.".
  EXPECT_STREQ(ConvertVarPrefix(name, type, false), "First Event.Site");
  name = "Index Record.Age";
  EXPECT_STREQ(ConvertVarPrefix(name, type, true), "Age");
  EXPECT_EQ(type, 1);
  name = "Sex";
  // Type 2 goes with a name that has no prefix: Sex passes through both directions unchanged and
  // the type is still 2 at the end.
  type = 2;
  EXPECT_STREQ(ConvertVarPrefix(name, type, true), "Sex");
  EXPECT_STREQ(ConvertVarPrefix(name, type, false), "Sex");
  EXPECT_EQ(type, 2);
}

TEST(RecordSetTextTest, WritesRunsAndReadsRangesWithinTheSet) {
  QmSet set(10);
  for (int32_t record : {1, 2, 3, 5, 9, 10}) {
    set.SelectRecord(record, true);
  }
  QmString text;
  // Neighbouring records are joined into runs, even when there are only two: 9 and 10 become
  // "9-10", while 5 stands alone.
  EXPECT_STREQ(ConvertSetText(set, text, true), "1-3,5,9-10");
  set.ClearAllRecords();
  text.Clear();
  // A set with nothing selected is written as its full range, so this text does not tell an empty
  // set from a full one.
  EXPECT_STREQ(ConvertSetText(set, text, true), "1-10");
  text = "7";
  EXPECT_STREQ(ConvertSetText(set, text, true), "7") << "the text is extended; only an empty text gets the range";

  struct Case {
    const char* text;
    const char* selected;
  };
  // Records run from 1 to 10. Of "0,4,12" only 4 lies within them, and the huge range is cut down
  // to 1-10. A range written backwards and a text without numbers select nothing.
  for (const Case& c : {Case{"3-1", ""}, Case{"0,4,12", "4"}, Case{"true", ""}, Case{"2-4,8", "2,3,4,8"},
                        Case{"0-2000000000", "1,2,3,4,5,6,7,8,9,10"}}) {
    QmString input(c.text);
    // Record 6 is selected before each reading. It appears in the result only where the text
    // includes it, which proves that reading clears the set first.
    set.SelectRecord(6, true);
    ConvertSetText(set, input, false);
    std::string selected;
    // Zero serves both as the start of the walk and as its end, which works because records are
    // numbered from 1.
    for (int32_t r = set.GetNextInSet(0); r != 0; r = set.GetNextInSet(r)) {
      selected += (selected.empty() ? "" : ",") + std::to_string(r);
    }
    EXPECT_EQ(selected, c.selected) << c.text;
  }
}

}  // namespace
