// The pages' list helpers: adding fields from a tree, removing and moving the selected items, looking for an item's
// data, numbers from controls into session parameters, placing a control, and the choice lists of expected-rate
// tables, standard populations and age variables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QWidget>

#include "client/shell/repeat_warning.h"
#include "engine/catalog/var_counter.h"
#include "engine/session/frequency_parameters.h"
#include "engine/session/session.h"
#include "library/core/qm_string_tokenizer.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/edit.h"
#include "platform/ui/list_box.h"
#include "tests/client/sessionui/common/session_fixture.h"

namespace session_test {
namespace {

// Holds one control of each kind the helpers work on. Loading and saving do nothing but succeed,
// so any change in the controls or the session comes from the helper under test.
class TListsPage : public TVELLPage {
 public:
  // Each control object is tied to the page by its ID, and the IDs must match those in the
  // template registered by CreatePage.
  TListsPage() : TVELLPage("ListsPage"), edit(this, 101), list(this, 102), combo(this, 103), tree(this, 104) {}
  bool SaveToSession() override { return true; }
  bool LoadFromSession() override { return true; }
  void ShowHelp() override {}

  TEdit edit;
  TListBox list;
  TComboBox combo;
  TCategoryFldListBox tree;
};

// Building the page is a separate method, not part of the constructor, so that a derived fixture
// can extend the catalogue first.
class ListsPageFixture : public SessionFixture {
 protected:
  void CreatePage() {
    // The template has to be registered before the dialog is created, as the page looks it up by
    // name. The list box allows extended selection because the tests select several items at once.
    RegisterDialogTemplate({"ListsPage",
                            "",
                            {200, 100},
                            kDialogFont,
                            {{101, kEdit | kBorder, "", {4, 4, 100, 12}},
                             {102, kListBox | kExtendedSel | kBorder, "", {4, 20, 100, 60}},
                             {103, kComboBox | kDropDownList, "", {110, 4, 60, 60}},
                             {104, kTreeView | kBorder | kShowSelAlways, "", {110, 20, 80, 70}}}});
    TKindDialog& dialog = MakeDialog(0, nullptr, false);
    page = &static_cast<TListsPage&>(dialog.AddPage("Lists", std::make_unique<TListsPage>()));
    dialog.Create();
  }
  // Marks the selected entry with " *", so that one comparison covers the texts, their order and
  // the selection.
  std::vector<std::string> Combo() const {
    std::vector<std::string> items;
    for (int index = 0; index < page->combo.GetCount(); ++index) {
      items.push_back(page->combo.GetString(index) + (index == page->combo.GetSelIndex() ? " *" : ""));
    }
    return items;
  }

  // The dialog owns the page. The pointer is null until CreatePage has run.
  TListsPage* page = nullptr;
};

// Fills the list with a to d, whose data run from 10 to 13. Because the data number tells where an
// item started, a move shows whether the data went along with the text.
class PageListsTest : public ListsPageFixture {
 protected:
  PageListsTest() {
    CreatePage();
    for (const char* text : {"a", "b", "c", "d"}) {
      const int index = page->list.AddString(text);
      page->list.SetItemData(index, static_cast<uintptr_t>(10 + index));
    }
  }

