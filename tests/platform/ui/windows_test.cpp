// The window layer's focus, keys and places: the tab items of a dialog, WM_NEXTDLGCTL, the keyboard hook and the
// key state, Alt and a character, the Z order, handles of controls without objects, the size grip's drag, the
// mouse wheel, the system's handling of a click run at once, and fonts set on windows.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/list_box.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_handles.h"
#include "tests/support/ui/dialog_driver.h"

namespace {

const TDialogTemplate kFocusBox{"FocusBox",
                                "Focus",
                                {160, 100},
                                kDialogFont,
                                {{-1, kStatic, "&Name:", {4, 4, 40, 8}},
                                 {110, kEdit | kBorder, "", {50, 4, 100, 12}},
                                 {111, kEdit | kBorder | kDisabled, "", {50, 20, 100, 12}},
                                 {112, kStatic | kNoPrefix, "A && B", {4, 36, 40, 8}},
                                 {113, kEdit | kBorder, "abc", {50, 36, 100, 12}},
                                 {114, kListBox | kBorder, "", {4, 50, 40, 30}},
                                 {1, kDefPushButton, "OK", {50, 82, 40, 14}},
                                 {2, kPushButton, "Cancel", {100, 82, 40, 14}}}};

// Notes the Alt characters its windows were offered and the key menus that reached it; x is its own.
class TFocusDialog : public TDialog {
 public:
  TFocusDialog() : TDialog(nullptr, "FocusBox"), name(this, 110), third(this, 113) {}

  static const TResponseTable& Table() {
    static const TResponseTableFor<TFocusDialog> table(TDialog::Table(),
                                                       {Notify(110, EN_KILLFOCUS, &TFocusDialog::EnNameLeft),
                                                        Notify(113, EN_SETFOCUS, &TFocusDialog::EnThirdEntered)});
    return table;
  }
  const TResponseTable& GetResponseTable() const override { return Table(); }

  TEdit name;
  TEdit third;
  std::vector<uint32_t> sysChars;
  std::vector<int> keyMenus;
  bool altDown = false;
  std::vector<std::string> focusNotes;

  bool PreProcessMsg(MSG& msg) override {
    if (msg.message == WM_SYSCHAR) {
      sysChars.push_back(static_cast<uint32_t>(msg.wParam));
      altDown = GetKeyState(VK_MENU) < 0;
      return msg.wParam == 'x';
    }
    return false;
  }

 protected:
  void EvSysCommand(uint32_t cmdType, const TPoint& point) override {
    if (cmdType == SC_KEYMENU) {
      keyMenus.push_back(point.x);
    }
    TDialog::EvSysCommand(cmdType, point);
  }

 private:
  void EnNameLeft() { focusNotes.push_back("EN_KILLFOCUS 110"); }
  void EnThirdEntered() { focusNotes.push_back("EN_SETFOCUS 113"); }
};

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override { dialog.Create(); }

  HWND Item(int id) const { return GetDlgItem(dialog.GetHandle(), id); }

  bool registered = [] {
    RegisterDialogTemplate(kFocusBox);
    return true;
  }();
  TFocusDialog dialog;
};

