// The four pages of the case-listing dialog in a case-listing session window: the Column and Sort lists of the
// Table page (loading, storing, adding from the tree, the limits, copying between the lists, the keys, double
// clicks), the Data page's count field and the title of the Output page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/sessionui/caselisting/case_data_page.h"
#include "client/sessionui/caselisting/case_list_dialog.h"
#include "client/sessionui/caselisting/case_output_page.h"
#include "client/sessionui/caselisting/case_table_page.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/variable_flags.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "library/files/qm_field.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/common/recording_dictionary.h"
#include "tests/client/sessionui/frequency/freq_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using P = TCaseTablePage;
// The Sort list has its own limit with this alert; the Column list, tested below, takes nothing
// more at its limit and says nothing.
constexpr const char* kSortLimit = "ALERT:\n\nA maximum of 50 sort variables are allowed.";

// Most tests build a stored session, open it through Table() and drive the shown page with a
// TDialogDriver. The boxes expected on the way are queued on ui before the step that raises them,
// and ui.Done() tells whether they came.
class CasePagesTest : public FreqFixture {
 protected:
  // The Table page of a listing of the session (a new one when null), shown.
  P& Table(const TSession* session = nullptr) {
    // Keeps the dialog for the steps that go beyond the page: storing all pages, reading the
    // session, looking up fields in the database. Index 2 is the Table page and 3 the Output page.
    dialog_ = &CaseWindow(session).Case();
    dialog_->SelectPage(2);
    return *dialog_->GetTablePage();
  }
  static std::vector<std::string> Items(TListBox& list) {
    std::vector<std::string> items;
    for (int n = 0; n < list.GetCount(); ++n) {
      items.push_back(list.GetString(n));
    }
    return items;
  }
  // Items that stand for no field of the database.
  static void Fill(TListBox& list, int count) {
    for (int n = 0; n < count; ++n) {
      // An item's data is the field number the page works with, so each filler gets a number of
      // its own: Fill(list, 3) gives 0x7000, 0x7001 and 0x7002.
      list.SetItemData(list.AddString("Filler " + std::to_string(n)), 0x7000 + n);
    }
  }
  // Selects the first category of at least two fields; its fields' names.
  static std::vector<std::string> SelectCategory(P& page) {
    // The tree has two levels below its root, categories and then their fields. The names are
    // gathered before the category is selected, so the caller knows how many fields one click will
    // add.
    for (TTreeNode group = page.GetTree().GetRoot().GetFirstChild(); group.IsValid(); group = group.GetNextSibling()) {
      std::vector<std::string> names;
      for (TTreeNode item = group.GetFirstChild(); item.IsValid(); item = item.GetNextSibling()) {
        names.push_back(item.GetText());
      }
      if (names.size() >= 2) {
        group.SelectItem();
        return names;
      }
    }
    // Without a fitting category nothing is selected and the empty result fails the caller's
    // ASSERT on the size.
    return {};
  }
  // The name must be a field of the page's database, as the looked-up field is used at once for
  // its category. The add buttons are brought up to date here, so that a click right after the
  // call finds them in the state of the new selection.
  static void SelectField(P& page, const char* name) {
    TFieldSelection selection;
    selection.name = name;
    selection.category = page.GetDatabase()->GetFieldByName(name, false, true)->GetCategory();
    page.GetTree().SelectField(&selection);
    page.UpdateAddButtons();
  }
  // Set by Table() and null until then; the tests that open a window by themselves use their own
  // reference.
  TCaseListDialog* dialog_ = nullptr;
};

