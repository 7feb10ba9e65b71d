// The add-rest box: its caption and text per command, and the answer of each choice.
#include "client/dictionary/add_rest_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/dictionary/dictionary_templates.h"
#include "tests/support/ui/scripted_modal_host.h"

namespace {

using A = TAddRestDialog;

// Each test queues a script for the box with ExpectDialog and then calls Execute, which runs that
// script while the box is up. The script reads the controls or clicks them, and its last click
// ends the box and gives Execute its return value. The script must be queued before Execute. The
// fixture registers the dictionary templates first, because the box is built from them.
class AddRestDialogTest : public ::testing::Test {
 protected:
  AddRestDialogTest() { RegisterDictionaryTemplates(); }
  TScriptedModalHost ui;
};

TEST_F(AddRestDialogTest, CaptionAndTextFollowTheCommand) {
  for (const bool rest : {true, false}) {
    ui.ExpectDialog("DictionaryAddRestBox", [rest](TDialogDriver& d) {
      EXPECT_EQ(d.Dialog().GetCaption(), rest ? "Add Rest" : "Add All");
      EXPECT_EQ(d.GetText(A::kTextId),
                rest ? "Values not used in current groupings will be:" : "All values for this variable will be:");
      EXPECT_TRUE(d.IsChecked(A::kOneGroupingId));
      EXPECT_FALSE(d.IsChecked(A::kGroupingPerValueId));
      EXPECT_FALSE(d.IsChecked(A::kNamesByCodesId));
      EXPECT_FALSE(d.IsEnabled(A::kNamesByCodesId));
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(A(nullptr, rest).Execute(), IDCANCEL);
  }
  EXPECT_TRUE(ui.Done());
}

TEST_F(AddRestDialogTest, EachChoiceGivesItsAnswer) {
  struct Case {
    const char* what;
    std::function<void(TDialogDriver&)> choose;
    int answer;
  };
  // The answer is the id of the control that stands for the choice, not IDOK, so two grouping
  // buttons and one tick box give three answers.
  const std::vector<Case> cases = {
      {"one grouping", [](TDialogDriver&) {}, A::kOneGroupingId},
      {"a grouping per value", [](TDialogDriver& d) { d.Click(A::kGroupingPerValueId); }, A::kGroupingPerValueId},
      {"named by codes",
       [](TDialogDriver& d) {
         d.Click(A::kGroupingPerValueId);
         EXPECT_TRUE(d.IsEnabled(A::kNamesByCodesId));
         d.Click(A::kNamesByCodesId);
       },
       A::kNamesByCodesId},
      {"one grouping after the box was ticked",
       [](TDialogDriver& d) {
         d.Click(A::kGroupingPerValueId);
         d.Click(A::kNamesByCodesId);
         // Going back to one grouping unticks and disables the names box. The answer is therefore
         // kOneGroupingId, though kNamesByCodesId was ticked a moment before.
         d.Click(A::kOneGroupingId);
         EXPECT_FALSE(d.IsChecked(A::kNamesByCodesId));
         EXPECT_FALSE(d.IsEnabled(A::kNamesByCodesId));
       },
       A::kOneGroupingId},
  };
  for (const Case& c : cases) {
    ui.ExpectDialog("DictionaryAddRestBox", [&c](TDialogDriver& d) {
      c.choose(d);
      d.Click(IDOK);
    });
    EXPECT_EQ(A(nullptr, true).Execute(), c.answer) << c.what;
  }
  EXPECT_TRUE(ui.Done());
}

}  // namespace
