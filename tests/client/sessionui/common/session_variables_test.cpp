// Session variables built by the pages from the generated registry database, the file-link type and the checks of
// list contents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/shell/qel_app.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/catalog/var_counter.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/subset.h"
#include "engine/subset/ob_subset.h"
#include "library/formats/qm_format.h"
#include "platform/ui/list_box.h"
#include "tests/client/sessionui/common/session_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

constexpr const char* kAge = "Age at Diagnosis";
// This field comes from the joined database, so tests that use it start from LinkedPage.
constexpr const char* kLinked = "Marital Status";

class SessionVariablesTest : public SessionFixture {
 protected:
  // A one-page dialog of a rate session; the page is created.
  TKindPage& Page() {
    const TSession session(statistic_codes::kFrequency);
    return MakeDialog(1, &session).Page(0);
  }
  // The same with the patient database joined.
  TKindPage& LinkedPage() {
    TKindPage& page = Page();
    // Page() has already opened the database with 0 as the linked ID, so it is closed and opened
    // again with 2. The check is an EXPECT because a fatal assertion cannot stand in a function
    // that returns a value.
    page.GetDatabase()->Close();
    EXPECT_TRUE(page.GetDatabase()->Open(*catalogue_.GetSectionByID(1, kDatabaseList), 2));
    return page;
  }
  // Counts exact name matches, so a test can tell a variable added once from one added twice,
  // which GetVariable by name would not show.
  static int Count(const TSession& session, const char* name) {
    int count = 0;
    for (const auto& variable : session.GetVariables()) {
      count += std::string(variable->GetName()) == name ? 1 : 0;
    }
    return count;
  }
};

TEST_F(SessionVariablesTest, AnEmptyAgeNameOnlyReportsThatTheAgeVariableIsMissing) {
  TKindPage& page = Page();
  // Boxes are scripted before the call that raises them; Done() at the end confirms that the box
  // really appeared.
  ui.ExpectBox("ERROR:\n\nUnable to find the age variable.", "Data").WithType(MB_OK | MB_ICONSTOP);
  EXPECT_FALSE(page.AddAgeVariable(""));
  EXPECT_EQ(page.GetSession()->GetNumVariables(), 0);
  EXPECT_TRUE(ui.Done());
}

TEST_F(SessionVariablesTest, ANameWithoutFormatIsReportedAndLeftOut) {
  TKindPage& page = Page();
  // The text is the same on both paths, but the caption tells them apart: "Table" for a dimension
  // variable and "Save Variable" for a plain one. Neither leaves a variable behind.
  ui.ExpectBox("ERROR:\n\nUnable to locate format 'Nothing'. \n\nIt will not be included in session.", "Table");
  EXPECT_FALSE(page.AddDimensionVariable("Nothing", TSessionVar::kRow, 0, false, false, false));
  ui.ExpectBox("ERROR:\n\nUnable to locate format 'Nothing'. \n\nIt will not be included in session.", "Save Variable");
  EXPECT_FALSE(page.AddVariable("Nothing", nullptr, nullptr, TSessionVar::kNotSpecified, false));
  EXPECT_EQ(page.GetSession()->GetNumVariables(), 0);
}

TEST_F(SessionVariablesTest, TheAgeVariableGoesInAsOriginalAgeAndAsPopulation) {
  TKindPage& page = Page();
  ASSERT_TRUE(page.AddAgeVariable(kAge));
  const TSession& session = *page.GetSession();
  ASSERT_EQ(session.GetNumVariables(), 2);
  // One call adds two variables, and the test does not depend on their order. Whichever of the two
  // is not the original age has to be the population.
  const bool originalFirst = session.GetVariables()[0]->GetType() == TSessionVar::kOriginalAge;
  const TSessionVar& original = *session.GetVariables()[originalFirst ? 0 : 1];
  const TSessionVar& population = *session.GetVariables()[originalFirst ? 1 : 0];
  EXPECT_EQ(population.GetType(), TSessionVar::kPopulation);
  EXPECT_EQ(original.GetDimension(), TSessionVar::kNotApplicable);
  EXPECT_EQ(original.GetOrigin(), TSessionVar::kBase);
  EXPECT_STREQ(original.GetBaseName(), kAge);
  EXPECT_GT(original.GetNumFormats(), 0);
  EXPECT_EQ(population.GetNumFormats(), original.GetNumFormats()) << "single ages leave no value uncovered";
}

