// The selection-statement editor run through TObSubset::Edit on the statement tests' database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/dictionary/dictionary_templates.h"
#include "client/dictionary/ob_subset.h"
#include "client/dictionary/search_dlg.h"
#include "platform/ui/clipboard.h"
#include "tests/client/dictionary/subset_database.h"
#include "tests/support/ui/scripted_modal_host.h"

namespace {

using subset_test::SubsetFixture;
using S = TSearchDlg;
using Lines = std::vector<std::string>;

class SearchDlgTest : public SubsetFixture {
 protected:
  SearchDlgTest() { RegisterDictionaryTemplates(); }

  // A subset of the database holding the statement.
  void Load(const char* statement, bool allowNotEqual = true) {
    subset_.SetStatements(&database_, TObSubset::kListingSelection, statement, "", false);
    subset_.Init(nullptr, "Case Selection", 0, allowNotEqual, true, true);
  }
  bool Edit(const std::function<void(TDialogDriver&)>& script) {
    ui_.ExpectDialog("SEARCH", script);
    return subset_.Edit();
  }
  static Lines Statement(const char* text) {
    QmSearchStatement statement(text);
    Lines lines;
    for (int32_t i = 0; i < statement.GetNumLines(); ++i) {
      lines.emplace_back(statement.GetLine(i).GetSearchLine());
    }
    return lines;
  }

  TObSubset subset_;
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
      d.Select(S::kStatementId, 1);
      EXPECT_EQ(d.GetItems(S::kConjunctionId),
                (allowNotEqual ? Lines{"AND", "OR", "AND Not", "OR Not"} : Lines{"AND", "OR"}));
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
    ui_.ExpectBox("Removal of line(s) would result in mismatched parentheses.\nPlease remove parentheses then try "
                  "again.",
                  "Error Removing Line(s)");
    d.Click(S::kDeleteId);
    d.Select(S::kStatementId, 1);
    ui_.ExpectBox("Moving line(s) could result in mismatched parentheses.\nPlease remove parentheses then try again.",
                  "Move Error");
    d.Click(S::kUpId);
    d.SelectItems(S::kStatementId, {0, 1});
    EXPECT_TRUE(d.IsEnabled(S::kDeleteAllParenthesesId));
    EXPECT_TRUE(d.IsEnabled(S::kDeleteParenthesesId));
    d.Click(S::kDeleteAllParenthesesId);
    EXPECT_EQ(d.GetItems(S::kStatementId)[0], "{Tumor.Site} = 'Lung'");
    d.Click(S::kDeleteId);
    EXPECT_EQ(d.GetItems(S::kStatementId), Lines{"{Demographics.Sex} = 'Male'"}) << "line 0 loses its conjunction";
    ui_.ExpectBox("All changes will be lost.\nContinue?", "Cancel").Answer(IDNO);
    d.Click(S::kCancelId);
    EXPECT_TRUE(d.IsOpen());
    d.Key(VK_ESCAPE);
    EXPECT_TRUE(d.IsOpen()) << "Escape does nothing while the statement is modified";
    ui_.ExpectBox("All changes will be lost.\nContinue?", "Cancel").Answer(IDYES);
    d.Click(S::kCancelId);
  };
  EXPECT_FALSE(Edit(script));
  EXPECT_EQ(std::string(subset_.GetStatement().GetSearchStatement()),
            QmSearchStatement("({Tumor.Site} = 'Lung'\r\nOR {Tumor.Site} = 'Colon')\r\nAND {Demographics.Sex} = 'Male'")
                .GetSearchStatement());
}

