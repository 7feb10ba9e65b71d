// Dialogs from templates and their controls: places in dialog units, tab order, radio groups, first states, the
// notifications the controls send, and what the list, combo, edit and gauge controls keep.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <map>
#include <utility>

#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/gauge.h"
#include "platform/ui/list_box.h"
#include "platform/ui/list_search.h"
#include "platform/ui/static_control.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_handles.h"
#include "tests/support/qm_test_support.h"
#include "tests/support/ui/dialog_driver.h"
#include "tests/support/ui/ui_test_support.h"

namespace {

// At 67 units high the box ends above the call stack label at 68 and edit 103 at 77, so both lie
// out of sight at first. The two labels share id -1 and give a position without a size, which
// leaves the size to their text.
const TDialogTemplate kExceptionBox{
    "ExceptionBox",
    "Unexpected Exception",
    {215, 67},
    kDialogFont,
    {{1, kDefPushButton, "OK", {162, 4, 50, 14}},
     {102, kPushButton, "<< More", {162, 49, 50, 14}},
     {-1, kStatic, "Description:", {4, 3}},
     {101, kEdit | kMultiLine | kReadOnly | kVScroll | kBorder, "", {4, 13, 152, 49}},
     {-1, kStatic, "Call Stack", {4, 68}},
     {103, kEdit | kMultiLine | kReadOnly | kVScroll | kHScroll | kBorder, "", {4, 77, 152, 71}}}};

// The groups hang on kGroup: 120 opens the first radio group, 122 ends it and opens the second,
// and 130 ends that one. Moving an entry or dropping a kGroup changes which buttons exclude one
// another, and the order of entries is also the tab order that a test below checks.
const TDialogTemplate kChoiceBox{"ChoiceBox",
                                 "Choices",
                                 {200, 160},
                                 kDialogFont,
                                 {{-1, kStatic, "&Name:", {4, 4, 40, 8}},
                                  {110, kEdit | kBorder, "", {50, 4, 100, 12}},
                                  {120, kRadioButton | kGroup, "One", {4, 20, 40, 10}},
                                  {121, kRadioButton, "Two", {4, 32, 40, 10}},
                                  {122, kRadioButton | kGroup, "Three", {50, 20, 40, 10}},
                                  {123, kRadioButton, "Four", {50, 32, 40, 10}},
                                  {130, kCheckBox | kGroup, "&Remember", {4, 46, 80, 10}},
                                  {140, kComboBox | kDropDownList | kSort, "", {4, 60, 100, 80}},
                                  {141, kComboBox | kDropDown, "", {110, 60, 80, 80}},
                                  {150, kListBox | kExtendedSel | kBorder | kWantKeyboardInput, "", {4, 80, 100, 50}},
                                  {160, kGauge, "", {110, 80, 80, 10}},
                                  {170, kPushButton | kDisabled, "Later", {110, 100, 40, 14}},
                                  {171, kPushButton | kHidden, "Secret", {150, 100, 40, 14}},
                                  {1, kDefPushButton, "OK", {110, 140, 40, 14}},
                                  {2, kPushButton, "Cancel", {150, 140, 40, 14}}}};

// Counts the notifications of its controls and answers keys in its list box.
class TChoiceDialog : public TDialog {
 public:
  // The members are tied to their template controls by id before Create runs. The TDialog base is
  // built first, so `this` is already a usable parent when the members take it. The ids must be
  // present in ChoiceBox, because Create raises an error for a bound id the template lacks.
  explicit TChoiceDialog(TWindow* parent = nullptr)
      : TDialog(parent, "ChoiceBox"),
        name(this, 110),
        one(this, 120),
        two(this, 121),
        remember(this, 130),
        sorted(this, 140),
        editable(this, 141),
        list(this, 150),
        gauge(this, 160) {}

  // The table is a function-local static, built at the first call and shared by all dialogs of
  // this class. It is given TDialog's own table as its base, so the entries here add to that one.
  // Check box 130 is listed as a command, while the other controls are matched by id and
  // notification code.
  static const TResponseTable& Table() {
    static const TResponseTableFor<TChoiceDialog> table(
        TDialog::Table(),
        {Notify(110, EN_CHANGE, &TChoiceDialog::EnName), Command(130, &TChoiceDialog::CmRemember),
         Notify(121, BN_CLICKED, &TChoiceDialog::BnTwo), Notify(140, CBN_SELCHANGE, &TChoiceDialog::CbnSorted),
         Notify(141, CBN_EDITCHANGE, &TChoiceDialog::CbnEdited), Notify(150, LBN_SELCHANGE, &TChoiceDialog::LbnList)});
    return table;
  }
  // Being virtual, this hands the derived table to code that knows only a TDialog. The subclasses
  // further down declare no table of their own and so count notifications through this one.
  const TResponseTable& GetResponseTable() const override { return Table(); }

  TEdit name;
  TRadioButton one;
  TRadioButton two;
  TCheckBox remember;
  TComboBox sorted;
  TComboBox editable;
  TListBox list;
  TGauge gauge;
  // Counts by notification name. Reading with operator[] inserts a zero for a missing name, so a
  // test can compare a notification that was not sent with 0 without looking it up first.
  std::map<std::string, int> notified;
  // Key code from the latest EvVKeyToItem call, 0 until the list box has asked about a key.
  uint32_t lastKey = 0;

 protected:
  // The result steers the list box: an index of 0 or more is the item to select, -2 means the key
  // is dealt with and -1 leaves it to the list. With five items, Home gives 5 - 1 = 4.
  int EvVKeyToItem(uint32_t key, int listBoxId, int) override {
    lastKey = key;
    EXPECT_EQ(listBoxId, 150);
    // Home goes to the last item, End is swallowed, other keys as the list does them.
    return key == VK_HOME ? list.GetCount() - 1 : (key == VK_END ? -2 : -1);
  }

