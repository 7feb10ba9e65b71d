// The user-category dialog over session windows on the generated database: new names, the refused renames (each
// reopening the edit), deleting and renaming with the variables' categories kept, the lists and buttons, and OK
// reaching the user's dictionary and every session window of the database but no other.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/dictionary/dictionary_templates.h"
#include "client/dictionary/var_category_dialog.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/session/statistic_codes.h"
#include "library/files/qm_field.h"
#include "library/io/qm_ini_file.h"
#include "platform/ui/application.h"
#include "tests/client/sessionui/common/session_fixture.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using D = TVarCategoryDialog;

// The fixture opens session windows on generated databases, and each test queues its steps with
// ui.ExpectDialog before it calls Execute, which runs the dialog and plays those steps inside it.
// What the user would see is checked within the steps; what OK or Cancel left behind is checked
// after Execute has returned, through CategoryOf for a window's database and UserFileValue for the
// file on disk. The two are read apart because a variable may be regrouped in the database and
// still have no entry in the file.
class VarCategoryDialogTest : public SessionFixture {
 protected:
  VarCategoryDialogTest() { RegisterDictionaryTemplates(); }
  // The windows are closed here, while the base fixture they came from is still whole.
  ~VarCategoryDialogTest() override { CloseSessionWindows(); }

  // A regrouping of Sex in the window's database, saved in the user's dictionary or not.
  static void AddVariable(TMDISession& window, const char* name, const char* category, bool saved) {
    // The format joins values 1 and 2 of Sex into one group. An empty category puts the variable
    // in the default one, as the first test shows with "Sex Both".
    UserVarStruct definition;
    definition.name = name;
    definition.baseName = "Sex";
    definition.format.SetName(name);
    definition.format.AddLine("1-2", "Both");
    definition.categoryName = category;
    definition.saveToFile = saved;
    // ASSERT_TRUE returns from this helper only: a refused definition marks the test as failed,
    // but the test itself runs on.
    ASSERT_TRUE(window.Dialog().Database->AddUserVariable(definition));
  }
  // A field's category number is one higher than the index GetCategoryName takes, hence the
  // subtraction. The variable must exist in the window's database, since the field is used without
  // a check.
  static std::string CategoryOf(TMDISession& window, const char* name) {
    TObDatabase& database = *window.Dialog().Database;
    const QmField* field = database.GetFieldByName(name, true, true);
    return database.GetCategoryName(static_cast<uint16_t>(field->GetCategory() - 1));
  }
  // A click that opens the edit of a category's name, which the dialog posts.
  static void ClickToEdit(TDialogDriver& d, int id) {
    // The click only queues the opening of the edit, so the waiting messages are pumped before
    // returning; otherwise the caller would type while no edit is open.
    d.Click(id);
    TApplication::Current()->PumpWaitingMessages();
  }
  // Types a category's name; the dialog posts what follows.
  static void TypeName(TDialogDriver& d, const std::string& text, bool commit = true) {
    // With commit false the edit is abandoned, as by Escape, and the text is not taken.
    d.TypeLabel(D::kCategoriesId, text, commit);
    TApplication::Current()->PumpWaitingMessages();
  }
  // Gives the list's first column from top to bottom, so a comparison checks the order as well as
  // the names. The default category shows here with a leading blank, " User-Defined", while the
  // database names it without one.
  static std::vector<std::string> Categories(TDialogDriver& d) {
    // The cast is to a reference, so a control of another kind throws std::bad_cast instead of
    // giving a null pointer.
    const auto& list = dynamic_cast<const TListWindow&>(*d.Dialog().ChildWithId(D::kCategoriesId));
    std::vector<std::string> rows;
    for (int row = 0; row < list.GetItemCount(); ++row) {
      rows.push_back(list.GetItemText(row, 0));
    }
    return rows;
  }
  static std::string UserFileValue(TMDISession& window, const char* name) {
    // The file is opened afresh on each call, so the answer is what was written to disk and not
    // what the database holds in memory.
    QmIniFile file(window.Dialog().Database->GetUserFormatDict().GetName(), true, false, kCatalogIniOpenMode);
    const int32_t index = file.GetSectionIndex("Categories", 0, false);
    // A missing section and a missing entry both give "(none)"; a check against it cannot tell the
    // two apart.
    return index < 0 ? "(none)" : file.GetSection(index)->GetString(name, "(none)");
  }
};

