// The tab strip's construction, its pages' windows and page switching: who is asked and told when, the lazy
// page styles, and the checks of OK.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <vector>

#include "client/sessionui/common/property_tab.h"
#include "platform/ui/dc.h"
#include "platform/ui/window_handles.h"
#include "tests/client/sessionui/common/property_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace property_test {
namespace {

using ::testing::ElementsAre;

TEST(PropertyTabStyle, TheWordIsNormalised) {
  // A wizard loses multiple rows, justified tabs and two-line tabs but keeps padding and hidden
  // disabled tabs. Multiple rows bring justified tabs with them and rule out hiding disabled ones.
  // The last two words pass through unchanged.
  const std::vector<std::pair<uint32_t, uint32_t>> cases{
      {psWizard | psMultiRow | psJustifyTabs | psTwoLineTabs | psPaddedTabs, psWizard | psPaddedTabs},
      {psMultiRow | psHideDisabledTabs, psMultiRow | psJustifyTabs},
      {psWizard | psHideDisabledTabs, psWizard | psHideDisabledTabs},
      {psHideDisabledTabs | psTwoLineTabs, psHideDisabledTabs | psTwoLineTabs},
      {0x40700, 0x40700},
  };
  for (const auto& [given, kept] : cases) {
    EXPECT_EQ(TPropertyTab::NormalizeStyle(given), kept) << std::hex << given;
  }
}

TEST_F(PropertyTest, TheStripIsAControlOfItsOwnMeasuredInTheBoldFont) {
  // Create is never called here: the id, style word, fonts and heights are all set by
  // construction.
  TTestDialog dialog("PropBox", 0x40700, log);
  TPropertyTab& strip = *dialog.GetTab();
  EXPECT_EQ(strip.GetId(), 29000);
  EXPECT_STREQ(strip.GetClassName(), "tbProperty");
  EXPECT_EQ(strip.Attr.Style, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_GROUP | WS_TABSTOP);
  EXPECT_EQ(strip.Style, 0x40700u);
  EXPECT_EQ(strip.BoldFont.GetObject().lfWeight, FW_BOLD);
  EXPECT_EQ(strip.NormalFont.GetObject(), TFont::Stock(ANSI_VAR_FONT).GetObject());

  TTestDialog twoLines("PropBox", psTwoLineTabs, log);
  // The test metrics count 13 pixels a line, so two lines give 30. The margin is 4 here but 6 for
  // the single line measured below.
  EXPECT_EQ(twoLines.GetTab()->TabHeight, 2 * 13 + 4);

  // Measured for real: one line of "(|&y#" in the bold font.
  TPropertyTab real(nullptr, 0, "", false);
  TScreenDC dc;
  dc.SelectObject(real.BoldFont);
  TRect line;
  // DT_CALCRECT makes DrawText enlarge the rectangle to fit the text instead of drawing, so the
  // empty rectangle comes back with the line's height.
  dc.DrawText("(|&y#", line, DT_CALCRECT | DT_CENTER);
  EXPECT_EQ(real.TextHeight, line.Height());
  EXPECT_EQ(real.TabHeight, line.Height() + 6);
}

TEST_F(PropertyTest, SetUpMakesThePagesChildrenOfTheStripAndShowsTheFirstSelectable) {
  TTestDialog dialog("PropBox", 0, log);
  dialog.Add("One", "PageOne", false);
  dialog.Add("Two", "PageTwo");
  dialog.Add("Three", "PageLabels");
  dialog.Create();
  TPropertyTab& strip = *dialog.GetTab();
  EXPECT_EQ(strip.Current, 1);
  // Tab 0 is disabled, so set-up goes on to tab 1. The dialog hears of the change before the page
  // does, and nobody is asked for permission.
  EXPECT_THAT(log, ElementsAre("dialog PageChanged 1", "Two Activated"));
  // The selection made at set-up does not count as the first one, which is why the next SelectPage
  // still goes through without questions.
  EXPECT_FALSE(strip.FirstSelectionDone);
  for (int index = 0; index < 3; ++index) {
    EXPECT_EQ(dialog.Page(index).GetParent(), &strip);
    EXPECT_TRUE(dialog.Page(index).IsWindow()) << "made at set-up without a lazy style";
    EXPECT_EQ(dialog.Page(index).IsWindowVisible(), index == 1);
  }
  const TRect client = strip.GetClientRect();
  // Right and bottom are exclusive, so the page is (right - 2) - 1 = right - 3 wide and (bottom -
  // 2) - (TabHeight + 1) = bottom - TabHeight - 3 high. A client area of 200 by 100 with tabs 19
  // high would give the rectangle {1, 20, 198, 98} and a page of 197 by 78.
  EXPECT_EQ(strip.PageRect, (TRect{1, strip.TabHeight + 1, client.right - 2, client.bottom - 2}));
  EXPECT_EQ(dialog.Page(1).GetWidget()->geometry(),
            QRect(1, strip.TabHeight + 1, client.right - 3, client.bottom - strip.TabHeight - 3));
  dialog.Destroy(IDCANCEL);
}

TEST_F(PropertyTest, OnlyChangesAfterTheFirstAreAskedAndARefusalChangesNothing) {
  TTestDialog dialog("PropBox", 0, log);
  dialog.Add("One", "PageOne");
  dialog.Add("Two", "PageTwo");
  dialog.Add("Three", "PageLabels");
  dialog.Create();
  log.clear();
  ASSERT_TRUE(dialog.SelectPage(1));
  EXPECT_THAT(log, ElementsAre("dialog PageChanged 1", "Two Activated")) << "the first change asks nobody";
  EXPECT_FALSE(dialog.Page(0).IsWindowVisible());
  EXPECT_TRUE(dialog.Page(1).IsWindowVisible());

  log.clear();
  ASSERT_TRUE(dialog.SelectPage(2));
  // The order is fixed: the dialog may object first, then the page being left, and after the
  // switch the dialog is told before the new page.
  EXPECT_THAT(log,
              ElementsAre("dialog CanChangePage 2", "Two CanDeactivate", "dialog PageChanged 2", "Three Activated"));

  log.clear();
  dialog.refuseChange = true;
  EXPECT_FALSE(dialog.SelectPage(0));
  // A refusal by the dialog ends the questions, so the page never gets CanDeactivate, yet it is
  // still told that the change was refused.
  EXPECT_THAT(log, ElementsAre("dialog CanChangePage 0", "Three DeactivateRefused"));
  // The dialog agrees again, so that the next refusal comes from the page alone.
  dialog.refuseChange = false;
  dialog.Page(2).refuseDeactivate = true;
  log.clear();
  EXPECT_FALSE(dialog.SelectPage(0));
  EXPECT_THAT(log, ElementsAre("dialog CanChangePage 0", "Three CanDeactivate", "Three DeactivateRefused"));
  EXPECT_EQ(dialog.GetTab()->Current, 2);
  EXPECT_TRUE(dialog.Page(2).IsWindowVisible());
  EXPECT_FALSE(dialog.Page(0).IsWindowVisible());

  log.clear();
  EXPECT_TRUE(dialog.SelectPage(2)) << "the current tab again";
  EXPECT_TRUE(log.empty()) << "asks and tells nobody";
  // A negative index is turned down quietly, whereas 3, one past the last of three tabs, throws.
  EXPECT_FALSE(dialog.SelectPage(-1));
  EXPECT_THROW(dialog.SelectPage(3), std::out_of_range);
  dialog.Destroy(IDCANCEL);
}

TEST_F(PropertyTest, TheCurrentTabAgainShowsItsPageAndMovesTheFocus) {
  TTestDialog dialog("PropBox", psFocusPageControl, log);
  dialog.Add("One", "PageOne");
  dialog.Add("Two", "PageTwo");
  dialog.Create();
  TDialogDriver user(dialog);
  // The focus has to leave the page first, or selecting the current tab would show no movement.
  user.Type(9, "");  // the focus on Help
  EXPECT_EQ(user.FocusId(), 9);
  log.clear();
  EXPECT_TRUE(dialog.SelectPage(0));
  EXPECT_EQ(user.FocusId(), 101);
  // The strip keeps the window handle of the page control it gave the focus to.
  EXPECT_EQ(dialog.GetTab()->FocusTarget, GetDlgItem(dialog.Page(0).GetHandle(), 101));
  EXPECT_TRUE(log.empty());
  dialog.Destroy(IDCANCEL);
}

TEST_F(PropertyTest, AStripWhoseTabsAreAllDisabledShowsItsFirstPageAndTellsNobody) {
  TTestDialog dialog("PropBox", 0, log);
  dialog.Add("One", "PageOne", false);
  dialog.Add("Two", "PageTwo", false);
  dialog.Create();
  EXPECT_EQ(dialog.GetTab()->Current, 0);
  EXPECT_TRUE(dialog.Page(0).IsWindowVisible());
  // Page 0 is shown as a fallback and not as a selection, so neither PageChanged nor Activated
  // runs.
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(dialog.Next()) << "no tab to go to";
  dialog.Destroy(IDCANCEL);
}

TEST_F(PropertyTest, ADialogWithoutPagesDropsItsStrip) {
  TTestDialog dialog("PropBox", 0, log);
  dialog.Create();
  // The strip goes during Create, so from here on GetTab gives null and the dialog's page methods
  // have to cope without it.
  EXPECT_EQ(dialog.GetTab(), nullptr);
  EXPECT_EQ(dialog.ChildWithId(29000), nullptr);
  EXPECT_EQ(dialog.GetPageCount(), 0);
  EXPECT_EQ(dialog.GetPage(-1), nullptr);
  // Index 0 is out of range too, but without a strip the answer is false and not an exception.
  EXPECT_FALSE(dialog.SelectPage(0));
  EXPECT_FALSE(dialog.Next());
  EXPECT_FALSE(dialog.Previous());
  // No strip is left in the shared list, and no keyboard hook is installed for it.
  EXPECT_TRUE(PropdlgTabs().empty());
  EXPECT_EQ(PropdlgKbdHook(), nullptr);
  dialog.Destroy(IDCANCEL);
}

TEST_F(PropertyTest, TwoTabsOfOnePageSwitchWithoutHidingIt) {
  TTestDialog dialog("PropBox", 0, log);
  TTestPage& shared = dialog.Add("One", "PageOne");
  // This overload takes a reference to the page the first tab already holds, so tabs 0 and 1 show
  // one window. Indexes count tabs and not pages, which makes "Other" number 2.
  dialog.AddPage("Again", shared);
  dialog.Add("Other", "PageTwo");
  dialog.Create();
  ASSERT_TRUE(dialog.SelectPage(1));
  // Leaving a tab normally hides its page; here that would hide the page just being shown.
  EXPECT_TRUE(shared.IsWindowVisible());
  ASSERT_TRUE(dialog.SelectPage(0));
  EXPECT_TRUE(shared.IsWindowVisible());
  ASSERT_TRUE(dialog.SelectPage(2));
  EXPECT_FALSE(shared.IsWindowVisible());
  dialog.Destroy(IDCANCEL);
}

TEST_F(PropertyTest, NextAndPreviousWrapOverTabsThatCannotBeSelected) {
  TTestDialog dialog("PropBox", psHideDisabledTabs, log);
  dialog.Add("One", "PageOne");
  dialog.Add("Two", "PageTwo", false);
  dialog.Add("Three", "PageLabels");
  dialog.Create();
  TPropertyTab& strip = *dialog.GetTab();
  // From tab 0 the search passes the disabled tab 1 and lands on 2, from there it wraps to 0, and
  // Previous wraps back to 2.
  EXPECT_TRUE(dialog.Next());
  EXPECT_EQ(strip.Current, 2);
  EXPECT_TRUE(dialog.Next());
  EXPECT_EQ(strip.Current, 0) << "wraps from the last";
  EXPECT_TRUE(dialog.Previous());
  EXPECT_EQ(strip.Current, 2);
  dialog.Page(2).refuseDeactivate = true;
  // Tab 0 could be selected, but page 2 refuses to be left, and Next returns that failure.
  EXPECT_FALSE(dialog.Next());
  EXPECT_EQ(strip.Current, 2);

  // With tabs 0 and 1 both disabled the search finds nothing but the current tab. It gives up
  // before asking anyone, so the log stays empty although page 2 would still refuse.
  strip.Entries[0].Enabled = false;
  log.clear();
  EXPECT_FALSE(dialog.Previous()) << "no other tab can be selected";
  EXPECT_TRUE(log.empty());
  dialog.Destroy(IDCANCEL);
}

TEST_F(PropertyTest, LazyPagesAreMadeWhenShownAndKeptOrDestroyed) {
  TTestDialog kept("PropBox", psCreateOnShow, log);
  kept.Add("One", "PageOne");
  kept.Add("Two", "PageTwo");
  kept.Create();
  // With psCreateOnShow a page gets its window when it is first shown, and leaving it later just
  // hides that window.
  EXPECT_TRUE(kept.Page(0).IsWindow());
  EXPECT_FALSE(kept.Page(1).IsWindow());
  ASSERT_TRUE(kept.SelectPage(1));
  EXPECT_TRUE(kept.Page(1).IsWindow());
  // A page made late still has to be placed below the tabs, at the same corner as one made at
  // set-up.
  EXPECT_EQ(kept.Page(1).GetWidget()->geometry().topLeft(), QPoint(1, kept.GetTab()->TabHeight + 1));
  ASSERT_TRUE(kept.SelectPage(0));
  EXPECT_TRUE(kept.Page(1).IsWindow());
  EXPECT_FALSE(kept.Page(1).IsWindowVisible());
  kept.Destroy(IDCANCEL);

  log.clear();
  TTestDialog destroyed("PropBox", psDestroyOnLeave, log);
  destroyed.Add("One", "PageOne");
  destroyed.Add("Two", "PageTwo");
  destroyed.Create();
  ASSERT_TRUE(destroyed.SelectPage(1));
  // psDestroyOnLeave removes the window but not the page object, so Page(0) stays valid and can be
  // asked about its window.
  EXPECT_FALSE(destroyed.Page(0).IsWindow());
  EXPECT_TRUE(destroyed.Page(1).IsWindowVisible());
  EXPECT_THAT(log, ::testing::Contains("One Apply")) << "a page applies before its window goes";
  destroyed.Destroy(IDCANCEL);

  log.clear();
  TTestDialog applied("PropBox", psApplyOnLeave, log);
  applied.Add("One", "PageOne");
  applied.Add("Two", "PageTwo");
  applied.Create();
  // Apply is called and its refusal ignored: the switch succeeds, and with psApplyOnLeave the page
  // keeps its window.
  applied.Page(0).refuseApply = true;
  ASSERT_TRUE(applied.SelectPage(1)) << "the answer of Apply on leaving is not used";
  EXPECT_THAT(log, ::testing::Contains("One Apply"));
  EXPECT_TRUE(applied.Page(0).IsWindow());
  applied.Destroy(IDCANCEL);
}

TEST_F(PropertyTest, OkChecksEveryPageAndAppliesThoseWithWindows) {
  TTestDialog dialog("PropBox", psDestroyOnLeave | psValidateAllPages, log);
  dialog.Add("One", "PageOne");
  dialog.Add("Two", "PageTwo");
  dialog.Add("Three", "PageLabels");
  dialog.Create();
  log.clear();
  TDialogDriver user(dialog);
  user.Click(IDOK);
  // The page on show applies once before the checks and once after them. Two and Three note a
  // plain "CanOk", which proves they had windows at that moment; those windows are gone again by
  // the final round, so they do not apply.
  EXPECT_THAT(log, ElementsAre("One Apply", "One CanOk", "Two CanOk", "Three CanOk", "One Apply"))
      << "windowless pages are made for their check and destroyed again";
  // OK has closed the dialog by itself, so this test needs no Destroy.
  EXPECT_FALSE(dialog.IsWindow());

  log.clear();
  TTestDialog lazy("PropBox", psDestroyOnLeave, log);
  lazy.Add("One", "PageOne");
  lazy.Add("Two", "PageTwo");
  lazy.Create();
  // Drops what Create logged, so that the list below holds the effects of OK alone.
  log.clear();
  TDialogDriver other(lazy);
  other.Click(IDOK);
  // Without psValidateAllPages no window is made for the check, so Two has to answer CanOk from
  // its data members alone.
  EXPECT_THAT(log, ElementsAre("One Apply", "One CanOk", "Two CanOk without window", "One Apply"))
      << "a page that never had a window is asked CanOk but never applies";
  EXPECT_FALSE(lazy.IsWindow());
}

TEST_F(PropertyTest, APageThatRefusesOkIsShownAndTheDialogStays) {
  TTestDialog dialog("PropBox", psDestroyOnLeave | psValidateAllPages, log);
  dialog.Add("One", "PageOne");
  dialog.Add("Two", "PageTwo").refuseOk = true;
  dialog.Add("Three", "PageLabels");
  dialog.Create();
  log.clear();
  TDialogDriver user(dialog);
  user.Click(IDOK);
  EXPECT_TRUE(dialog.IsWindow());
  // The checks run in tab order and stop at the first refusal: Two is brought to the front and
  // told to show what is invalid, and Three is never asked.
  EXPECT_EQ(dialog.GetTab()->Current, 1);
  EXPECT_TRUE(dialog.Page(1).IsWindowVisible());
  EXPECT_THAT(log, ::testing::Contains("Two ShowInvalid"));
  EXPECT_THAT(log, ::testing::Not(::testing::Contains("Three CanOk")));

  dialog.Page(1).refuseOk = false;
  // Two now passes its check and fails in the later step, which must stop the dialog from closing
  // just the same.
  dialog.Page(1).refuseApply = true;
  log.clear();
  user.Click(IDOK);
  EXPECT_TRUE(dialog.IsWindow()) << "a page that refuses to apply keeps the dialog open";
  dialog.Destroy(IDCANCEL);
}

TEST_F(PropertyTest, TheCurrentTabsRowComesToTheFrontAndStaysThereWhenTheRowsChange) {
  TTestDialog dialog("PropBox", psMultiRow | psPaddedTabs, log);
  for (int i = 0; i < 4; ++i) {
    dialog.Add("138", "PageLabels");  // 157 pixels wide with the padding
  }
  dialog.Create();
  TPropertyTab& strip = *dialog.GetTab();
  ASSERT_EQ(strip.RowCount, 2);
  EXPECT_EQ(strip.PageRect.top, 2 * strip.TabHeight + 1);
  // Four equally wide tabs in two rows put 0 and 1 in row 0, and 2 and 3 in row 1.
  EXPECT_EQ(strip.GetRowOfTab(2), 1);
  ASSERT_TRUE(dialog.SelectPage(2));
  // Selecting tab 2 makes its row the front row, number 0, and the row of tabs 0 and 1 becomes
  // number 1. Row numbers thus depend on the selection, not on tab order alone.
  EXPECT_EQ(strip.GetRowOfTab(2), 0);
  EXPECT_EQ(strip.GetRowOfTab(0), 1);

  strip.SetTabMargin(60);  // every tab in a row of its own
  ASSERT_EQ(strip.RowCount, 4);
  // Counted in tab order, tab 2 would now be in row 2. The new layout has to bring the current
  // tab's row forward again, without a new selection.
  EXPECT_EQ(strip.GetRowOfTab(2), 0) << "the current tab's row is still the front row";
  // The page starts below all the rows, so with tabs 19 high its top would move from 39 for two
  // rows to 77 for four.
  EXPECT_EQ(strip.PageRect.top, 4 * strip.TabHeight + 1);
  dialog.Destroy(IDCANCEL);
}

}  // namespace
}  // namespace property_test