 private:
  void EnName() { ++notified["EN_CHANGE"]; }
  void CmRemember() { ++notified["BN_CLICKED 130"]; }
  void BnTwo() { ++notified["BN_CLICKED 121"]; }
  void CbnSorted() { ++notified["CBN_SELCHANGE"]; }
  void CbnEdited() { ++notified["CBN_EDITCHANGE"]; }
  void LbnList() { ++notified["LBN_SELCHANGE"]; }
};

// Texts wider than their rectangles (each is 90 units wide for about 110 units of text): a label and a check box
// with room to their right, a check box inside a group box, one that meets the next control of its row, a label of
// two lines and a right-aligned one.
const TDialogTemplate kNarrowBox{"NarrowBox",
                                 "Narrow",
                                 {240, 120},
                                 kDialogFont,
                                 {{201, kStatic, "Select Only the First Matching Record", {4, 4, 90, 8}},
                                  {202, kCheckBox, "Narrow the Selection of All Persons", {4, 16, 90, 10}},
                                  {210, kGroupBox, "Options", {4, 30, 110, 30}},
                                  {203, kCheckBox, "Narrow the Selection of All Persons", {10, 42, 90, 10}},
                                  {204, kCheckBox, "Narrow the Selection of All Persons", {4, 66, 90, 10}},
                                  {205, kEdit | kBorder, "", {110, 64, 40, 12}},
                                  {206, kStatic, "Select the First Record of Each Person", {4, 80, 90, 16}},
                                  {207, kStatic | kRight, "Select Only the First Matching Record", {4, 100, 90, 8}}}};

// One control for each way of anchoring; 201 keeps the default (left and top).
constexpr uint32_t kAnchorAround = kAnchorTopLeft | kAnchorRight | kAnchorBottom;
// Without the top anchor the control keeps its height and moves down with the bottom edge, while
// left and right together make it grow in width.
constexpr uint32_t kAnchorLowWide = kAnchorLeft | kAnchorRight | kAnchorBottom;
// The optional last value of an entry is its anchor mask. The ids and masks here must stay in step
// with the table of cases in the anchor test at the end, which states the expected movement for
// each id.
const TDialogTemplate kAnchorBox{"AnchorBox",
                                 "Anchors",
                                 {100, 80},
                                 kDialogFont,
                                 {{201, kEdit | kBorder, "", {4, 4, 60, 12}},
                                  {202, kPushButton, "Right", {70, 4, 26, 14}, kAnchorTop | kAnchorRight},
                                  {203, kListBox | kBorder, "", {4, 20, 92, 38}, kAnchorAround},
                                  {204, kStatic, "Low", {4, 64, 30, 8}, kAnchorLeft | kAnchorBottom},
                                  {205, kEdit | kBorder, "", {36, 62, 30, 12}, kAnchorLowWide},
                                  {IDOK, kDefPushButton, "OK", {70, 62, 26, 14}, kAnchorRight | kAnchorBottom}}};

// SetUp runs before each test of this fixture, so the four names are registered again and again
// within one process, and registering a name anew has to be accepted.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDialogTemplate(kExceptionBox);
    RegisterDialogTemplate(kChoiceBox);
    RegisterDialogTemplate(kNarrowBox);
    RegisterDialogTemplate(kAnchorBox);
  }
};

// Gives the control's rectangle in pixels, relative to its parent widget. The dialog must have
// been created and must have a control with this id, since the pointer is used unchecked. QRect's
// right() and bottom() name the last pixel inside, which matters in the distance checks below.
QRect Geometry(const TDialog& dialog, int id) {
  return dialog.GetControlWidget(id)->geometry();
}

// The base units are shared by the whole process. The nullopt at the end drops the override and
// brings back the measured 7 x 13; if 10 x 20 stayed in force, the pixel values expected by later
// tests would no longer hold.
TEST_F(DialogTest, TheFontsBaseUnitsAreMeasuredOnThePinnedFont) {
  EXPECT_EQ(GetDialogBaseUnits(), (TSize{7, 13}));
  SetDialogBaseUnits(TSize{10, 20});
  EXPECT_EQ(GetDialogBaseUnits(), (TSize{10, 20}));
  SetDialogBaseUnits(std::nullopt);
  EXPECT_EQ(GetDialogBaseUnits(), (TSize{7, 13}));
}

// Pixels are x * 7 / 4 and y * 13 / 8, rounded half away from zero as the system's MulDiv does.
TEST_F(DialogTest, ControlsSitAtTheTemplatesPlacesInDialogUnits) {
  TDialog dialog(nullptr, "ExceptionBox");
  dialog.Create();
  // 215 * 7 / 4 = 376.25 gives 376, and 67 * 13 / 8 = 108.875 gives 109. The widget's size is the
  // area inside the window frame.
  EXPECT_EQ(dialog.GetWidget()->size(), QSize(376, 109));   // 215 x 67
  // Position and size are rounded separately, not as two edges: the right edge in units, 212 * 7 /
  // 4 = 371, would leave a width of 87 after a left of 284, while the width on its own rounds to
  // 88.
  EXPECT_EQ(Geometry(dialog, 1), QRect(284, 7, 88, 23));    // 162,4 50x14: 283.5, 6.5, 87.5, 22.75
  EXPECT_EQ(Geometry(dialog, 101), QRect(7, 21, 266, 80));  // 4,13 152x49: 7, 21.125, 266, 79.625
  // 77 * 13 / 8 = 125.125 gives 125, which is past the 109 pixels of the dialog's height.
  EXPECT_EQ(Geometry(dialog, 103).top(), 125) << "below the dialog's height, so the box opens showing the message";
  const auto labels = dialog.GetWidget()->findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 2);
  // 4 * 7 / 4 = 7 and 3 * 13 / 8 = 4.875, rounded to 5.
  EXPECT_EQ(labels.at(0)->pos(), QPoint(7, 5));
  EXPECT_GT(labels.at(0)->width(), 0) << "a label without a size takes the size of its text";
  EXPECT_EQ(dialog.GetWidget()->windowTitle(), "Unexpected Exception");
  EXPECT_EQ(dialog.GetTemplate().font, kDialogFont);
}

