// The keyboard across a tabbed dialog, through key presses: the Tab ring of strip, page and dialog controls both
// ways, pages without tab stops, wizards, combo boxes, Ctrl+Page Down and Up, and Alt mnemonics on tabs, labels,
// controls and the dialog's own buttons.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "client/sessionui/common/property_dialog.h"
#include "client/sessionui/common/property_keyboard.h"
#include "platform/ui/window_handles.h"
#include "tests/client/sessionui/common/property_fixture.h"
#include "tests/support/ui/dialog_driver.h"
#include "tests/support/ui/ui_test_support.h"

namespace property_test {
namespace {

class KeyboardTest : public PropertyTest {
 protected:
  // Tabs "&One" (a label "&Date:", edits 101 and 102, a button "&Zoom" 103), "&Two" (a check box 201, an edit
  // 202), "R&&D" (labels only), "&Zebra" (a combo box 301 with an edit field, an edit 302); then the dialog's Help
  // (9), OK and Cancel.
  void Open(uint32_t style) {
    // The pages go in before Create, because a dialog created without pages drops its strip and
    // Current() would then read through a null pointer.
    dialog = std::make_unique<TTestDialog>("PropBox", style, log);
    dialog->Add("&One", "PageOne");
    dialog->Add("&Two", "PageTwo");
    dialog->Add("R&&D", "PageLabels");
    dialog->Add("&Zebra", "PageCombo");
    dialog->Create();
    user = std::make_unique<TDialogDriver>(*dialog);
    QWidget* window = dialog->GetWidget();
    window->activateWindow();
    // Activation arrives through the event loop, and Qt gives the keyboard focus only inside the
    // active window, so the keys have to wait for it.
    ui_test::PumpUntil([window] { return QApplication::activeWindow() == window; });
  }
  void TearDown() override {
    // A test that never called Open has no dialog to destroy.
    if (dialog != nullptr) {
      dialog->Destroy(IDCANCEL);
    }
  }
  int Current() const { return dialog->GetTab()->Current; }
  // The focus moved by each key in turn.
  std::vector<int> Walk(uint32_t key, uint32_t modifiers, int steps) {
    // The focus is read after each key, so a wrong stop shows up at its own position in the list.
    std::vector<int> focus;
    for (int i = 0; i < steps; ++i) {
      user->Key(key, modifiers);
      focus.push_back(user->FocusId());
    }
    return focus;
  }

