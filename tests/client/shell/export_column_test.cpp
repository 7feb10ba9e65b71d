// The export column names dialog: the output names of the proposed short names, renaming a value and its
// refusals, the delimiter, the question before long names are cut, and the set handed back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include <string>
#include <vector>

#include "client/shell/export_column_dialog.h"
#include "client/shell/help_topics.h"
#include "engine/session/statistic_codes.h"
#include "platform/ui/help_window.h"
#include "platform/ui/list_box.h"
#include "tests/client/shell/shell_fixture.h"
#include "tests/engine/export/export_test_support.h"
#include "tests/support/ui/ui_test_support.h"

namespace shell_test {
namespace {

using D = TExportColumnDlg;
using export_test::Variable;

// A frequency table without percents: Sex (3 values) and Stage (4) on the columns, one row and one page variable.
class ExportColumnTest : public ShellFixture {
 protected:
  // The variables are added before the matrix is built, because the matrix takes its shape from
  // the session. Every cell is 1, since these tests look at names and not at counts.
  void SetUp() override {
    Start();
    // The brackets in "Female (all)" make the proposed short name differ from the original one:
    // the dialog proposes "Female".
    session_.AddVariable(Variable("Sex", TSessionVar::kColumn, 0, {"Male", "Female (all)", "Unknown"}));
    session_.AddVariable(Variable("Stage", TSessionVar::kColumn, 1, {"Local", "Regional", "Distant", "Unstaged"}));
    session_.AddVariable(Variable("Year", TSessionVar::kRow, 0, {"1992", "1993"}));
    session_.AddVariable(Variable("Registry", TSessionVar::kPage, 0, {"East"}));
    export_test::BuildMatrix(matrix_, session_, {{"Count", 0x200}}, [](int32_t, int32_t, int32_t) { return 1; });
  }

  // The cast to a reference throws if the control has another type, so a wrong id ends the test
  // instead of giving an empty selection.
  static std::vector<int> Selected(TDialogDriver& d, int id) {
    return dynamic_cast<TListBox&>(*d.Dialog().ChildWithId(id)).GetSelIndexes();
  }
  static TListWindow& ShortNames(TDialogDriver& d) {
    return dynamic_cast<TListWindow&>(*d.Dialog().ChildWithId(D::kShortNamesId));
  }
  // The short names the list view shows.
  static std::vector<std::string> Shown(TDialogDriver& d) {
    // The rows are read from the control and not from the dialog's data, so a name that was
    // changed but not redrawn is noticed.
    std::vector<std::string> rows;
    for (int row = 0; row < ShortNames(d).GetItemCount(); ++row) {
      rows.push_back(ShortNames(d).GetItemText(row, 0));
    }
    return rows;
  }

