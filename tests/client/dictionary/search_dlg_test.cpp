// The selection-statement editor run through TObSubsetUI::Edit on the statement tests' database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/dictionary/dictionary_templates.h"
#include "client/dictionary/find_var_dialog.h"
#include "client/dictionary/ob_subset_ui.h"
#include "client/dictionary/search_dlg.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/string_table.h"
#include "tests/engine/subset/subset_database.h"
#include "tests/support/ui/scripted_modal_host.h"

namespace {

using subset_test::SubsetFixture;
using S = TSearchDlg;
using Lines = std::vector<std::string>;

// Runs scripted sessions of the SEARCH dialog and checks both what its controls show and which
// statement the subset holds afterwards. A test opens the database, puts a statement into subset_
// and hands Edit a script, which runs while the modal dialog is open and has to close it with OK
// or Cancel. Every message box or inner dialog is queued on ui_ before the click or key that
// raises it. Editing works on the dialog's own lines: Cancel leaves the subset's statement as it
// was, while OK stores the new one, also in converted form with codes in place of labels.
class SearchDlgTest : public SubsetFixture {
 protected:
  SearchDlgTest() { RegisterDictionaryTemplates(); }

  // A subset of the database holding the statement.
  void Load(const char* statement, bool allowNotEqual = true) {
    // Replaces whatever statement subset_ held, so a test may call this again for each pass of a
    // loop.
    subset_.SetStatements(&database_, TObSubset::kListingSelection, statement, "", false);
    // The last argument is the one ModifyFollowsTheSelectedLines varies as severalLines; with true
    // here the editor accepts more than one line.
    subset_.Init(nullptr, "Case Selection", 0, allowNotEqual, true, true);
  }
  // The script is queued first because subset_.Edit returns only once the dialog has closed. The
  // result is true for scripts ending with OK and false for those ending with Cancel.
  bool Edit(const std::function<void(TDialogDriver&)>& script) {
    ui_.ExpectDialog("SEARCH", script);
    return subset_.Edit();
  }
  // Parses the text and reads every line back from the parser, so the expected lines get the same
  // normalized spelling as the list items, which are compared character by character.
  static Lines Statement(const char* text) {
    QmSearchStatement statement(text);
    Lines lines;
    for (int32_t i = 0; i < statement.GetNumLines(); ++i) {
      lines.emplace_back(statement.GetLine(i).GetSearchLine());
    }
    return lines;
  }

