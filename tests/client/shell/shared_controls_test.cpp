// The controls and small dialogs the program's dialogs share: the multi-column list, the no-escape and number
// edits, the control and list helpers, the order dialog and the resizable dialog base.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/shell/combo_box_gadget.h"
#include "client/shell/control_helpers.h"
#include "client/shell/help_topics.h"
#include "client/shell/multi_column_list.h"
#include "client/shell/multiply_divide.h"
#include "client/shell/order_level_dialog.h"
#include "client/shell/resize_dialog.h"
#include "client/shell/small_edits.h"
#include "engine/matrix/qm_table_desc.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dc.h"
#include "platform/ui/gadgets.h"
#include "platform/ui/help_window.h"
#include "platform/ui/list_box.h"
#include "platform/ui/static_control.h"
#include "platform/ui/system_metrics.h"
#include "tests/client/shell/shell_fixture.h"
#include "tests/support/ui/list_texts.h"
#include "tests/support/ui/ui_test_support.h"

namespace shell_test {
namespace {

// These numbers join the two halves of the box: the fixture's template creates the controls under
// them, and the members of SharedBox attach to the controls by the same numbers.
constexpr int kListId = 100;
constexpr int kNoEscapeId = 110;
constexpr int kNoEscapeMultiId = 111;
constexpr int kNumberId = 112;
// No member of SharedBox stands for this edit, so it keeps the ordinary handling of Escape and
// serves as the counterexample to the no-escape edits.
constexpr int kPlainEditId = 113;
constexpr int kListBoxId = 120;
constexpr int kStaticId = 121;
constexpr int kComboId = 122;

// A box of every shared control, recording the row clicks its list sends and whether the list's item changes
// came from the user.
class SharedBox : public TDialog {
 public:
  SharedBox()
      : TDialog(nullptr, "SharedControlsBox"),
        list(this, kListId),
        noEscape(this, kNoEscapeId),
        noEscapeMulti(this, kNoEscapeMultiId),
        number(this, kNumberId),
        listBox(this, kListBoxId),
        label(this, kStaticId),
        combo(this, kComboId) {}

  static const TResponseTable& Table() {
    // Built once, on the first call, and chained to the table of TDialog, so messages without an
    // entry here are still handled by the base class.
    static const TResponseTableFor<SharedBox> table(
        TDialog::Table(),
        {Message(WM_ROWCLICKED, &SharedBox::EvRowClicked), Notify(kListId, LVN_ITEMCHANGED, &SharedBox::ItemChanged)});
    return table;
  }
  // Without this override the box would answer with the base table, and neither the clicks nor the
  // item changes would be recorded.
  const TResponseTable& GetResponseTable() const override { return Table(); }

  TMultiColumnList list;
  TNoEscapeEdit noEscape;
  TNoEscapeEdit noEscapeMulti;
  TNumberEdit number;
  TListBox listBox;
  TStatic label;
  TComboBox combo;
  // The raw parameters of each row click, in the order of arrival: the list's id and the number of
  // the row.
  std::vector<std::pair<WPARAM, LPARAM>> clicks;
  std::vector<bool> userChanges;

 private:
  TResult EvRowClicked(WPARAM wParam, LPARAM lParam) {
    clicks.emplace_back(wParam, lParam);
    return 0;
  }
  // The list is asked during the notification, because its answer changes once the click has been
  // dealt with.
  void ItemChanged(TLwNotify&) { userChanges.push_back(list.IsUserChange()); }
};

class SharedControlsTest : public ShellFixture {
 protected:
  // The template has to be registered before a box is executed, as SharedBox names it only by its
  // text. Places and sizes are in dialog units, not pixels.
  SharedControlsTest() {
    RegisterDialogTemplate({"SharedControlsBox",
                            "Shared Controls",
                            {260, 200},
                            kDialogFont,
                            {{kListId, kListView | kShowSelAlways | kBorder, "", {4, 4, 200, 80}},
                             {kNoEscapeId, kEdit | kBorder | kAutoHScroll, "", {4, 90, 80, 12}},
                             {kNoEscapeMultiId, kEdit | kMultiLine | kBorder, "", {90, 90, 80, 24}},
                             {kNumberId, kEdit | kBorder, "", {176, 90, 60, 12}},
                             {kPlainEditId, kEdit | kBorder, "", {176, 106, 60, 12}},
                             {kListBoxId, kListBox | kBorder | kVScroll | kHScroll, "", {4, 120, 120, 50}},
                             {kStaticId, kStatic, "Hundred", {130, 124, 57, 20}},
                             {kComboId, kComboBox | kDropDown, "", {130, 150, 100, 60}},
                             {IDOK, kDefPushButton, "OK", {206, 4, 50, 14}},
                             {IDCANCEL, kPushButton, "Cancel", {206, 22, 50, 14}}}});
  }