  // The dialogs work on references to the session and the matrix. As fixture members both outlive
  // the dialog of a test.
  TSession session_{statistic_codes::kFrequency};
  VellMatrix3 matrix_;
};

// The two column variables give 3 * 4 = 12 names, and a name stands at index sex * 4 + stage, so
// "Female_Local" is at 1 * 4 + 0 = 4. The row and page variables add none.
TEST_F(ExportColumnTest, ThreeAndFourValuesGiveTwelveNamesTheSecondVariableFastest) {
  ui.ExpectDialog("ExportColumnNameBox", [](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Edit Export Column Names");
    EXPECT_EQ(d.GetItems(D::kVariableId), (std::vector<std::string>{"Sex", "Stage", "Year", "Registry"}));
    EXPECT_EQ(d.GetSelIndex(D::kVariableId), 0);
    EXPECT_EQ(d.GetText(D::kDelimiterId), "_");
    EXPECT_EQ(ui_test::CutTexts(d.Dialog()), std::vector<std::string>{}) << "\"Variable Delimiter:\" on one line";
    EXPECT_EQ(d.GetItems(D::kOutputNamesId),
              (std::vector<std::string>{"Male_Local", "Male_Regional", "Male_Distant", "Male_Unstaged", "Female_Local",
                                        "Female_Regional", "Female_Distant", "Female_Unstaged", "Unknown_Local",
                                        "Unknown_Regional", "Unknown_Distant", "Unknown_Unstaged"}));
    EXPECT_EQ(d.GetItems(D::kOriginalNamesId), (std::vector<std::string>{"Male", "Female (all)", "Unknown"}));
    EXPECT_EQ(Shown(d), (std::vector<std::string>{"Male", "Female", "Unknown"}));
    // Renaming needs a selected short name, and at the start no row is selected.
    EXPECT_FALSE(d.IsEnabled(D::kRenameId));
    EXPECT_TRUE(d.IsEnabled(D::kOutputNamesId));
    // A row variable makes no output names: their list is disabled while it is shown.
    d.Select(D::kVariableId, 2);
    EXPECT_EQ(Shown(d), (std::vector<std::string>{"1992", "1993"}));
    EXPECT_FALSE(d.IsEnabled(D::kOutputNamesId));
    EXPECT_FALSE(d.IsEnabled(D::kOutputHeadingId));
    d.Select(D::kVariableId, 1);
    EXPECT_TRUE(d.IsEnabled(D::kOutputNamesId));
    // A selection in one list is the selection of the other.
    d.ClickRow(D::kShortNamesId, 2);
    EXPECT_EQ(Selected(d, D::kOriginalNamesId), (std::vector<int>{2}));
    EXPECT_TRUE(d.IsEnabled(D::kRenameId));
    d.Select(D::kOriginalNamesId, 0);
    // The search starts at -1, before the first row, and so finds the first selected one. The
    // count of 1 shows that row 2, selected before, was let go.
    EXPECT_EQ(ShortNames(d).GetNextItem(-1, LVNI_SELECTED), 0);
    EXPECT_EQ(ShortNames(d).GetSelectedCount(), 1);
    // The edit is emptied first and then typed into, which leaves the focus in it. The names keep
    // the old delimiter until the Tab key moves the focus away.
    d.SetText(D::kDelimiterId, "");
    d.Type(D::kDelimiterId, ".");
    EXPECT_EQ(d.GetItems(D::kOutputNamesId).front(), "Male_Local");
    d.Key(VK_TAB);
    EXPECT_EQ(d.GetItems(D::kOutputNamesId).front(), "Male.Local") << "the delimiter applies when its edit is left";
    d.Click(D::kHelpId);
    d.Click(IDCANCEL);
  });
  D dialog(nullptr, matrix_, session_);
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  ASSERT_NE(GetHelpWindow(), nullptr);
  EXPECT_EQ(GetHelpWindow()->GetPage(), std::string(ORBALUX_SOURCE_DIR) + "/help/Edit_Export_Column_Names.htm");
}

TEST_F(ExportColumnTest, ARenameIsRefusedWithItsReasonAndTheRowEditedAgain) {
  // The 61 characters are one more than the limit allows. " MALE " is compared without its outer
  // blanks and without regard to case, so it clashes with "Male" of row 0, and the message quotes
  // the trimmed name in small letters.
  const struct {
    std::string name;
    std::string text;
    std::string caption;
  } refusals[] = {
      {"   ", "ALERT:\n\nThe shortened name/string can not be all blanks.", "Rename Column"},
      {std::string(61, 'x'), "ALERT:\n\nShort name can not be longer than 60 characters.", "Rename Column"},
      {"Fe-male",
       "ALERT:\n\nIllegal character in short name.\nQuotes, tildes, commas, slashes, dashes, plus signs,\n"
       "equal signs, percent and square brackets are not allowed.",
       "Rename Column"},
      {" MALE ", "ALERT:\n\nThe specified value 'male' already exists.", "Rename Value"},
  };
  ui.ExpectDialog("ExportColumnNameBox", [&](TDialogDriver& d) {
    d.ClickRow(D::kShortNamesId, 1);
    d.Click(D::kRenameId);
    // Rename is clicked once, before the loop. Each refusal opens the edit of the row again, and
    // the next name is typed into that edit.
    for (const auto& refusal : refusals) {
      d.TypeLabel(D::kShortNamesId, refusal.name);
      // The new edit may come only after further messages, so the test pumps until a line edit has
      // the focus. Typing earlier could miss it.
      EXPECT_TRUE(ui_test::PumpUntil([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }))
          << "the row is edited again";
      EXPECT_EQ(Shown(d)[1], "Female") << refusal.name;
      EXPECT_EQ(d.FocusId(), D::kShortNamesId);
    }
    // Still editing row 1: a valid name takes its place and selects the output names that use it.
    d.TypeLabel(D::kShortNamesId, "Fem");
    EXPECT_EQ(Shown(d), (std::vector<std::string>{"Male", "Fem", "Unknown"}));
    EXPECT_EQ(d.GetItems(D::kOutputNamesId)[4], "Fem_Local");
    // Row 1 of Sex is used by the output names 1 * 4 + 0 to 1 * 4 + 3, which are 4 to 7.
    EXPECT_EQ(Selected(d, D::kOutputNamesId), (std::vector<int>{4, 5, 6, 7}));
    d.Select(D::kVariableId, 1);
    d.ClickRow(D::kShortNamesId, 2);
    d.Click(D::kRenameId);
    d.TypeLabel(D::kShortNamesId, "Dist");
    // Stage varies fastest, so its row 2 appears once for each value of Sex: at 0 + 2, 4 + 2 and 8
    // + 2.
    EXPECT_EQ(Selected(d, D::kOutputNamesId), (std::vector<int>{2, 6, 10}));
    // OK is clicked right after the delimiter is set, without a Tab key in between, and the set
    // handed back still has to carry the new one. It may be longer than one character.
    d.SetText(D::kDelimiterId, "__");
    d.Click(IDOK);
  });
  // The boxes are queued before the dialog runs and in the order of the table, which is the order
  // in which the script provokes them.
  for (const auto& refusal : refusals) {
    ui.ExpectBox(refusal.text, refusal.caption);
  }
  D dialog(nullptr, matrix_, session_);
  ASSERT_EQ(dialog.Execute(), IDOK);
  const TColumnNameSet& formats = dialog.GetFormats();
  // The set holds one general entry followed by one entry for each of the four variables,
  // including the row and page variables that make no output names.
  ASSERT_EQ(formats.size(), 5u);
  EXPECT_STREQ(formats[0].GetName(), "(General Info)");
  EXPECT_STREQ(formats[0].GetLine(0).GetLabel(), "__");
  EXPECT_STREQ(formats[0].GetLine(1).GetValue(), "12");
  // The general entry shifts the variables by one, so Sex is at 1 and Stage at 2. The line within
  // an entry is the value's row in the dialog.
  EXPECT_STREQ(formats[1].GetLine(1).GetLabel(), "Fem");
  EXPECT_STREQ(formats[2].GetLine(2).GetLabel(), "Dist");
  // Index 6 is 1 * 4 + 2: row 1 of Sex, now "Fem", and row 2 of Stage, now "Dist", joined by the
  // new delimiter.
  EXPECT_EQ(BuildColumnName(formats, 6), "Fem__Dist");
}

TEST_F(ExportColumnTest, LongNamesAreCutAndNumberedAndOkAsksFirst) {
  // With 52 characters the limit of 60 falls between the Stage values: "_Local" makes 58 and
  // "_Distant" 60, while "_Regional" and "_Unstaged" both make 61. That gives the 2 long names of
  // the question.
  const std::string longName(52, 'n');
  const std::string question =
      "ALERT:\n\nThere are 2 column names that are longer than 60 characters.\nThe long names will be truncated.  "
      "Would you like to continue\nwith the truncated names?";
  ui.ExpectDialog("ExportColumnNameBox", [&](TDialogDriver& d) {
    d.ClickRow(D::kShortNamesId, 0);
    d.Click(D::kRenameId);
    d.TypeLabel(D::kShortNamesId, longName);
    const std::vector<std::string> names = d.GetItems(D::kOutputNamesId);
    EXPECT_EQ(names[0], longName + "_Local");
    // The value after the delimiter is replaced by a number and three dots, which keeps the two
    // cut names apart. The numbers 1 and 3 are also their places in the list.
    EXPECT_EQ(names[1], longName + "_1...") << "61 characters are cut";
    EXPECT_EQ(names[2], longName + "_Distant") << "60 characters stay whole";
    EXPECT_EQ(names[3], longName + "_3...");
    EXPECT_EQ(names[4], "Female_Local");
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen()) << "Cancel keeps the dialog open";
    d.Click(IDOK);
  });
  // The answers are used in turn: the first OK meets Cancel and leaves the dialog open, the second
  // meets OK and closes it.
  ui.ExpectBox(question, "Export Column Names").WithType(MB_OKCANCEL | MB_ICONQUESTION).Answer(IDCANCEL);
  ui.ExpectBox(question, "Export Column Names").Answer(IDOK);
  D dialog(nullptr, matrix_, session_);
  EXPECT_EQ(dialog.Execute(), IDOK);
}

}  // namespace
}  // namespace shell_test