TEST_F(VarCategoryDialogTest, NewNamesAndRefusedRenames) {
  TTestSessionWindow& window = SessionWindow();
  AddVariable(window, "Sex Both", "", true);
  D dialog(nullptr, window.Dialog());
  const std::string blanks = "ALERT:\n\nThe category name can not be all blanks.";
  ui.ExpectDialog("ObCategoryBox", [&](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "User Variable Categories");
    // The dialog opens with the default category selected: its variable is listed, and nothing in
    // it can be renamed, deleted or moved out.
    EXPECT_EQ(Categories(d), (std::vector<std::string>{" User-Defined"}));
    EXPECT_FALSE(d.IsEnabled(D::kRenameId));
    EXPECT_FALSE(d.IsEnabled(D::kDeleteId));
    EXPECT_FALSE(d.IsEnabled(D::kMoveOutId));
    EXPECT_EQ(d.GetItems(D::kCategoryVariablesId), (std::vector<std::string>{"Sex Both"}));

    ClickToEdit(d, D::kAddId);
    TypeName(d, "Untitled2");
    ClickToEdit(d, D::kAddId);
    TypeName(d, "Users");
    ClickToEdit(d, D::kAddId);
    // Abandoning the edit keeps the new category under the name it was offered. That name is
    // Untitled4 and not Untitled3, which fits offers of 1, 3 and 4, with 2 passed over because the
    // first category had already taken it.
    TypeName(d, "", false);
    EXPECT_EQ(Categories(d), (std::vector<std::string>{" User-Defined", "Untitled2", "Untitled4", "Users"}))
        << "the counter skips a name already given";
    EXPECT_TRUE(d.IsEnabled(D::kRenameId));

    struct Case {
      std::string typed;
      std::string alert;
    };
    // "users" collides with the "Users" added above, so the search for an existing name ignores
    // case.
    const std::vector<Case> refusals{
        {"   ", blanks},
        {"a'b",
         "ALERT:\n\nInvalid category name.\nSingle quotes, tildes, equal signs and square brackets are not "
         "allowed."},
        {"{x}",
         "ALERT:\n\nInvalid category name.\nSingle quotes, tildes, equal signs and square brackets are not "
         "allowed."},
        {"users", "ALERT:\n\nThe specified category name already exists."},
    };
    // Row 1 is Untitled2. A refused name must leave it there, so each round can start from the
    // same row.
    d.ClickRow(D::kCategoriesId, 1);
    for (const Case& c : refusals) {
      SCOPED_TRACE(c.typed);
      ClickToEdit(d, D::kRenameId);
      // The box is queued before the name is typed, because the alert comes up while TypeName
      // pumps the messages. Done then confirms that it was really shown before the next round
      // queues its own.
      ui.ExpectBox(c.alert, "Rename Category").WithType(MB_OK | MB_ICONEXCLAMATION);
      TypeName(d, c.typed);
      EXPECT_TRUE(ui.Done());
      TypeName(d, "", false);  // the edit reopened; Escape leaves it
      EXPECT_EQ(Categories(d)[1], "Untitled2");
    }
    EXPECT_EQ(Categories(d).size(), 4u);

    // Unlike the refusals, this alert only informs: 45 letters are cut to 41 and the rename goes
    // through. The row stays at 1, as a name of A's sorts before the Untitled and Users rows.
    ui.ExpectBox("ALERT:\n\nCategory name truncated to 41 characters.", "Rename Category");
    d.ClickRow(D::kCategoriesId, 1);
    ClickToEdit(d, D::kRenameId);
    TypeName(d, std::string(45, 'A'));
    EXPECT_EQ(Categories(d)[1], std::string(41, 'A'));

    ui.ExpectBox("ALERT:\n\nThe default \"User-Defined\" category is required and can not be changed.",
                 "Rename Category");
    // The edit is started on the list itself, because the Rename button is disabled for the
    // default category. The refusal must therefore come from the check of the typed name, and it
    // reopens the edit like the others, so a second TypeName abandons it.
    dynamic_cast<TListWindow&>(*d.Dialog().ChildWithId(D::kCategoriesId)).EditLabel(0);
    TypeName(d, "Other");
    TypeName(d, "", false);
    EXPECT_EQ(Categories(d)[0], " User-Defined");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_EQ(window.Dialog().Database->GetNumCategories(true), window.Dialog().Database->GetNumCategories(false))
      << "Cancel changes nothing";
}

TEST_F(VarCategoryDialogTest, MovingDeletingAndRenamingKeepCategoriesAndOkReachesTheDatabasesWindows) {
  TTestSessionWindow& first = SessionWindow();
  TTestSessionWindow& second = SessionWindow();
  // This window stands for a database that OK must leave alone. Its Alpha has the same name and
  // category as in the first two, so a change matched by name alone would show up here.
  TTestSessionWindow& other = SessionWindow(statistic_codes::kFrequency, 2);
  for (TMDISession* window : {static_cast<TMDISession*>(&first), static_cast<TMDISession*>(&second)}) {
    AddVariable(*window, "Alpha", "Mine", true);
    AddVariable(*window, "Beta", "Zed", true);
  }
  // Gamma exists in the first window only and is not saved to the file, which separates what OK
  // does to a session from what it writes.
  AddVariable(first, "Gamma", "", false);
  AddVariable(other, "Alpha", "Mine", false);
  D dialog(nullptr, first.Dialog());
  ui.ExpectDialog("ObCategoryBox", [&](TDialogDriver& d) {
    EXPECT_EQ(Categories(d), (std::vector<std::string>{" User-Defined", "Mine", "Zed"}));
    EXPECT_EQ(d.GetItems(D::kCategoryVariablesId), (std::vector<std::string>{"Gamma"}));
    EXPECT_EQ(d.GetItems(D::kAvailableVariablesId), (std::vector<std::string>{"* Alpha", "* Beta"}));
    EXPECT_TRUE(d.IsEnabled(D::kMoveInId));
    EXPECT_FALSE(d.IsEnabled(D::kMoveOutId)) << "never out of the default category";

    // Gamma into Mine, then Mine renamed to sort after Zed.
    d.ClickRow(D::kCategoriesId, 1);
    EXPECT_EQ(d.GetItems(D::kCategoryVariablesId), (std::vector<std::string>{"Alpha"}));
    // With Mine selected, the available variables are Beta at row 0 and Gamma at row 1.
    d.SelectItems(D::kAvailableVariablesId, {1});
    d.Click(D::kMoveInId);
    EXPECT_EQ(d.GetItems(D::kCategoryVariablesId), (std::vector<std::string>{"Alpha", "Gamma"}));
    EXPECT_TRUE(d.IsEnabled(D::kMoveOutId));
    ClickToEdit(d, D::kRenameId);
    // The blanks around the name are dropped, and the renamed row moves from 1 to 2. Both rows are
    // then clicked to prove that the variables followed their category and not the row number.
    TypeName(d, "  Zz Top ");
    EXPECT_EQ(Categories(d), (std::vector<std::string>{" User-Defined", "Zed", "Zz Top"}));
    d.ClickRow(D::kCategoriesId, 1);
    EXPECT_EQ(d.GetItems(D::kCategoryVariablesId), (std::vector<std::string>{"Beta"}));
    d.ClickRow(D::kCategoriesId, 2);
    EXPECT_EQ(d.GetItems(D::kCategoryVariablesId), (std::vector<std::string>{"Alpha", "Gamma"}));

    // Deleting Zed with the default category selected too: Beta returns to the default.
    d.ClickRow(D::kCategoriesId, 0);
    // The control key adds row 1 to the selection and keeps row 0. The delete must pass over the
    // default category and still remove Zed.
    d.ClickRow(D::kCategoriesId, 1, MK_CONTROL);
    d.Click(D::kDeleteId);
    EXPECT_EQ(Categories(d), (std::vector<std::string>{" User-Defined", "Zz Top"}));
    EXPECT_EQ(d.GetItems(D::kCategoryVariablesId), (std::vector<std::string>{"Beta"}));
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.Execute(), IDOK);

  // The second window was never opened in the dialog, yet its Alpha and Beta must change with the
  // first's. It has no Gamma, so there is no row for it.
  const struct {
    TMDISession* window;
    const char* name;
    const char* category;
  } cases[] = {
      {&first, "Alpha", "Zz Top"},  {&first, "Beta", "User-Defined"},  {&first, "Gamma", "Zz Top"},
      {&second, "Alpha", "Zz Top"}, {&second, "Beta", "User-Defined"}, {&other, "Alpha", "Mine"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CategoryOf(*c.window, c.name), c.category) << c.name;
  }
  EXPECT_EQ(UserFileValue(first, "Alpha"), "Zz Top");
  // Beta went back to the default category, which the file expresses by having no entry for the
  // variable.
  EXPECT_EQ(UserFileValue(first, "Beta"), "(none)");
  EXPECT_EQ(UserFileValue(first, "Gamma"), "(none)") << "a session-only variable stays out of the file";
}

// The list's own keys: Delete deletes the selected categories (never the default one), and an edit the user starts
// on a row is allowed and shows that category's variables.
TEST_F(VarCategoryDialogTest, TheDeleteKeyDeletesAndTheUsersRenameOpens) {
  TTestSessionWindow& window = SessionWindow();
  AddVariable(window, "Alpha", "Mine", true);
  AddVariable(window, "Beta", "Zed", true);
  D dialog(nullptr, window.Dialog());
  ui.ExpectDialog("ObCategoryBox", [&](TDialogDriver& d) {
    d.ClickRow(D::kCategoriesId, 0);
    d.ClickRow(D::kCategoriesId, 1, MK_CONTROL);
    d.Key(VK_DELETE);
    EXPECT_EQ(Categories(d), (std::vector<std::string>{" User-Defined", "Zed"}));
    EXPECT_EQ(d.GetItems(D::kCategoryVariablesId), (std::vector<std::string>{"Alpha"})) << "back in the default";

    d.ClickRow(D::kCategoriesId, 1);
    // The edit starts from the keyboard without the Rename button, and the name typed must still
    // be accepted.
    d.Key(VK_F1 + 1);  // F2
    TypeName(d, "Zulu");
    EXPECT_EQ(Categories(d), (std::vector<std::string>{" User-Defined", "Zulu"}));
    EXPECT_EQ(d.GetItems(D::kCategoryVariablesId), (std::vector<std::string>{"Beta"}));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
}

// OK writes the user's file before it changes any category: when the file cannot be written, the database keeps the
// categories the file still holds, in this window and in the others of the database.
TEST_F(VarCategoryDialogTest, AUserFileThatCannotBeWrittenLeavesTheCategoriesAsTheFileHasThem) {
  TTestSessionWindow& window = SessionWindow();
  TTestSessionWindow& second = SessionWindow();
  for (TMDISession* each : {static_cast<TMDISession*>(&window), static_cast<TMDISession*>(&second)}) {
    AddVariable(*each, "Alpha", "Mine", true);
  }
  TObDatabase& database = *window.Dialog().Database;
  const std::string file = database.GetUserFormatDict().GetName();
  // The content is kept because the test destroys the file below, and its last check reads the
  // file again.
  const std::string kept = io_test::ReadAll(file);
  D dialog(nullptr, window.Dialog());
  ui.ExpectDialog("ObCategoryBox", [&](TDialogDriver& d) {
    d.ClickRow(D::kCategoriesId, 1);
    ClickToEdit(d, D::kRenameId);
    TypeName(d, "Ours");
    // A folder in the file's place: it can be neither read nor replaced.
    std::filesystem::remove(file);
    // The inner folder keeps the outer one from being empty, so it cannot be removed like a plain
    // file or an empty folder. The clean-up needs remove_all for the same reason.
    std::filesystem::create_directories(file + "/held");
    d.Click(IDOK);
  });
  // The failure to write passes out of Execute to the caller, so no result code is returned.
  EXPECT_THROW(dialog.Execute(), QmException);
  std::filesystem::remove_all(file);
  io_test::WriteAll(file, kept);

  for (TMDISession* each : {static_cast<TMDISession*>(&window), static_cast<TMDISession*>(&second)}) {
    EXPECT_EQ(CategoryOf(*each, "Alpha"), "Mine");
  }
  // Reads the category list by position as well: the name itself must still be Mine, not only the
  // link from Alpha to it.
  EXPECT_STREQ(database.GetCategoryName(static_cast<uint16_t>(database.GetNumCategories(false))), "Mine");
  EXPECT_EQ(UserFileValue(window, "Alpha"), "Mine");
}

}  // namespace
}  // namespace session_test