TEST_F(WindowsTest, TabItemsWrapBothWaysOverTheTabStops) {
  const HWND box = dialog.GetHandle();
  EXPECT_EQ(GetNextDlgTabItem(box, nullptr, false), Item(110));
  EXPECT_EQ(GetNextDlgTabItem(box, Item(110), false), Item(113)) << "the disabled edit and the labels are passed";
  EXPECT_EQ(GetNextDlgTabItem(box, Item(113), false), Item(114));
  EXPECT_EQ(GetNextDlgTabItem(box, Item(2), false), Item(110)) << "wraps at the end";
  EXPECT_EQ(GetNextDlgTabItem(box, Item(110), true), Item(2)) << "wraps at the start";
  EXPECT_EQ(GetNextDlgTabItem(box, nullptr, true), Item(2));

  // Controls without window objects have handles too, and tell their text, class and style.
  const HWND first = GetWindow(box, GW_CHILD);
  EXPECT_EQ(GetWindowText(first), "&Name:");
  EXPECT_EQ(GetClassName(first), "Static");
  EXPECT_EQ(GetWindowLong(first, GWL_STYLE) & WS_TABSTOP, 0u);
  EXPECT_EQ(GetWindowLong(Item(112), GWL_STYLE) & SS_NOPREFIX, SS_NOPREFIX);
  EXPECT_EQ(GetWindowLong(Item(110), GWL_STYLE) & (WS_TABSTOP | WS_CHILD), WS_TABSTOP | WS_CHILD);
  EXPECT_EQ(GetWindowLong(Item(111), GWL_STYLE) & WS_DISABLED, WS_DISABLED);
  EXPECT_EQ(GetWindowLong(box, GWL_STYLE) & WS_CAPTION, WS_CAPTION);
  EXPECT_EQ(GetClassName(Item(113)), "Edit") << "also for a control with an object";
  EXPECT_EQ(GetClassName(Item(114)), "ListBox");
  EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), Item(110));
  EXPECT_EQ(GetWindow(Item(110), GW_HWNDPREV), first);
  EXPECT_EQ(GetParent(Item(110)), box);
  EXPECT_EQ(GetDlgItem(box, 999), nullptr);
  EXPECT_FALSE(IsWindowEnabled(Item(111)));
  EXPECT_EQ(GetClientRect(Item(110)).Width(), dialog.name.GetClientRect().Width());

  // The dialog code and the selection of an edit answer through the handle.
  EXPECT_EQ(SendMessage(Item(113), WM_GETDLGCODE) & DLGC_HASSETSEL, static_cast<TResult>(DLGC_HASSETSEL));
  EXPECT_EQ(SendMessage(Item(1), WM_GETDLGCODE), static_cast<TResult>(DLGC_BUTTON | DLGC_DEFPUSHBUTTON));
  SendMessage(Item(113), EM_SETSEL, 1, 3);
  int start = 0;
  int end = 0;
  dialog.third.GetSelection(start, end);
  EXPECT_EQ(std::make_pair(start, end), std::make_pair(1, 3));
}

TEST_F(WindowsTest, NextDialogControlMovesTheFocusAndSelectsAnEditsText) {
  TDialogDriver user(dialog);
  user.ClickAt(110, {5, 5});
  EXPECT_EQ(GetFocus(), Item(110));
  dialog.HandleMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(113)), 1);
  EXPECT_EQ(user.FocusId(), 113);
  int start = 0;
  int end = 0;
  dialog.third.GetSelection(start, end);
  EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 3));
  EXPECT_EQ(dialog.focusNotes, (std::vector<std::string>{"EN_KILLFOCUS 110", "EN_SETFOCUS 113"}));
  dialog.HandleMessage(WM_NEXTDLGCTL, 0, 0);
  EXPECT_EQ(user.FocusId(), 114);
  dialog.HandleMessage(WM_NEXTDLGCTL, 1, 0);
  EXPECT_EQ(user.FocusId(), 113);
}

TEST_F(WindowsTest, TheDriversFocusMoveReachesAControlAsTheTabKeyDoes) {
  TDialogDriver user(dialog);
  user.Focus(110);
  EXPECT_EQ(user.FocusId(), 110);
  user.Focus(113);
  EXPECT_EQ(user.FocusId(), 113);
  EXPECT_EQ(dialog.focusNotes, (std::vector<std::string>{"EN_KILLFOCUS 110", "EN_SETFOCUS 113"}));
  EXPECT_NONFATAL_FAILURE(user.Focus(111), "it is disabled");
  EXPECT_EQ(user.FocusId(), 113);
}

// The hook of these tests: it notes each key with the key state it saw, and swallows Tab while asked to.
struct THookLog {
  std::vector<std::tuple<uint32_t, bool, bool, bool, bool>> keys;  // key, released, Shift, Ctrl, key itself down
  bool swallowTab = false;
  HHOOK hook = nullptr;
  int passedOn = 0;
};
THookLog hookLog;