TEST_F(SearchDlgTest, CopiedMiddleLinesPasteAndOkStoresTheStatement) {
  ASSERT_TRUE(OpenDatabase(0));
  std::string shown;
  Load("{Tumor.Site} = 'Lung'\r\nAND {Demographics.Sex} = 'Male'\r\nAND {Demographics.Age} = 1-4");
  subset_.SetDisplay([&shown](const char* text) { shown = text; });
  const auto script = [&](TDialogDriver& d) {
    d.SelectItems(S::kStatementId, {1, 2});
    d.Click(S::kCopyId);
    EXPECT_EQ(TClipboard::GetText(), "AND {Demographics.Sex} = 'Male'\r\nAND {Demographics.Age} = 1-4\r\n");
    d.SelectItems(S::kStatementId, {0});
    ui_.ExpectBox("New line(s) will be inserted after the selected line(s).\n\nDo you wish to replace the selected "
                  "lines instead?",
                  "Paste Search Lines")
        .Answer(IDYES);
    d.Click(S::kPasteId);
    EXPECT_EQ(d.GetItems(S::kStatementId)[0], "{Demographics.Sex} = 'Male'") << "pasted at line 0";
    EXPECT_EQ(d.GetItems(S::kStatementId).size(), 4u);
    TClipboard::SetText("{Tumor.Site} = 'Lung'\r\n{Tumor.Site} = 'Colon'\r\n");
    ui_.ExpectBox("WARNING:\n\nSearch line(s) could not be copied from the\nclipboard because of invalid search "
                  "syntax.\n\nIn line 2: No conjunction found! All lines but the first need a conjunction.",
                  "Paste Lines");
    d.Click(S::kPasteId);
    d.Click(S::kOkId);
  };
  EXPECT_TRUE(Edit(script));
  EXPECT_EQ(std::string(subset_.GetConvertedStatement().GetSearchStatement()),
            QmSearchStatement("{main.Sex} = 1\r\nAND {main.Age} = 1-4\r\nAND {main.Sex} = 1\r\nAND {main.Age} = 1-4")
                .GetSearchStatement());
  EXPECT_EQ(shown, subset_.GetStatement().GetSearchStatement());
}

TEST_F(SearchDlgTest, ALineLongerThanTheLimitIsRefused) {
  ASSERT_TRUE(OpenDatabase(0));
  Load("{Demographics.Age} = 1");
  const auto script = [&](TDialogDriver& d) {
    d.Select(S::kStatementId, 0);
    const std::string prefix = d.GetItems(S::kStatementId)[0].substr(0, 21);  // " {Demographics.Age} = "
    std::string typed(static_cast<size_t>(S::kMaxLineLength) - prefix.size(), '1');
    d.SetText(S::kValueEditId, typed);
    d.Dialog().SendMessage(WM_VALUEEDITKEY);
    d.SetText(S::kValueEditId, typed);
    EXPECT_EQ(d.GetItems(S::kStatementId)[0].size(), static_cast<size_t>(S::kMaxLineLength));
    ui_.ExpectBox("The resulting search line would contain 13,961 characters (13,960 is the max).\n\nYou may use a "
                  "user-defined variable to include that many values.",
                  "Search Syntax");
    d.Dialog().SendMessage(WM_VALUEEDITKEY);
    d.SetText(S::kValueEditId, typed + "1");
    ui_.ExpectBox("All changes will be lost.\nContinue?", "Cancel").Answer(IDYES);
    d.Click(S::kCancelId);
  };
  EXPECT_FALSE(Edit(script));
}

}  // namespace

namespace {

TEST_F(SearchDlgTest, TheTreeStartsLinesAndTheStatementListTakesItsKeys) {
  ASSERT_TRUE(OpenDatabase(0));
  Load("{Tumor.Site} = 'Lung'");
  const auto script = [&](TDialogDriver& d) {
    d.ClickTreeItem(S::kTreeId, {"Demographics", "Sex"});
    ASSERT_EQ(d.GetItems(S::kStatementId).size(), 2u);
    EXPECT_EQ(d.GetItems(S::kStatementId)[1], "AND {Demographics.Sex} = ");
    EXPECT_EQ(d.GetItems(S::kValuesId), (Lines{"Male", "Female"}));
    EXPECT_FALSE(d.IsVisible(S::kValueEditId)) << "Sex has labels only";
    d.SelectItems(S::kValuesId, {1});
    EXPECT_EQ(d.GetItems(S::kStatementId)[1], "AND {Demographics.Sex} = 'Female'");
    d.ClickTreeItem(S::kTreeId, {"Demographics", "Age"});
    EXPECT_TRUE(d.IsVisible(S::kValueEditId)) << "Age has a range format";
    EXPECT_EQ(d.GetText(S::kRangeId), "(000-120)");
    EXPECT_EQ(d.GetItems(S::kStatementId).size(), 3u);
    d.Type(S::kValueEditId, "5,1-3");
    d.Key(VK_TAB);
    EXPECT_EQ(d.GetItems(S::kStatementId)[2], "AND {Demographics.Age} = 5,1-3");
    d.Dialog().ChildWithId(S::kStatementId)->SetFocus();
    d.Key(VK_DELETE);
    EXPECT_EQ(d.GetItems(S::kStatementId).size(), 2u);
    d.Click(S::kOkId);
  };
  EXPECT_TRUE(Edit(script));
  EXPECT_EQ(std::string(subset_.GetConvertedStatement().GetSearchStatement()),
            QmSearchStatement("{main.Site} = 1\r\nAND {main.Sex} = 2").GetSearchStatement());
}

}  // namespace