// The two groups cover ages 0 to 9, so 90 of the 100 single ages remain. They follow the groups at
// indexes 2 to 91: index 2 holds age 10 and index 91 holds age 99.
TEST_F(SessionVariablesTest, UngroupedSourceValuesBecomeSingleLinesAfterTheGroups) {
  TKindPage& page = Page();
  AddRegrouping(*page.GetDatabase(), "Two Groups", kAge, {{"0-4", "0-4"}, {"5-9", "5-9"}});
  std::vector<std::pair<std::string, std::string>> singles;
  for (int age = 0; age <= 99; ++age) {
    singles.emplace_back(std::to_string(age), "Age " + std::to_string(age));
  }
  AddRegrouping(*page.GetDatabase(), "Single Ages", kAge, singles);
  // The work is done on a copy, so the format held by the database keeps its two lines.
  QmFormat extended(*page.GetDatabase()->GetFormat("Two Groups"));
  page.AddUngroupedValues(extended, "Two Groups", "Single Ages");
  ASSERT_EQ(extended.GetNumLines(), 2 + 90);
  EXPECT_STREQ(extended.GetLine(1).GetValue(), "5-9");
  EXPECT_STREQ(extended.GetLine(2).GetValue(), "10");
  // The label is the bare value, not the "Age 10" that the single-age format gives it.
  EXPECT_STREQ(extended.GetLine(2).GetLabel(), "10");
  EXPECT_STREQ(extended.GetLine(91).GetValue(), "99");
}

// Both regroupings rest on the same age field. The first brings that field into the session and
// the second must find it there, so it is counted once. It belongs to no table dimension, since
// only the regroupings were placed on the table.
TEST_F(SessionVariablesTest, AUserRegroupingBorrowsItsBaseDescriptionAndBringsItsBaseOnce) {
  TKindPage& page = Page();
  AddRegrouping(*page.GetDatabase(), "Age Young", kAge, {{"0-39", "Young"}, {"40-120", "Older"}});
  AddRegrouping(*page.GetDatabase(), "Age Old", kAge, {{"0-64", "Younger"}, {"65-120", "Old"}});
  ASSERT_TRUE(page.AddDimensionVariable("Age Young", TSessionVar::kRow, 0, false, false, false));
  ASSERT_TRUE(page.AddDimensionVariable("Age Old", TSessionVar::kColumn, 0, false, false, false));
  const TSession& session = *page.GetSession();
  const TSessionVar& young = *session.GetVariable("Age Young");
  EXPECT_EQ(young.GetOrigin(), TSessionVar::kUser);
  EXPECT_STREQ(young.GetBaseName(), kAge);
  const std::string base = page.GetDatabase()->GetVariableText(kAge, false, false).GetCString();
  // No description was given to the regrouping, so it shows the text of its base field in square
  // brackets.
  EXPECT_EQ(std::string(young.GetUserDescription()), "[" + base + "]");
  EXPECT_EQ(young.GetNumFormats(), 2);
  EXPECT_STREQ(young.GetFormat(1)->GetLabel(), "Older");
  EXPECT_GT(young.GetMaxValue(), 39) << "the largest value of the base field's format";
  ASSERT_EQ(Count(session, kAge), 1);
  EXPECT_EQ(session.GetVariable(kAge)->GetDimension(), TSessionVar::kNotApplicable);
}