// A one-line label, check box or radio button whose text is wider than its rectangle grows to the right as far as
// its text needs, the dialog's edge, the group box around it and the next control of its row allow.
TEST_F(DialogTest, TextsWiderThanTheirRectanglesWidenTheirControlsWhereThereIsRoom) {
  TDialog dialog(nullptr, "NarrowBox");
  dialog.Create();
  // 90 * 7 / 4 = 157.5, rounded away from zero to 158.
  const int template90 = 158;  // 90 units
  for (const int id : {201, 202}) {
    EXPECT_GT(Geometry(dialog, id).width(), template90) << id;
  }
  // Nothing stands in the way of 202, so it stops at the width its text asks for and does not run
  // on to the dialog's edge.
  EXPECT_EQ(Geometry(dialog, 202).width(), dialog.GetControlWidget(202)->sizeHint().width());
  // Text and limit conflict here: 203 has the same text as 202 but ends two pixels before the
  // group box's last column, which leaves one free pixel beside the frame.
  EXPECT_EQ(Geometry(dialog, 203).right(), Geometry(dialog, 210).right() - 2) << "inside its group box";
  // right() is the last pixel that belongs to the check box, so a difference of 3 to the edit's
  // first pixel leaves exactly 2 pixels between them.
  EXPECT_EQ(Geometry(dialog, 204).right(), Geometry(dialog, 205).left() - 3) << "up to the edit, 2 pixels apart";
  // The height of 16 units becomes 26 pixels, room for a second line, so this label wraps and
  // keeps its width.
  EXPECT_EQ(Geometry(dialog, 206).width(), template90) << "two lines wrap";
  EXPECT_EQ(Geometry(dialog, 207).width(), template90) << "right-aligned";
  EXPECT_EQ(Geometry(dialog, 201).topLeft(), QPoint(7, 7)) << "the place stays";
  // The ideal size is the text's, also for a control not yet bound to its template widget (a dialog may lay itself
  // out while its controls are being created).
  TCheckBox late(&dialog, 202);
  EXPECT_EQ(late.GetIdealSize().cx, dialog.GetControlWidget(202)->sizeHint().width());
  // The three texts belong to 203, 204 and 207. Label 201 has the same text as 207 but was
  // widened, so the text must appear once only, and 206 is absent because it wraps.
  EXPECT_EQ(ui_test::CutTexts(dialog),
            (std::vector<std::string>{"Narrow the Selection of All Persons", "Narrow the Selection of All Persons",
                                      "Select Only the First Matching Record"}))
      << "only where there is no room";
}

// A group box draws its frame and title only: the controls in it show on the dialog's own background.
TEST_F(DialogTest, AGroupBoxLeavesItsInsideAsTheDialogShowsIt) {
  TDialog dialog(nullptr, "NarrowBox");
  dialog.Create();
  dialog.ShowWindow(SW_SHOW);
  const QImage picture = dialog.GetWidget()->grab().toImage();
  const QRect group = Geometry(dialog, 210);
  // The point has to lie on bare background. The group box covers y 49 to 97 and check box 203
  // ends at y 83, so 4 pixels above the bottom, at y 93, is clear of both the control and the
  // frame.
  const QPoint inside(group.right() - 4, group.bottom() - 4);
  // Same height as the inside point but 20 pixels beyond the frame, so the two pixels differ only
  // if the group box paints its interior.
  const QPoint outside(group.right() + 20, group.bottom() - 4);
  EXPECT_EQ(picture.pixel(inside), picture.pixel(outside));
  EXPECT_NE(picture.pixel(group.left(), group.bottom() - 4), picture.pixel(outside)) << "the frame shows";
}

TEST_F(DialogTest, TemplatesAreFoundByNameAndCheckedWhenRegistered) {
  // The name is looked up in the constructor, so the error comes before any Create.
  EXPECT_EQ(qm_test::RaisedMessage([] { TDialog dialog(nullptr, "NoSuchBox"); }),
            "Dialog template \"NoSuchBox\" is not registered.");
  EXPECT_EQ(
      qm_test::RaisedMessage([] {
        // The two labels with id -1 come before the second 101 and must not be reported: -1 may
        // repeat, other ids may not.
        RegisterDialogTemplate(
            {"DupBox",
             "",
             {10, 10},
             kDialogFont,
             {{101, kEdit, "", {0, 0, 5, 5}}, {-1, kStatic, "a"}, {-1, kStatic, "b"}, {101, kEdit, "", {0, 5, 5, 5}}}});
      }),
      "Dialog template \"DupBox\" has more than one control with id 101.");
  EXPECT_NO_THROW(TDialog(nullptr, "exceptionbox")) << "names compare without regard to case";
}

