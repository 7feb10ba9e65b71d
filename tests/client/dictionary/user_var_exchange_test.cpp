// The dictionary's Import command over a session window's database: new, identical and differing variables with
// the overwrite question and its "to all" answers, the refused ones reported together, and the import saved to the
// dictionary; the Export command writing the chosen variables.
#include "client/dictionary/user_var_exchange.h"

#include <gtest/gtest.h>

#include <string>

#include "client/dictionary/dictionary_templates.h"
#include "client/dictionary/user_var_export_dialog.h"
#include "client/shell/rejected_var_dialog.h"
#include "client/shell/repeat_warning.h"
#include "engine/catalog/ob_database.h"
#include "library/formats/qm_format.h"
#include "tests/client/sessionui/common/session_fixture.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using X = TUserVarExportDialog;

// Feeds one import file through ImportUserVariableFile and reads back a label per variable to see
// whose definition won. What a test first adds to the session's database decides which names of
// the file are new, identical or different. The dialogs are then queued in the order they open:
// file choice, overwrite question, report of refused variables. In the file, Bad One links to the
// unknown field Nowhere and is refused. Men and Women stand against the database's Male and
// Female, so a label shows its source. Export runs the other way and compares the whole written
// file.
constexpr const char* kImportFile =
    "[Field Links]\r\nBad One=Nowhere\r\nNew One=Sex\r\nSex & Diff=Sex\r\nSex & Diff2=Sex\r\nSex Pair=Sex\r\n\r\n"
    "[Format=Bad One]\r\n1=One\r\n\r\n"
    "[Format=New One]\r\n1-2=All\r\n\r\n"
    "[Format=Sex & Diff]\r\n1=Men\r\n\r\n"
    "[Format=Sex & Diff2]\r\n2=Women\r\n\r\n"
    "[Format=Sex Pair]\r\n1-2=Both\r\n\r\n";

// The helpers named Expect only queue a script; it runs later, inside the command that opens the
// dialog. Each must therefore be called before that command.
class UserVarExchangeTest : public SessionFixture {
 protected:
  UserVarExchangeTest() { RegisterDictionaryTemplates(); }
  // Runs before the base fixture is destroyed, so the session windows are closed while what
  // SessionFixture owns still exists.
  ~UserVarExchangeTest() override { CloseSessionWindows(); }

  std::string File() {
    const std::string file = Folder("fmx") + "/import.fmx";
    io_test::WriteAll(file, kImportFile);
    return file;
  }
  // The import dialog choosing the file, with Save To Dictionary as given.
  void ExpectImportDialog(const std::string& file, bool save) {
    // The file name and the flag are captured by value, because the script runs after this
    // function has returned.
    ui.ExpectDialog("ExportUserVarBox", [this, file, save](TDialogDriver& d) {
      ui.ExpectFileSave().Choose({file});
      d.Click(X::kBrowseId);
      // The box may open in either state, so it is clicked only when it differs from the wanted
      // one; an unconditional click could turn the wanted state off.
      if (d.IsChecked(X::kSaveId) != save) {
        d.Click(X::kSaveId);
      }
      d.Click(IDOK);
    });
  }
  // Only the pointer to the name is captured, so the text must live until the dialog has run; the
  // callers pass literals. The answer is the id of the button to click.
  void ExpectQuestion(const char* name, int answer) {
    ui.ExpectDialog("YesNoRepeatBox", [name, answer](TDialogDriver& d) {
      EXPECT_EQ(d.Dialog().GetCaption(), "Duplicate Variable Name with Different Definitions");
      EXPECT_NE(d.GetText(TYesNoRepeatDlg::kMessageId)
                    .find(std::string("The variable, ") + name +
                          ", already exists in the dictionary.\nDo you wish to overwrite it?"),
                std::string::npos);
      d.Click(answer);
    });
  }
  void ExpectRejectedBadOne() {
    ui.ExpectDialog("RejectedVarBox", [](TDialogDriver& d) {
      EXPECT_EQ(d.Dialog().GetCaption(), "Invalid Import Variable Definitions");
      EXPECT_EQ(d.GetText(TRejectedVarDialog::kHeaderId),
                "The following variable was not imported. It is probably associated with a different database or "
                "referent rate file.");
      // The cast to a reference throws if the control is not a list window, so a wrong control
      // cannot pass unnoticed.
      const auto& list = dynamic_cast<const TListWindow&>(*d.Dialog().ChildWithId(TRejectedVarDialog::kVariablesId));
      ASSERT_EQ(list.GetItemCount(), 1);
      // Columns 1 to 3 hold the variable, the field it links to and the reason for the refusal.
      EXPECT_EQ(list.GetItemText(0, 1), "Bad One");
      EXPECT_EQ(list.GetItemText(0, 2), "Nowhere");
      EXPECT_EQ(list.GetItemText(0, 3), "invalid field");
      d.Click(IDOK);
    });
  }
  // Reads the first line of the definition only, which is enough since the definitions used here
  // have a single line; "(none)" stands for a variable that the database lacks.
  static std::string Label(TObDatabase& database, const char* name) {
    const std::shared_ptr<QmFormat> format = database.GetFormat(name);
    return format == nullptr ? "(none)" : format->GetLine(0).GetLabel();
  }
};

