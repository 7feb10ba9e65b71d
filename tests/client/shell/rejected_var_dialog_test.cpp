// The rejected-variable dialog over variable counters: which rows and columns it lists, the values of the selected
// variable and their copy, the buttons each mode shows and what they answer.
#include "client/shell/rejected_var_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "client/shell/shell_database_ui.h"
#include "engine/catalog/var_counter.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/clipboard.h"
#include "tests/client/shell/shell_fixture.h"

namespace shell_test {
namespace {

using RejectedVarDialogTest = ShellFixture;

// The id must belong to a multi-column list of the open dialog, because the result of the cast is
// dereferenced directly.
TMultiColumnList& List(TDialogDriver& d, int id) {
  return *dynamic_cast<TMultiColumnList*>(d.Dialog().ChildWithId(id));
}

std::string Cell(TDialogDriver& d, int id, int row, int column) {
  return List(d, id).GetItemText(row, column);
}

// Two variables, the second with two groupings of invalid values.
void FillTwo(TVarCounter& counter, bool rejectSecond, const char* usage) {
  // Age gets no problem text, whatever rejectSecond says. That null is what keeps it out of the
  // list when only rejected variables are shown.
  counter.AddVariableInfo("Age Groups", "Age", usage, nullptr, nullptr, false);
  QmIniSection values;
  values.AddLine("a", "b");
  values.AddLine("c", "d");
  // The two value lines go along in both modes; only the problem text decides whether Site counts
  // as rejected.
  counter.AddVariableInfo("Site Groups", "Site", usage, rejectSecond ? "invalid value(s)" : nullptr, &values, false);
}

TEST_F(RejectedVarDialogTest, NoneRejectedListsEveryVariableWithoutTheUsedInColumn) {
  TVarCounter counter;
  FillTwo(counter, false, nullptr);
  counter.Heading() = "Checked variables";
  // The script has to be registered before Execute, which opens the dialog and returns only after
  // the script's click has closed it.
  ui.ExpectDialog("RejectedVarBox", [](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Invalid Variable Definitions");
    EXPECT_EQ(d.GetText(TRejectedVarDialog::kHeaderId), "Checked variables");
    TMultiColumnList& variables = List(d, TRejectedVarDialog::kVariablesId);
    ASSERT_EQ(variables.GetItemCount(), 2);
    // The null usage passed to FillTwo leaves out the "Used In" column, so there are four columns
    // here and five in the next test.
    EXPECT_EQ(variables.GetColumnCount(), 4) << "Order, Variable, Base Variable, Problem";
    // The order column is present but has no width, so the visible texts begin at column 1.
    EXPECT_EQ(variables.GetColumnWidth(TRejectedVarDialog::kOrderColumn), 0);
    EXPECT_EQ(Cell(d, TRejectedVarDialog::kVariablesId, 1, 1), "Site Groups");
    EXPECT_EQ(Cell(d, TRejectedVarDialog::kVariablesId, 1, 2), "Site");
    EXPECT_TRUE(d.IsVisible(IDOK));
    EXPECT_FALSE(d.IsVisible(IDCANCEL));
    EXPECT_FALSE(d.IsVisible(IDYES));
    d.Click(IDOK);
  });
  // The null caption makes the dialog fall back to "Invalid Variable Definitions".
  EXPECT_EQ(TRejectedVarDialog(nullptr, counter, nullptr, false, false).Execute(), IDOK);
  EXPECT_TRUE(ui.Done());
}

TEST_F(RejectedVarDialogTest, TheSelectedVariablesValuesAndTheirCopy) {
  TVarCounter counter;
  FillTwo(counter, true, "Table tab");
  counter.Trailer() = "Please check them.";
  ui.ExpectDialog("RejectedVarBox", [](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Invalid Selection");
    EXPECT_EQ(d.GetText(TRejectedVarDialog::kSecondTextId), "Please check them.");
    TMultiColumnList& variables = List(d, TRejectedVarDialog::kVariablesId);
    ASSERT_EQ(variables.GetItemCount(), 1) << "only the rejected variable";
    EXPECT_EQ(variables.GetColumnCount(), 5);
    EXPECT_EQ(Cell(d, TRejectedVarDialog::kVariablesId, 0, 3), "Table tab");
    EXPECT_EQ(Cell(d, TRejectedVarDialog::kVariablesId, 0, 4), "invalid value(s)");
    // The script picks no row: the values of the one rejected variable are listed as soon as the
    // dialog opens.
    ASSERT_TRUE(d.IsVisible(TRejectedVarDialog::kValuesId));
    ASSERT_EQ(List(d, TRejectedVarDialog::kValuesId).GetItemCount(), 2);
    EXPECT_EQ(Cell(d, TRejectedVarDialog::kValuesId, 1, 0), "c");
    EXPECT_EQ(Cell(d, TRejectedVarDialog::kValuesId, 1, 1), "d");
    ASSERT_TRUE(d.IsEnabled(TRejectedVarDialog::kCopyId));
    d.Click(TRejectedVarDialog::kCopyId);
    // The lines "a - b\n" and "c - d\n"; the clipboard gives the program's texts back with CR LF.
    EXPECT_EQ(TClipboard::GetText(), "a - b\r\nc - d\r\n");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(TRejectedVarDialog(nullptr, counter, "Invalid Selection", false, true).Execute(), IDCANCEL);
  EXPECT_TRUE(ui.Done());
}

TEST_F(RejectedVarDialogTest, TheDatabaseUIRunsItInEachReportKind) {
  TShellDatabaseUI shellUI;
  // ReportRejected reaches the dialog through this registered object, so it must stay registered
  // for the whole loop.
  SetDatabaseUI(&shellUI);
  struct Case {
    int16_t kind;
    int button;
    int16_t answer;
  };
  // The affirmative buttons OK and Yes answer 1, Cancel and No answer 2, so a caller gets the same
  // two answers from each of these kinds.
  for (const Case& c : {Case{7, IDOK, 1}, Case{8, IDCANCEL, 2}, Case{9, IDYES, 1}, Case{9, IDNO, 2}}) {
    TVarCounter counter;
    FillTwo(counter, true, nullptr);
    ui.ExpectDialog("RejectedVarBox", [&](TDialogDriver& d) {
      // Kind 9 replaces OK with Yes and No, and Cancel belongs to kind 8 alone.
      EXPECT_EQ(d.IsVisible(IDOK), c.kind < 9) << c.kind;
      EXPECT_EQ(d.IsVisible(IDYES), c.kind >= 9) << c.kind;
      EXPECT_EQ(d.IsVisible(IDCANCEL), c.kind == 8) << c.kind;
      d.Click(c.button);
    });
    EXPECT_EQ(counter.ReportRejected(nullptr, "Report", c.kind, true), c.answer) << c.kind;
  }
  // The registered object is a local of this test, so it is taken out before it goes out of scope.
  SetDatabaseUI(nullptr);
  EXPECT_TRUE(ui.Done());
}

}  // namespace
}  // namespace shell_test