TEST_F(DialogTest, TabOrderFollowsTheTemplateAndFirstStatesApply) {
  TChoiceDialog dialog;
  dialog.Create();
  std::vector<int> order;
  QWidget* first = dialog.GetControlWidget(110);
  QWidget* w = first;
  // Qt's focus chain is a ring, so the walk ends when it is back at the edit it started from. The
  // limit of 40 collected ids is a second way out should the ring not lead back there.
  do {
    const QVariant id = w->property("orbalux.id");
    // Widgets without the id property, such as the inner parts of a compound control, are passed
    // over. The test is isHidden and not isVisible because the dialog has not been shown, and
    // until then isVisible is false for its children too.
    if (id.isValid() && (w->focusPolicy() & Qt::TabFocus) != 0 && w->isEnabled() && !w->isHidden()) {
      order.push_back(id.toInt());
    }
    w = w->nextInFocusChain();
  } while (w != first && order.size() < 40);
  // Gauge 160 takes no focus by Tab, 170 is disabled and 171 is hidden, so these three are left
  // out. The rest appear in template order, with OK and Cancel last as they stand there.
  EXPECT_EQ(order, (std::vector<int>{110, 120, 121, 122, 123, 130, 140, 141, 150, 1, 2}));
  EXPECT_FALSE(dialog.GetControlWidget(170)->isEnabled());
  EXPECT_TRUE(dialog.GetControlWidget(171)->isHidden());
  // ChoiceBox has a single label, \"&Name:\", so the first QLabel found is the right one. Its
  // buddy is the edit that follows it in the template.
  EXPECT_EQ(static_cast<QLabel*>(dialog.GetWidget()->findChild<QLabel*>())->buddy(), dialog.GetControlWidget(110))
      << "a label's mnemonic moves the focus to the next control";
}

TEST_F(DialogTest, ARadioGroupEndsAtTheNextGroupControl) {
  TChoiceDialog dialog;
  dialog.Create();
  TDialogDriver user(dialog);
  // Three is clicked before One on purpose of order: if both groups were one, the click on 120
  // would clear 122 and the check below would fail.
  user.Click(122);
  user.Click(120);
  EXPECT_TRUE(user.IsChecked(120));
  EXPECT_TRUE(user.IsChecked(122)) << "Three belongs to the second group";
  user.Click(121);
  EXPECT_FALSE(user.IsChecked(120));
  EXPECT_TRUE(user.IsChecked(121));
  EXPECT_TRUE(user.IsChecked(122));

  // The program's own SetCheck changes one button only and sends nothing.
  dialog.one.SetCheck(BF_CHECKED);
  EXPECT_EQ(dialog.one.GetCheck(), BF_CHECKED);
  // Both buttons of one group are now checked, a state that clicks cannot produce, which shows
  // that SetCheck leaves the neighbours alone.
  EXPECT_EQ(dialog.two.GetCheck(), BF_CHECKED);
  dialog.two.Uncheck();
  dialog.one.Uncheck();
  EXPECT_FALSE(user.IsChecked(120));
  EXPECT_FALSE(user.IsChecked(121));
  // The one count comes from the click on 121. Neither SetCheck on its neighbour nor its own
  // Uncheck added to it.
  EXPECT_EQ(dialog.notified["BN_CLICKED 121"], 1);
}

TEST_F(DialogTest, NotificationsFollowTheSystemsControls) {
  TChoiceDialog dialog;
  dialog.Create();
  TDialogDriver user(dialog);

  // EN_CHANGE on every change of the text, the program's own included.
  dialog.name.SetText("abc");
  // The driver's text arrives as one change, so it adds one to the one from SetText and the total
  // is 2.
  user.SetText(110, "user");
  EXPECT_EQ(dialog.notified["EN_CHANGE"], 2);

  // BN_CLICKED (the command of the button's id) on a click only, not on SetCheck.
  dialog.remember.Check();
  EXPECT_EQ(dialog.notified["BN_CLICKED 130"], 0);
  user.Click(130);
  EXPECT_EQ(dialog.notified["BN_CLICKED 130"], 1);
  // Check had set the box, so the click toggles it back to unchecked.
  EXPECT_EQ(dialog.remember.GetCheck(), BF_UNCHECKED);

  // CBN_SELCHANGE and LBN_SELCHANGE when the user picks, not on SetSelIndex.
  dialog.sorted.AddString("b");
  dialog.sorted.AddString("a");
  dialog.list.AddString("x");
  dialog.list.AddString("y");
  dialog.sorted.SetSelIndex(1);
  dialog.list.SetSelIndex(1);
  EXPECT_EQ(dialog.notified["CBN_SELCHANGE"], 0);
  EXPECT_EQ(dialog.notified["LBN_SELCHANGE"], 0);
  user.Select(140, 0);
  user.Select(150, 0);
  EXPECT_EQ(dialog.notified["CBN_SELCHANGE"], 1);
  EXPECT_EQ(dialog.notified["LBN_SELCHANGE"], 1);
  EXPECT_EQ(dialog.sorted.GetSelIndex(), 0);
  EXPECT_EQ(dialog.list.GetSelIndex(), 0);

  // CBN_EDITCHANGE when the user types into a combo box's edit field.
  dialog.editable.SetText("program");
  EXPECT_EQ(dialog.notified["CBN_EDITCHANGE"], 0);
  user.SetText(141, "typed");
  EXPECT_EQ(dialog.notified["CBN_EDITCHANGE"], 1);
  EXPECT_EQ(dialog.editable.GetText(), "typed");
}