TEST_F(UserVarExchangeTest, NoToAllKeepsTheDifferingVariablesAndStillAddsNewOnes) {
  TTestSessionWindow& window = SessionWindow();
  TObDatabase& database = *window.Dialog().Database;
  // Same range and label as in the file, so this one counts as identical. The two below differ
  // from the file in their label alone, for example 1=Male against 1=Men.
  AddRegrouping(database, "Sex Pair", "Sex", {{"1-2", "Both"}});
  AddRegrouping(database, "Sex & Diff", "Sex", {{"1", "Male"}});
  AddRegrouping(database, "Sex & Diff2", "Sex", {{"2", "Female"}});
  ExpectImportDialog(File(), false);
  // One question is queued for two differing variables: the answer has to cover Sex & Diff2 as
  // well.
  ExpectQuestion("Sex & Diff", kRepeatNoToAll);
  ExpectRejectedBadOne();
  // The import counts as done even though two variables were kept and one was refused.
  EXPECT_TRUE(ImportUserVariableFile(nullptr, window.Dialog()));
  EXPECT_TRUE(ui.Done()) << "the identical Sex Pair asks nothing";
  EXPECT_EQ(Label(database, "New One"), "All");
  EXPECT_EQ(Label(database, "Sex & Diff"), "Male");
  EXPECT_EQ(Label(database, "Sex & Diff2"), "Female");
  EXPECT_EQ(Label(database, "Bad One"), "(none)");
}

TEST_F(UserVarExchangeTest, YesToAllReplacesEveryDifferingVariableSavedToTheDictionary) {
  TTestSessionWindow& window = SessionWindow();
  TObDatabase& database = *window.Dialog().Database;
  AddRegrouping(database, "Sex & Diff", "Sex", {{"1", "Male"}});
  // Sex Pair is left out here, so the file's definition arrives as a new variable, without a
  // question.
  AddRegrouping(database, "Sex & Diff2", "Sex", {{"2", "Female"}});
  ExpectImportDialog(File(), true);
  ExpectQuestion("Sex & Diff", kRepeatYesToAll);
  ExpectRejectedBadOne();
  EXPECT_TRUE(ImportUserVariableFile(nullptr, window.Dialog()));
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(Label(database, "Sex & Diff"), "Men");
  EXPECT_EQ(Label(database, "Sex & Diff2"), "Women");
  EXPECT_EQ(Label(database, "Sex Pair"), "Both");
  // Reads the dictionary's file from disk, since the database in memory would show the new labels
  // even without saving.
  const std::string saved = io_test::ReadAll(database.GetUserFormatDict().GetName());
  EXPECT_NE(saved.find("[Format=Sex & Diff]\r\n1=Men\r\n"), std::string::npos) << saved;
}

TEST_F(UserVarExchangeTest, ExportWritesTheChosenVariablesAndCancelWritesNothing) {
  TTestSessionWindow& window = SessionWindow();
  TObDatabase& database = *window.Dialog().Database;
  AddRegrouping(database, "Sex Pair", "Sex", {{"1-2", "Both"}});
  const std::string file = Folder("fmx") + "/out.fmx";
  // The first run is cancelled and the command reports false; the second, over the same database,
  // goes through.
  ui.ExpectDialog("ExportUserVarBox", [](TDialogDriver& d) { d.Click(IDCANCEL); });
  EXPECT_FALSE(ExportUserVariableFile(nullptr, database));
  ui.ExpectDialog("ExportUserVarBox", [&](TDialogDriver& d) {
    const std::vector<std::string> items = d.GetItems(X::kVariablesId);
    // The entry is looked up by name because the list may hold other variables too, and Select
    // needs its index.
    const auto pair = std::find(items.begin(), items.end(), "Sex Pair");
    ASSERT_NE(pair, items.end());
    d.Select(X::kVariablesId, static_cast<int>(pair - items.begin()));
    d.SetText(X::kFileNameId, file);
    d.Click(IDOK);
  });
  EXPECT_TRUE(ExportUserVariableFile(nullptr, database));
  EXPECT_TRUE(ui.Done());
  // Only the selected variable is written, with its link to Sex, its settings and its lines. The
  // full comparison also fixes the order of the sections.
  EXPECT_EQ(io_test::ReadAll(file),
            "[Field Links]\r\nSex Pair=Sex\r\n\r\n[FormatDataType]\r\nSex Pair=I\r\n\r\n"
            "[FormatEditableByUser]\r\nSex Pair=true\r\n\r\n[FormatCaseSensitivity]\r\nSex Pair=true\r\n\r\n"
            "[Format=Sex Pair]\r\n1-2=Both\r\n\r\n");
}

}  // namespace
}  // namespace session_test
