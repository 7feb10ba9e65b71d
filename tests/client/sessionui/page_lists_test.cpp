// The pages' list helpers: removing and moving the selected items, looking for an item's data, and numbers from
// controls into session parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QWidget>

#include "client/shell/repeat_warning.h"
#include "engine/session/session.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/edit.h"
#include "platform/ui/list_box.h"
#include "tests/client/sessionui/session_fixture.h"

namespace session_test {
namespace {

// A bare page with an edit, a list and a combo box stands in for the real session pages, so that
// the helpers inherited from TVELLPage can be called directly. The fixture registers the page's
// template, adds the page to a dialog, creates the dialog and fills the list with four items. The
// tests then select items, call a helper and read back the list, the page's modified mark or the
// session's parameters. The last test runs a warning whose text comes from the database's section.
class TListsPage : public TVELLPage {
 public:
  TListsPage() : TVELLPage("ListsPage"), edit(this, 101), list(this, 102), combo(this, 103) {}
  bool SaveToSession() override { return true; }
  bool LoadFromSession() override { return true; }
  void ShowHelp() override {}

  TEdit edit;
  TListBox list;
  TComboBox combo;
};

class PageListsTest : public SessionFixture {
 protected:
  // The template must be registered under the name that the page passes to its base class, and its
  // control numbers 101 to 103 must match those given to the page's members.
  PageListsTest() {
    RegisterDialogTemplate({"ListsPage",
                            "",
                            {200, 100},
                            kDialogFont,
                            {{101, kEdit | kBorder, "", {4, 4, 100, 12}},
                             {102, kListBox | kExtendedSel | kBorder, "", {4, 20, 100, 60}},
                             {103, kComboBox | kDropDownList, "", {110, 4, 60, 60}}}});
    TKindDialog& dialog = MakeDialog(0, nullptr, false);
    // The dialog takes ownership of the page; the fixture keeps a plain pointer, which is good for
    // as long as the dialog lives.
    page = &static_cast<TListsPage&>(dialog.AddPage("Lists", std::make_unique<TListsPage>()));
    dialog.Create();
    for (const char* text : {"a", "b", "c", "d"}) {
      const int index = page->list.AddString(text);
      // The data records the starting place, 10 for "a" up to 13 for "d", so a later check can
      // tell whether an item's data travelled with its text.
      page->list.SetItemData(index, static_cast<uintptr_t>(10 + index));
    }
  }

  // Writes each item as text and data, such as "b:11", so one comparison covers the order and the
  // data together.
  std::vector<std::string> Items() const {
    std::vector<std::string> items;
    for (int index = 0; index < page->list.GetCount(); ++index) {
      items.push_back(page->list.GetString(index) + ":" + std::to_string(page->list.GetItemData(index)));
    }
    return items;
  }
  // Adds to the current selection without clearing it first.
  void Select(const std::vector<int>& indexes) {
    for (const int index : indexes) {
      page->list.SetSel(index, true);
    }
  }

  TListsPage* page = nullptr;
};

TEST_F(PageListsTest, SelectedItemsMoveTogetherUnlessOneWouldLeaveTheList) {
  Select({1, 3});
  // "d" is already last, so moving by 1 would push it out of the list; "b" has room but stays as
  // well, because the selection moves as a whole or not at all.
  page->MoveSelectedItems(page->list, 1, true);
  EXPECT_EQ(Items(), (std::vector<std::string>{"a:10", "b:11", "c:12", "d:13"}));
  EXPECT_FALSE(page->IsModified()) << "a move that cannot be made does not mark the page";

  page->MoveSelectedItems(page->list, -1, true);
  EXPECT_EQ(Items(), (std::vector<std::string>{"b:11", "a:10", "d:13", "c:12"}));
  // The selection follows the moved items, from 1 and 3 to 0 and 2, which lets the next calls work
  // on "b" and "d" without selecting them again.
  EXPECT_EQ(page->list.GetSelIndexes(), (std::vector<int>{0, 2}));
  EXPECT_TRUE(page->IsModified());

  // With false as the last argument the texts move but the data does not: "b" and "d" arrive with
  // 0, while "a" and "c", which were not selected, keep 10 and 12.
  page->MoveSelectedItems(page->list, 1, false);
  EXPECT_EQ(Items(), (std::vector<std::string>{"a:10", "b:0", "c:12", "d:0"}));

  page->RemoveSelectedItems(page->list);
  EXPECT_EQ(Items(), (std::vector<std::string>{"a:10", "c:12"}));
}

TEST_F(PageListsTest, ItemDataIsComparedAsSixteenBitNumbers) {
  // As a sixteen-bit number 0xFFFF equals -1, so the search for -1 must find this item although
  // the stored value is wider.
  page->list.SetItemData(0, 0xFFFF);
  EXPECT_TRUE(TVELLPage::ListHasItemData(page->list, -1));
  EXPECT_TRUE(TVELLPage::ListHasItemData(page->list, 12));
  EXPECT_FALSE(TVELLPage::ListHasItemData(page->list, 14));
}

TEST_F(PageListsTest, NumbersOfControlsBecomeSessionParameters) {
  page->combo.AddString("2000 US");
  page->combo.AddString("17");
  page->SaveComboNumber(page->combo, 23);
  EXPECT_EQ(page->GetSession()->GetParameter(23), 0) << "nothing selected";
  page->combo.SetSelIndex(1);
  page->SaveComboNumber(page->combo, 23);
  EXPECT_EQ(page->GetSession()->GetParameter(23), 17);
  // The number at the start of the text is taken and the rest dropped, giving 42; a text without a
  // number, as further down, stores 0 over the earlier value.
  page->SetDlgItemText(101, "42 cases");
  page->SaveEditNumber(101, 29);
  EXPECT_EQ(page->GetSession()->GetParameter(29), 42);
  page->SetDlgItemText(101, "none");
  page->SaveChildEditNumber(page->edit, 29);
  EXPECT_EQ(page->GetSession()->GetParameter(29), 0);
}

TEST_F(PageListsTest, ASelectionWarningComesFromItsDatabaseKey) {
  page->ShowStandardSelectionNag("AgeSelectVarNagText", "SelectOnlyKnownAge", "Age");  // no key: no box
  // The part after the tilde does not appear in the message expected below; only the text before
  // it is shown.
  page->GetDatabaseSection()->SetString("AgeSelectVarNagText", "Only known ages are selected.~KnownAgeHelp");
  std::string message;
  // The handler has to be in place before the call that opens the box. It copies the message out,
  // because the box is gone when the text is compared.
  ui.ExpectDialog("WarningRepeatBox", [&message](TDialogDriver& box) {
    EXPECT_EQ(box.Dialog().GetCaption(), "Age");
    EXPECT_FALSE(box.IsEnabled(IDCANCEL) && box.Dialog().GetControlWidget(IDCANCEL)->isVisible());
    message = dynamic_cast<TWarningRepeatDlg&>(box.Dialog()).GetMessage();
    box.Click(IDOK);
  });
  page->ShowStandardSelectionNag("AgeSelectVarNagText", "SelectOnlyKnownAge", "Age");
  EXPECT_EQ(message, "WARNING!\n\nOnly known ages are selected.\n");
}

}  // namespace
}  // namespace session_test