// The search needs only a count and a function from index to text, so it is tested without a
// dialog. A start of -1 begins at item 0, and the start item itself is examined last.
TEST(ListSearch, StartsAfterTheIndexWrapsRoundAndIgnoresCase) {
  const std::vector<std::string> items{"Rate", "rates", "Survival", "RATE", "Case"};
  auto at = [&items](int i) { return items[static_cast<size_t>(i)]; };
  struct TCase {
    std::string text;
    int start;
    bool exact;
    int found;
  };
  // Worked cases: \"rate\" after 0 finds \"rates\" at 1 as a prefix, but the exact search passes
  // it and finds \"RATE\" at 3. After 3 the search tries 4, wraps and finds 0. An empty text is a
  // prefix of everything, so after 2 it gives 3. A start of 99 lies past the end, yet \"case\" is
  // still found at 4.
  for (const TCase& c :
       {TCase{"rate", -1, false, 0}, TCase{"rate", 0, false, 1}, TCase{"rate", 1, false, 3}, TCase{"rate", 3, false, 0},
        TCase{"RATE", 0, true, 3}, TCase{"rate", 3, true, 0}, TCase{"sur", 4, false, 2}, TCase{"x", -1, false, -1},
        TCase{"", 2, false, 3}, TCase{"case", 99, true, 4}, TCase{"Rat", -1, true, -1}}) {
    EXPECT_EQ(FindListString(5, at, c.text, c.start, c.exact), c.found)
        << "\"" << c.text << "\" after " << c.start << (c.exact ? " exactly" : "");
  }
  // The count bounds the search, not the accessor: with a count of 0 the result is -1 although the
  // accessor could still deliver items.
  EXPECT_EQ(FindListString(0, at, "a", -1, false), -1);
}

TEST(ListSearch, ASortedInsertGoesAfterEqualItems) {
  const std::vector<std::string> items{"apple", "Banana", "cherry"};
  auto at = [&items](int i) { return items[static_cast<size_t>(i)]; };
  // \"BANANA\" equals item 1 without regard to case, so it goes behind it at 2. \"a\" sorts before
  // the longer \"apple\" and gets 0, and a text after the last item gets 3, the count, which means
  // appending.
  EXPECT_EQ(SortedPosition(3, at, "BANANA"), 2);
  EXPECT_EQ(SortedPosition(3, at, "Avocado"), 1);
  EXPECT_EQ(SortedPosition(3, at, "a"), 0);
  EXPECT_EQ(SortedPosition(3, at, "zebra"), 3);
}

TEST_F(DialogTest, ComboBoxesKeepItemDataThroughSortedInsertsAndSelectNothingByThemselves) {
  TChoiceDialog dialog;
  dialog.Create();
  TComboBox& combo = dialog.sorted;
  // The data are the places expected after sorting, plus one. b goes in at 0, c at 1, then A at 0,
  // which pushes the others to 1 and 2; if data stayed at an index instead of moving with its
  // item, the loop below would find the values mixed up.
  for (const auto& [text, data] : {std::pair<const char*, uintptr_t>{"obp://b", 2}, {"obp://c", 3}, {"obp://A", 1}}) {
    // AddString returns the index where the sorted insert put the item, and that index is good
    // only until the next insert, so it is used at once.
    combo.SetItemData(combo.AddString(text), data);
  }
  EXPECT_EQ(combo.GetSelIndex(), CB_ERR);
  ASSERT_EQ(combo.GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(combo.GetItemData(i), static_cast<uintptr_t>(i + 1)) << combo.GetString(i);
  }
  EXPECT_EQ(combo.FindString("OBP://B", -1), 1);
  // The search starts after item 0 and has to come all the way round to find that very item.
  EXPECT_EQ(combo.FindStringExact("obp://a", 0), 0);
  EXPECT_EQ(combo.InsertString("first", 0), 0) << "InsertString keeps the place even in a sorted box";
  // DeleteString returns the number of items left, here 4 - 1 = 3, and CB_ERR for an index that
  // does not exist.
  EXPECT_EQ(combo.DeleteString(0), 3);
  EXPECT_EQ(combo.DeleteString(7), CB_ERR);
  EXPECT_EQ(combo.SetSelIndex(5), CB_ERR);
  EXPECT_EQ(combo.SetSelIndex(2), 2);
  EXPECT_EQ(combo.GetText(), "obp://c");
  combo.ClearList();
  EXPECT_EQ(combo.GetCount(), 0);
}

TEST_F(DialogTest, AddStringsAppendsAtOnceOrSortsAndKeepsTheTypedText) {
  TChoiceDialog dialog;
  dialog.Create();
  TComboBox& editable = dialog.editable;
  editable.SetText("typed");
  editable.AddString("first");
  // The result is the count of the whole list, one earlier item plus three new ones, not the
  // number added. This box does not sort, so b, a, c keep their order at 1, 2 and 3.
  EXPECT_EQ(editable.AddStrings({"b", "a", "c"}), 4);
  EXPECT_EQ(editable.GetString(1), "b");
  EXPECT_EQ(editable.GetString(3), "c");
  EXPECT_EQ(editable.GetSelIndex(), CB_ERR);
  EXPECT_EQ(editable.GetText(), "typed");
  TComboBox& sorted = dialog.sorted;
  EXPECT_EQ(sorted.AddStrings({"obp://c", "obp://a", "obp://b"}), 3);
  EXPECT_EQ(sorted.GetString(0), "obp://a");
  EXPECT_EQ(sorted.GetString(2), "obp://c");
}

// Filling an empty box with a whole list must leave it in the same state as adding items one by
// one, so inserting, searching, deleting and item data are tried on it afterwards.
TEST_F(DialogTest, AnEmptyComboTakesAWholeListThatThenWorksItemByItem) {
  TChoiceDialog dialog;
  dialog.Create();
  TComboBox& combo = dialog.editable;
  combo.SetText("typed");
  EXPECT_EQ(combo.AddStrings({"p", "q", "r"}), 3);
  EXPECT_EQ(combo.GetSelIndex(), CB_ERR);
  EXPECT_EQ(combo.GetText(), "typed");
  combo.SetItemData(2, 42);
  // Inserting at 1 moves \"r\" from 2 to 3 together with its 42, and the new item starts with data
  // 0.
  EXPECT_EQ(combo.InsertString("between", 1), 1);
  EXPECT_EQ(combo.GetItemData(3), 42U) << "the data moves with its item";
  EXPECT_EQ(combo.GetItemData(1), 0U);
  EXPECT_EQ(combo.FindStringExact("r", -1), 3);
  // Removing \"p\" leaves between, q, r, so \"r\" is back at 2 with its data. Selecting it
  // replaces the typed text.
  EXPECT_EQ(combo.DeleteString(0), 3);
  EXPECT_EQ(combo.SetSelIndex(2), 2);
  EXPECT_EQ(combo.GetText(), "r");
  EXPECT_EQ(combo.GetItemData(2), 42U);
  // After clearing, a new item at index 0 must start with data 0 and inherit nothing from the
  // former list.
  combo.ClearList();
  EXPECT_EQ(combo.AddStrings({"s"}), 1);
  EXPECT_EQ(combo.GetString(0), "s");
  EXPECT_EQ(combo.GetItemData(0), 0U);
}