  // Gives each item as text and data, such as "a:10".
  std::vector<std::string> Items() const {
    std::vector<std::string> items;
    for (int index = 0; index < page->list.GetCount(); ++index) {
      items.push_back(page->list.GetString(index) + ":" + std::to_string(page->list.GetItemData(index)));
    }
    return items;
  }
  // Adds to the selection and clears nothing that was selected before.
  void Select(const std::vector<int>& indexes) {
    for (const int index : indexes) {
      page->list.SetSel(index, true);
    }
  }
  // Selects the tree's first category with at least three variables; its variables' names.
  std::vector<std::string> SelectCategory() {
    // Walks the root's children as categories and their children as variables. If no category is
    // large enough, nothing is selected and the result is empty, which the callers check first.
    for (TTreeNode group = page->tree.GetRoot().GetFirstChild(); group.IsValid(); group = group.GetNextSibling()) {
      std::vector<std::string> names;
      for (TTreeNode item = group.GetFirstChild(); item.IsValid(); item = item.GetNextSibling()) {
        names.push_back(item.GetText());
      }
      if (names.size() >= 3) {
        // The category node itself is selected, not its variables, so AddListVariables has to
        // expand it.
        group.SelectItem();
        return names;
      }
    }
    return {};
  }
};

TEST_F(PageListsTest, SelectedItemsMoveTogetherUnlessOneWouldLeaveTheList) {
  // b and d are selected. Moving down fails for d, which is last, and so b stays too, although it
  // has room.
  Select({1, 3});
  page->MoveSelectedItems(page->list, 1, true);
  EXPECT_EQ(Items(), (std::vector<std::string>{"a:10", "b:11", "c:12", "d:13"}));
  EXPECT_FALSE(page->IsModified()) << "a move that cannot be made does not mark the page";

  // Moving up, b changes places with a, and d with c. The selection follows the items to 0 and 2.
  page->MoveSelectedItems(page->list, -1, true);
  EXPECT_EQ(Items(), (std::vector<std::string>{"b:11", "a:10", "d:13", "c:12"}));
  EXPECT_EQ(page->list.GetSelIndexes(), (std::vector<int>{0, 2}));
  EXPECT_TRUE(page->IsModified());

  // With the last argument false only the text moves: b and d arrive with data 0, while a and c,
  // which were merely displaced, keep 10 and 12.
  page->MoveSelectedItems(page->list, 1, false);
  EXPECT_EQ(Items(), (std::vector<std::string>{"a:10", "b:0", "c:12", "d:0"}));

  // The selection has followed b and d back to 1 and 3, so these two are removed.
  page->RemoveSelectedItems(page->list);
  EXPECT_EQ(Items(), (std::vector<std::string>{"a:10", "c:12"}));
}

TEST_F(PageListsTest, ItemDataIsComparedAsSixteenBitNumbers) {
  // As a signed 16-bit number 0xFFFF is -1, so the two must match although the stored value is
  // wider. 14 is not found, because the data of the other items end at 13.
  page->list.SetItemData(0, 0xFFFF);
  EXPECT_TRUE(TVELLPage::ListHasItemData(page->list, -1));
  EXPECT_TRUE(TVELLPage::ListHasItemData(page->list, 12));
  EXPECT_FALSE(TVELLPage::ListHasItemData(page->list, 14));
}

TEST_F(PageListsTest, NumbersOfControlsBecomeSessionParameters) {
  page->combo.AddString("2000 US");
  page->combo.AddString("17");
  // Both entries exist but none is selected, and the parameter stays 0 instead of taking the first
  // entry.
  page->SaveComboNumber(page->combo, frequency_parameters::kStandardPopulationYear);
  EXPECT_EQ(page->GetSession()->GetParameter(frequency_parameters::kStandardPopulationYear), 0) << "nothing selected";
  page->combo.SetSelIndex(1);
  page->SaveComboNumber(page->combo, frequency_parameters::kStandardPopulationYear);
  EXPECT_EQ(page->GetSession()->GetParameter(frequency_parameters::kStandardPopulationYear), 17);
  // The leading digits are read and the rest is ignored, giving 42. Text that starts with no digit
  // gives 0, which overwrites the 42 stored before. The two save methods reach the same edit, one
  // by its ID and the other by its object.
  page->SetDlgItemText(101, "42 cases");
  page->SaveEditNumber(101, frequency_parameters::kMinCasesForRate);
  EXPECT_EQ(page->GetSession()->GetParameter(frequency_parameters::kMinCasesForRate), 42);
  page->SetDlgItemText(101, "none");
  page->SaveChildEditNumber(page->edit, frequency_parameters::kMinCasesForRate);
  EXPECT_EQ(page->GetSession()->GetParameter(frequency_parameters::kMinCasesForRate), 0);
}

TEST_F(PageListsTest, ASelectionWarningComesFromItsDatabaseKey) {
  page->ShowStandardSelectionNag("AgeSelectVarNagText", "SelectOnlyKnownAge", "Age");  // no key: no box
  // The part before "~" is the message. The part after it does not appear in the text shown.
  page->GetDatabaseSection()->SetString("AgeSelectVarNagText", "Only known ages are selected.~KnownAgeHelp");
  std::string message;
  ui.ExpectDialog("WarningRepeatBox", [&message](TDialogDriver& box) {
    EXPECT_EQ(box.Dialog().GetCaption(), "Age");
    // Cancel may be disabled or hidden. The check fails only if the user could really press it.
    EXPECT_FALSE(box.IsEnabled(IDCANCEL) && box.Dialog().GetControlWidget(IDCANCEL)->isVisible());
    message = dynamic_cast<TWarningRepeatDlg&>(box.Dialog()).GetMessage();
    box.Click(IDOK);
  });
  page->ShowStandardSelectionNag("AgeSelectVarNagText", "SelectOnlyKnownAge", "Age");
  EXPECT_EQ(message, "WARNING!\n\nOnly known ages are selected.\n");
}

TEST_F(PageListsTest, ACategoryFillsTheRoomLeftInFieldNumberOrder) {
  page->list.ClearList();
  page->list.AddString("kept");
  // The item already in the list counts towards the limit. With a limit of 3 there is room for two
  // fields, so the third is refused.
  page->list.SetItemData(0, 0xFFF0);
  page->tree.LoadDatabase(*page->GetDatabase());
  const std::vector<std::string> names = SelectCategory();
  ASSERT_GE(names.size(), 3u);
  // False reports that not everything fitted. What was added before the list became full stays
  // there and marks the page as changed.
  EXPECT_FALSE(page->AddListVariables(page->list, page->tree, 3, 0)) << "the third field finds the list full";
  EXPECT_EQ(page->list.GetCount(), 3);
  EXPECT_EQ(page->list.GetString(1), names[0]);
  EXPECT_EQ(page->list.GetString(2), names[1]);
  // An added item carries its field number as data.
  EXPECT_EQ(page->list.GetItemData(1), page->GetDatabase()->GetFieldNumber(names[0].c_str(), false, false));
  EXPECT_TRUE(page->IsModified());

  // Again with room: the two present are not added twice; as event variables they come again with a prefix.
  EXPECT_TRUE(page->AddListVariables(page->list, page->tree, 100, 0));
  // The total is the whole category plus the one item kept, which shows that the first two fields
  // were not added again.
  EXPECT_EQ(page->list.GetCount(), static_cast<int>(names.size()) + 1);
  EXPECT_TRUE(page->AddListVariables(page->list, page->tree, 100, kFirstEventRecordType));
  EXPECT_EQ(page->list.GetString(page->list.GetCount() - 1), "First Event." + names.back());
}

TEST_F(PageListsTest, ACalculatedVariableIsRefusedForCaseListingsAloneAndTheOthersStillCome) {
  page->list.ClearList();
  page->tree.LoadDatabase(*page->GetDatabase());
  std::vector<std::string> names = SelectCategory();
  ASSERT_FALSE(names.empty());
  TObDatabase& database = *page->GetDatabase();
  QmField* calculated = database.AddCalculatedVariable("Calculated Column");
  ASSERT_NE(calculated, nullptr);
  // The new variable must be visible and share the category of the first one found, or the tree
  // would not show it in the category that SelectCategory picks.
  calculated->SetHidden(false);
  calculated->SetCategory(database.GetFieldByName(names[0].c_str(), false, true)->GetCategory());
  // The tree was filled before the variable existed, so it is loaded again and the category
  // selected anew.
  page->tree.LoadDatabase(database);
  names = SelectCategory();
  ASSERT_EQ(names.back(), "Calculated Column");

  ui.ExpectBox("ALERT:\n\nCalculated variables are not allowed in a case listing table.", "Add Field")
      .WithType(MB_OK | MB_ICONEXCLAMATION);
  // Here the limit separates the two cases: with 250 the calculated variable is refused with one
  // message, with 20 it is accepted. The refusal does not make the result false, since the list
  // never became full.
  EXPECT_TRUE(page->AddListVariables(page->list, page->tree, 250, 0));
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(page->list.GetCount(), static_cast<int>(names.size()) - 1);

  page->list.ClearList();
  EXPECT_TRUE(page->AddListVariables(page->list, page->tree, 20, 0)) << "a table's list takes it";
  EXPECT_EQ(page->list.GetCount(), static_cast<int>(names.size()));
}

TEST_F(PageListsTest, AControlMovesAndKeepsItsSize) {
  // A client rectangle starts at its own origin, so comparing it before and after the move
  // compares the size alone. The position is taken from the window rectangles, relative to the
  // page.
  const TRect before = page->edit.GetClientRect();
  page->MoveControl(101, 30, 40);
  const TRect after = page->edit.GetWindowRect();
  const TRect pageRect = page->GetWindowRect();
  EXPECT_EQ(after.left - pageRect.left, 30);
  EXPECT_EQ(after.top - pageRect.top, 40);
  EXPECT_EQ(page->edit.GetClientRect(), before);
}

TEST_F(PageListsTest, ValueListsAreTestedAgainstTheFormatsLinesByOverlap) {
  QmFormat numbers;
  numbers.SetName("Numbers");
  numbers.SetDataType('I');
  numbers.AddLine("1-5", "low");
  numbers.AddLine("10", "ten");
  QmFormat texts;
  texts.SetName("Texts");
  texts.SetDataType('A');
  texts.AddLine("3", "three");
  const struct {
    const QmFormat* format;
    const char* values;
    bool contained;
  } cases[] = {
      {&numbers, "6-9", false},      {&numbers, "5-6", true},   {&numbers, "0-99999999", true},
      {&numbers, "11,12-20", false}, {&numbers, "11,10", true}, {&numbers, "7-", false},
      {&numbers, "", false},         {&texts, "1-5", true},     {&texts, "4-9", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TVELLPage::FormatContainsValue(*c.format, c.values), c.contained)
        << c.format->GetName() << " " << c.values;
  }
}

TEST_F(PageListsTest, AnAgeVariableThatIsGoneGivesTheDatabaseDefault) {
  const std::string fallback = page->GetDatabase()->GetDatabaseKey("AgeVar", true).GetCString();
  // An empty list receives the default without a message, and neither this call nor the next marks
  // the page.
  page->UpdateAgeVar(page->combo, true);
  EXPECT_EQ(Combo(), (std::vector<std::string>{fallback + " *"}));
  page->UpdateAgeVar(page->combo, true);
  EXPECT_FALSE(page->IsModified()) << "the remembered default is still there";

  page->combo.ClearList();
  // The missing name must be the selected entry, because the selection is what gets checked and
  // replaced.
  page->combo.SetSelIndex(page->combo.AddString("Age Removed Since"));
  // Cleared first, so that the last check can show that the replacement marks the page but leaves
  // the session's own flag alone.
  page->GetSession()->SetParameter(frequency_parameters::kModified, 0);
  ui.ExpectBox(
        "ALERT:\n\nAn unknown or invalid age variable:\n\nAge Removed Since\n\nwas replaced with the "
        "database default (" +
            fallback + ").",
        "Data")
      .WithType(MB_OK | MB_ICONEXCLAMATION);
  page->UpdateAgeVar(page->combo, true);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(Combo(), (std::vector<std::string>{fallback + " *"}));
  EXPECT_TRUE(page->IsModified());
  EXPECT_EQ(page->GetSession()->GetParameter(frequency_parameters::kModified), 0);
}

// Expected-rate tables 2 and 3 classify by "OtherVar1" and "OtherVar2"; table 3's second variable lists no value
// the database knows. The user's standard population has a label of 60 characters.
class PageChoicesTest : public ListsPageFixture {
 protected:
  static constexpr const char* kLongLabel = "A standard population of the user, named with sixty letters.";