  TObSubsetUI subset_;
  TScriptedModalHost ui_;
};

TEST_F(SearchDlgTest, OperatorsAndConjunctionsFollowTheNotEqualFlag) {
  ASSERT_TRUE(OpenDatabase(0));
  for (const bool allowNotEqual : {true, false}) {
    SCOPED_TRACE(allowNotEqual);
    Load("{Tumor.Site} = 'Lung'\r\nAND {Demographics.Sex} = 'Male'", allowNotEqual);
    const auto script = [&](TDialogDriver& d) {
      EXPECT_EQ(d.Dialog().GetCaption(), "Case Selection");
      EXPECT_EQ(d.GetItems(S::kStatementId), Statement("{Tumor.Site} = 'Lung'\r\nAND {Demographics.Sex} = 'Male'"));
      EXPECT_EQ(d.GetItems(S::kOperatorId), (allowNotEqual ? Lines{"is = to", "is not = to"} : Lines{"is = to"}));
      d.Select(S::kStatementId, 0);
      EXPECT_EQ(d.GetItems(S::kConjunctionId), (allowNotEqual ? Lines{"", "Not"} : Lines{""}));
      EXPECT_EQ(d.GetItems(S::kValuesId), (Lines{"Lung", "Breast", "Colon", "Prostate", "Other"}));
      EXPECT_EQ(d.GetItems(S::kValuesId), (Lines{"Lung", "Breast", "Colon", "Prostate", "Other"}));
      // A later line must be joined: AND and OR are there in both passes, and the flag adds their
      // Not forms after them, giving four entries instead of two.
      d.Select(S::kStatementId, 1);
      EXPECT_EQ(d.GetItems(S::kConjunctionId),
                (allowNotEqual ? Lines{"AND", "OR", "AND Not", "OR Not"} : Lines{"AND", "OR"}));
      // No box is queued, because selecting lines modifies nothing and Cancel then asks no
      // question.
      d.Click(S::kCancelId);
    };
    EXPECT_FALSE(Edit(script));
  }
}

TEST_F(SearchDlgTest, DeletingAndMovingKeepParenthesesMatched) {
  ASSERT_TRUE(OpenDatabase(0));
  Load("({Tumor.Site} = 'Lung'\r\nOR {Tumor.Site} = 'Colon')\r\nAND {Demographics.Sex} = 'Male'");
  const auto script = [&](TDialogDriver& d) {
    d.Select(S::kStatementId, 0);
    ui_.ExpectBox(
        "Removal of line(s) would result in mismatched parentheses.\nPlease remove parentheses then try "
        "again.",
        "Error Removing Line(s)");
    d.Click(S::kDeleteId);
    d.Select(S::kStatementId, 1);
    ui_.ExpectBox("Moving line(s) could result in mismatched parentheses.\nPlease remove parentheses then try again.",
                  "Move Error");
    d.Click(S::kUpId);
    // Together the two lines hold the whole pair, which is what enables both buttons for removing
    // parentheses.
    d.SelectItems(S::kStatementId, {0, 1});
    EXPECT_TRUE(d.IsEnabled(S::kDeleteAllParenthesesId));
    EXPECT_TRUE(d.IsEnabled(S::kDeleteParenthesesId));
    d.Click(S::kDeleteAllParenthesesId);
    EXPECT_EQ(d.GetItems(S::kStatementId)[0], "{Tumor.Site} = 'Lung'");
    d.Click(S::kDeleteId);
    EXPECT_EQ(d.GetItems(S::kStatementId), Lines{"{Demographics.Sex} = 'Male'"}) << "line 0 loses its conjunction";
    // The deletion modified the statement, so Cancel now asks first; answering No keeps the dialog
    // and its lines.
    ui_.ExpectBox("All changes will be lost.\nContinue?", "Cancel").Answer(IDNO);
    d.Click(S::kCancelId);
    EXPECT_TRUE(d.IsOpen());
    d.Key(VK_ESCAPE);
    EXPECT_TRUE(d.IsOpen()) << "Escape does nothing while the statement is modified";
    ui_.ExpectBox("All changes will be lost.\nContinue?", "Cancel").Answer(IDYES);
    d.Click(S::kCancelId);
  };
  EXPECT_FALSE(Edit(script));
  // Two of the three lines were deleted in the dialog, yet the subset still holds all three. The
  // expected text goes through the parser too, so that both sides are spelled alike.
  EXPECT_EQ(std::string(subset_.GetStatement().GetSearchStatement()),
            QmSearchStatement("({Tumor.Site} = 'Lung'\r\nOR {Tumor.Site} = 'Colon')\r\nAND {Demographics.Sex} = 'Male'")
                .GetSearchStatement());
}

TEST_F(SearchDlgTest, CopiedMiddleLinesPasteAndOkStoresTheStatement) {
  ASSERT_TRUE(OpenDatabase(0));
  std::string shown;
  Load("{Tumor.Site} = 'Lung'\r\nAND {Demographics.Sex} = 'Male'\r\nAND {Demographics.Age} = 1-4");
  // The callback writes into a local of the test, which is compared after Edit with the stored
  // statement.
  subset_.SetDisplay([&shown](const char* text) { shown = text; });
  const auto script = [&](TDialogDriver& d) {
    d.SelectItems(S::kStatementId, {1, 2});
    d.Click(S::kCopyId);
    // Copied lines keep their conjunctions, and each ends with a line break, the last one
    // included.
    EXPECT_EQ(TClipboard::GetText(), "AND {Demographics.Sex} = 'Male'\r\nAND {Demographics.Age} = 1-4\r\n");
    d.SelectItems(S::kStatementId, {0});
    ui_.ExpectBox(
           "New line(s) will be inserted after the selected line(s).\n\nDo you wish to replace the selected "
           "lines instead?",
           "Paste Search Lines")
        .Answer(IDYES);
    d.Click(S::kPasteId);
    EXPECT_EQ(d.GetItems(S::kStatementId)[0], "{Demographics.Sex} = 'Male'") << "pasted at line 0";
    EXPECT_EQ(d.GetItems(S::kStatementId).size(), 4u);
    // The second line has no conjunction, so the text as a whole is refused, its valid first line
    // included. The message counts lines from 1.
    TClipboard::SetText("{Tumor.Site} = 'Lung'\r\n{Tumor.Site} = 'Colon'\r\n");
    ui_.ExpectBox(
        "WARNING:\n\nSearch line(s) could not be copied from the\nclipboard because of invalid search "
        "syntax.\n\nIn line 2: No conjunction found! All lines but the first need a conjunction.",
        "Paste Lines");
    // Only the error box is queued: the syntax is checked before any question about replacing
    // lines.
    d.Click(S::kPasteId);
    d.Click(S::kOkId);
  };
  EXPECT_TRUE(Edit(script));
  // Conversion swaps the displayed names for main fields and the label 'Male' for its code 1,
  // while the typed range 1-4 stays. The two pairs are the pasted lines followed by the lines they
  // were copied from.
  EXPECT_EQ(std::string(subset_.GetConvertedStatement().GetSearchStatement()),
            QmSearchStatement("{main.Sex} = 1\r\nAND {main.Age} = 1-4\r\nAND {main.Sex} = 1\r\nAND {main.Age} = 1-4")
                .GetSearchStatement());
  // The display callback receives the statement with names and labels, not the converted one.
  EXPECT_EQ(shown, subset_.GetStatement().GetSearchStatement());
}

TEST_F(SearchDlgTest, ALineLongerThanTheLimitIsRefused) {
  ASSERT_TRUE(OpenDatabase(0));
  Load("{Demographics.Age} = 1");
  const auto script = [&](TDialogDriver& d) {
    d.Select(S::kStatementId, 0);
    const std::string prefix = d.GetItems(S::kStatementId)[0].substr(0, 21);  // " {Demographics.Age} = "
    // Fills the line up to exactly the limit: 21 characters of prefix plus kMaxLineLength - 21
    // ones.
    std::string typed(static_cast<size_t>(S::kMaxLineLength) - prefix.size(), '1');
    d.SetText(S::kValueEditId, typed);
    d.Dialog().SendMessage(WM_VALUEEDITKEY);
    d.SetText(S::kValueEditId, typed);
    EXPECT_EQ(d.GetItems(S::kStatementId)[0].size(), static_cast<size_t>(S::kMaxLineLength));
    ui_.ExpectBox(
        "The resulting search line would contain 13,961 characters (13,960 is the max).\n\nYou may use a "
        "user-defined variable to include that many values.",
        "Search Syntax");
    d.Dialog().SendMessage(WM_VALUEEDITKEY);
    d.SetText(S::kValueEditId, typed + "1");
    ui_.ExpectBox("All changes will be lost.\nContinue?", "Cancel").Answer(IDYES);
    d.Click(S::kCancelId);
  };
  EXPECT_FALSE(Edit(script));
}

TEST_F(SearchDlgTest, TheTreeStartsLinesAndTheStatementListTakesItsKeys) {
  ASSERT_TRUE(OpenDatabase(0));
  Load("{Tumor.Site} = 'Lung'");
  const auto script = [&](TDialogDriver& d) {
    // No line was selected, so the variable starts a new line at the end, joined with AND and
    // still without a value.
    d.ClickTreeItem(S::kTreeId, {"Demographics", "Sex"});
    ASSERT_EQ(d.GetItems(S::kStatementId).size(), 2u);
    EXPECT_EQ(d.GetItems(S::kStatementId)[1], "AND {Demographics.Sex} = ");
    EXPECT_EQ(d.GetItems(S::kValuesId), (Lines{"Male", "Female"}));
    EXPECT_FALSE(d.IsVisible(S::kValueEditId)) << "Sex has labels only";
    // Index 1 is Female; choosing a label completes the new line, with the label in quotes.
    d.SelectItems(S::kValuesId, {1});
    EXPECT_EQ(d.GetItems(S::kStatementId)[1], "AND {Demographics.Sex} = 'Female'");
    // The Sex line is finished, so the next variable gets a third line rather than changing the
    // second.
    d.ClickTreeItem(S::kTreeId, {"Demographics", "Age"});
    EXPECT_TRUE(d.IsVisible(S::kValueEditId)) << "Age has a range format";
    EXPECT_EQ(d.GetText(S::kRangeId), "(000-120)");
    EXPECT_EQ(d.GetItems(S::kStatementId).size(), 3u);
    d.Type(S::kValueEditId, "5,1-3");
    // Leaving the edit with Tab takes the typed text into the line, with its parts in the order
    // they were typed.
    d.Key(VK_TAB);
    EXPECT_EQ(d.GetItems(S::kStatementId)[2], "AND {Demographics.Age} = 5,1-3");
    // Keys go to the control with the focus, so without this Delete would not reach the statement
    // list.
    d.Dialog().ChildWithId(S::kStatementId)->SetFocus();
    // Removes the Age line, the one just worked on, which leaves Site and Sex for the converted
    // statement: 'Lung' becomes 1 and 'Female' becomes 2.
    d.Key(VK_DELETE);
    EXPECT_EQ(d.GetItems(S::kStatementId).size(), 2u);
    d.Click(S::kOkId);
  };
  EXPECT_TRUE(Edit(script));
  EXPECT_EQ(std::string(subset_.GetConvertedStatement().GetSearchStatement()),
            QmSearchStatement("{main.Site} = 1\r\nAND {main.Sex} = 2").GetSearchStatement());
}

TEST_F(SearchDlgTest, LoadingALineSelectsItsConjunctionOperatorAndValues) {
  ASSERT_TRUE(OpenDatabase(0));
  Load("{Tumor.Site} = 'Lung'\r\nOR NOT {Demographics.Sex} != 'Male'\r\nAND {Demographics.Age} = 1-4,'Unknown age'");
  const auto script = [&](TDialogDriver& d) {
    // The conjunction and its NOT share one entry, so OR NOT selects "OR Not", while != selects
    // the second operator, index 1.
    d.Select(S::kStatementId, 1);
    EXPECT_EQ(d.GetItems(S::kConjunctionId)[static_cast<size_t>(d.GetSelIndex(S::kConjunctionId))], "OR Not");
    EXPECT_EQ(d.GetSelIndex(S::kOperatorId), 1);
    EXPECT_EQ(d.GetItems(S::kValuesId)[static_cast<size_t>(d.GetSelIndex(S::kValuesId))], "Male");
    // The value 1-4,'Unknown age' is split: the quoted label is selected in the list and the range
    // goes to the edit.
    d.Select(S::kStatementId, 2);
    EXPECT_EQ(d.GetItems(S::kConjunctionId)[static_cast<size_t>(d.GetSelIndex(S::kConjunctionId))], "AND");
    EXPECT_EQ(d.GetSelIndex(S::kOperatorId), 0);
    EXPECT_EQ(d.GetText(S::kValueEditId), "1-4") << "a value that is no label goes to the edit";
    EXPECT_EQ(d.GetItems(S::kValuesId)[static_cast<size_t>(d.GetSelIndex(S::kValuesId))], "Unknown age");
    // Line 0 needs other entries: the box is filled again.
    d.Select(S::kStatementId, 0);
    EXPECT_EQ(d.GetItems(S::kConjunctionId), (Lines{"", "Not"}));
    EXPECT_EQ(d.GetSelIndex(S::kConjunctionId), 0) << "line 0 has the empty conjunction";
    d.Select(S::kStatementId, 1);
    // Entry 0 of a later line is AND, so replacing "OR Not" drops OR and NOT together; the
    // operator != and the value 'Male' survive the rebuild.
    d.Select(S::kConjunctionId, 0);
    EXPECT_EQ(d.GetItems(S::kStatementId)[1], "AND {Demographics.Sex} != 'Male'") << "the line is rebuilt without NOT";
    ui_.ExpectBox("All changes will be lost.\nContinue?", "Cancel").Answer(IDYES);
    d.Click(S::kCancelId);
  };
  EXPECT_FALSE(Edit(script));
}

TEST_F(SearchDlgTest, ModifyFollowsTheSelectedLines) {
  ASSERT_TRUE(OpenDatabase(0));
  // One row of the table: the statement and selection to start with, and the state expected of the
  // Modify box.
  struct Case {
    bool severalLines;
    const char* statement;
    std::vector<int> selected;  // none: as the editor opens
    bool enabled;
    bool checked;
  };
  // Where several lines are allowed, Modify is enabled and checked just when one line is selected;
  // with none or two it is neither. Where one line is allowed it stays checked and disabled, since
  // a variable can only change that line.
  const Case cases[] = {
      {true, "{Tumor.Site} = 'Lung'\r\nAND {Demographics.Sex} = 'Male'", {}, false, false},
      {true, "{Tumor.Site} = 'Lung'\r\nAND {Demographics.Sex} = 'Male'", {0}, true, true},
      {true, "{Tumor.Site} = 'Lung'\r\nAND {Demographics.Sex} = 'Male'", {0, 1}, false, false},
      {true, "", {}, false, false},
      {false, "{Tumor.Site} = 'Lung'", {}, false, true},
      {false, "{Tumor.Site} = 'Lung'", {0}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.statement << " lines " << c.selected.size());
    // Load is not used here because it fixes the last argument of Init to true.
    subset_.SetStatements(&database_, TObSubset::kListingSelection, c.statement, "", false);
    subset_.Init(nullptr, "Case Selection", 0, true, true, c.severalLines);
    EXPECT_FALSE(Edit([&](TDialogDriver& d) {
      // Without a selection in the row, the state is checked exactly as the dialog opens.
      if (!c.selected.empty()) {
        d.SelectItems(S::kStatementId, c.selected);
      }
      EXPECT_EQ(d.IsEnabled(S::kModifyId), c.enabled);
      EXPECT_EQ(d.IsChecked(S::kModifyId), c.checked);
      d.Click(S::kCancelId);
    }));
  }
}

TEST_F(SearchDlgTest, ModifyDecidesWhetherAVariableChangesTheLineOrStartsANewOne) {
  ASSERT_TRUE(OpenDatabase(0));
  Load("{Tumor.Site} = 'Lung'");
  const auto script = [&](TDialogDriver& d) {
    // Selecting an existing line checks Modify, so the next variable clicked replaces the one in
    // that line and drops its value.
    d.Select(S::kStatementId, 0);
    ASSERT_TRUE(d.IsChecked(S::kModifyId));
    d.ClickTreeItem(S::kTreeId, {"Demographics", "Sex"});
    EXPECT_EQ(d.GetItems(S::kStatementId), Lines{"{Demographics.Sex} = "}) << "the line changed its variable";
    // Choosing the value finishes the line and unchecks Modify, though the box stays enabled for
    // the user.
    d.SelectItems(S::kValuesId, {0});
    EXPECT_EQ(d.GetItems(S::kStatementId), Lines{"{Demographics.Sex} = 'Male'"});
    EXPECT_FALSE(d.IsChecked(S::kModifyId)) << "a finished line: the next variable starts a new one";
    EXPECT_TRUE(d.IsEnabled(S::kModifyId));
    // Checking it by hand directs the next variable back into the same line, which again loses its
    // value.
    d.Click(S::kModifyId);
    d.ClickTreeItem(S::kTreeId, {"Tumor", "Site"});
    EXPECT_EQ(d.GetItems(S::kStatementId), Lines{"{Tumor.Site} = "}) << "checked by the user: the line changes";
    // Finishing the line unchecks Modify once more, so the click on Sex after this adds a second
    // line.
    d.SelectItems(S::kValuesId, {0});
    d.ClickTreeItem(S::kTreeId, {"Demographics", "Sex"});
    EXPECT_EQ(d.GetItems(S::kStatementId), (Lines{"{Tumor.Site} = 'Lung'", "AND {Demographics.Sex} = "}));
    EXPECT_TRUE(d.IsChecked(S::kModifyId)) << "a new line is being made";
    EXPECT_FALSE(d.IsEnabled(S::kModifyId));
    ui_.ExpectBox("All changes will be lost.\nContinue?", "Cancel").Answer(IDYES);
    d.Click(S::kCancelId);
  };
  EXPECT_FALSE(Edit(script));
}

TEST_F(SearchDlgTest, TheParenthesisButtonsFollowTheSelectedBlock) {
  ASSERT_TRUE(OpenDatabase(0));
  const char* statement = "(({Tumor.Site} = 'Lung'\r\nAND {Demographics.Sex} = 'Male')\r\nOR {Tumor.Site} = 'Colon')";
  // One row: the selected lines and the expected state of the buttons that add a pair, remove a
  // pair and remove all pairs.
  struct Case {
    std::vector<int> selected;
    bool add;
    bool remove;
    bool removeAll;
  };
  const Case cases[] = {
      {{0, 1}, true, true, false}, {{0, 1, 2}, true, true, true}, {{1, 2}, false, false, false},
      {{2}, false, false, false},  {{0}, false, false, false},
  };
  Load(statement);
  const auto script = [&](TDialogDriver& d) {
    // Selecting changes no line, so the rows can share one dialog and leave the statement as
    // loaded for the steps below.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.selected.size());
      d.SelectItems(S::kStatementId, c.selected);
      EXPECT_EQ(d.IsEnabled(S::kAddParenthesesId), c.add);
      EXPECT_EQ(d.IsEnabled(S::kDeleteParenthesesId), c.remove);
      EXPECT_EQ(d.IsEnabled(S::kDeleteAllParenthesesId), c.removeAll);
    }
    d.SelectItems(S::kStatementId, {1, 2});
    ui_.ExpectBox(
        "Removal of line(s) would result in mismatched parentheses.\nPlease remove parentheses then try "
        "again.",
        "Error Removing Line(s)");
    d.Click(S::kDeleteId);
    d.SelectItems(S::kStatementId, {0, 1});
    d.Click(S::kDeleteParenthesesId);
    EXPECT_EQ(d.GetItems(S::kStatementId),
              (Lines{"({Tumor.Site} = 'Lung'", "AND {Demographics.Sex} = 'Male'", "OR {Tumor.Site} = 'Colon')"}));
    d.SelectItems(S::kStatementId, {1, 2});
    d.Click(S::kAddParenthesesId);
    EXPECT_EQ(d.GetItems(S::kStatementId),
              (Lines{"({Tumor.Site} = 'Lung'", "AND ({Demographics.Sex} = 'Male'", "OR {Tumor.Site} = 'Colon'))"}));
    d.Click(S::kOkId);
  };
  EXPECT_TRUE(Edit(script));
  // 'Colon' is the third label of the site and converts to 3; the parentheses pass through the
  // conversion unchanged.
  EXPECT_EQ(std::string(subset_.GetConvertedStatement().GetSearchStatement()),
            QmSearchStatement("({main.Site} = 1\r\nAND ({main.Sex} = 1\r\nOR {main.Site} = 3))").GetSearchStatement());
}

