// The editor's OK: merged-variable lines expanded, the not-equal restriction, the syntax check and the store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/subset/ob_subset.h"
#include "engine/subset/statement_check.h"
#include "library/files/qm_field.h"
#include "tests/engine/subset/subset_database.h"

namespace {

using subset_test::SubsetFixture;

// Runs the editor's OK step, CheckAndStoreStatement, on lines as a user would leave them and looks
// at what comes back: the result, the rewritten lines, the boxes shown and the subset's two
// statements. Check() builds a fresh subset for each call, so cases do not affect one another
// through it, but the database must be open first because the subset points at it. Expected texts
// pass through Text() so that they carry the same spacing and line ends as the statements they are
// compared with.
std::string Text(const char* statement) {
  return QmSearchStatement(statement).GetSearchStatement();
}

// A group's label is its name followed by its statement lines, joined by "~". The MergedVar
// section repeats the groups under the same numbers in their stored {main.…} form. "Rest" has two
// statement lines, so one merged value can grow into several editor lines.
constexpr const char* kMergedFormats =
    "[Format=Site Merge]\n1=Lungs~{Tumor.Site} = 'Lung'\n2=Rest~{Tumor.Site} = 'Breast'~OR {Tumor.Site} = 'Colon'\n"
    "3=Early~{Tumor.Year} = 1990\n"
    "[MergedVar=Site Merge]\n1={main.Site}=1\n2={main.Site}=2~OR {main.Site}=3\n3={main.Year}=1990\n"
    "[Field Links]\nSite Merge=Site~\n";

constexpr const char* kNotice =
    "ALERT:\n\nMerged variable values in the selection have been converted\nto their underlying search statements.";

class StatementCheckTest : public SubsetFixture {
 protected:
  // Written in the constructor so that the merged variable is in place before a test calls
  // OpenDatabase.
  StatementCheckTest() { io_test::WriteAll(UserFile(), kMergedFormats); }

  struct Result {
    bool stored;
    std::vector<std::string> lines;
    std::vector<std::string> boxes;  // caption: text
    std::string entered;
    std::string converted;
  };
  // The lines are taken by value because the check rewrites them; the changed copy is returned in
  // the result.
  Result Check(std::vector<std::string> lines, bool allowNotEqual = true) {
    TObSubset subset;
    // Starting from 'Other', which no problem case enters, shows whether a refused check left the
    // subset alone.
    subset.SetStatements(&database_, TObSubset::kListingSelection, "{Tumor.Site} = 'Other'", "", false);
    subset.SetFlags(allowNotEqual, true, true);
    // Tests call Check more than once, so boxes of an earlier call must go first.
    ui_.shown.clear();
    Result result;
    result.stored = CheckAndStoreStatement(nullptr, subset, lines);
    result.lines = lines;
    for (const TShownBox& box : ui_.shown) {
      result.boxes.push_back(box.caption + ": " + box.text);
    }
    result.entered = subset.GetStatement().GetSearchStatement();
    result.converted = subset.GetConvertedStatement().GetSearchStatement();
    return result;
  }
};

TEST_F(StatementCheckTest, MergedValuesBecomeTheirGroupsStatements) {
  ASSERT_TRUE(OpenDatabase(0));
  // 'Lungs' gives one line and 'Rest' two, so one entered line becomes three, joined by OR inside
  // an outer pair of parentheses.
  const Result two = Check({"{Merged.Site Merge} = 'Lungs','Rest'"});
  EXPECT_TRUE(two.stored);
  EXPECT_EQ(two.boxes, std::vector<std::string>{std::string("Verify Search: ") + kNotice});
  const std::string expanded =
      Text("(({Tumor.Site} = 'Lung')\r\nOR ({Tumor.Site} = 'Breast'\r\nOR {Tumor.Site} = 'Colon'))");
  EXPECT_EQ(two.entered, expanded);
  EXPECT_EQ(two.converted, Text("(({main.Site} = 1)\r\nOR ({main.Site} = 2\r\nOR {main.Site} = 3))"));
  ASSERT_EQ(two.lines.size(), 3u);
  // The editor's own lines are replaced too, and must match the stored statement line for line.
  EXPECT_EQ(two.lines[0] + "\r\n" + two.lines[1] + "\r\n" + two.lines[2] + "\r\n", expanded);

  // A "!=" on a merged value turns into NOT before the whole group, after the conjunction the line
  // already had.
  const Result negated = Check({"{Tumor.Site} = 'Other'", "AND {Merged.Site Merge} != \"Lungs\""});
  EXPECT_TRUE(negated.stored);
  EXPECT_EQ(negated.entered, Text("{Tumor.Site} = 'Other'\r\nAND NOT(({Tumor.Site} = 'Lung'))"));
}

TEST_F(StatementCheckTest, ProblemsKeepTheEditorOpenWithTheirMessages) {
  ASSERT_TRUE(OpenDatabase(0));
  // Group "Early" uses Year, so hiding that field makes the group unusable. The field belongs to
  // the opened database, hence the order.
  database_.GetFieldByName("Year", false, true)->SetHidden(true);
  struct Case {
    std::vector<std::string> lines;
    bool allowNotEqual;
    std::string box;
  };
  const std::vector<Case> cases{
      {{"{Merged.Site Merge} = 'Early'"},
       true,
       "Verify Search: The field \"Year\" used in a merged variable, is not valid for this selection."},
      {{"{Merged.Site Merge} = 'Nowhere'"},
       true,
       "Verify Search: ALERT:\n\nError processing search.  The following value:\n\n\t'Nowhere'\n\nis not valid for "
       "Site Merge.\n\nCould not convert range(s)/value(s)."},
      {{"{Tumor.Site} = 'Lung'", "AND NOT {Tumor.Site} = 'Colon'"},
       false,
       "Search Syntax: In line 2: Invalid prefix found!"},
      {{"{Tumor.Site} = 'Lung'", "AND {Tumor.Site} != 'Colon'"},
       false,
       "Search Syntax: In line 2: Invalid operator found!"},
      {{"{Tumor.Site} = 'Lung'", "{Tumor.Site} = 'Colon'"},
       true,
       "Search Syntax: In line 2: No conjunction found! All lines but the first need a conjunction."},
      {{"{Tumor.Site} = 'Liver'"},
       true,
       "Verify Search: ALERT:\n\nError processing search.  The following value:\n\n\t'Liver'\n\nis not valid for "
       "Site.\n\nCould not convert range(s)/value(s)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    const Result result = Check(c.lines, c.allowNotEqual);
    EXPECT_FALSE(result.stored);
    // Compares the last box alone; the list must not be empty here.
    EXPECT_EQ(result.boxes.back(), c.box);
    EXPECT_EQ(result.entered, Text("{Tumor.Site} = 'Other'")) << "the subset keeps its statement";
  }
}

TEST_F(StatementCheckTest, AnUnfinishedNewLineAloneClearsTheSubset) {
  ASSERT_TRUE(OpenDatabase(0));
  const Result result = Check({" "});
  EXPECT_TRUE(result.stored);
  EXPECT_TRUE(result.boxes.empty());
  EXPECT_EQ(result.entered, "");
  EXPECT_EQ(result.converted, "");
  // The unfinished second line is dropped and the complete first line is stored without a message.
  const Result dropped = Check({"{Tumor.Site} = 'Lung'", "AND "});
  EXPECT_TRUE(dropped.stored);
  EXPECT_EQ(dropped.entered, Text("{Tumor.Site} = 'Lung'"));
}

}  // namespace
