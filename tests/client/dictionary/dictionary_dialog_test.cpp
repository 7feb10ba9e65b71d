// The dictionary dialog over session windows on the generated database with user-defined variables of each kind:
// the buttons per selection, the initial selection, Create, Edit, Delete and Merge through their editors with the
// change applied to this session or to every session of the database, Find, and the session window's Dictionary
// command refreshing the windows of the database after a change.
#include "client/dictionary/dictionary_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "client/dictionary/edit_variable_dialog.h"
#include "client/dictionary/find_var_dialog.h"
#include "client/dictionary/merge_dialog.h"
#include "client/dictionary/search_dlg.h"
#include "client/dictionary/variable_editors.h"
#include "client/shell/field_trees.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/catalog/variable_flags.h"
#include "engine/session/statistic_codes.h"
#include "engine/subset/dict_update.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_dict.h"
#include "platform/ui/application.h"
#include "platform/ui/list_window.h"
#include "tests/client/dictionary/editor_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using D = TDictionaryDialog;
using TreePath = std::vector<std::string>;

// Dispatches the messages already waiting, so that anything the dialog has put off to the message
// loop is done before the next check.
void Pump() {
  TApplication::Current()->PumpWaitingMessages();
}

// The tree's selected variable as "category/name", or "" without one.
std::string SelectedVariable(TDialogDriver& d) {
  // The cast to a reference throws if the control is of another type, so a wrong id ends the test
  // instead of reading as an empty selection.
  auto& tree = dynamic_cast<TCategoryFldListBox&>(*d.Dialog().ChildWithId(D::kTreeId));
  TFieldSelection selection;
  return tree.GetSelectedField(selection) < 0 ? "" : selection.groupName + "/" + selection.name;
}

// Gives the tests two user-defined variables and the lookups to follow them. AddVariables works on
// one window's database object, so a test that needs the variables in two sessions calls it for
// both.
class DictionaryDialogTest : public EditorFixture {
 protected:
  // A regrouping of Sex, and a merged variable "Women" on Sex.
  static void AddVariables(TTestSessionWindow& window, bool saved) {
    TObDatabase& database = *window.Dialog().Database;
    // The single line "1-2" puts both codes of Sex under one label.
    UserVarStruct grouped;
    grouped.name = "Sex Groups";
    grouped.baseName = "Sex";
    grouped.format.SetName("Sex Groups");
    grouped.format.AddLine("1-2", "Both");
    // This flag decides how far a later deletion reaches: a variable that is not saved goes from
    // this session only, a saved one from every session of the database.
    grouped.saveToFile = saved;
    // An ASSERT in a helper returns from the helper only. A failure here is reported, but the
    // calling test runs on without the variables.
    ASSERT_TRUE(database.AddUserVariable(grouped));
    UserVarStruct merged;
    merged.name = "Women";
    // A merged variable carries two formats whose lines pair up by value. In format the label
    // holds the grouping's name and the readable condition, joined by "~"; in mergedFormat line
    // "1" holds the same condition by code, so 'Female' there is 2 here.
    merged.variableKind = UserVarStruct::kMergedKind;
    merged.format.SetName("Women");
    merged.format.AddLine("1", "Women~{Demographics.Sex} = 'Female'");
    merged.mergedFormat.SetName("MergedVar~Women");
    merged.mergedFormat.AddLine("1", "{main.Sex} = 2");
    merged.saveToFile = saved;
    ASSERT_TRUE(database.AddUserVariable(merged));
  }
  // Asks the session's own database object, so two windows on one database can give different
  // answers for a variable that is not saved.
  static bool Has(TTestSessionWindow& window, const char* name) {
    return window.Dialog().Database->GetFieldByName(name, false, false) != nullptr;
  }
  // The built-in categories are counted back from the end of the list. With 10 categories an
  // enumerator of 0 gives index 9 and one of 2 gives index 7, so the names are found however many
  // categories come before them.
  static std::string Category(TTestSessionWindow& window, TBuiltInCategory category) {
    TObDatabase& database = *window.Dialog().Database;
    return database.GetCategoryName(static_cast<uint16_t>(database.GetNumCategories(false) - category - 1));
  }
};