// A false result does not mean that the session is unchanged. The second grouping names an unknown
// field, which fails the check, yet the variable goes in with both groupings. A name without a
// format also returns false, but adds nothing.
TEST_F(SessionVariablesTest, AMergedVariableWhoseCheckFailsIsStillInserted) {
  TKindPage& page = Page();
  UserVarStruct merged;
  merged.name = "Bad Merge";
  merged.variableKind = UserVarStruct::kMergedKind;
  merged.format.SetName("Bad Merge");
  merged.format.AddLine("1", "Men~{Sex} = 1");
  merged.format.AddLine("2", "Others~{No Such Field} = 2");
  merged.mergedFormat.SetName("MergedVar~Bad Merge");
  merged.mergedFormat.AddLine("1", "{main.Sex}=1");
  merged.mergedFormat.AddLine("2", "{main.No Such Field}=2");
  ASSERT_TRUE(page.GetDatabase()->AddUserVariable(merged));
  EXPECT_FALSE(page.AddDimensionVariable("Bad Merge", TSessionVar::kRow, 0, false, false, false));
  const TSessionVar* variable = page.GetSession()->GetVariable("Bad Merge");
  ASSERT_NE(variable, nullptr);
  EXPECT_EQ(variable->GetOrigin(), TSessionVar::kMerged);
  EXPECT_EQ(variable->GetNumFormats(), 2);
}

TEST_F(SessionVariablesTest, ClassificationMarksTheAgeVariableOfAStatisticSession) {
  const TSession survival(statistic_codes::kCrudeRates);
  // Page() is fixed to a frequency session, so this test makes its own dialog with another
  // statistic. The variables are passed as kNotSpecified, which leaves their type to be worked
  // out: age becomes kUserAge and sex kNotSpecial.
  TKindPage& page = MakeDialog(1, &survival).Page(0);
  ASSERT_TRUE(page.AddVariable(kAge, nullptr, nullptr, TSessionVar::kNotSpecified, false));
  EXPECT_EQ(page.GetSession()->GetVariable(kAge)->GetType(), TSessionVar::kUserAge);
  ASSERT_TRUE(page.AddVariable("Sex", nullptr, nullptr, TSessionVar::kNotSpecified, true));
  EXPECT_EQ(page.GetSession()->GetVariable("Sex")->GetType(), TSessionVar::kNotSpecial);
}

// Walks one session through the link types as fields are added. It is 0 while only fields of the
// data file are used, 1 once a selection uses a linked field, and 3 when the table holds fields
// from both sides. The next test covers 2.
TEST_F(SessionVariablesTest, TheFileLinkTypeFollowsTheLinkedFieldsUsed) {
  TKindPage& page = LinkedPage();
  TSession& session = *page.GetSession();
  // The steps below mean something only if this field really comes from the joined database, so
  // the test stops here if it does not.
  ASSERT_TRUE(page.GetDatabase()->IsLinkedField(kLinked));
  ASSERT_TRUE(page.AddDimensionVariable("Sex", TSessionVar::kRow, 0, false, false, false));
  page.UpdateFileLinkType();
  EXPECT_EQ(session.GetFileLinkType(), 0);
  // A field of the data file named with its file, as the pages and the period selection write it, is not linked.
  session.AddSubset("{main.Sex} = 1", "{Sex} = 1", TSubset::kSecondary);
  page.UpdateFileLinkType();
  EXPECT_EQ(session.GetFileLinkType(), 0);

  session.AddSubset("{link.Marital Status} = 1", "{Marital Status} = 1", TSubset::kPrimary);
  page.UpdateFileLinkType();
  EXPECT_EQ(session.GetFileLinkType(), 1);
  EXPECT_GT(session.GetNumFiles(TVellFile::kRelated), 0) << "the linked database's files";
  // Only "Sex" was added by name, so a count above 1 shows that the update itself brought in
  // further variables.
  const int32_t variables = session.GetNumVariables();
  EXPECT_GT(variables, 1) << "the link fields ride along";

  ASSERT_TRUE(page.AddDimensionVariable(kLinked, TSessionVar::kColumn, 0, false, false, false));
  page.UpdateFileLinkType();
  EXPECT_EQ(session.GetFileLinkType(), 3);
  const int32_t files = session.GetNumFiles(TVellFile::kRelated);
  // A repeated update must not add the linked files a second time, which is why the file count is
  // compared as well as the type.
  page.UpdateFileLinkType();
  EXPECT_EQ(session.GetFileLinkType(), 3);
  EXPECT_EQ(session.GetNumFiles(TVellFile::kRelated), files) << "a session at 3 is left alone";
}