TEST_F(SearchDlgTest, FindChoosesTheVariableOfANewLine) {
  ASSERT_TRUE(OpenDatabase(0));
  Load("{Tumor.Site} = 'Lung'");
  const auto script = [&](TDialogDriver& d) {
    // Queued before the click on Find, since the inner dialog runs to its end within that click.
    ui_.ExpectDialog("FindVarBox", [](TDialogDriver& find) {
      // The text searched for is a value label, not a variable name; the first result still leads
      // to the variable Sex, which owns that label.
      find.SetText(TFindVarDialog::kSearchId, "female");
      find.ClickRow(TFindVarDialog::kResultsId, 0);
      find.Click(IDOK);
    });
    d.Click(S::kFindId);
    EXPECT_EQ(d.GetItems(S::kStatementId), (Lines{" {Tumor.Site} = 'Lung'", "AND {Demographics.Sex} = "}));
    EXPECT_EQ(d.GetItems(S::kValuesId), (Lines{"Male", "Female"}));
    // The new line starts with the first operator and with the values of the found variable, ready
    // for one to be chosen.
    EXPECT_EQ(d.GetSelIndex(S::kOperatorId), 0);
    ui_.ExpectBox("All changes will be lost.\nContinue?", "Cancel").Answer(IDYES);
    d.Click(S::kCancelId);
  };
  EXPECT_FALSE(Edit(script));
}