// All cases run in one open dialog, each starting from the selection the case before it left. The
// case with the empty path must stay first, because it checks the buttons before anything has been
// clicked.
TEST_F(DictionaryDialogTest, TheButtonsFollowTheSelection) {
  TTestSessionWindow& window = SessionWindow();
  AddVariables(window, false);
  // A numeric user-defined variable, and one saved in the dictionary.
  for (const auto& [name, base, saved] :
       {std::tuple{"ID Groups", "Patient ID", false}, std::tuple{"Saved Groups", "Sex", true}}) {
    UserVarStruct definition;
    definition.name = name;
    definition.baseName = base;
    definition.format.SetName(name);
    definition.format.AddLine("1-2", "Low");
    definition.saveToFile = saved;
    ASSERT_TRUE(window.Dialog().Database->AddUserVariable(definition));
  }
  // Guards the setup: the case for "ID Groups" is there to cover a numeric variable, and would
  // prove nothing new if the type were another.
  ASSERT_EQ(window.Dialog().Database->GetFieldByName("ID Groups", false, false)->GetType(), 'N');
  const std::string userDefined = Category(window, kUserDefinedCategory);
  const std::string merged = Category(window, kMergedCategory);
  struct Case {
    TreePath path;
    bool create;
    bool edit;
  };
  // A category and "Patient ID" allow neither command, a system variable such as Sex allows Create
  // only, and the user-defined and merged ones allow both. There is no column for Delete, since it
  // must agree with Edit.
  const std::vector<Case> cases = {
      {{}, false, false},
      {{"Demographics"}, false, false},
      {{"Record Identification", "Patient ID"}, false, false},
      {{"Demographics", "Sex"}, true, false},
      {{userDefined, "Sex Groups"}, true, true},
      {{userDefined, "ID Groups"}, true, true},
      {{userDefined, "Saved Groups"}, true, true},
      {{merged, "Women"}, true, true},
  };
  D dialog(window.Dialog(), nullptr);
  ui.ExpectDialog("DictionaryMainBox", [&](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Dictionary");
    EXPECT_EQ(d.GetText(D::kTitleId), window.Dialog().Database->GetDisplayName().GetCString());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path.empty() ? "nothing" : c.path.back());
      if (!c.path.empty()) {
        d.ClickTreeItem(D::kTreeId, c.path);
      }
      EXPECT_EQ(d.IsEnabled(D::kCreateId), c.create);
      EXPECT_EQ(d.IsEnabled(D::kEditId), c.edit);
      EXPECT_EQ(d.IsEnabled(D::kDeleteId), c.edit);
      // These five do not depend on the selection, so they are checked again for every case.
      for (const int always : {D::kMergeId, D::kImportId, D::kCategoriesId, D::kFindId, D::kExportId}) {
        EXPECT_TRUE(d.IsEnabled(always)) << always;
      }
      // The Delete key must be as dead as the disabled button. No message box is scripted here, so
      // a question would come up unexpected.
      if (!c.create && !c.edit) {
        d.Focus(D::kTreeId);
        d.Key(VK_DELETE);
        Pump();
      }
    }
    d.Click(IDOK);
  });
  dialog.Execute();
  EXPECT_TRUE(ui.Done()) << "neither a double click nor the Delete key asked anything";
  // Moving the selection alone must not count as a change to the dictionary.
  EXPECT_FALSE(dialog.GetChanged());
}