  // The driver is declared after the dialog it works on, so it is destroyed first. The log belongs
  // to the base class and outlives both, which the dialog's reference to it needs.
  std::unique_ptr<TTestDialog> dialog;
  std::unique_ptr<TDialogDriver> user;
};

TEST_F(KeyboardTest, TabRingsThroughStripPageAndDialogAndShiftTabBack) {
  Open(psFocusPageControl);
  ASSERT_EQ(user->FocusId(), 101) << "the page's first control";
  // The ring has seven stops: 101, 102, 103, Help, OK, Cancel and the strip (29000). Eight keys
  // therefore make one full round and end one stop further, on 102, where the backward walk
  // starts.
  EXPECT_EQ(Walk(VK_TAB, 0, 8), (std::vector<int>{102, 103, 9, IDOK, IDCANCEL, 29000, 101, 102}));
  EXPECT_EQ(Walk(VK_TAB, TDialogDriver::kShift, 8), (std::vector<int>{101, 29000, IDCANCEL, IDOK, 9, 103, 102, 101}));
}

TEST_F(KeyboardTest, APageWithoutTabStopsLeavesTheFocusToTheDialog) {
  Open(0);
  ASSERT_TRUE(dialog->SelectPage(2));
  // The click puts the focus on the strip. The page holds just a label, so the next Tab passes
  // over it to Help, the dialog's first button.
  user->ClickAt(29000, {60, 10});
  ASSERT_EQ(user->FocusId(), 29000);
  user->Key(VK_TAB);
  EXPECT_EQ(user->FocusId(), 9);
}

TEST_F(KeyboardTest, AWizardsStripNeverTakesTheFocusByTab) {
  Open(psWizard | psFocusPageControl);
  ASSERT_EQ(user->FocusId(), 101);
  // Shift+Tab from the page's first edit goes straight to Cancel, where a dialog with ordinary
  // tabs would stop at 29000 first. The way forward from Cancel likewise leads directly to 101.
  EXPECT_EQ(Walk(VK_TAB, TDialogDriver::kShift, 2), (std::vector<int>{IDCANCEL, IDOK}));
  EXPECT_EQ(Walk(VK_TAB, 0, 3), (std::vector<int>{IDCANCEL, 101, 102}));
}

TEST_F(KeyboardTest, AComboBoxsEditFieldCountsAsTheComboBox) {
  Open(psFocusPageControl);
  ASSERT_TRUE(dialog->SelectPage(3));
  // Controls 301 and 302 are children of the page's window, so they need a driver of their own;
  // the dialog's driver still reports where the focus is.
  TDialogDriver page(dialog->Page(3));
  page.Type(301, "");
  ASSERT_EQ(user->FocusId(), 301);
  user->Key(VK_TAB, TDialogDriver::kShift);
  EXPECT_EQ(user->FocusId(), 29000) << "the first control of the page goes back to the strip";
  page.Type(301, "");
  user->Key(VK_TAB);
  EXPECT_EQ(user->FocusId(), 302);
}

TEST_F(KeyboardTest, CtrlPageDownAndUpSwitchPagesAndWrap) {
  Open(psFocusPageControl);
  user->Key(VK_NEXT, TDialogDriver::kCtrl);
  EXPECT_EQ(Current(), 1);
  EXPECT_EQ(user->FocusId(), 201);
  // Two keys from page 1: the first reaches page 0, the second wraps to page 3.
  user->Key(VK_PRIOR, TDialogDriver::kCtrl);
  user->Key(VK_PRIOR, TDialogDriver::kCtrl);
  EXPECT_EQ(Current(), 3) << "from the first page to the last";
  user->Key(VK_NEXT, TDialogDriver::kCtrl);
  EXPECT_EQ(Current(), 0);
  user->Key(VK_NEXT);
  EXPECT_EQ(Current(), 0) << "Page Down alone stays with the edit";
}

TEST_F(KeyboardTest, AltMnemonicsMatchTabsBeforeControls) {
  Open(psFocusPageControl);
  log.clear();
  // Page One is showing, so both "&Zebra" and "&Zoom" could answer to Z. The log check below
  // proves that the button was not pressed as well.
  user->Key('Z', TDialogDriver::kAlt);
  EXPECT_EQ(Current(), 3) << "the tab \"&Zebra\", not the page's button \"&Zoom\"";
  EXPECT_THAT(log, ::testing::Not(::testing::Contains("&One Zoom")));
  user->Key('O', TDialogDriver::kAlt);
  EXPECT_EQ(Current(), 0);

  // Coming back to the first tab puts the focus on 101 already; moving it away first makes the
  // effect of Alt+D visible.
  user->Key(VK_TAB);  // to the second edit
  ASSERT_EQ(user->FocusId(), 102);
  user->Key('D', TDialogDriver::kAlt);
  EXPECT_EQ(Current(), 0) << "\"R&&D\" has no mnemonic";
  EXPECT_EQ(user->FocusId(), 101) << "the label's mnemonic goes to the control after it";
  // The mnemonic also selects the edit's whole text, which is "first" from the template.
  EXPECT_EQ(static_cast<QLineEdit*>(dialog->Page(0).GetControlWidget(101))->selectedText().toStdString(), "first");

  log.clear();
  // No tab and no control of page One uses H, so the search reaches the dialog's Help button.
  user->Key('H', TDialogDriver::kAlt);
  EXPECT_THAT(log, ::testing::Contains("dialog Help")) << "the dialog's own buttons after the page's";

  user->Key('T', TDialogDriver::kAlt);
  EXPECT_EQ(Current(), 1);
  user->Key('K', TDialogDriver::kAlt);
  EXPECT_TRUE(TDialogDriver(dialog->Page(1)).IsChecked(201)) << "a check box is clicked";
}

TEST(PropdlgMnemonics, TheCharacterAfterTheFirstLoneAmpersand) {
  struct TCase {
    const char* text;
    char ch;
    bool match;
  };
  // A doubled ampersand is a literal one and is skipped as a pair: in "A&&&B" the third ampersand
  // is the lone one, so B matches, while in "&&A&B" the A follows a pair and does not. Just the
  // first lone ampersand counts, so B fails in "&A and &B", and one at the end of the text marks
  // nothing. Case is ignored.
  const std::vector<TCase> cases{
      {"&Data", 'D', true}, {"&data", 'D', true},      {"Da&ta", 'T', true},        {"R&&D", 'D', false},
      {"A&&&B", 'B', true}, {"&&A&B", 'A', false},     {"No mnemonic", 'N', false}, {"End&", 'D', false},
      {"&1st", '1', true},  {"&A and &B", 'B', false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(PropdlgMatchMnemonic(c.text, c.ch), c.match) << c.text << " " << c.ch;
  }
}

}  // namespace
}  // namespace property_test