  PageChoicesTest() {
    ExtendCatalogue([](QmIniFile& ini) {
      QmIniSection& table = *ini.GetSection("ExpectedRateTable 1");
      // The variable's name is the part before the first "~". Taking the names from table 1 makes
      // sure that the new tables use variables the database has.
      const std::string sex = QmStringTokenizer::GetToken(table.GetString("SexVar", ""), 0, "~").GetCString();
      const std::string race = QmStringTokenizer::GetToken(table.GetString("RaceVar", ""), 0, "~").GetCString();
      for (const auto& [id, otherRace] : {std::pair<int, const char*>{2, "0-99999999"}, {3, "500-600"}}) {
        QmIniSection copy(table);
        copy.SetName(("ExpectedRateTable " + std::to_string(id)).c_str());
        copy.SetInt("ID", id);
        copy.SetString("Name", ("Other Variables " + std::to_string(id)).c_str());
        // With both standard variables blanked, a copy depends on its two other variables alone.
        copy.SetString("RaceVar", "");
        copy.SetString("SexVar", "");
        copy.SetString("OtherVar1", (sex + "~1-2").c_str());
        copy.SetString("OtherVar2", (race + "~" + otherRace).c_str());
        ini.AddSection(copy);
      }
      for (int32_t n = 0; n < ini.GetNumSections(); ++n) {
        const std::string name = ini.GetSectionName(n);
        // Gives the matching standard populations a single entry, made of the long label and the
        // year 1970.
        if (name.find("StdMil.") != std::string::npos) {
          ini.GetSection(n)->SetString("YearVals", (std::string(kLongLabel) + ",1970").c_str());
        }
      }
    });
    // Only now, since the page works on the catalogue as it stands when the dialog is made.
    CreatePage();
  }
};

TEST_F(PageChoicesTest, ExpectedRateTablesAreOfferedWhenTheDatabaseClassifiesEveryVariable) {
  // Parameter 40 is data here: the list takes its choice from whichever parameter it is given.
  page->GetSession()->SetParameter(40, 2);
  // Table 3 is left out, because its range 500-600 overlaps none of the values the database knows.
  // Tables 1 and 2 remain, with their IDs as item data, and the parameter's 2 selects the second.
  page->FillExpectedRateList(page->combo, 40);
  ASSERT_EQ(page->combo.GetCount(), 2);
  EXPECT_EQ(page->combo.GetString(1) + " " + std::to_string(page->combo.GetItemData(1)), "Other Variables 2 2");
  EXPECT_EQ(page->combo.GetSelIndex(), 1);
  EXPECT_EQ(page->combo.GetItemData(0), 1u);
}

TEST_F(PageChoicesTest, StandardPopulationsOfTheDatabaseAndOfTheUser) {
  // The label is cut to 56 characters before the 7 of " - User" are added, so the entry is 63
  // long.
  const std::string user = std::string(kLongLabel).substr(0, 56) + " - User";
  page->FillStandardPopulationList(page->combo);
  EXPECT_EQ(Combo(), (std::vector<std::string>{"2000 US Std Population (19 age groups - Census P25-1130) *", user}))
      << "nothing matched: the database's default year";
  // A user's population is told from the database's by 0x10000 added to the year: 65536 + 1970 =
  // 67506.
  EXPECT_EQ(page->combo.GetItemData(1), 0x10000u + 1970);

  // The session stores the plain year without that addition, and it still finds the user's entry.
  page->GetSession()->SetParameter(frequency_parameters::kStandardPopulationYear, 1970);
  page->FillStandardPopulationList(page->combo);
  EXPECT_EQ(page->combo.GetSelIndex(), 1);

  // The year 2000 alone would select the database's entry. The stored label names the user's
  // population and takes precedence.
  page->GetSession()->SetParameter(frequency_parameters::kStandardPopulationYear, 2000);
  page->GetSession()->SetStandardYear(user.c_str());
  page->FillStandardPopulationList(page->combo);
  EXPECT_EQ(page->combo.GetSelIndex(), 1) << "the user's own, by its label";
}

}  // namespace
}  // namespace session_test
