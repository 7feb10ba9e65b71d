// The tab strip's mouse and keys: the scroll buttons and the gap left of them, disabled tabs, right clicks, the
// arrow and page keys with their wrapping, Ctrl, and a key held while a page refuses to be left.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "client/sessionui/common/property_dialog.h"
#include "tests/client/sessionui/common/property_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace property_test {
namespace {

using ::testing::ElementsAre;

// Drives the tab strip of a live dialog with simulated clicks and keys, then checks the current
// tab, the first visible tab and the log that the dialog and its pages write. The strip is control
// 29000 and click points are in its own coordinates. Open builds three tabs and empties the log,
// so what a test finds there comes from its own actions. The scroll button test builds a wider set
// of tabs instead, and TearDown destroys the dialog in both cases.
class TabInputTest : public PropertyTest {
 protected:
  // Tabs "One" (0 to 24), "Two" (25 to 49) and a disabled "Three" (50 to 86).
  void Open() {
    dialog = std::make_unique<TTestDialog>("PropBox", 0, log);
    dialog->Add("One", "PageOne");
    dialog->Add("Two", "PageTwo");
    dialog->Add("Three", "PageLabels", false);
    dialog->Create();
    user = std::make_unique<TDialogDriver>(*dialog);
    log.clear();
  }
  void TearDown() override {
    if (dialog != nullptr) {
      dialog->Destroy(IDCANCEL);
    }
  }
  int Current() const { return dialog->GetTab()->Current; }
  int Count(const std::string& entry) const { return static_cast<int>(std::count(log.begin(), log.end(), entry)); }

  // Declared before user, so the driver is destroyed first, while the dialog it was built on still
  // exists.
  std::unique_ptr<TTestDialog> dialog;
  std::unique_ptr<TDialogDriver> user;
};

TEST_F(TabInputTest, AClickChangesTheTabAndADisabledTabIgnoresBothButtons) {
  Open();
  user->ClickAt(29000, {30, 10});
  EXPECT_EQ(Current(), 1);
  log.clear();
  user->ClickAt(29000, {60, 10});
  user->RightClickAt(29000, {60, 10});
  EXPECT_EQ(Current(), 1);
  EXPECT_TRUE(log.empty()) << "a disabled tab answers neither button";
  // The log names One although Two is current: the page told of a right click is that of the tab
  // under the mouse.
  user->RightClickAt(29000, {10, 10});
  EXPECT_THAT(log, ElementsAre("One TabRightClick"));
  EXPECT_EQ(Current(), 1) << "a right click changes nothing";
  log.clear();
  user->ClickAt(29000, {200, 10});
  EXPECT_EQ(Current(), 1) << "right of the tabs";
  EXPECT_TRUE(log.empty());
}

TEST_F(TabInputTest, TheScrollButtonsScrollAndTheInactiveOneAndTheGapDoNothing) {
  dialog = std::make_unique<TTestDialog>("PropBox", 0, log);
  for (int i = 0; i < 6; ++i) {
    dialog->Add("Tab number " + std::to_string(i), "PageLabels");
  }
  dialog->Create();
  TDialogDriver driver(*dialog);
  TPropertyTab& strip = *dialog->GetTab();
  const TRect left = strip.GetScrollButtonRect(0);
  const TRect right = strip.GetScrollButtonRect(1);
  const TPoint leftMiddle{(left.left + left.right) / 2, (left.top + left.bottom) / 2};
  const TPoint rightMiddle{(right.left + right.right) / 2, (right.top + right.bottom) / 2};
  ASSERT_TRUE(strip.ScrollRight);
  ASSERT_FALSE(strip.ScrollLeft);
  log.clear();
  driver.ClickAt(29000, leftMiddle);
  // The gap is the 8 pixels between RowLimit and the left button, so these two points lie inside
  // it and on its first column.
  driver.ClickAt(29000, {left.left - 3, 5});
  driver.ClickAt(29000, {left.left - 8, 0});
  EXPECT_EQ(strip.FirstVisible, 0);
  EXPECT_EQ(strip.Current, 0);
  EXPECT_TRUE(log.empty());

  driver.ClickAt(29000, rightMiddle);
  EXPECT_EQ(strip.FirstVisible, 1);
  EXPECT_TRUE(strip.ScrollLeft) << "scrolling right makes the left button active";
  EXPECT_EQ(strip.Current, 0);
  driver.ClickAt(29000, leftMiddle);
  EXPECT_EQ(strip.FirstVisible, 0);
  EXPECT_FALSE(strip.ScrollLeft);

  ASSERT_TRUE(dialog->SelectPage(5));
  EXPECT_GT(strip.FirstVisible, 0) << "selecting a tab scrolls it into view";
  TRect shown;
  ASSERT_TRUE(strip.GetTabRect(5, -1, shown));
  EXPECT_LT(shown.right, strip.RowLimit);
}

// Three is disabled, which leaves tabs 0 and 1 to step through: Left from 0 wraps to 1, and Page
// Down from 1 passes Three and wraps to 0.
TEST_F(TabInputTest, ArrowAndPageKeysStepThroughTheSelectableTabsAndWrap) {
  Open();
  user->ClickAt(29000, {10, 10});  // the focus on the strip
  ASSERT_EQ(user->FocusId(), 29000);
  user->Key(VK_LEFT);
  EXPECT_EQ(Current(), 1) << "from the first to the last selectable";
  user->Key(VK_NEXT);
  EXPECT_EQ(Current(), 0) << "from the last selectable to the first";
  user->Key(VK_DOWN);
  EXPECT_EQ(Current(), 1);
  user->Key(VK_UP);
  EXPECT_EQ(Current(), 0);
  user->Key(VK_RIGHT);
  EXPECT_EQ(Current(), 1);
  user->Key(VK_PRIOR);
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(user->FocusId(), 29000);
}

TEST_F(TabInputTest, WithCtrlHeldTheStripLeavesTheKeysToTheHook) {
  Open();
  user->ClickAt(29000, {10, 10});
  for (uint32_t key : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN}) {
    user->Key(key, TDialogDriver::kCtrl);
    EXPECT_EQ(Current(), 0) << key;
  }
  // If the strip acted on this key as well as the hook, the two steps would go from 0 to 1 and
  // wrap back to 0, so a current tab of 1 proves a single step.
  user->Key(VK_NEXT, TDialogDriver::kCtrl);
  EXPECT_EQ(Current(), 1) << "one step, the hook's";
}

TEST_F(TabInputTest, AKeyHeldWhileAPageAsksStartsNoSecondChange) {
  Open();
  user->ClickAt(29000, {10, 10});
  user->Key(VK_RIGHT);
  ASSERT_EQ(Current(), 1);
  TTestPage& two = dialog->Page(1);
  two.refuseDeactivate = true;
  bool asking = false;
  two.whileAsked = [&] {
    // The flag lets the callback send the key once; otherwise a strip that did start a second
    // change would ask again and recurse without end.
    if (!asking) {
      asking = true;
      user->Key(VK_RIGHT);  // the key repeats while the page's question is open
    }
  };
  log.clear();
  user->Key(VK_RIGHT);
  EXPECT_EQ(Count("Two CanDeactivate"), 1);
  EXPECT_EQ(Current(), 1);
  two.refuseDeactivate = false;
  // The callback refers to the local asking, which no longer exists when TearDown destroys the
  // dialog, so it must not stay set.
  two.whileAsked = nullptr;
  user->Key(VK_RIGHT);
  EXPECT_EQ(Current(), 0) << "the guard is gone once the step is over";
}

}  // namespace
}  // namespace property_test
