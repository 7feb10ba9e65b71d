// The find-variable dialog over the statement tests' database, and the two edits of the selection statements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/dictionary/dictionary_templates.h"
#include "client/dictionary/find_var_dialog.h"
#include "client/dictionary/statement_edits.h"
#include "library/files/qm_field.h"
#include "platform/ui/dialog_template.h"
#include "tests/engine/subset/subset_database.h"
#include "tests/support/ui/scripted_modal_host.h"
#include "tests/support/ui/ui_test_support.h"

namespace {

using subset_test::SubsetFixture;

class FindVarDialogTest : public SubsetFixture {
 protected:
  FindVarDialogTest() { RegisterDictionaryTemplates(); }

  // The rows after typing text: first column, "|", second column.
  static std::vector<std::string> Rows(TDialogDriver& d) {
    std::vector<std::string> rows;
    // Casting to a reference makes a control of another type throw instead of yielding no rows.
    const auto& list = dynamic_cast<const TListWindow&>(*d.Dialog().ChildWithId(TFindVarDialog::kResultsId));
    for (int row = 0; row < list.GetItemCount(); ++row) {
      rows.push_back(list.GetItemText(row, 0) + "|" + list.GetItemText(row, 1));
    }
    return rows;
  }

  TScriptedModalHost ui_;
};

// Runs a series of searches in one open dialog, so each new text must also replace the rows of the
// one before: "years" has to clear the row that "lung" left.
TEST_F(FindVarDialogTest, FindsVariablesByNameOrTheirFirstMatchingLabel) {
  ASSERT_TRUE(OpenDatabase(0));
  // Hidden before the dialog is built, so that the "years" search below has a field it must leave
  // out.
  database_.GetFieldByName("Year", false, true)->SetHidden(true);
  struct Case {
    const char* text;
    std::vector<std::string> rows;
  };
  // Two letters find nothing although "AGE" finds two names, which also shows that case is
  // ignored. A match on the name leaves the second column empty. "ale" occurs in both Male and
  // Female, yet Sex gets a single row with the first of them.
  const std::vector<Case> cases{
      {"ag", {}},
      {"AGE", {"Age|", "Age Groups|"}},
      {"ale", {"Sex|Male"}},
      {"lung", {"Site|Lung"}},
      {"years", {}},  // a hidden field never shows
      {"nothing at all", {}},
  };
  TFindVarDialog dialog(nullptr, database_);
  ui_.ExpectDialog("FindVarBox", [&](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Find Variable");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      d.SetText(TFindVarDialog::kSearchId, c.text);
      EXPECT_EQ(Rows(d), c.rows);
      EXPECT_FALSE(d.IsEnabled(IDOK)) << "nothing selected yet";
    }
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  // Cancelling leaves the category at 0, which differs from the -1 reported for a chosen field
  // without a category.
  EXPECT_EQ(dialog.GetCategoryNumber(), 0);
}

// Each case gets a fresh dialog, tries to confirm with nothing selected, then picks the first row
// by double click or by OK. Name and category are read after Execute returns, so they must outlast
// the dialog's closing.
TEST_F(FindVarDialogTest, ChoosesTheSelectedVariableWithItsCategory) {
  ASSERT_TRUE(OpenDatabase(0));
  struct Case {
    const char* text;
    bool doubleClick;
    const char* name;
    int16_t category;
  };
  const Case cases[] = {
      {"colon", false, "Site", 2},
      {"female", true, "Sex", 1},
      {"patient", false, "Patient ID", -1},  // a field without a category
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TFindVarDialog dialog(nullptr, database_);
    ui_.ExpectDialog("FindVarBox", [&](TDialogDriver& d) {
      d.SetText(TFindVarDialog::kSearchId, c.text);
      ui_.ExpectBox("ALERT:\n\nA field must be selected first.", "Field Missing").WithType(MB_OK | MB_ICONEXCLAMATION);
      // The command is sent directly because OK is disabled until a row is selected. The alert has
      // to be expected beforehand, as it comes up during this call.
      d.Dialog().DoCommand(IDOK);
      EXPECT_TRUE(d.IsOpen());
      if (c.doubleClick) {
        d.ClickRow(TFindVarDialog::kResultsId, 0);  // the first press of a double click selects the row
        d.DoubleClickRow(TFindVarDialog::kResultsId, 0);
        // The script waits for the close, which may come only after further messages are pumped.
        ui_test::PumpUntil([&] { return !d.IsOpen(); });
      } else {
        d.ClickRow(TFindVarDialog::kResultsId, 0);
        EXPECT_TRUE(d.IsEnabled(IDOK));
        d.Click(IDOK);
      }
    });
    EXPECT_EQ(dialog.Execute(), IDOK);
    EXPECT_STREQ(dialog.GetFieldName(), c.name);
    EXPECT_EQ(dialog.GetCategoryNumber(), c.category);
  }
}

constexpr int kSelectionBoxId = 110;

// A page's selection box and the editor's value box in one dialog that counts the value box's messages.
class EditsBox : public TDialog {
 public:
  // Both edits are bound by id to controls of the template the test registers, so 110 and 304 must
  // agree with it.
  EditsBox() : TDialog(nullptr, "EditsBox"), selection(this, kSelectionBoxId), values(this, 304) {}

  static const TResponseTable& Table() {
    // Chaining to the base table keeps the ordinary dialog responses, such as those of OK and
    // Cancel, beside the added message.
    static const TResponseTableFor<EditsBox> table(TDialog::Table(), {Message(WM_VALUEEDITKEY, &EditsBox::KeyTold)});
    return table;
  }
  const TResponseTable& GetResponseTable() const override { return Table(); }

  TROEdit selection;
  TValueEdit values;
  int told = 0;

 private:
  TResult KeyTold(WPARAM, LPARAM) {
    ++told;
    return 0;
  }
};

TEST_F(FindVarDialogTest, TheSelectionBoxRefusesEditingAndTheValueBoxReportsEveryKey) {
  RegisterDialogTemplate({"EditsBox",
                          "Edits",
                          {200, 80},
                          kDialogFont,
                          {{kSelectionBoxId, kEdit | kMultiLine | kReadOnly | kBorder, "", {4, 4, 120, 30}},
                           {304, kEdit | kBorder | kAutoHScroll, "", {4, 40, 120, 12}},
                           {IDOK, kDefPushButton, "OK", {140, 4, 50, 14}},
                           {IDCANCEL, kPushButton, "Cancel", {140, 22, 50, 14}}}});
  // Built outside the script so that the script can reach its two edits and the counter directly.
  EditsBox box;
  ui_.ExpectDialog("EditsBox", [&](TDialogDriver& d) {
    for (const uint32_t command : {CM_EDITUNDO, CM_EDITCUT, CM_EDITPASTE}) {
      TCommandEnabler enabler(command);
      // True means the box answered the request itself, and the enabler must then read disabled,
      // so undo, cut and paste are all refused.
      EXPECT_TRUE(box.selection.DoCommandEnable(enabler));
      EXPECT_FALSE(enabler.IsEnabled()) << command;
    }
    box.selection.SetText("{Tumor.Site}='Lung'");
    box.selection.SetFocus();
    // Escape would normally cancel a dialog, so the box has to swallow the key while it has the
    // focus.
    d.Key(VK_ESCAPE);
    EXPECT_TRUE(d.IsOpen()) << "Escape does nothing in the selection box";

    d.Type(304, "1-5");
    // One message per typed character: "1-5" gives three. The left arrow below makes it four
    // although it changes no text.
    EXPECT_EQ(box.told, 3);
    EXPECT_EQ(d.GetText(304), "1-5");
    d.Key(VK_LEFT);
    EXPECT_EQ(box.told, 4);
    d.Click(IDOK);
  });
  EXPECT_EQ(box.Execute(), IDOK);
}

}  // namespace