TEST_F(SearchDlgTest, AFirstOrLastOperatorOffersTheFirstAndLastEntries) {
  ASSERT_TRUE(OpenDatabase(0));
  // Operators 0 and 1 already exist, so + 2 is the next free place and becomes index 2 in the
  // list.
  constexpr uint32_t kExtraOperator = S::kFirstOperatorString + 2;
  // Registered before the dialog opens so that its operator list includes it. The middle part of
  // the string is the list entry and the last part is the operator written into the line.
  RegisterStrings({{kExtraOperator, "0~is first/last~=|"}});
  Load("{Tumor.Site} = 'Lung'");
  const auto script = [&](TDialogDriver& d) {
    d.Select(S::kStatementId, 0);
    EXPECT_EQ(d.GetItems(S::kOperatorId), (Lines{"is = to", "is not = to", "is first/last"}));
    // The line keeps its value 'Lung' under the new operator; only the values on offer change.
    d.Select(S::kOperatorId, 2);
    EXPECT_EQ(d.GetItems(S::kStatementId), Lines{"{Tumor.Site} =| 'Lung'"});
    EXPECT_EQ(d.GetItems(S::kValuesId), (Lines{"[Select First]", "[Select Last]"}));
    d.Select(S::kOperatorId, 0);
    EXPECT_EQ(d.GetItems(S::kValuesId), (Lines{"Lung", "Breast", "Colon", "Prostate", "Other"}))
        << "the variable's values come back";
    EXPECT_EQ(d.GetItems(S::kStatementId), Lines{"{Tumor.Site} = "}) << "the line was rebuilt without a value chosen";
    ui_.ExpectBox("All changes will be lost.\nContinue?", "Cancel").Answer(IDYES);
    d.Click(S::kCancelId);
  };
  EXPECT_FALSE(Edit(script));
  // The string outlives this dialog, so it is emptied again; the test of operators and
  // conjunctions expects exactly two operators.
  RegisterStrings({{kExtraOperator, ""}});
}

