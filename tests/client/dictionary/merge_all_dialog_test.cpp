// The chooser of "Add All Merged Groupings" over a session window's database: choosing from the tree, the refused
// 21st and repeated variables, moving and removing entries, and OK's names in list order.
#include "client/dictionary/merge_all_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/dictionary/dictionary_templates.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/variable_flags.h"
#include "library/files/qm_field.h"
#include "tests/client/sessionui/common/session_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using MA = TMergeAllDialog;

// Scripts the variable chooser through its tree, buttons and message boxes, then checks the names
// it hands back. The test collects one tree path more than the chooser accepts, so the same list
// supplies valid picks, a repeated pick and the pick that goes over the limit. The script given to
// ExpectDialog runs inside Execute, and each expected box is queued just before the click that
// raises it. The names are read from the dialog object after OK has closed it.
class MergeAllDialogTest : public SessionFixture {
 protected:
  MergeAllDialogTest() { RegisterDictionaryTemplates(); }
  ~MergeAllDialogTest() override { CloseSessionWindows(); }

  // The tree paths (category, variable) of the database's first visible data-file variables.
  static std::vector<std::vector<std::string>> Paths(TObDatabase& database, size_t count) {
    std::vector<std::vector<std::string>> paths;
    for (uint16_t n = 0; n < database.GetNumDataFields() && paths.size() < count; ++n) {
      const QmField& field = database.GetFieldByNumber(n);
      // Category numbers start at one while GetCategoryName takes an index from zero, so category
      // 1 reads name 0. Skipping category 0 also keeps the subtraction below from wrapping to
      // 65535.
      if ((field.GetFlags(false) & kFieldHidden) == 0 && field.GetCategory() > 0) {
        paths.push_back(
            {database.GetCategoryName(static_cast<uint16_t>(field.GetCategory() - 1)), field.GetName().GetCString()});
      }
    }
    return paths;
  }
  static void Choose(TDialogDriver& d, const std::vector<std::string>& path) {
    d.ClickTreeItem(MA::kTreeId, path);
    d.Click(MA::kAddId);
  }
};

TEST_F(MergeAllDialogTest, ChoosingMovingAndTheRefusals) {
  TTestSessionWindow& window = SessionWindow();
  TObDatabase& database = *window.Dialog().Database;
  const std::vector<std::vector<std::string>> paths = Paths(database, MA::kMaxVariables + 1);
  // Paths returns fewer entries when the database runs out of fields, and the script indexes up to
  // paths[kMaxVariables], so the test must stop here if the list is short.
  ASSERT_EQ(paths.size(), MA::kMaxVariables + 1);
  MA dialog(nullptr, database);
  ui.ExpectDialog("MergeAllBox", [&](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Add All Merged Groupings");
    EXPECT_FALSE(d.IsEnabled(MA::kRemoveAllId));
    ui.ExpectBox("At least one variable must be selected.", "Add All");
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());

    Choose(d, paths[0]);
    ui.ExpectBox(
        "ALERT:\n\n'" + paths[0][1] + "' has already been selected.  Each variable\nmay only be selected once.",
        "Add Variable");
    Choose(d, paths[0]);
    Choose(d, paths[1]);
    EXPECT_EQ(d.GetItems(MA::kChosenId), (std::vector<std::string>{paths[0][1], paths[1][1]}));
    // Index 1 is the last of two entries, so it can move up but not down.
    d.Select(MA::kChosenId, 1);
    EXPECT_TRUE(d.IsEnabled(MA::kUpId));
    EXPECT_FALSE(d.IsEnabled(MA::kDownId));
    d.Click(MA::kUpId);
    EXPECT_EQ(d.GetItems(MA::kChosenId), (std::vector<std::string>{paths[1][1], paths[0][1]}));
    EXPECT_EQ(d.GetSelIndex(MA::kChosenId), 0) << "the moved entry stays selected";
    d.Click(MA::kRemoveAllId);
    EXPECT_TRUE(d.GetItems(MA::kChosenId).empty());

    // Remove All has emptied the list, so the first two paths count as new again and are not
    // refused as repeats.
    for (size_t i = 0; i < MA::kMaxVariables; ++i) {
      Choose(d, paths[i]);
    }
    ui.ExpectBox("ALERT:\n\nA maximum of 20 variable are allowed to be selected.", "Add Variable");
    Choose(d, paths[MA::kMaxVariables]);
    EXPECT_EQ(d.GetItems(MA::kChosenId).size(), MA::kMaxVariables);
    // Dropping entry 0 leaves 19 of the 20 names, with paths[1] now in front.
    d.Select(MA::kChosenId, 0);
    d.Click(MA::kRemoveId);
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_TRUE(ui.Done());
  ASSERT_EQ(dialog.GetChosenNames().size(), MA::kMaxVariables - 1);
  EXPECT_EQ(dialog.GetChosenNames().front(), paths[1][1]);
}

}  // namespace
}  // namespace session_test
