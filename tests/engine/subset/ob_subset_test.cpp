// The conversion of selection statements between their entered and converted forms over a small database.
#include <gtest/gtest.h>

#include <string>

#include "engine/subset/ob_subset.h"
#include "tests/engine/subset/subset_database.h"

namespace {

// A statement's text as the statement writes it.
std::string Text(const char* statement) {
  // Parsing a text and writing it again brings spacing and line ends into one layout, so expected
  // statements in the tables need not copy the writer's layout exactly.
  return QmSearchStatement(statement).GetSearchStatement();
}

using subset_test::SubsetFixture;

class SubsetConversionTest : public SubsetFixture {
 protected:
  // Stores the entered text as the editor would; the entered and converted texts afterwards, or the message.
  struct Stored {
    bool ok;
    std::string entered;
    std::string converted;
    std::string message;
  };
  // Works on a new subset for each call, so no statement is carried from one table row to the
  // next, and a refused text leaves the empty statement visible.
  Stored Store(const char* entered) {
    TObSubset subset;
    // StoreStatement has no database parameter, so the subset must be given its database first;
    // the statements start out empty.
    subset.SetStatements(&database_, TObSubset::kListingSelection, "", "", false);
    QmString message;
    // Run before the result is put together, since the two statements and the message are what
    // this call leaves behind.
    const bool ok = subset.StoreStatement(QmSearchStatement(entered), message);
    return {ok, subset.GetStatement().GetSearchStatement(), subset.GetConvertedStatement().GetSearchStatement(),
            message.GetCString()};
  }
};

TEST_F(SubsetConversionTest, EnteredLinesConvertToStoredFieldsAndValues) {
  // Opened with the linked database, which the Vital Status row needs: its field converts to the
  // file part "link" where the others get "main".
  ASSERT_TRUE(OpenDatabase(2));
  struct Case {
    const char* entered;
    const char* shown;  // the entered line afterwards
    const char* converted;
  };
  // Numbers are sorted and joined, so 5,1-3,4 becomes 1-5, and they are put before labels:
  // 'Unknown age',7 is shown as 7,'Unknown age' and stored as 7,253. Labels keep their entered
  // order, but their stored values are joined: Lung 1, Colon 3 and Breast 2 give 1-3. A user
  // variable converts to a selection on its base field, so Age Groups 'Young' becomes
  // {main.Age}=0-1.
  const Case cases[] = {
      {"", "", ""},
      {"{Demographics.Sex} = 'Male'", "{Demographics.Sex}='Male'\r\n", "{main.Sex}=1\r\n"},
      {"{Demographics.Age} = 5,1-3,4", "{Demographics.Age}=1-5\r\n", "{main.Age}=1-5\r\n"},
      {"{Demographics.Age} = 'Unknown age',7", "{Demographics.Age}=7,'Unknown age'\r\n", "{main.Age}=7,253\r\n"},
      {"{Tumor.Site} = 'Lung','Colon','Breast'", "{Tumor.Site}='Lung','Colon','Breast'\r\n", "{main.Site}=1-3\r\n"},
      {"{Tumor.Year} = 1992,1990", "{Tumor.Year}=1992,1990\r\n", "{main.Year}=1992,1990\r\n"},
      {"{Tumor.Morphology} = 0123,012_", "{Tumor.Morphology}=012_,0123\r\n", "{main.Morphology}=132,136\r\n"},
      {"{System-Supplied.Age Groups} = 'Young'", "{System-Supplied.Age Groups}='Young'\r\n", "{main.Age}=0-1\r\n"},
      {"{Follow-up.Vital Status} = 'Dead'", "{Follow-up.Vital Status}='Dead'\r\n", "{link.Vital Status}=4\r\n"},
      {"{Demographics.Sex} = 'Female'\r\nAND NOT({Tumor.Site} != 'Other')",
       "{Demographics.Sex}='Female'\r\nAND NOT({Tumor.Site}!='Other')\r\n",
       "{main.Sex}=2\r\nAND NOT({main.Site}!=5)\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entered);
    const Stored stored = Store(c.entered);
    EXPECT_TRUE(stored.ok) << stored.message;
    EXPECT_EQ(stored.message, "");
    EXPECT_EQ(stored.entered, Text(c.shown));
    EXPECT_EQ(stored.converted, Text(c.converted));
  }
}

TEST_F(SubsetConversionTest, ValuesThatDoNotConvertGiveTheirAlerts) {
  ASSERT_TRUE(OpenDatabase(2));
  struct Case {
    const char* entered;
    const char* message;
  };
  // Quotes make a value a label to look up, so '5' fails for Age although 5 alone is accepted, and
  // an unquoted 3 fails for Site although 3 is the stored value of 'Colon'. A reversed range such
  // as 9-3 is reported as out of range and is not turned round. Text that cannot be read as a
  // value at all, such as 1-2-3, gets the "not a legal value" message.
  const Case cases[] = {
      {"{Demographics.Age} = '5'",
       "ALERT:\n\nError processing search.  The following value:\n\n\t'5'\n\nis not valid for Age.\n\n"
       "Could not convert range(s)/value(s)."},
      {"{Demographics.Age} = 121",
       "ALERT:\n\nError processing search.  The following value:\n\n\t121\n\nis not in the valid range for Age.\n\n"
       "The allowed range is 000-120."},
      {"{Demographics.Age} = 9-3",
       "ALERT:\n\nError processing search.  The following value:\n\n\t9-3\n\nis not in the valid range for Age.\n\n"
       "The allowed range is 000-120."},
      {"{Demographics.Age} = 1-2-3",
       "ALERT:\n\nError processing search.  The following value:\n\n\t1-2-3\n\nis not a legal value for Age."},
      {"{Tumor.Site} = 3",
       "ALERT:\n\nError processing search.  The following value:\n\n\t3\n\nis not valid for Site.\n\n"
       "Could not convert range(s)/value(s)."},
      {"{Tumor.Morphology} = 012A",
       "ALERT:\n\nError processing search.  The following value:\n\n\t012A\n\nis not a legal value for Morphology."},
      {"{Tumor.Nothing} = 1", "ERROR:\n\nUnable to locate a format for 'Nothing'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entered);
    const Stored stored = Store(c.entered);
    EXPECT_FALSE(stored.ok);
    EXPECT_EQ(stored.message, c.message);
    EXPECT_EQ(stored.entered, "");  // nothing stored
  }
}

TEST_F(SubsetConversionTest, AValueLeftEmptyBeforeAParenthesisIsMissing) {
  ASSERT_TRUE(OpenDatabase(0));
  QmSearchStatement statement("{Tumor.Site} = 'Lung'");
  // The value is replaced after parsing, because a text with no value is already refused when the
  // statement is checked as a whole. This leaves a line whose value is nothing but the closing
  // parenthesis, which reaches the check for a missing value.
  statement.GetLine(0).SetValue(")", 0);
  TObSubset subset;
  subset.SetStatements(&database_, TObSubset::kListingSelection, "", "", false);
  QmString message;
  EXPECT_FALSE(subset.StoreStatement(statement, message));
  EXPECT_EQ(std::string(message),
            "ALERT:\n\nError processing search.\n\nNo value has been specified for\nSite.\n\n"
            "At least one value is required in the line.");
}

TEST_F(SubsetConversionTest, QuietChecksGiveTheShortForms) {
  ASSERT_TRUE(OpenDatabase(2));
  struct Case {
    const char* entered;
    bool valid;
    const char* message;
  };
  // The quiet check is stricter about fields than StoreStatement: the user variable and the linked
  // field that convert above are invalid fields here. An unknown label and a number out of range
  // share one short message that names just the field.
  const Case cases[] = {
      {"{Tumor.Site} = 'Lung'", true, ""},
      {"{Tumor.Nothing} = 1", false, "Error: Invalid field 'Nothing'"},
      {"{System-Supplied.Age Groups} = 'Young'", false, "Error: Invalid field 'Age Groups'"},
      {"{Follow-up.Vital Status} = 'Dead'", false, "Error: Invalid field 'Vital Status'"},
      {"{Tumor.Site} = 'Liver'", false, "Site value invalid"},
      {"{Demographics.Age} = 200", false, "Age value invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entered);
    TObSubset subset;
    QmString message;
    EXPECT_EQ(subset.ValidateStatement(&database_, c.entered, "", message), c.valid);
    EXPECT_EQ(std::string(message), c.message);
  }
}

// A statement that does not hold together has no text form that reads back to it: the conversion refuses it with
// the search's own description of the problem, in either form.
TEST_F(SubsetConversionTest, StatementsThatDoNotHoldTogetherAreRefused) {
  ASSERT_TRUE(OpenDatabase(0));
  struct Case {
    const char* entered;
    // The search's own description, which both calls must pass on unchanged behind their different
    // openings. Lines are counted from 1, and the parentheses are judged over the whole statement,
    // so that problem names no line.
    const char* problem;
  };
  const Case cases[] = {
      {"{Demographics.Sex} = 'Male'\r\nAN D{Tumor.Site} = 'Lung'", "In line 2: Invalid prefix found!"},
      {"{Demographics.Sex} = 'Male'\r\n{Tumor.Site} = 'Lung'",
       "In line 2: No conjunction found! All lines but the first need a conjunction."},
      {"{Demographics.Sex} = 'Male'\r\nAND {Tumor.Site}",
       "In line 2: No value found! Must be searching for at least one value."},
      {"({Demographics.Sex} = 'Male'", "Mismatched parentheses."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entered);
    const Stored stored = Store(c.entered);
    EXPECT_FALSE(stored.ok);
    EXPECT_EQ(stored.message, std::string("ERROR:\n\nCould not convert search statement.\n") + c.problem);
    TObSubset subset;
    QmString message;
    EXPECT_FALSE(subset.ValidateStatement(&database_, c.entered, "", message));
    EXPECT_EQ(std::string(message), std::string("Error: ") + c.problem);
  }
}

TEST_F(SubsetConversionTest, HiddenFieldsConvertOnlyWhenAllowed) {
  ASSERT_TRUE(OpenDatabase(0));
  // The third argument has no bearing on the check itself; what matters is that the field is
  // marked in the opened database, which the subset consults on each validation.
  database_.GetFieldByName("Site", false, true)->SetHidden(true);
  TObSubset subset;
  QmString message;
  EXPECT_FALSE(subset.ValidateStatement(&database_, "{Tumor.Site} = 'Lung'", "", message));
  EXPECT_EQ(std::string(message), "Error: Invalid field 'Site'");
  // The same subset is used again, so a refusal does not stop a later validation, and the setting
  // takes effect without setting the subset up anew.
  subset.SetAllowHidden(true);
  EXPECT_TRUE(subset.ValidateStatement(&database_, "{Tumor.Site} = 'Lung'", "", message));
}

TEST_F(SubsetConversionTest, LabelsGoneFromTheFormatAreRebuiltFromStoredValues) {
  ASSERT_TRUE(OpenDatabase(0));
  struct Case {
    const char* entered;
    const char* converted;
    // The two texts after this one are compared only when it is true; the refused rows leave them
    // empty.
    bool valid;
    const char* rebuilt;
    const char* reconverted;  // the rebuilt line converted again
  };
  // One unknown label is enough for the whole line to be rebuilt: 'Lungs','Colon' with 1,3 gives
  // 'Lung','Colon'. The labels come out in the order of the format, so 3,1 gives Lung before
  // Colon. A stored value without a label, such as 9, refuses the line instead of being left out,
  // and so does a range beyond the allowed ages. Field and NOT are taken from the entered line:
  // {main.Sex} = 2 under Site becomes 'Breast', the label of Site's value 2.
  const Case cases[] = {
      {"{Tumor.Site} = 'Lungs','Colon'", "{main.Site} = 1,3", true, "{Tumor.Site}='Lung','Colon'\r\n",
       "{main.Site}=1,3\r\n"},
      {"{Tumor.Site} = 'Gone'", "{main.Site} = 3,1", true, "{Tumor.Site}='Lung','Colon'\r\n", "{main.Site}=1,3\r\n"},
      {"{Tumor.Site} = 'Gone'", "{main.Site} = 1-3", true, "{Tumor.Site}='Lung','Breast','Colon'\r\n",
       "{main.Site}=1-3\r\n"},
      {"{Tumor.Site} = 'Gone'", "{main.Site} = 2,9", false, "", ""},
      // A stored range walks the format's lines, not every number: this one ends at once.
      {"{Tumor.Site} = 'Gone'", "{main.Site} = 1-2000000000", false, "", ""},
      {"{Tumor.Site} = 'Gone'", "{main.Site} = 9-2000000000", false, "", ""},
      {"{Demographics.Age} = 'Unknown'", "{main.Age} = 253,1-4,007", true, "{Demographics.Age}=1-4,7,'Unknown age'\r\n",
       "{main.Age}=1-4,7,253\r\n"},
      {"{Demographics.Age} = 'Unknown'", "{main.Age} = 253,1-400", false, "", ""},
      // The stored line names another file part or field than the entered one: the search runs what is shown.
      {"{Tumor.Site} = 'Gone'", "{maOOin.Site} = 1-2", true, "{Tumor.Site}='Lung','Breast'\r\n", "{main.Site}=1-2\r\n"},
      {"NOT {Tumor.Site} = 'Gone'", "{main.Sex} = 2", true, "NOT {Tumor.Site}='Breast'\r\n", "NOT {main.Site}=2\r\n"},
  };
  for (const Case& c : cases) {
    // The stored text names the row, because the entered text is the same in many of them.
    SCOPED_TRACE(c.converted);
    TObSubset subset;
    QmString message;
    EXPECT_EQ(subset.ValidateStatement(&database_, c.entered, c.converted, message), c.valid);
    if (c.valid) {
      // A message does not mean failure here: on success it tells the caller that the labels were
      // rebuilt from the stored values and differ from those entered.
      EXPECT_EQ(std::string(message), "converted from binary");
      EXPECT_EQ(std::string(subset.GetStatement().GetSearchStatement()), Text(c.rebuilt));
      // The stored form is made anew from the rebuilt line and not kept as given, so 253,1-4,007
      // comes back as 1-4,7,253.
      EXPECT_EQ(std::string(subset.GetConvertedStatement().GetSearchStatement()), Text(c.reconverted));
    }
  }
}

TEST_F(SubsetConversionTest, ConvertedStatementsArePairedWithTheEnteredLines) {
  ASSERT_TRUE(OpenDatabase(0));
  TObSubset subset;
  QmString message;
  // A stored form with fewer lines gets the missing one; one with more loses the lines nobody sees.
  EXPECT_TRUE(subset.ValidateStatement(&database_, "{Tumor.Site} = 'Lung'\r\nAND {Demographics.Sex} = 'Male'",
                                       "{main.Site} = 1", message));
  // The second line had no stored partner, so its converted form is derived from the entered
  // 'Male', which is stored as 1.
  EXPECT_EQ(std::string(subset.GetConvertedStatement().GetSearchStatement()),
            Text("{main.Site}=1\r\nAND {main.Sex}=1"));
  EXPECT_TRUE(
      subset.ValidateStatement(&database_, "{Tumor.Site} = 'Lung'", "{main.Site} = 1\r\nAND {main.Sex} = 2", message));
  // The selection on Sex has no entered line to stand beside, so it is removed; otherwise the
  // search would apply a condition that the shown statement lacks.
  EXPECT_EQ(std::string(subset.GetConvertedStatement().GetSearchStatement()), Text("{main.Site}=1"));
}

TEST_F(SubsetConversionTest, TheSessionChecksConvertForTheDatabase) {
  ASSERT_TRUE(OpenDatabase(0));
  // The one result serves both calls, so the last check reads the message written by the second of
  // them.
  TValidatedStatement result;
  EXPECT_TRUE(ValidateStatement(database_, "{Tumor.Site} = 'Colon'", "", false, result));
  EXPECT_EQ(std::string(result.converted), Text("{main.Site}=3"));
  EXPECT_EQ(std::string(result.statement), Text("{Tumor.Site}='Colon'"));
  EXPECT_EQ(std::string(result.message), "");
  EXPECT_FALSE(ValidateStatement(database_, "{Tumor.Site = 'Colon'", "", false, result));
  // Searching backwards from position 0 can match only at the very start, so this tests the prefix
  // and leaves the wording after it open.
  EXPECT_EQ(std::string(result.message).rfind("Error: ", 0), 0u) << result.message;
}

TEST_F(SubsetConversionTest, UserVariablesAreRewrittenOntoTheirBaseFields) {
  ASSERT_TRUE(OpenDatabase(0));
  TObSubset subset;
  // Only the second line names a user variable. It is rewritten to the entered form of its base
  // field, {Demographics.Age} and not {main.Age}, with the values that 'Older' stands for, 2-4;
  // the first line and the OR stay.
  QmString statement("{Tumor.Site} = 'Lung'\r\nOR {System-Supplied.Age Groups} = 'Older'");
  QmString message;
  EXPECT_TRUE(subset.ConvertUserVariables(&database_, statement, message));
  EXPECT_EQ(std::string(statement), Text("{Tumor.Site}='Lung'\r\nOR {Demographics.Age}=2-4"));
  EXPECT_EQ(std::string(message), "");
  QmString plain("{Tumor.Site} = 'Lung'");
  // False means that there was nothing to rewrite, not that the statement is wrong.
  EXPECT_FALSE(subset.ConvertUserVariables(&database_, plain, message));
  // Compared with the literal and not through Text, so even the spacing must be untouched when
  // nothing is rewritten.
  EXPECT_EQ(std::string(plain), "{Tumor.Site} = 'Lung'");
}

TEST_F(SubsetConversionTest, AUserVariableOfABaseFieldWithoutACategoryIsRewrittenWithoutAFilePart) {
  // Category number 0 names no category.
  database_test::SetKey(Data("incid.qds"), "Field1", "Category", "0");
  // The database is opened only after the key has been changed in the header file, so that its
  // fields are read with the new category number.
  ASSERT_TRUE(OpenDatabase(0));
  TObSubset subset;
  QmString statement("{System-Supplied.Age Groups} = 'Older'");
  QmString message;
  EXPECT_TRUE(subset.ConvertUserVariables(&database_, statement, message));
  // Without a category the field is written as {Age}, with neither a file part nor its dot.
  EXPECT_EQ(std::string(statement), Text("{Age}=2-4"));
  EXPECT_EQ(std::string(message), "");
}

}  // namespace