TEST_F(DictionaryDialogTest, TheInitialSelectionAndExportOnlyWithAVariableThatIsNotCalculated) {
  TTestSessionWindow& window = SessionWindow();
  TObDatabase& database = *window.Dialog().Database;
  // The category number in a selection is one-based: the category at index 0 is given as 1, and 0
  // stands for not found. The cast and int16_t{0} keep both returns of one type, which a lambda
  // without a declared return type needs.
  const int16_t demographics = [&] {
    for (uint16_t n = 0; n < database.GetNumCategories(true); ++n) {
      if (std::string(database.GetCategoryName(n)) == "Demographics") {
        return static_cast<int16_t>(n + 1);
      }
    }
    return int16_t{0};
  }();
  struct Case {
    TFieldSelection initial;
    std::string selected;
  };
  // A name with its category selects the variable, a category without a name selects no variable,
  // and a name with category -1 selects nothing even though Sex exists.
  for (const Case& c : {Case{{"Sex", demographics, ""}, "Demographics/Sex"}, Case{{"", demographics, ""}, ""},
                        Case{{"Sex", -1, ""}, ""}}) {
    // The dialog gets a pointer into the list of cases, which lives until the loop ends and so
    // outlasts the dialog.
    D dialog(window.Dialog(), &c.initial);
    ui.ExpectDialog("DictionaryMainBox", [&](TDialogDriver& d) {
      EXPECT_EQ(SelectedVariable(d), c.selected);
      EXPECT_TRUE(d.IsEnabled(D::kExportId)) << "the system-supplied variables";
      d.Click(IDOK);
    });
    dialog.Execute();
  }
  // The patients' database has no extra variable.
  TTestSessionWindow& patients = SessionWindow(statistic_codes::kFrequency, 2);
  D dialog(patients.Dialog(), nullptr);
  ui.ExpectDialog("DictionaryMainBox", [&](TDialogDriver& d) {
    // Export is off here with nothing selected, while the first database enables it in the same
    // state, so it depends on the variables present and not on the selection.
    EXPECT_FALSE(d.IsEnabled(D::kExportId));
    d.Click(IDOK);
  });
  dialog.Execute();
}

// The same deletion runs twice, for variables kept in the session only and for saved ones; the
// difference shows in the second window, which the dialog was not opened from.
TEST_F(DictionaryDialogTest, DeletingChangesThisSessionOrEverySessionOfTheDatabase) {
  for (const bool saved : {false, true}) {
    SCOPED_TRACE(saved ? "saved" : "session only");
    TTestSessionWindow& first = SessionWindow();
    TTestSessionWindow& second = SessionWindow();
    AddVariables(first, saved);
    // The second session needs the variables before the dialog opens. Otherwise a missing "Women"
    // at the end would not show that the deletion had reached it.
    AddVariables(second, saved);
    const std::string merged = Category(first, kMergedCategory);
    D dialog(first.Dialog(), nullptr);
    ui.ExpectDialog("DictionaryMainBox", [&](TDialogDriver& d) {
      d.ClickTreeItem(D::kTreeId, {merged, "Women"});
      // Answering No must leave both the variable and the tree's selection alone; the Delete key
      // further down relies on "Women" still being selected.
      ui.ExpectBox("ALERT:\n\nYou are about to remove the field 'Women'.\n\nAre you sure?", "Delete Variable")
          .WithType(MB_YESNO | MB_ICONQUESTION)
          .Answer(IDNO);
      d.Click(D::kDeleteId);
      EXPECT_TRUE(Has(first, "Women"));
      ui.ExpectBox("ALERT:\n\nYou are about to remove the field 'Women'.\n\nAre you sure?", "Delete Variable")
          .Answer(IDYES);
      // Keys go to the control with the focus, and the click on the button may have moved it away
      // from the tree.
      d.Focus(D::kTreeId);
      d.Key(VK_DELETE);
      Pump();
      // Checks only that the deleted variable is no longer selected, and leaves open what is
      // selected in its place.
      EXPECT_EQ(SelectedVariable(d).find("Women"), std::string::npos);
      d.Click(IDOK);
    });
    dialog.Execute();
    EXPECT_TRUE(ui.Done());
    EXPECT_TRUE(dialog.GetChanged());
    EXPECT_FALSE(Has(first, "Women"));
    // With saved false the second session keeps "Women"; with saved true it loses it as well.
    EXPECT_EQ(Has(second, "Women"), !saved);
    EXPECT_TRUE(Has(first, "Sex Groups"));
    // Closes this pass's windows, so that the saved deletion of the next pass meets only the two
    // sessions opened for it.
    CloseSessionWindows();
  }
}