TEST_F(CasePagesTest, TheListsLoadUpToTheFirstMissingLevelAndStoreInListOrder) {
  TSession session = Stored(statistic_codes::kCaseListing);
  for (const char* name : {"Sex", "Race", "Primary Site"}) {
    session.AddVariable(GroupedVariable(name, TSessionVar::kColumn, {"1"}));
  }
  // The three columns took levels 0, 1 and 2. Moving the last to 3 leaves level 2 missing, so
  // loading stops after Race and Primary Site does not reach the list.
  session.GetVariable("Primary Site")->SetDimensionLevel(3);
  session.AddVariable(GroupedVariable("Year of Diagnosis", TSessionVar::kRow, {"1"}));
  P& page = Table(&session);
  EXPECT_EQ(Items(page.GetColumnList()), (std::vector<std::string>{"Sex", "Race"}));
  EXPECT_EQ(Items(page.GetSortList()), (std::vector<std::string>{"Year of Diagnosis"}));
  TObDatabase& database = *dialog_->Database;
  EXPECT_EQ(page.GetColumnList().GetItemData(1), database.GetFieldNumber("Race", false, false));
  // Leaving out the variable behind the gap does not count as an edit.
  EXPECT_FALSE(page.IsModified());

  TDialogDriver d(page);
  // Moving row 1 up turns Sex, Race into Race, Sex, and the store must give the levels by the new
  // list order: Race 0, Sex 1.
  d.SelectItems(P::kColumnListId, {1});
  d.Click(P::kUpId);
  ASSERT_TRUE(dialog_->StorePages(true));
  const TSession& stored = dialog_->Session;
  EXPECT_STREQ(stored.GetVariableAt(TSessionVar::kColumn, 0)->GetName(), "Race");
  EXPECT_STREQ(stored.GetVariableAt(TSessionVar::kColumn, 1)->GetName(), "Sex");
  // The variable that was not loaded does not come back at the next level.
  EXPECT_EQ(stored.GetVariableAt(TSessionVar::kColumn, 2), nullptr);
  EXPECT_STREQ(stored.GetVariableAt(TSessionVar::kRow, 0)->GetName(), "Year of Diagnosis");
  EXPECT_EQ(stored.GetStatistic(), statistic_codes::kCaseListing);
}

TEST_F(CasePagesTest, AnItemWithoutAFormatRefusesTheStore) {
  P& page = Table();
  // The item has a text that names no field and gets no item data, so the store has nothing to
  // turn it into a variable with.
  page.GetColumnList().AddString("Nowhere");
  ui.ExpectBox("ERROR:\n\nUnable to locate format 'Nowhere'. \n\nIt will not be included in session.", "Table")
      .WithType(MB_OK | MB_ICONSTOP)
      .Answer(IDOK);
  // In spite of the wording of the message the store as a whole fails; it does not go on without
  // the item.
  EXPECT_FALSE(dialog_->StorePages(true));
  EXPECT_TRUE(ui.Done());
}

TEST_F(CasePagesTest, ACategoryFillsTheSortListToFiftyWithOneAlert) {
  P& page = Table();
  // One below the limit: of the two or more fields in the category the first makes 50 and the next
  // one hits the limit. One alert is queued, so the rest of the category must not raise more.
  Fill(page.GetSortList(), 49);
  ASSERT_GE(SelectCategory(page).size(), 2u);
  page.UpdateAddButtons();
  ui.ExpectBox(kSortLimit, "Add Variable").WithType(MB_OK | MB_ICONINFORMATION).Answer(IDOK);
  TDialogDriver(page).Click(P::kAddSortId);
  EXPECT_TRUE(ui.Done());
  // The field that still fitted stays in the list, which is why the page counts as modified.
  EXPECT_EQ(page.GetSortList().GetCount(), 50);
  EXPECT_TRUE(page.IsModified());
}

TEST_F(CasePagesTest, AFullColumnListTakesNothingSilentlyAndKeepsItsButton) {
  P& page = Table();
  // The count must stay at 250 after the click, and no box is queued for it.
  Fill(page.GetColumnList(), 250);
  SelectField(page, "Sex");
  TDialogDriver d(page);
  d.Click(P::kAddColumnId);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(page.GetColumnList().GetCount(), 250);
  // The button goes by whether the selected field is already in the list, not by whether the list
  // has room.
  EXPECT_TRUE(d.IsEnabled(P::kAddColumnId));
  // The Sort side takes it; the field is then covered there.
  d.Click(P::kAddSortId);
  EXPECT_EQ(Items(page.GetSortList()), (std::vector<std::string>{"Sex"}));
  EXPECT_FALSE(d.IsEnabled(P::kAddSortId));
  // The Column list still lacks Sex, yet the button for both lists goes off with the Sort one.
  EXPECT_FALSE(d.IsEnabled(P::kAddBothId));
}