TEST_F(SessionVariablesTest, ATableVariableFromTheLinkedFileAloneMakesTypeTwo) {
  TKindPage& page = LinkedPage();
  // With no field of the data file on the table the type is 2; adding "Sex" as well would lead to
  // 3, as in the test above.
  ASSERT_TRUE(page.AddDimensionVariable(kLinked, TSessionVar::kRow, 0, false, false, false));
  page.UpdateFileLinkType();
  EXPECT_EQ(page.GetSession()->GetFileLinkType(), 2);
}

TEST_F(SessionVariablesTest, ListingAndSpecialVariablesAreAddedUnlessPresent) {
  TKindPage& page = Page();
  TSession& session = *page.GetSession();
  // Names in the string are separated by "~", and the one at the end does not make the call fail.
  // The string is stored under the same index that AddSpecialVariables is given.
  session.SetSpecialString(20, "Sex~Race~");
  ASSERT_TRUE(page.AddSpecialVariables(20, TSessionVar::kPage, true, true));
  // The second call finds both variables present and still returns true, so the result says that
  // nothing went wrong, not that something was added.
  ASSERT_TRUE(page.AddSpecialVariables(20, TSessionVar::kPage, true, true));
  EXPECT_EQ(Count(session, "Sex"), 1);
  EXPECT_EQ(Count(session, "Race"), 1);
  EXPECT_EQ(session.GetVariable("Race")->GetDimension(), TSessionVar::kPage);

  // "Sex" is on a table already; "Registry" becomes a listing column.
  ASSERT_TRUE(page.AddListingVariable(0, "Sex"));
  // Here too the result is true whether or not a variable was added, so the counts and dimensions
  // below are what tell the two cases apart.
  ASSERT_TRUE(page.AddListingVariable(0, "Registry"));
  EXPECT_EQ(Count(session, "Sex"), 1);
  EXPECT_EQ(session.GetVariable("Registry")->GetDimension(), TSessionVar::kCaseListing);

  page.AddCalculatedListingVariable(20, "Sex Copy", true, nullptr);
  const TSessionVar& copy = *session.GetVariable("Sex Copy");
  EXPECT_EQ(copy.GetOrigin(), TSessionVar::kCalculated);
  EXPECT_EQ(copy.GetDimension(), TSessionVar::kCaseListing);
  EXPECT_EQ(copy.GetNumFormats(), 0);
  // The variable has no formats to take a largest value from, yet it reports this fixed one.
  EXPECT_EQ(copy.GetMaxValue(), 10000000);
  EXPECT_STREQ(copy.GetBaseName(), "Sex");
}

// Two of the four items are unknown. Removing them moves "Index Record.Race" up from index 2 to
// index 1, with its category prefix kept in the text.
TEST_F(SessionVariablesTest, VerifyFieldExistenceRemovesUnknownItemsKeepingTheOrder) {
  TKindPage& page = Page();
  TListBox list(&page, 500, kListBox, "", TRect{0, 0, 100, 80});
  list.Create();
  for (const char* item : {"Sex", "Bogus", "Index Record.Race", "Nope"}) {
    list.AddString(item);
  }
  TVarCounter counter;
  page.VerifyFieldExistence(list, counter, true, "Table");
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetString(0), "Sex");
  EXPECT_EQ(list.GetString(1), "Index Record.Race");
  EXPECT_EQ(counter.GetNumRejected(), 2);
  const int16_t bogus = counter.FindVariable("Bogus", nullptr);
  // FindVariable's result is checked first because it is then used as an index; a negative one
  // must not reach GetProblem.
  ASSERT_GE(bogus, 0);
  EXPECT_EQ(counter.GetProblem(bogus), "not in database");
}