TResult TestHook(int code, WPARAM key, LPARAM flags) {
  const bool released = (HIWORD(static_cast<uintptr_t>(flags)) & KF_UP) != 0;
  hookLog.keys.emplace_back(static_cast<uint32_t>(key), released, GetKeyState(VK_SHIFT) < 0,
                            GetKeyState(VK_CONTROL) < 0, GetKeyState(static_cast<int>(key)) < 0);
  const TResult next = CallNextHookEx(hookLog.hook, code, key, flags);
  return next != 0 || (key == VK_TAB && hookLog.swallowTab && !released) ? 1 : 0;
}

TResult OuterHook(int code, WPARAM key, LPARAM flags) {
  ++hookLog.passedOn;
  return CallNextHookEx(nullptr, code, key, flags);
}

TEST_F(WindowsTest, TheHookSeesKeysFirstAndItsSwallowingStopsTheDialogsOwnMove) {
  hookLog = {};
  hookLog.hook = SetWindowsHookEx(WH_KEYBOARD, TestHook, nullptr, GetCurrentThreadId());
  TDialogDriver user(dialog);
  user.ClickAt(110, {5, 5});
  user.Key(VK_TAB);
  EXPECT_EQ(user.FocusId(), 113);
  ASSERT_GE(hookLog.keys.size(), 2u);
  EXPECT_EQ(hookLog.keys[0], std::make_tuple(uint32_t{VK_TAB}, false, false, false, true));
  EXPECT_EQ(hookLog.keys[1], std::make_tuple(uint32_t{VK_TAB}, true, false, false, false));

  hookLog.swallowTab = true;
  user.Key(VK_TAB);
  EXPECT_EQ(user.FocusId(), 113) << "the swallowed Tab moved nothing";
  hookLog.swallowTab = false;
  hookLog.keys.clear();
  user.Key(VK_TAB, TDialogDriver::kShift);
  EXPECT_EQ(user.FocusId(), 110);
  bool shiftedTab = false;
  for (const auto& [key, released, shift, control, down] : hookLog.keys) {
    shiftedTab = shiftedTab || (key == VK_TAB && !released && shift && !control && down);
  }
  EXPECT_TRUE(shiftedTab) << "the key state reads Shift and Tab down while Tab is handled";

  hookLog.keys.clear();
  user.Key(VK_NEXT, TDialogDriver::kCtrl);
  bool pageDown = false;
  for (const auto& [key, released, shift, control, down] : hookLog.keys) {
    pageDown = pageDown || (key == VK_NEXT && !released && control && down);
  }
  EXPECT_TRUE(pageDown);
  EXPECT_GE(GetKeyState(VK_NEXT), 0) << "up again after its release";

  // A hook installed later runs first and passes the key on.
  const HHOOK outer = SetWindowsHookEx(WH_KEYBOARD, OuterHook, nullptr, 0);
  hookLog.keys.clear();
  user.Key('A');
  EXPECT_EQ(hookLog.passedOn, 2);
  EXPECT_FALSE(hookLog.keys.empty());
  EXPECT_TRUE(UnhookWindowsHookEx(outer));
  EXPECT_TRUE(UnhookWindowsHookEx(hookLog.hook));
  EXPECT_FALSE(UnhookWindowsHookEx(hookLog.hook));
  hookLog.keys.clear();
  user.Key(VK_TAB);
  EXPECT_TRUE(hookLog.keys.empty());
}

// Moves the focus to the first edit of the window under test whenever Page Down is pressed, and counts the presses.
int pageDownsSeen = 0;
HWND pageDownTarget = nullptr;
TResult MovingHook(int code, WPARAM key, LPARAM flags) {
  if (key == VK_NEXT && (HIWORD(static_cast<uintptr_t>(flags)) & KF_UP) == 0) {
    ++pageDownsSeen;
    SetFocus(pageDownTarget);
  }
  return CallNextHookEx(nullptr, code, key, flags);
}