TEST_F(CasePagesTest, ACalculatedVariableIsNoColumnButASortKey) {
  P& page = Table();
  TObDatabase& database = *dialog_->Database;
  QmField* calculated = database.AddCalculatedVariable("Calculated Column");
  ASSERT_NE(calculated, nullptr);
  // The field needs a category and must not be hidden before DatabaseChanged() rebuilds the tree,
  // because SelectField() looks for it under that category.
  calculated->SetHidden(false);
  calculated->SetCategory(database.GetFieldByName("Sex", false, true)->GetCategory());
  page.DatabaseChanged();
  SelectField(page, "Calculated Column");
  TDialogDriver d(page);
  ui.ExpectBox("ALERT:\n\nCalculated variables are not allowed in a case listing table.", "Add Field")
      .WithType(MB_OK | MB_ICONEXCLAMATION)
      .Answer(IDOK);
  d.Click(P::kAddColumnId);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(page.GetColumnList().GetCount(), 0);
  // The tree selection outlives the refusal, so the same field can go straight to the Sort list.
  d.Click(P::kAddSortId);
  EXPECT_EQ(Items(page.GetSortList()), (std::vector<std::string>{"Calculated Column"}));
}

TEST_F(CasePagesTest, BothBetweenTheListsCopiesOnlyWhatIsMissing) {
  TSession session = Stored(statistic_codes::kCaseListing);
  for (const char* name : {"Sex", "Race", "Primary Site"}) {
    session.AddVariable(GroupedVariable(name, TSessionVar::kColumn, {"1"}));
  }
  // Race is in both lists from the start, so of the two items selected below just Sex is missing
  // on the other side.
  session.AddVariable(GroupedVariable("Race", TSessionVar::kRow, {"1"}));
  P& page = Table(&session);
  TDialogDriver d(page);
  d.SelectItems(P::kColumnListId, {0, 1});
  EXPECT_TRUE(d.IsEnabled(P::kCopyBothId));
  d.Click(P::kCopyBothId);
  // Sex is appended behind what was there, and Race is not entered a second time.
  EXPECT_EQ(Items(page.GetSortList()), (std::vector<std::string>{"Race", "Sex"}));
  EXPECT_FALSE(d.IsEnabled(P::kCopyBothId)) << "everything selected is in the Sort list now";
  EXPECT_TRUE(page.IsModified());
  // Selecting in one list clears the other.
  d.SelectItems(P::kSortListId, {0});
  EXPECT_EQ(page.GetColumnList().GetSelCount(), 0);
}

TEST_F(CasePagesTest, CtrlUpMovesNothingWhenTheFirstItemIsSelected) {
  TSession session = Stored(statistic_codes::kCaseListing);
  for (const char* name : {"Sex", "Race", "Primary Site"}) {
    session.AddVariable(GroupedVariable(name, TSessionVar::kColumn, {"1"}));
  }
  P& page = Table(&session);
  TDialogDriver d(page);
  // Item 0 has no place to go, so item 2 must stay too, although it could move by itself; a
  // partial move would change the distance between the selected items.
  d.SelectItems(P::kColumnListId, {0, 2});
  d.Focus(P::kColumnListId);
  d.Key(VK_UP, TDialogDriver::kCtrl);
  EXPECT_EQ(Items(page.GetColumnList()), (std::vector<std::string>{"Sex", "Race", "Primary Site"}));
  EXPECT_FALSE(d.IsEnabled(P::kUpId));
  // Selected alone, the item moves from 2 to 1.
  d.SelectItems(P::kColumnListId, {2});
  d.Key(VK_UP, TDialogDriver::kCtrl);
  EXPECT_EQ(Items(page.GetColumnList()), (std::vector<std::string>{"Sex", "Primary Site", "Race"}));
  // No new selection is made after the move: Delete takes out Primary Site because the selection
  // went along with it.
  d.Key(VK_DELETE);
  EXPECT_EQ(Items(page.GetColumnList()), (std::vector<std::string>{"Sex", "Race"}));
}

TEST_F(CasePagesTest, ADoubleClickOpensTheDictionaryOnTheOneSelectedItemOrOnNothing) {
  TSession session = Stored(statistic_codes::kCaseListing);
  for (const char* name : {"Sex", "Race", "Primary Site"}) {
    session.AddVariable(GroupedVariable(name, TSessionVar::kColumn, {"1"}));
  }
  P& page = Table(&session);
  TDialogDriver d(page);
  // Stands in for the dictionary and records the name of each opening, with an empty text for an
  // opening on no field.
  TRecordingDictionary dictionary;
  // The first item is clicked (with Ctrl: added to the second) and double clicked.
  struct Case {
    uint32_t modifiers;
    int selected;
    std::string opened;
  };
  // A plain click on the first item replaces the selection of the second: one selected, Sex is
  // opened. With Ctrl both are selected, so there is no single item to open on.
  for (const Case& c : std::vector<Case>{{0, 1, "Sex"}, {TDialogDriver::kCtrl, 2, ""}}) {
    d.SelectItems(P::kColumnListId, {1});
    d.ClickAt(P::kColumnListId, {4, 4}, c.modifiers);
    d.DoubleClickAt(P::kColumnListId, {4, 4});
    ASSERT_EQ(page.GetColumnList().GetSelCount(), c.selected);
    ASSERT_EQ(dictionary.opened.size(), 1u);
    EXPECT_EQ(dictionary.opened.front(), c.opened) << c.selected << " selected";
    // The size check above expects one opening per round, so the record must be empty for the
    // next.
    dictionary.opened.clear();
  }
}