TEST_F(DictionaryDialogTest, CreateEditAndMergeRunTheirEditorsAndSelectTheResult) {
  TTestSessionWindow& window = SessionWindow();
  AddVariables(window, false);
  const std::string userDefined = Category(window, kUserDefinedCategory);
  const std::string merged = Category(window, kMergedCategory);
  D dialog(window.Dialog(), nullptr);
  ui.ExpectDialog("DictionaryMainBox", [&](TDialogDriver& d) {
    // Create on a system variable: a new grouped variable over it.
    d.ClickTreeItem(D::kTreeId, {"Demographics", "Race"});
    // A modal box has to be scripted before the click that opens it, because the click does not
    // return until the box has closed.
    ui.ExpectDialog("DictionaryModifyBox", [](TDialogDriver& editor) {
      EXPECT_TRUE(editor.IsEnabled(TEditVariableDialog::kNameId));
      editor.SetText(TEditVariableDialog::kNameId, "Race Copy");
      // Only a name is typed, yet OK is accepted. As the editor refuses a variable without
      // groupings, it must have opened with groupings taken from Race.
      editor.Click(IDOK);
    });
    d.Click(D::kCreateId);
    EXPECT_TRUE(Has(window, "Race Copy"));
    // No category was chosen in the editor, so the new variable lands in the built-in user-defined
    // category and is selected there.
    EXPECT_EQ(SelectedVariable(d), userDefined + "/Race Copy");

    // Edit of the merged variable: its editor with its groupings; Cancel changes nothing.
    d.ClickTreeItem(D::kTreeId, {merged, "Women"});
    ui.ExpectDialog("MergeVariableBox", [](TDialogDriver& editor) {
      EXPECT_FALSE(editor.IsEnabled(TMergeDialog::kNameId));
      const auto& list =
          dynamic_cast<const TListWindow&>(*editor.Dialog().ChildWithId(TMergeDialog::kMergedGroupingsId));
      // One row for the one line that AddVariables gave the merged variable.
      EXPECT_EQ(list.GetItemCount(), 1);
      editor.Click(IDCANCEL);
    });
    d.Click(D::kEditId);

    // Merge: a new merged variable, selected under "Merged".
    ui.ExpectDialog("MergeVariableBox", [&](TDialogDriver& editor) {
      // This script is nested because the search box opens from the Add button of the merge
      // editor, while that editor's own script is still running.
      ui.ExpectDialog("SEARCH", [](TDialogDriver& statement) {
        statement.ClickTreeItem(TSearchDlg::kTreeId, {"Demographics", "Sex"});
        statement.SelectItems(TSearchDlg::kValuesId, {0});
        statement.Click(TSearchDlg::kOkId);
      });
      editor.Click(TMergeDialog::kAddId);
      // Add leaves the new grouping's name open for editing. The first Pump lets that edit open
      // before the label is typed, the second lets it finish before the variable's name is set.
      Pump();
      editor.TypeLabel(TMergeDialog::kMergedGroupingsId, "First");
      Pump();
      editor.SetText(TMergeDialog::kNameId, "New Merged");
      editor.Click(IDOK);
    });
    d.Click(D::kMergeId);
    EXPECT_EQ(SelectedVariable(d), merged + "/New Merged");
    d.Click(IDOK);
  });
  dialog.Execute();
  EXPECT_TRUE(ui.Done());
  EXPECT_TRUE(dialog.GetChanged());
  const QmField* field = window.Dialog().Database->GetFieldByName("New Merged", false, false);
  ASSERT_NE(field, nullptr);
  // Tests the one bit only, since the field may carry other flags beside it.
  EXPECT_NE(field->GetFlags(false) & kFieldMerged, 0U);
}