TEST_F(WindowsTest, AKeyThatMovedTheFocusIsNotSeenAgainFromTheOldFocussParents) {
  RegisterDialogTemplate({"InnerBox", "", {60, 20}, kDialogFont, {{130, kEdit | kBorder, "", {2, 2, 50, 12}}}});
  TDialog inner(&dialog, "InnerBox");
  inner.Attr.Style |= WS_CHILD;
  inner.Create();
  TDialogDriver user(dialog);
  TDialogDriver(inner).Type(130, "");
  pageDownsSeen = 0;
  pageDownTarget = Item(110);
  const HHOOK hook = SetWindowsHookEx(WH_KEYBOARD, MovingHook, nullptr, 0);
  user.Key(VK_NEXT);  // the edit passes Page Down on to the windows around it
  EXPECT_TRUE(UnhookWindowsHookEx(hook));
  EXPECT_EQ(pageDownsSeen, 1);
  EXPECT_EQ(user.FocusId(), 110);
}

TEST_F(WindowsTest, AClickSentAsMessagesFocusesTheControlAndClicksAButtonAnywhere) {
  TDialogDriver user(dialog);
  user.ClickAt(110, {5, 5});
  SendMessage(Item(113), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  SendMessage(Item(113), WM_LBUTTONUP, MK_LBUTTON, 0);
  EXPECT_EQ(user.FocusId(), 113);
  RegisterDialogTemplate({"CheckBox", "Check", {100, 40}, kDialogFont, {{120, kCheckBox, "&Check", {4, 4, 90, 16}}}});
  TDialog box(nullptr, "CheckBox");
  box.Create();
  TDialogDriver checker(box);
  const HWND check = GetDlgItem(box.GetHandle(), 120);
  SendMessage(check, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  SendMessage(check, WM_LBUTTONUP, MK_LBUTTON, 0);
  EXPECT_TRUE(checker.IsChecked(120)) << "at its corner, outside its box and text";
  SendMessage(check, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  SendMessage(check, WM_LBUTTONUP, MK_LBUTTON, MAKELPARAM(500, 5));
  EXPECT_TRUE(checker.IsChecked(120)) << "let go outside: no click";
}

TEST_F(WindowsTest, AltAndACharacterReachPreProcessMsgThenTheKeyMenu) {
  TDialogDriver user(dialog);
  user.ClickAt(113, {5, 5});
  user.Key('X', TDialogDriver::kAlt);
  EXPECT_EQ(dialog.sysChars, (std::vector<uint32_t>{'x'}));
  EXPECT_TRUE(dialog.altDown) << "the key state reads Alt down";
  EXPECT_TRUE(dialog.keyMenus.empty()) << "PreProcessMsg took it";

  user.Key('N', TDialogDriver::kAlt);
  EXPECT_EQ(dialog.sysChars.back(), static_cast<uint32_t>('n'));
  EXPECT_EQ(dialog.keyMenus, (std::vector<int>{'n'}));
  EXPECT_EQ(user.FocusId(), 110) << "the key menu's default: the label's mnemonic moves to its control";
}

// A control that the program paints and that takes the focus by Tab.
class TStrip : public TControl {
 public:
  explicit TStrip(TWindow* parent) : TControl(parent, 29000, "", 2, 2, 30, 10) { Attr.Style |= WS_TABSTOP | WS_GROUP; }
};

TEST_F(WindowsTest, SetWindowPosPlacesTheWindowInTheZOrderWhichIsTheTabOrder) {
  TStrip& strip = dialog.Adopt(std::make_unique<TStrip>(&dialog));
  strip.Create();
  EXPECT_EQ(GetWindow(Item(2), GW_HWNDNEXT), strip.GetHandle()) << "a window made later comes last";
  ASSERT_TRUE(
      strip.SetWindowPos(reinterpret_cast<HWND>(HWND_TOP), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
  EXPECT_EQ(GetWindow(dialog.GetHandle(), GW_CHILD), strip.GetHandle());
  EXPECT_EQ(GetNextDlgTabItem(dialog.GetHandle(), nullptr, false), strip.GetHandle());
  EXPECT_EQ(strip.GetWidget()->pos(), QPoint(2, 2));

  TDialogDriver user(dialog);
  user.Type(114, "");
  SetFocus(Item(2));
  EXPECT_EQ(user.FocusId(), 2);
  user.Key(VK_TAB);
  EXPECT_EQ(user.FocusId(), 29000) << "Tab follows the new order";
  EXPECT_EQ(GetClassName(strip.GetHandle()), "TWindow");

  strip.SetWindowPos(Item(113), 5, 6, 40, 12, SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(Item(113), GW_HWNDNEXT), strip.GetHandle());
  EXPECT_EQ(strip.GetWidget()->geometry(), QRect(5, 6, 40, 12));
  strip.SetWindowPos(nullptr, 0, 0, 20, 8, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(strip.GetWidget()->geometry(), QRect(5, 6, 20, 8));
  EXPECT_EQ(GetWindow(Item(113), GW_HWNDNEXT), strip.GetHandle());

  TPoint point{3, 4};
  strip.ClientToScreen(point);
  EXPECT_EQ(point, (TPoint{strip.GetWindowRect().left + 3, strip.GetWindowRect().top + 4}));
  strip.ScreenToClient(point);
  EXPECT_EQ(point, (TPoint{3, 4}));
}

// A dialog the user can resize from its size grip, as the resizable dialogs are made.
class TSizableDialog : public TDialog {
 public:
  TSizableDialog() : TDialog(nullptr, "FocusBox") { Attr.Style |= WS_THICKFRAME; }

  TRect Grip() const {
    const TRect client = GetClientRect();
    return {client.right - GetSystemMetrics(SM_CXHSCROLL), client.bottom - GetSystemMetrics(SM_CYVSCROLL), client.right,
            client.bottom};
  }

  std::vector<TSize> sizes;
  std::vector<WINDOWPOS> moves;

 protected:
  uint32_t EvNCHitTest(const TPoint& point) override {
    TRect grip = Grip();
    TPoint corner = grip.TopLeft();
    ClientToScreen(corner);
    grip.Offset(corner.x - grip.left, corner.y - grip.top);
    return grip.Contains(point) ? HTBOTTOMRIGHT : TDialog::EvNCHitTest(point);
  }
  void EvPaint() override {
    TPaintDC dc(*this);
    dc.DrawFrameControl(Grip(), DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  }
  void EvSize(uint32_t sizeType, const TSize& size) override {
    sizes.push_back(size);
    TDialog::EvSize(sizeType, size);
  }
  void EvWindowPosChanged(const WINDOWPOS& position) override { moves.push_back(position); }
};

TEST_F(WindowsTest, ADragFromTheGripSquareResizesTheDialogByTheDrag) {
  TSizableDialog sizable;
  sizable.Create();
  const TRect before = sizable.GetClientRect();
  const TRect grip = sizable.Grip();
  TPoint inside = grip.TopLeft();
  sizable.ClientToScreen(inside);
  EXPECT_EQ(sizable.HandleMessage(WM_NCHITTEST, 0, MAKELPARAM(inside.x, inside.y)), HTBOTTOMRIGHT);
  EXPECT_EQ(sizable.HandleMessage(WM_NCHITTEST, 0, MAKELPARAM(inside.x - 1, inside.y)), HTCLIENT);
  EXPECT_EQ(sizable.HandleMessage(WM_NCHITTEST, 0, MAKELPARAM(inside.x, inside.y - 1)), HTCLIENT);

  TDialogDriver user(sizable);
  user.Drag(0, {grip.left + 2, grip.top + 2}, {grip.left + 32, grip.top + 22});
  const TRect after = sizable.GetClientRect();
  EXPECT_EQ(after.Width(), before.Width() + 30);
  EXPECT_EQ(after.Height(), before.Height() + 20);
  ASSERT_FALSE(sizable.sizes.empty());
  EXPECT_EQ(sizable.sizes.back(), (TSize{after.Width(), after.Height()}));
  ASSERT_FALSE(sizable.moves.empty());
  EXPECT_EQ(sizable.moves.back().cx, after.Width());
  EXPECT_EQ(sizable.moves.back().flags & SWP_NOMOVE, SWP_NOMOVE);

  // A drag elsewhere does not resize; a fixed dialog has no grip to drag.
  user.Drag(0, {grip.left - 20, grip.top - 20}, {grip.left + 10, grip.top + 10});
  EXPECT_EQ(sizable.GetClientRect(), after);
  const TRect fixed = dialog.GetClientRect();
  TDialogDriver(dialog).Drag(0, {fixed.right - 2, fixed.bottom - 2}, {fixed.right + 20, fixed.bottom + 20});
  EXPECT_EQ(dialog.GetClientRect(), fixed);
}

// A list box whose click handler lets the list act first and then reads its selection, and which notes the wheel.
class TClickList : public TListBox {
 public:
  TClickList(TWindow* parent, int id) : TListBox(parent, id) {}

  int selectedBefore = -2;
  int selectedAfter = -2;
  std::vector<std::pair<int, TPoint>> wheels;

 protected:
  void EvLButtonDown(uint32_t, const TPoint&) override {
    selectedBefore = GetSelIndex();
    DefaultProcessing();
    selectedAfter = GetSelIndex();
  }
  void EvMouseWheel(uint32_t, int delta, const TPoint& point) override { wheels.emplace_back(delta, point); }
};

class TClickDialog : public TDialog {
 public:
  TClickDialog() : TDialog(nullptr, "FocusBox"), list(this, 114) {}
  TClickList list;
};

TEST_F(WindowsTest, TheSystemsHandlingOfAClickRunsWhenAskedAndTheWheelTellsItsNotches) {
  TClickDialog clicks;
  clicks.Create();
  for (const char* item : {"one", "two", "three"}) {
    clicks.list.AddString(item);
  }
  TDialogDriver user(clicks);
  user.ClickAt(114, {10, 5});
  EXPECT_EQ(clicks.list.selectedBefore, LB_ERR);
  EXPECT_EQ(clicks.list.selectedAfter, 0) << "the list selected the clicked item before the handler went on";

  // The list scrolls an item to its top.
  for (int i = 0; i < 30; ++i) {
    clicks.list.AddString("item " + std::to_string(i));
  }
  EXPECT_EQ(clicks.list.GetTopIndex(), 0);
  EXPECT_EQ(clicks.list.SetTopIndex(10), 0);
  EXPECT_EQ(clicks.list.GetTopIndex(), 10);
  EXPECT_EQ(clicks.list.SetTopIndex(99), LB_ERR);

  user.WheelAt(114, {10, 10}, -240);
  ASSERT_EQ(clicks.list.wheels.size(), 1u);
  TPoint screen{10, 10};
  clicks.list.ClientToScreen(screen);
  EXPECT_EQ(clicks.list.wheels[0], std::make_pair(-240, screen));
}

TEST_F(WindowsTest, AFontSetOnAWindowStaysItsOwn) {
  const TFont stock = TFont::Stock(ANSI_VAR_FONT);
  EXPECT_EQ(dialog.name.GetWindowFont().GetObject(), stock.GetObject()) << "no font set: the stock font";
  LOGFONTA big = stock.GetObject();
  big.lfHeight = -20;
  const TFont large(big);
  const int labelHeight = dialog.GetWidget()->findChild<QWidget*>()->fontMetrics().height();
  dialog.SetWindowFont(large, true);
  EXPECT_EQ(dialog.GetWindowFont().GetHeight(), -20);
  EXPECT_EQ(dialog.GetWidget()->findChild<QWidget*>()->fontMetrics().height(), labelHeight)
      << "the children keep their fonts";
  SetWindowFont(Item(113), large, false);
  EXPECT_GT(dialog.third.GetWidget()->fontMetrics().height(), labelHeight);
  SendMessage(Item(110), WM_SETFONT, reinterpret_cast<WPARAM>(&large), 0);
  EXPECT_EQ(dialog.name.GetWindowFont().GetHeight(), -20);
}

}  // namespace