TEST_F(DialogTest, ListBoxesSelectSeveralKeepDataAndAskTheParentAboutKeys) {
  TChoiceDialog dialog;
  dialog.Create();
  TListBox& list = dialog.list;
  for (int i = 0; i < 5; ++i) {
    // Data of 100 plus the index cannot be confused with the index itself: item 3 must answer 103.
    list.SetItemData(list.AddString("item " + std::to_string(i)), static_cast<uintptr_t>(100 + i));
  }
  // In this extended selection box SetSel adds to the selection, so 1 and 3 are selected together,
  // and being the program's action it sends no LBN_SELCHANGE.
  list.SetSel(1, true);
  list.SetSel(3, true);
  EXPECT_EQ(list.GetSelCount(), 2);
  EXPECT_EQ(list.GetSelIndexes(), (std::vector<int>{1, 3}));
  EXPECT_EQ(list.GetItemData(3), 103u);
  EXPECT_EQ(dialog.notified["LBN_SELCHANGE"], 0);

  QWidget* widget = dialog.GetControlWidget(150);
  QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
  // sendEvent delivers the key before it returns, so its effects can be checked on the next line
  // without running the event loop.
  QApplication::sendEvent(widget, &home);
  EXPECT_EQ(dialog.lastKey, VK_HOME);
  // The dialog answered Home with 4, and the list replaced the selection of 1 and 3 by that single
  // item.
  EXPECT_EQ(list.GetSelIndexes(), std::vector<int>{4}) << "the parent chose the last item";
  EXPECT_EQ(dialog.notified["LBN_SELCHANGE"], 1) << "a key is the user's action";
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
  QApplication::sendEvent(widget, &end);
  EXPECT_EQ(list.GetSelIndexes(), std::vector<int>{4}) << "the parent swallowed End";

  auto* qtList = qobject_cast<QListWidget*>(widget);
  EXPECT_EQ(qtList->horizontalScrollBar()->maximum(), 0);
  // The extent is in pixels, and 1000 is far more than the list's 175 (100 units), so there must
  // be something to scroll.
  list.SetHorizontalExtent(1000);
  EXPECT_EQ(list.GetHorizontalExtent(), 1000);
  // Pending events are processed first so that a layout still waiting is done before the scroll
  // bar's range is read.
  QApplication::processEvents();
  EXPECT_GT(qtList->horizontalScrollBar()->maximum(), 0) << "the list scrolls across its extent";
}

TEST_F(DialogTest, AMultiLineEditsTextAndSelectionCountCrLf) {
  TDialog dialog(nullptr, "ExceptionBox");
  // The edit object is declared before Create, which ties it to control 101 of the template.
  TEdit message(&dialog, 101);
  dialog.Create();
  message.SetText("first\r\nsecond\r\nthird");
  EXPECT_EQ(message.GetText(), "first\r\nsecond\r\nthird");
  EXPECT_EQ(dialog.GetDlgItemText(101), "first\r\nsecond\r\nthird");
  // \"first\" takes positions 0 to 4 and CR LF 5 and 6, so \"second\" starts at 7 and ends before
  // 13. Counting the line break as one character would give 6 and 12.
  message.SetSelection(7, 13);  // "second" in the CR LF text
  int start = 0;
  int end = 0;
  message.GetSelection(start, end);
  EXPECT_EQ(start, 7);
  EXPECT_EQ(end, 13);
  EXPECT_TRUE(message.IsReadOnly());
  message.LimitText(8);
  EXPECT_EQ(message.GetText(), "first\r\nse");
}

TEST_F(DialogTest, ASingleLineEditLimitsHidesAndSelects) {
  TChoiceDialog dialog;
  dialog.Create();
  TDialogDriver user(dialog);
  dialog.name.LimitText(5);
  user.SetText(110, "abcdefgh");
  EXPECT_EQ(dialog.name.GetText(), "abcde");
  dialog.name.SetPasswordChar('*');
  auto* line = qobject_cast<QLineEdit*>(dialog.GetControlWidget(110));
  EXPECT_EQ(line->echoMode(), QLineEdit::Password);
  // The dots or stars on screen come from the Qt style, not from the '*' that was passed, so the
  // expected text asks the style for its character. Five of them stand for the five letters kept
  // by the limit.
  EXPECT_EQ(line->displayText(),
            QString(5, QChar(line->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, line))));
  // An end of -1 stands for the end of the text and reads back as the real position, 5.
  dialog.name.SetSelection(0, -1);
  int start = 0;
  int end = 0;
  dialog.name.GetSelection(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 5);
  dialog.name.SetReadOnly(true);
  // The driver itself reports a test failure when asked to type into a read-only edit. This macro
  // passes only if that one failure occurs and its message contains \"read-only\".
  EXPECT_NONFATAL_FAILURE(user.SetText(110, "x"), "read-only");
}