TEST_F(SearchDlgTest, TheStatementListsControlKeysMoveCopyAndPaste) {
  ASSERT_TRUE(OpenDatabase(0));
  Load("{Tumor.Site} = 'Lung'\r\nAND {Demographics.Sex} = 'Male'\r\nOR {Demographics.Age} = 1-4");
  const auto script = [&](TDialogDriver& d) {
    d.Select(S::kStatementId, 2);
    d.Focus(S::kStatementId);
    d.Key(VK_UP, TDialogDriver::kCtrl);
    EXPECT_EQ(d.GetItems(S::kStatementId),
              (Lines{" {Tumor.Site} = 'Lung'", "OR {Demographics.Age} = 1-4", "AND {Demographics.Sex} = 'Male'"}));
    d.Key(VK_UP, TDialogDriver::kCtrl);
    EXPECT_EQ(d.GetItems(S::kStatementId),
              (Lines{"{Demographics.Age} = 1-4", "Or {Tumor.Site} = 'Lung'", "AND {Demographics.Sex} = 'Male'"}))
        << "the line leaving line 0 takes OR from the line that took its place";
    // The selection moves with the line, so this sends the Age line back to place 1 and the copy
    // below takes that line.
    d.Key(VK_DOWN, TDialogDriver::kCtrl);
    const Lines moved = d.GetItems(S::kStatementId);
    EXPECT_EQ(moved[0], "{Tumor.Site} = 'Lung'");
    d.Key('C', TDialogDriver::kCtrl);
    EXPECT_EQ(TClipboard::GetText(), moved[1] + "\r\n");
    TClipboard::SetText("AND {Tumor.Site} = 'Colon'\r\n");
    ui_.ExpectBox(
           "New line(s) will be inserted after the selected line(s).\n\nDo you wish to replace the selected "
           "lines instead?",
           "Paste Search Lines")
        .Answer(IDNO);
    d.Key('V', TDialogDriver::kCtrl);
    EXPECT_EQ(d.GetItems(S::kStatementId).size(), 4u);
    EXPECT_EQ(d.GetItems(S::kStatementId)[2], "AND {Tumor.Site} = 'Colon'");
    EXPECT_EQ(d.FocusId(), S::kStatementId) << "the focus returns to the statement list";
    ui_.ExpectBox("All changes will be lost.\nContinue?", "Cancel").Answer(IDYES);
    d.Click(S::kCancelId);
  };
  EXPECT_FALSE(Edit(script));
}

}  // namespace