TEST_F(CasePagesTest, VariablesTheDatabaseLacksAreRemovedWithAReportAndTheRestRenumbered) {
  TSession session = Stored(statistic_codes::kCaseListing);
  // The unknown name sits in the middle on purpose. Taking it out leaves Race at level 2 with
  // level 1 missing, and as loading stops at the first missing level, Race would be lost without
  // the renumbering.
  for (const char* name : {"Sex", "No Such Variable", "Race"}) {
    session.AddVariable(GroupedVariable(name, TSessionVar::kColumn, {"1"}));
  }
  session.AddVariable(GroupedVariable("Stage", TSessionVar::kRow, {"1"}));
  // Queued before Table(), because the report comes up while the window opens.
  ui.ExpectDialog("RejectedVarBox", [](TDialogDriver& box) {
    EXPECT_EQ(box.Dialog().GetCaption(), "Invalid Table Variables");
    box.Click(IDOK);
  });
  P& page = Table(&session);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(Items(page.GetColumnList()), (std::vector<std::string>{"Sex", "Race"}));
  EXPECT_EQ(Items(page.GetSortList()), (std::vector<std::string>{"Stage"}));
  // Unlike a mere gap in the levels, the removal changes the session and marks the page.
  EXPECT_TRUE(page.IsModified());
  TObDatabase& database = *dialog_->Database;
  // The numbers must belong to the fields now in the rows, not to the rows before the removal.
  EXPECT_EQ(page.GetColumnList().GetItemData(1), database.GetFieldNumber("Race", false, false));
  EXPECT_EQ(page.GetSortList().GetItemData(0), database.GetFieldNumber("Stage", false, false));
}

TEST_F(CasePagesTest, WithoutCaseFilesTheCountFieldIsOffered) {
  // Each round opens a window of its own and closes it at the end, so the keys and flags set in
  // one do not meet the other's page.
  for (const bool caseFiles : {true, false}) {
    TCaseListDialog& dialog = CaseWindow(nullptr).Case();
    TObDatabase& database = *dialog.Database;
    // A count field among the case fields, as databases without case files of their own have.
    database.GetSection().SetString("Countvar", "Sex");
    QmField* field = database.GetFieldByName("Sex", false, true);
    // Hidden first, so that a visible field afterwards can be the work of DatabaseChanged() alone.
    field->SetHidden(true);
    if (!caseFiles) {
      database.GetSection().SetString("Case1", "");
    }
    static_cast<TCaseDataPage&>(*dialog.GetDataPage()).DatabaseChanged();
    // With case files the field stays hidden; without them the page clears the flag and the count
    // field can be chosen.
    EXPECT_EQ((field->GetFlags(false) & kFieldHidden) != 0, caseFiles);
    EXPECT_EQ(dialog.Session.GetStatistic(), statistic_codes::kCaseListing);
    CloseSessionWindows();
  }
}

TEST_F(CasePagesTest, TheTitleKeepsEveryNonEmptyLine) {
  TCaseListDialog& dialog = CaseWindow(nullptr).Case();
  dialog.SelectPage(3);
  TDialogDriver d(*dialog.GetPage(3));
  // Seven lines with the second one blank: six titles must remain, in order, with no gap where the
  // blank line was.
  d.SetText(TCaseOutputPage::kTitleId, "One\r\n\r\nTwo\r\nThree\r\nFour\r\nFive\r\nSix");
  EXPECT_TRUE(static_cast<TVELLPage*>(dialog.GetPage(3))->IsModified());
  // Empties the session's titles first, so that the check below sees what SaveToSession() wrote
  // and no earlier lines.
  dialog.Session.RemoveAllTitleLines();
  ASSERT_TRUE(static_cast<TVELLPage*>(dialog.GetPage(3))->SaveToSession());
  EXPECT_EQ(Titles(dialog.Session), (std::vector<std::string>{"One", "Two", "Three", "Four", "Five", "Six"}));
}

}  // namespace
}  // namespace session_test