TEST_F(DialogTest, AGaugeTakesValuesOutsideItsRangeAsTheNearerEnd) {
  TChoiceDialog dialog;
  dialog.Create();
  // The first entry names the pair type so that the braces after it can be converted. The range is
  // left at its default, which ends at 0 and 100: 140 becomes 100 and -3 becomes 0.
  for (const auto& [value, shown] : {std::pair{50, 50}, {140, 100}, {-3, 0}}) {
    dialog.gauge.SetValue(value);
    EXPECT_EQ(dialog.gauge.GetValue(), shown);
  }
}

// Paints its label blue, as the link labels' owners do.
class TColouringDialog : public TDialog {
 public:
  TColouringDialog() : TDialog(nullptr, "ExceptionBox"), label_(this, 101) {}

 protected:
  // Called for other controls too, so the id is tested first; for those the colours passed in stay
  // as they are, which is why edit 103 does not turn blue.
  void EvCtlColor(int controlId, uint32_t controlType, TCtlColor& color) override {
    if (controlId == 101) {
      EXPECT_EQ(controlType, static_cast<uint32_t>(CTLCOLOR_EDIT));
      color.TextColor = TColor{0, 0, 255};
      color.Transparent = true;
    }
  }

 private:
  TEdit label_;
};

TEST_F(DialogTest, AParentChoosesItsControlsColours) {
  TColouringDialog dialog;
  dialog.Create();
  EXPECT_EQ(dialog.GetControlWidget(101)->palette().color(QPalette::Text), QColor(0, 0, 255));
  EXPECT_NE(dialog.GetControlWidget(103)->palette().color(QPalette::Text), QColor(0, 0, 255));
}

// Captions its buttons grey while they are disabled, as the tabbed dialogs do.
class TGreyingDialog : public TDialog {
 public:
  TGreyingDialog() : TDialog(nullptr, "ChoiceBox") {}

 protected:
  // The state is read through window handles at the moment of asking, so it also works for
  // controls without a C++ object of their own, and this dialog binds none.
  void EvCtlColor(int controlId, uint32_t, TCtlColor& color) override {
    color.TextColor = ::IsWindowEnabled(GetDlgItem(GetHandle(), controlId)) ? TColor{0, 0, 0} : TColor{128, 128, 128};
  }
};

TEST_F(DialogTest, AControlsColoursAreAskedAgainWhenItIsEnabledOrDisabled) {
  TGreyingDialog dialog;
  dialog.Create();
  QWidget* later = dialog.GetControlWidget(170);
  EXPECT_EQ(later->palette().color(QPalette::ButtonText), QColor(128, 128, 128));
  // The state is changed on the Qt widget directly, past the dialog's own classes, so the new
  // colour shows that the enabling itself makes the control ask again.
  later->setEnabled(true);
  EXPECT_EQ(later->palette().color(QPalette::ButtonText), QColor(0, 0, 0));
  later->setEnabled(false);
  EXPECT_EQ(later->palette().color(QPalette::ButtonText), QColor(128, 128, 128));
}