  // Runs the box through the scripted host with the script.
  void Run(SharedBox& box, const std::function<void(TDialogDriver&)>& script) {
    // The box belongs to the test, so the script can use its members directly while Execute keeps
    // it open.
    ui.ExpectDialog("SharedControlsBox", script);
    box.Execute();
  }
};

TEST_F(SharedControlsTest, TheListSortsByColumnsFindsRowsAndReadsTheSelection) {
  SharedBox box;
  Run(box, [&](TDialogDriver& d) {
    TMultiColumnList& list = box.list;
    EXPECT_FALSE(list.HasColumns());
    list.SetColumns({QmString("Name"), QmString("ID"), QmString("Code")}, {10, 4, 6});
    ASSERT_TRUE(list.HasColumns());
    // Widths are given in characters and set at 6 pixels each: 10 characters give 60 and 6 give
    // 36.
    EXPECT_EQ(list.GetColumnWidth(0), 60);
    EXPECT_EQ(list.GetColumnWidth(2), 36);
    EXPECT_NE(list.GetExtendedListViewStyle() & LVS_EX_FULLROWSELECT, 0u);
    list.SetColumns({QmString("Other"), QmString("Two")}, {1, 1});
    EXPECT_EQ(list.GetColumnCount(), 3) << "a list with columns keeps them";

    list.AddRowTexts({QmString("Nine"), QmString("9"), QmString("42b")}, 0);
    list.AddRowTexts({QmString("Ten"), QmString("10"), QmString("042")}, 0);
    list.AddRowTexts({QmString("Hundred"), QmString("100"), QmString("")}, 0);
    // The new row's index is returned, here 3 for the fourth row. Only the first column is filled,
    // so its ID stays empty and matters for the sorts below.
    EXPECT_EQ(list.AddRow("Zero"), 3);
    // The old content shows that a read without a result empties the string. The row -1 stands for
    // the selected row, and none is selected yet.
    QmString text("stale");
    EXPECT_STREQ(list.GetItemText(text, 0, -1).GetCString(), "") << "no selection";

    // The first sort of a column is ascending, the next descending, another column ascending again.
    list.SortByColumn(1, true);
    // With true the texts are compared as numbers, so 9 comes before 10, and the empty cell comes
    // first.
    EXPECT_EQ(ColumnTexts(list, 1), (std::vector<std::string>{"", "9", "10", "100"}));
    EXPECT_TRUE(list.IsAscending());
    list.SortByColumn(1, true);
    EXPECT_EQ(ColumnTexts(list, 1), (std::vector<std::string>{"100", "10", "9", ""}));
    EXPECT_FALSE(list.IsAscending());
    // The direction turns with each sort of the same column, even when the kind of comparison
    // changes: the last sort was descending, so this one ascends. As texts, "100" comes before
    // "9".
    list.SortByColumn(1, false);
    EXPECT_EQ(ColumnTexts(list, 1), (std::vector<std::string>{"", "10", "100", "9"})) << "text order";
    list.SortByColumn(1, false);
    EXPECT_EQ(ColumnTexts(list, 1), (std::vector<std::string>{"9", "100", "10", ""}));
    list.SortByColumn(0, false);
    // The searches below count on this order: "42b" belongs to Nine in row 1, and "042" to Ten in
    // row 2.
    EXPECT_EQ(ColumnTexts(list, 0), (std::vector<std::string>{"Hundred", "Nine", "Ten", "Zero"}));
    EXPECT_TRUE(list.IsAscending());
    EXPECT_EQ(list.GetSortColumn(), 0);

    // "042" is no number and matches only itself; "42" also matches "42b".
    EXPECT_EQ(list.FindRow("042", 2, false), 2);
    EXPECT_EQ(list.FindRow("42", 2, false), 1);
    // The number at the start of a cell must match as a whole: "42b" begins with 42, so 4 does not
    // find it.
    EXPECT_EQ(list.FindRow("4", 2, false), -1);
    // With true the found row is also selected, which is why the next read with row -1 gives the
    // ID of Ten.
    EXPECT_EQ(list.FindRow("Ten", 0, true), 2);
    EXPECT_STREQ(list.GetItemText(text, 1, -1).GetCString(), "10");
    EXPECT_EQ(list.FindRow("Missing", 0, true), -1);
    EXPECT_STREQ(list.GetItemText(text, 0, -1).GetCString(), "Hundred") << "no match selects the first row";
    d.Click(IDOK);
  });
}

TEST_F(SharedControlsTest, AClickTellsTheOwnerAndAWheelNotchMovesOneRow) {
  SharedBox box;
  Run(box, [&](TDialogDriver& d) {
    TMultiColumnList& list = box.list;
    list.SetColumns({QmString("Row"), QmString("Value")}, {10, 5});
    // Fifty rows are more than the list can show, so there is room to scroll.
    for (int i = 0; i < 50; ++i) {
      list.AddRow("Row " + std::to_string(i));
    }
    d.ClickRow(kListId, 3);
    ASSERT_EQ(box.clicks.size(), 1u);
    // The row is sent counting from one: row 3 arrives as 4.
    EXPECT_EQ(box.clicks[0], (std::pair<WPARAM, LPARAM>{kListId, 4}));
    ASSERT_FALSE(box.userChanges.empty());
    for (const bool user : box.userChanges) {
      EXPECT_FALSE(user) << "the click's own selection change is not the user's";
    }
    // The mark covers only the time of the click itself; afterwards a change counts as the user's
    // again.
    EXPECT_TRUE(list.IsUserChange());
    box.userChanges.clear();
    list.FocusSelection();
    // Row 3 is still selected from the click, so the focus has to land there.
    EXPECT_EQ(list.GetItemState(3, LVIS_FOCUSED), LVIS_FOCUSED);

    EXPECT_EQ(list.GetTopIndex(), 0);
    // A negative turn is towards the user and moves the list down.
    d.WheelAt(kListId, {20, 40}, -120);
    EXPECT_EQ(list.GetTopIndex(), 1);
    d.WheelAt(kListId, {20, 40}, -120);
    EXPECT_EQ(list.GetTopIndex(), 2);
    d.WheelAt(kListId, {20, 40}, 30);
    EXPECT_EQ(list.GetTopIndex(), 1) << "a turn of less than a notch away from the user scrolls up too";
    d.WheelAt(kListId, {20, 40}, -120);
    // The notch before this one moved the top row from 1 to 2, and this one takes it back.
    d.WheelAt(kListId, {20, 40}, 120);
    EXPECT_EQ(list.GetTopIndex(), 1);
    d.WheelAt(kListId, {20, 40}, 240);
    EXPECT_EQ(list.GetTopIndex(), 0) << "one row for each message, however far the wheel turned";
    d.WheelAt(kListId, {20, 40}, 120);
    // At the first row a further turn upwards changes nothing.
    EXPECT_EQ(list.GetTopIndex(), 0);
    // A sort brings the selected row into view.
    list.FindRow("Row 49", 0, true);
    list.SortByColumn(0, false);
    // In ascending text order "Row 49" is in row 44. The second sort turns the order round and
    // puts it in row 5, after "Row 9" to "Row 5", so the view has to move with it.
    list.SortByColumn(0, false);
    const int selected = list.GetNextItem(-1, LVNI_SELECTED);
    EXPECT_EQ(list.GetItemText(selected, 0), "Row 49");
    EXPECT_LE(list.GetTopIndex(), selected);
    EXPECT_GT(list.GetTopIndex() + list.GetCountPerPage(), selected);
    d.Click(IDOK);
  });
}

TEST_F(SharedControlsTest, EditsKeepEscapeAwayAndNumberEditsTakeDigitsAndBackspaceOnly) {
  SharedBox box;
  Run(box, [&](TDialogDriver& d) {
    d.Type(kNumberId, "1a2 -3.4+e5");
    // Letters, the space, both signs and the point are dropped one by one, while the digits typed
    // around them stay.
    EXPECT_EQ(d.GetText(kNumberId), "12345");
    d.Key(VK_BACK);
    EXPECT_EQ(d.GetText(kNumberId), "1234");

    // Both the single-line and the multi-line edit are tried, since they are separate controls
    // with different styles.
    for (const int edit : {kNoEscapeId, kNoEscapeMultiId}) {
      d.Type(edit, "kept");
      d.Key(VK_ESCAPE);
      ASSERT_TRUE(d.IsOpen()) << "Escape in edit " << edit << " does not close the box";
      EXPECT_EQ(d.GetText(edit), "kept");
    }
    // Has to come last, because this Escape closes the box. That is also why no click on OK
    // follows.
    d.Type(kPlainEditId, "x");
    d.Key(VK_ESCAPE);
    EXPECT_FALSE(d.IsOpen()) << "in a plain edit Escape cancels the box";
  });
}

TEST_F(SharedControlsTest, HelpersReadWholeTextsMeasureControlsAndSizeListBoxes) {
  SharedBox box;
  Run(box, [&](TDialogDriver& d) {
    const std::string long600(600, 'w');
    box.listBox.AddString("short");
    // Longer than 511 characters, so a reader with a fixed buffer of 512 would return it cut off.
    box.listBox.AddString(long600);
    QmString text("stale");
    EXPECT_EQ(std::string(GetListString(box.listBox, text, 1).GetCString()), long600);
    box.combo.SetText("typed");
    // For a combo box the index -1 means the text of its edit field, which need not be an item of
    // its list.
    EXPECT_STREQ(GetListString(box.combo, text, -1).GetCString(), "typed");
    EXPECT_STREQ(GetControlText(box.label, text).GetCString(), "Hundred");

    const TRect placed = MapDialogRect({130, 124, 57, 20}, GetDialogBaseUnits());
    // Fixes the pixel size that the next line builds on; with other dialog base units the 57 units
    // would give another width.
    ASSERT_EQ(placed.Width(), 100);
    // The helper counts one pixel more than the difference of the edges: 100 wide is reported as
    // 101. The height is counted in the same way, the left and top edges are not.
    EXPECT_EQ(GetControlWidth(box, kStaticId), 101);
    EXPECT_EQ(GetControlHeight(box, kStaticId), placed.Height() + 1);
    EXPECT_EQ(GetControlLeft(box, kStaticId), placed.left);
    EXPECT_EQ(GetControlTop(box, kStaticId), placed.top);
    // The id -1 measures the box itself, and its left edge is then in screen coordinates, while a
    // control's is relative to the client area.
    EXPECT_EQ(GetControlLeft(box, -1), box.GetWindowRect().left);
    EXPECT_EQ(GetControlWidth(box, -1), box.GetWindowRect().Width() + 1);

    // Measured whole: a 600-character item is wider than its first 511 characters.
    TScreenDC screen;
    screen.SelectStockObject(ANSI_VAR_FONT);
    SetListHorizontalExtent(box.listBox, 512);
    // The widest item plus 5 pixels, measured in the dialogs' font.
    EXPECT_EQ(box.listBox.GetHorizontalExtent(), screen.GetTextExtent(long600).cx + 5);
    EXPECT_GT(box.listBox.GetHorizontalExtent(), screen.GetTextExtent(long600.substr(0, 511)).cx + 5);
    box.listBox.ClearList();
    SetListHorizontalExtent(box.listBox, 512);
    // An empty list sets the extent back to 0, so no scroll range is left over from the removed
    // items.
    EXPECT_EQ(box.listBox.GetHorizontalExtent(), 0);

    for (int i = 0; i < 40; ++i) {
      box.listBox.AddString("Item " + std::to_string(i));
    }
    box.listBox.SetTopIndex(10);
    ResetListScroll(box.listBox, false);
    EXPECT_EQ(box.listBox.GetTopIndex(), 10) << "items removed: the top item comes back";
    ResetListScroll(box.listBox, true);
    const int lastTop = box.listBox.GetTopIndex();
    // Asks for the last item as the top row. The list goes only as far as it can while filling its
    // page, and that is the place to compare with; lastTop had to be read before this call moves
    // the list.
    box.listBox.SetTopIndex(39);
    EXPECT_EQ(lastTop, box.listBox.GetTopIndex()) << "items added: scrolled as far down as it goes";
    EXPECT_GT(lastTop, 10);
    d.Click(IDOK);
  });
}

// A table whose row levels are "Sex", an empty one and "Site", and whose column level is "Year".
QmTableDesc LevelledTable() {
  QmTableDesc table(1, 1);
  table.GetRowLevels()->AddLabel(-1, "Sex", 0, 0);
  // A level without a name appears in the dialog as "(Level 1)", after its position counted from
  // zero.
  table.GetRowLevels()->AddLabel(-1, "", 1, 0);
  table.GetRowLevels()->AddLabel(-1, "Site", 2, 0);
  table.GetColLevels()->AddLabel(-1, "Year", 0, 0);
  return table;
}

TEST_F(SharedControlsTest, TheOrderDialogMovesLevelsAndReportsTheirOriginalPositions) {
  const QmTableDesc table = LevelledTable();
  // The sevens are no valid positions here, so an entry that was never written can be told from
  // one that was.
  const std::vector<int16_t> untouched = {7, 7, 7, 7};
  std::vector<int16_t> order = untouched;
  ui.ExpectDialog("OrderBox", [](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Set Variable Order");
    EXPECT_EQ(d.GetItems(TOrderLevelDialog::kListId), (std::vector<std::string>{"Sex", "(Level 1)", "Site"}));
    EXPECT_EQ(d.GetSelIndex(TOrderLevelDialog::kListId), 0);
    EXPECT_FALSE(d.IsEnabled(TOrderLevelDialog::kMoveUpId));
    EXPECT_TRUE(d.IsEnabled(TOrderLevelDialog::kMoveDownId));
    d.Select(TOrderLevelDialog::kListId, 2);
    EXPECT_TRUE(d.IsEnabled(TOrderLevelDialog::kMoveUpId));
    EXPECT_FALSE(d.IsEnabled(TOrderLevelDialog::kMoveDownId));
    d.Select(TOrderLevelDialog::kListId, 1);
    d.Click(TOrderLevelDialog::kMoveUpId);
    // The selection goes along with the moved level, so it is now at the top and Move Up is
    // disabled.
    EXPECT_EQ(d.GetItems(TOrderLevelDialog::kListId), (std::vector<std::string>{"(Level 1)", "Sex", "Site"}));
    EXPECT_EQ(d.GetSelIndex(TOrderLevelDialog::kListId), 0);
    EXPECT_FALSE(d.IsEnabled(TOrderLevelDialog::kMoveUpId));
    d.Click(TOrderLevelDialog::kHelpId);
    d.Click(IDOK);
  });
  EXPECT_EQ(TOrderLevelDialog(nullptr, table, order, 3, true).Execute(), IDOK);
  // Each entry gives the former position of the level that now stands there, and -1 ends the list:
  // the level from position 1 is first, then those from 0 and 2.
  EXPECT_EQ(order, (std::vector<int16_t>{1, 0, 2, -1}));
  ASSERT_NE(GetHelpWindow(), nullptr);
  EXPECT_EQ(GetHelpWindow()->GetPage(), std::string(ORBALUX_SOURCE_DIR) + "/help/Working_with_Columns_and_Rows.htm");

  // Starts from the sevens again, so a write made in spite of Cancel would be seen.
  order = untouched;
  ui.ExpectDialog("OrderBox", [](TDialogDriver& d) {
    d.Click(TOrderLevelDialog::kMoveDownId);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(TOrderLevelDialog(nullptr, table, order, 3, true).Execute(), IDCANCEL);
  EXPECT_EQ(order, untouched) << "Cancel leaves the order alone";

  ui.ExpectDialog("OrderBox", [](TDialogDriver& d) {
    EXPECT_EQ(d.GetItems(TOrderLevelDialog::kListId), (std::vector<std::string>{"Year"}));
    EXPECT_FALSE(d.IsEnabled(TOrderLevelDialog::kMoveUpId));
    EXPECT_FALSE(d.IsEnabled(TOrderLevelDialog::kMoveDownId));
    d.Click(IDOK);
  });
  TOrderLevelDialog(nullptr, table, order, 1, false).Execute();
  // With one column level neither button can move anything. The result is only the position 0 and
  // the end mark, so the vector's earlier contents are replaced, not just overwritten at the
  // front.
  EXPECT_EQ(order, (std::vector<int16_t>{0, -1}));
}

// Adds no handling of its own, so what the test sees of the grip comes from the base class.
class GripBox : public TResizeDialog {
 public:
  GripBox() : TResizeDialog(nullptr, "GripTestBox") {}
};

// Whether the window shows the size grip in its lower right corner, pixel for pixel.
bool ShowsGrip(const TWindow& window) {
  const TBitmap shown = ui_test::RenderWindow(window);
  const int width = GetSystemMetrics(SM_CXHSCROLL);
  const int height = GetSystemMetrics(SM_CYVSCROLL);
  TBitmap grip(width, height);
  TMemoryDC dc(grip);
  // Draws a grip of the system's size into a separate bitmap, which serves as the pattern for the
  // comparison.
  dc.DrawFrameControl({0, 0, width, height}, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  const TRect client = window.GetClientRect();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The pattern's point (0, 0) lies at right - width and bottom - height of the client area.
      // One differing pixel is enough to answer false.
      if (dc.GetPixel(x, y) != shown.GetPixel(client.right - width + x, client.bottom - height + y)) {
        return false;
      }
    }
  }
  return true;
}

TEST_F(SharedControlsTest, TheSizeGripAnswersTheHitTestAndIsPaintedAfterResizing) {
  RegisterDialogTemplate(
      {"GripTestBox", "Grip", {120, 80}, kDialogFont, {{IDOK, kDefPushButton, "OK", {4, 4, 50, 14}}}});
  GripBox box;
  // Created without being executed, so the test can send messages and drag directly; the matching
  // Destroy is at the end.
  box.Create();
  const TRect grip = box.GetGripRect();
  EXPECT_EQ(grip.Width(), GetSystemMetrics(SM_CXHSCROLL));
  EXPECT_EQ(grip.BottomRight(), box.GetClientRect().BottomRight());
  TPoint corner = grip.TopLeft();
  // The hit test takes screen coordinates, while the grip's rectangle is relative to the client
  // area.
  box.ClientToScreen(corner);
  const auto hit = [&box](int x, int y) {
    // Each coordinate travels in 16 bits of the message parameter, and the casts keep one from
    // spilling into the other when a value is negative.
    return box.HandleMessage(WM_NCHITTEST, 0, MAKELPARAM(static_cast<uint16_t>(x), static_cast<uint16_t>(y)));
  };
  EXPECT_EQ(hit(corner.x, corner.y), static_cast<TResult>(HTBOTTOMRIGHT));
  // The points around the corner check the limits: the grip includes its left and top edges, and
  // its right edge already lies outside.
  EXPECT_EQ(hit(corner.x - 1, corner.y), static_cast<TResult>(HTCLIENT));
  EXPECT_EQ(hit(corner.x, corner.y - 1), static_cast<TResult>(HTCLIENT));
  EXPECT_EQ(hit(corner.x + grip.Width() - 1, corner.y + grip.Height() - 1), static_cast<TResult>(HTBOTTOMRIGHT));
  EXPECT_EQ(hit(corner.x + grip.Width(), corner.y), static_cast<TResult>(HTCLIENT));
  EXPECT_TRUE(ShowsGrip(box));

  // Dragging the grip resizes the box; the grip follows the corner although the box handles no size change.
  TDialogDriver driver(box);
  const TRect before = box.GetClientRect();
  // The drag starts on the grip's first pixel and ends 40 to the right and 25 further down, so the
  // client area has to grow by the same amounts.
  driver.Drag(0, grip.TopLeft(), {grip.left + 40, grip.top + 25});
  EXPECT_EQ(box.GetClientRect().Width(), before.Width() + 40);
  EXPECT_EQ(box.GetClientRect().Height(), before.Height() + 25);
  EXPECT_TRUE(ShowsGrip(box));
  box.Destroy();
}

// Counts the commands that reach it.
class CommandCounter : public TWindow {
 public:
  CommandCounter() : TWindow(nullptr, "") {}
  static const TResponseTable& Table() {
    // Only the command 300 has an entry, so a command with another id would not raise the count.
    static const TResponseTableFor<CommandCounter> table(TWindow::Table(), {Command(300, &CommandCounter::Cm300)});
    return table;
  }
  const TResponseTable& GetResponseTable() const override { return Table(); }
  int commands = 0;

 private:
  void Cm300() { ++commands; }
};

TEST_F(SharedControlsTest, AToolBarComboBoxTurnsAPickIntoItsCommand) {
  TZibbApp& app = Start();
  CommandCounter notify;
  // The counter needs a window of its own before commands can be sent to it.
  notify.Create();
  TDockableControlBar& bar = *app.ToolBar;
  auto owned = std::make_unique<TComboBoxAsGadget>(nullptr, 300, 280, 200, &notify);
  // The reference is taken before the pointer is moved into the gadget, and it holds only as long
  // as the gadget stays in the bar.
  TComboBoxAsGadget& combo = *owned;
  TGadget& gadget =
      bar.Insert(std::make_unique<TControlGadget>(std::move(owned)), TGadgetWindow::Before, bar.GadgetWithId(2103));
  bar.LayoutSession();
  combo.AddString("Local Data:  One");
  combo.AddString("Server Data:  Two");
  combo.SetSelIndex(0);
  EXPECT_EQ(notify.commands, 0) << "a selection by the program is no pick";
  // Setting the selection sends no command, so the notification that a pick by the user causes is
  // passed on by hand.
  bar.NotifyFromControl(300, CBN_SELCHANGE, &combo);
  EXPECT_EQ(notify.commands, 1);

  auto silent = std::make_unique<TComboBoxAsGadget>(nullptr, 301, 280, 200, nullptr);
  TComboBoxAsGadget& quiet = *silent;
  TGadget& quietGadget =
      bar.Insert(std::make_unique<TControlGadget>(std::move(silent)), TGadgetWindow::Before, bar.GadgetWithId(2103));
  bar.NotifyFromControl(301, CBN_SELCHANGE, &quiet);
  EXPECT_EQ(notify.commands, 1) << "without a notify window a pick sends nothing";
  // Both gadgets leave the bar before the counter is destroyed, because the first combo box still
  // holds a pointer to it.
  bar.Remove(quietGadget);
  bar.Remove(gadget);
  notify.Destroy();
}

TEST(MultiplyDivide, FormsTheProductIn64BitsAndTruncatesTowardZero) {
  // The product 10000000000 does not fit into 32 bits, though the quotient does. The exact value
  // is 1428571428.57, and the fraction is dropped.
  EXPECT_EQ(MultiplyDivide(100000, 100000, 7), 1428571428);
  // The exact value is -10.5; rounding down would give -11. The next line gets the same answer
  // with the sign on the divisor.
  EXPECT_EQ(MultiplyDivide(-7, 3, 2), -10);
  EXPECT_EQ(MultiplyDivide(7, 3, -2), -10);
  EXPECT_EQ(MultiplyDivide(600, 300, 72), 2500);
}

}  // namespace
}  // namespace shell_test