TEST_F(DictionaryDialogTest, AMissingFormatAUserCategoryAndTheCategoriesDialog) {
  TTestSessionWindow& window = SessionWindow();
  TObDatabase& database = *window.Dialog().Database;
  AddVariables(window, false);
  UserVarStruct screened;
  screened.name = "Screened";
  screened.baseName = "Sex";
  screened.format.SetName("Screened");
  screened.format.AddLine("1-2", "Both");
  // Naming a category here is enough to make it exist: the editor offers "Screening" below, and
  // the tree shows it as "User - Screening".
  screened.categoryName = "Screening";
  ASSERT_TRUE(database.AddUserVariable(screened));
  // Takes away the format but not the variable. "Sex Groups" is still listed and can be selected,
  // but the lines that Create and Edit start from are gone.
  database.GetUserFormatDict().DeleteFormat("Sex Groups");
  const std::string userDefined = Category(window, kUserDefinedCategory);
  D dialog(window.Dialog(), nullptr);
  ui.ExpectDialog("DictionaryMainBox", [&](TDialogDriver& d) {
    d.ClickTreeItem(D::kTreeId, {userDefined, "Sex Groups"});
    // Both commands stop at the same message, with the caption "Create" in either case, and no
    // editor opens.
    for (const int command : {D::kCreateId, D::kEditId}) {
      ui.ExpectBox("ERROR:\n\nCould not find original format.", "Create").WithType(MB_OK | MB_ICONSTOP);
      d.Click(command);
    }
    EXPECT_FALSE(dialog.GetChanged());

    // A variable made under a user category is in the tree, but not selected.
    d.ClickTreeItem(D::kTreeId, {"Demographics", "Sex"});
    ui.ExpectDialog("DictionaryModifyBox", [](TDialogDriver& editor) {
      editor.SetText(TEditVariableDialog::kNameId, "Sex Screened");
      editor.SelectString(TEditVariableDialog::kCategoryId, "Screening");
      editor.Click(IDOK);
    });
    d.Click(D::kCreateId);
    EXPECT_TRUE(Has(window, "Sex Screened"));
    EXPECT_EQ(SelectedVariable(d), "");
    // This click doubles as the check that the variable is in the tree under its user category, as
    // the path has to be found.
    d.ClickTreeItem(D::kTreeId, {"User - Screening", "Sex Screened"});

    ui.ExpectDialog("ObCategoryBox", [](TDialogDriver& categories) { categories.Click(IDOK); });
    d.Click(D::kCategoriesId);
    d.Click(IDOK);
  });
  dialog.Execute();
  EXPECT_TRUE(ui.Done());
  // The change comes from creating "Sex Screened"; the two refused commands had left the flag
  // false.
  EXPECT_TRUE(dialog.GetChanged());
}

TEST_F(DictionaryDialogTest, FindSelectsTheVariableFound) {
  TTestSessionWindow& window = SessionWindow();
  D dialog(window.Dialog(), nullptr);
  ui.ExpectDialog("DictionaryMainBox", [&](TDialogDriver& d) {
    ui.ExpectDialog("FindVarBox", [](TDialogDriver& find) {
      find.SetText(TFindVarDialog::kSearchId, "Race");
      // Takes the first hit for "Race"; OK then hands it back to the dictionary dialog, which
      // selects it in the tree.
      find.ClickRow(TFindVarDialog::kResultsId, 0);
      find.Click(IDOK);
    });
    d.Click(D::kFindId);
    EXPECT_EQ(SelectedVariable(d), "Demographics/Race");
    d.Click(IDOK);
  });
  dialog.Execute();
  EXPECT_TRUE(ui.Done());
}

TEST_F(DictionaryDialogTest, AChangeRefreshesEveryWindowOfTheDatabaseAndNoOther) {
  // The dialog is opened here by the session window's own command and not by the test, so the
  // editors are registered first. The last line of the test clears them again, so that the
  // registration does not outlast it.
  InstallVariableEditors();
  TTestSessionWindow& first = SessionWindow();
  SessionWindow();
  // The first two windows share a database and this one is on another. Its return value is not
  // needed, as the log shows which windows were told of a change.
  SessionWindow(statistic_codes::kFrequency, 2);
  AddVariables(first, false);
  const std::string merged = Category(first, kMergedCategory);
  for (const bool change : {false, true}) {
    // Each pass counts only its own entries, without those left by the setup or by the pass
    // before.
    log.clear();
    ui.ExpectDialog("DictionaryMainBox", [&](TDialogDriver& d) {
      if (change) {
        d.ClickTreeItem(D::kTreeId, {merged, "Women"});
        ui.ExpectBox("ALERT:\n\nYou are about to remove the field 'Women'.\n\nAre you sure?", "Delete Variable")
            .Answer(IDYES);
        d.Click(D::kDeleteId);
      }
      d.Click(IDOK);
    });
    first.Dialog().ShowDictionary(nullptr);
    EXPECT_TRUE(ui.Done());
    // Two entries are one for each window of the changed database. The window on the other
    // database would make it three, and closing the dialog without a change gives none.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Page0 database changed"), change ? 2 : 0);
  }
  SetDictionaryEditors(nullptr);
}

}  // namespace
}  // namespace session_test