TEST_F(DialogTest, AChildDialogTakesTheSizeItIsMovedTo) {
  TDialog frame(nullptr, "ChoiceBox");
  frame.Create();
  TDialog page(&frame, "ExceptionBox");
  // The style is read when the window is made, so WS_CHILD has to be set before Create.
  page.Attr.Style |= WS_CHILD;
  page.Create();
  // 120 x 90 pixels is smaller than the template's 376 x 109, so the size from the template must
  // not act as a minimum.
  page.MoveWindow(3, 4, 120, 90);
  EXPECT_EQ(page.GetWidget()->geometry(), QRect(3, 4, 120, 90));
  // SWP_NOMOVE makes the two zeros meaningless: the page stays at 3, 4 and only its size changes.
  page.SetWindowPos(nullptr, 0, 0, 100, 50, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(page.GetWidget()->geometry(), QRect(3, 4, 100, 50));
}

TEST_F(DialogTest, AControlMissingFromTheTemplateIsAClearError) {
  TDialog dialog(nullptr, "ExceptionBox");
  TEdit missing(&dialog, 999);
  // Building the edit with an unknown id raises nothing yet. The error comes from Create, where
  // ids are matched with the template's controls.
  EXPECT_EQ(qm_test::RaisedMessage([&] { dialog.Create(); }), "The dialog has no control with id 999.");
}

TEST_F(DialogTest, AnOwnedDialogStaysUsableWhileItsOwnerIsDisabled) {
  TApplication app("Orbalux");
  TFrameWindow frame(nullptr, "Orbalux");
  frame.Create();
  frame.ShowWindow(SW_SHOW);
  TChoiceDialog progress(&frame);
  progress.Create();
  frame.EnableWindow(false);
  EXPECT_FALSE(frame.IsWindowEnabled());
  EXPECT_TRUE(progress.IsWindowEnabled());
  EXPECT_TRUE(progress.GetControlWidget(2)->isEnabled());
  // The tie to the owner must exist between the native windows as well, since Qt uses the
  // transient parent to tell the window system which window a dialog belongs to.
  EXPECT_EQ(progress.GetWidget()->windowHandle()->transientParent(), frame.GetWidget()->windowHandle());
  progress.CloseWindow(IDCANCEL);
  EXPECT_FALSE(progress.IsWindow());
}

// Takes its size in its set-up, keeping its centre where it stood, as the warning boxes do.
class TResizingBox : public TChoiceDialog {
 public:
  using TChoiceDialog::TChoiceDialog;

 protected:
  // The base set-up runs first. The left edge moves by 20 and the width grows by 40, so the right
  // edge moves out by 20 too and the centre stays; vertically it is 10 and 20. Centring must
  // therefore hold for the size the box has after its set-up.
  bool EvInitDialog(HWND focus) override {
    const bool result = TChoiceDialog::EvInitDialog(focus);
    const TRect rect = GetWindowRect();
    SetWindowPos(nullptr, rect.left - 20, rect.top - 10, rect.Width() + 40, rect.Height() + 20,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return result;
  }
};

TEST_F(DialogTest, ABoxOpensCentredOverItsOwnerOrTheScreen) {
  TApplication app("Orbalux");
  TFrameWindow frame(nullptr, "Orbalux");
  frame.Create();
  frame.MoveWindow(40, 30, 600, 400);
  frame.ShowWindow(SW_SHOW);
  // Sums of two edges, within the frame a box placed before it is shown gets when it shows.
  constexpr int kSlack = 8;
  TResizingBox box(&frame);
  box.Create();
  // The sum of two opposite edges is twice the centre, which avoids halving odd numbers. A slack
  // of 8 in the sum therefore allows the centre to be off by 4 pixels.
  const TRect owner = frame.GetWindowRect();
  const TRect rect = box.GetWindowRect();
  EXPECT_NEAR(rect.left + rect.right, owner.left + owner.right, kSlack);
  EXPECT_NEAR(rect.top + rect.bottom, owner.top + owner.bottom, kSlack);
  box.CloseWindow(IDCANCEL);

  // Without an owner the screen takes its place. Its left and top edges are 0, so its width and
  // height are already the sums to compare with.
  TResizingBox alone;
  alone.Create();
  const TRect centred = alone.GetWindowRect();
  EXPECT_NEAR(centred.left + centred.right, GetSystemMetrics(SM_CXSCREEN), kSlack);
  EXPECT_NEAR(centred.top + centred.bottom, GetSystemMetrics(SM_CYSCREEN), kSlack);
  alone.CloseWindow(IDCANCEL);
}

}  // namespace

namespace {

// Records the help requests that reach it.
class THelpDialog : public TChoiceDialog {
 public:
  // Control ids in the order of the requests, so a request delivered twice would show as a second
  // entry.
  std::vector<int> helpFor;

 protected:
  void EvHelp(const THelpInfo& info) override { helpFor.push_back(info.iCtrlId); }
};

TEST_F(DialogTest, F1AsksTheDialogForHelpOnTheFocusedControlAndEscapeCancels) {
  THelpDialog dialog;
  dialog.Create();
  dialog.GetWidget()->activateWindow();
  QWidget* name = dialog.GetControlWidget(110);
  name->setFocus();
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  // The key goes straight to the edit, and the dialog has to learn of it from there. The same
  // holds for Escape below, which ends with the dialog's window gone.
  QApplication::sendEvent(name, &f1);
  EXPECT_EQ(dialog.helpFor, std::vector<int>{110});

  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(name, &escape);
  EXPECT_FALSE(dialog.IsWindow());
}

// A resizable box whose set-up moves its OK button up by 10 pixels.
class TAnchorDialog : public TDialog {
 public:
  // The sizing frame is a style and has to be in place before Create makes the window.
  TAnchorDialog() : TDialog(nullptr, "AnchorBox") { Attr.Style |= WS_THICKFRAME; }

 protected:
  bool EvInitDialog(HWND focus) override {
    const bool result = TDialog::EvInitDialog(focus);
    // The button is read after the base set-up, when it has its template place. Geometry is
    // relative to the dialog, which is also what MoveWindow expects for a child.
    const QRect ok = GetControlWidget(IDOK)->geometry();
    ::MoveWindow(GetDlgItem(GetHandle(), IDOK), ok.x(), ok.y() - 10, ok.width(), ok.height());
    return result;
  }
};

TEST_F(DialogTest, AnchoredControlsKeepTheirDistancesToTheirEdgesWhenTheDialogChangesSize) {
  TAnchorDialog dialog;
  dialog.Create();
  // How far each control moves (x, y) and grows (width, height), in the dialog's growth of each direction.
  struct TCase {
    int id;
    // Factors of 0 or 1 for the dialog's change: x and width are multiplied by dx, y and height by
    // dy.
    int x, y, width, height;
  };
  // The factors follow from the masks: 203 holds on to four edges and only grows, 205 lacks the
  // top and so moves down while it widens, and IDOK holds right and bottom and moves both ways
  // without growing.
  const TCase cases[] = {{201, 0, 0, 0, 0}, {202, 1, 0, 0, 0}, {203, 0, 0, 1, 1},
                         {204, 0, 1, 0, 0}, {205, 0, 1, 1, 0}, {IDOK, 1, 1, 0, 0}};
  // Taken after Create, so the places include what the set-up did to the OK button.
  std::map<int, QRect> start;
  for (const TCase& c : cases) {
    start[c.id] = Geometry(dialog, c.id);
  }
  const TRect frame = dialog.GetWindowRect();
  // The changes count from the first window size, not from the one before. For 50 x 30 the OK
  // button moves 50 right and 30 down, for -20 x -10 it moves back past its start, and the final 0
  // x 0 must restore the first places exactly, without rounding or drift.
  for (const auto& [dx, dy] : {std::pair{50, 30}, std::pair{-20, -10}, std::pair{0, 0}}) {
    dialog.MoveWindow(frame.left, frame.top, frame.Width() + dx, frame.Height() + dy);
    for (const TCase& c : cases) {
      const QRect& s = start[c.id];
      EXPECT_EQ(Geometry(dialog, c.id),
                QRect(s.x() + c.x * dx, s.y() + c.y * dy, s.width() + c.width * dx, s.height() + c.height * dy))
          << "control " << c.id << " after a change of " << dx << " x " << dy;
    }
  }
  // The set-up's own move is where the button starts from.
  EXPECT_EQ(start[IDOK].y(), MapDialogRect({70, 62, 26, 14}, GetDialogBaseUnits()).top - 10);
}

}  // namespace