TEST_F(SessionVariablesTest, ReportingInvalidVariablesOffersCancelExceptForASecondInstance) {
  TKindPage& page = Page();
  TVarCounter counter;
  counter.AddVariableInfo("Bogus", nullptr, nullptr, "not in database", nullptr, false);
  ui.ExpectDialog("RejectedVarBox", [](TDialogDriver& box) {
    EXPECT_EQ(box.Dialog().GetCaption(), "Invalid Table Variables");
    box.Click(IDCANCEL);
  });
  // Cancel leaves the function by an exception, which the caller has to let through or handle. The
  // counter's trailer text is already filled by then and can still be read.
  EXPECT_THROW(page.ReportInvalidVariables(counter, false), xCancelDatabaseChange);
  EXPECT_NE(std::string(counter.Trailer().GetCString()).find("removed from the table specification."),
            std::string::npos);

  // Without Cancel: the box's Cancel is hidden (the driver refuses to click a hidden control).
  GetQelApp()->RemoteOpenCount = 1;
  ui.ExpectDialog("RejectedVarBox", [](TDialogDriver& box) {
    // The second argument picks the wording: false gives the table caption above, true the cause
    // of death caption.
    EXPECT_EQ(box.Dialog().GetCaption(), "Invalid Cause of Death Definition");
    box.Click(IDOK);
  });
  EXPECT_NO_THROW(page.ReportInvalidVariables(counter, true));
  // The count belongs to the application object, not to the page, so it is put back once the box
  // has been shown. The check above is not fatal, so this line is reached even if it fails.
  GetQelApp()->RemoteOpenCount = 0;
  EXPECT_TRUE(ui.Done());
}

}  // namespace
}  // namespace session_test

namespace session_test {
namespace {

// The selection uses a regrouping of "Primary Site". The stored display text keeps the user's
// names, while the converted statement refers to the base field as {main.Primary Site}. The
// regrouping itself joins the session once, with the type kSearch, because it is used for
// searching and not on a table.
TEST_F(SessionVariablesTest, ASelectionIsStoredWithTheUserVariablesItUses) {
  TKindPage& page = Page();
  AddRegrouping(*page.GetDatabase(), "Site Groups", "Primary Site", {{"1-3", "Head and digestive"}, {"4-99", "Other"}});
  TObSubset subset;
  subset.SetStatements(page.GetDatabase(), TObSubset::kListingSelection,
                       "{Demographics.Sex} = 'Female'\r\nAND {User-Defined.Site Groups} = 'Other'", "", false);
  TVarCounter counter;
  ASSERT_TRUE(page.SaveSubset(subset, counter));
  TSession& session = *page.GetSession();
  ASSERT_EQ(session.GetNumSubsets(TObSubset::kListingSelection), 1);
  const TSubset& stored = *session.GetSubset(TObSubset::kListingSelection, 0);
  EXPECT_STREQ(stored.GetDisplay(), subset.GetStatement().GetSearchStatement());
  EXPECT_STREQ(stored.GetStatement(), subset.GetConvertedStatement().GetSearchStatement());
  EXPECT_NE(std::string(stored.GetStatement()).find("{main.Primary Site}"), std::string::npos);
  ASSERT_NE(session.GetVariable("Site Groups"), nullptr);
  EXPECT_EQ(session.GetVariable("Site Groups")->GetType(), TSessionVar::kSearch);
  EXPECT_EQ(Count(session, "Site Groups"), 1);

  // 'Nobody' is not a value of "Sex", so saving fails and the reason goes into the counter. It is
  // filed under the plain field name, without the "Demographics." prefix used in the statement.
  TObSubset wrong;
  wrong.SetStatements(page.GetDatabase(), TObSubset::kListingSelection, "{Demographics.Sex} = 'Nobody'", "", false);
  EXPECT_FALSE(page.SaveSubset(wrong, counter));
  EXPECT_EQ(counter.GetProblem(counter.FindVariable("Sex", nullptr)), QmString("invalid value"));
}

}  // namespace
}  // namespace session_test
