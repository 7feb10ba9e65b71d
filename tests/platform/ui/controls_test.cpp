// List views, tree views, check lists, up-down controls, picture validators and the font dialog: what each keeps,
// and the notifications they send for the user's actions and the program's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <charconv>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/check_list.h"
#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/list_window.h"
#include "platform/ui/picture_validator.h"
#include "platform/ui/tree_window.h"
#include "platform/ui/up_down.h"
#include "tests/support/qm_test_support.h"
#include "tests/support/ui/dialog_driver.h"
#include "tests/support/ui/scripted_modal_host.h"

namespace {

const TDialogTemplate kControlsBox{"ControlsBox",
                                   "Controls",
                                   {260, 200},
                                   kDialogFont,
                                   {{101, kListView | kBorder | kShowSelAlways | kEditLabels, "", {4, 4, 120, 80}},
                                    {102, kTreeView | kBorder, "", {130, 4, 120, 80}},
                                    {103, kCheckList | kBorder, "", {4, 90, 120, 50}},
                                    {104, kEdit | kBorder, "", {130, 90, 40, 12}},
                                    {105, kUpDown, "", {172, 90, 10, 12}},
                                    {106, kEdit | kBorder, "", {130, 110, 100, 12}},
                                    {1, kDefPushButton, "OK", {200, 180, 50, 14}}}};

struct TChange {
  int item;
  uint32_t before;
  uint32_t now;
  bool operator==(const TChange&) const = default;
};

// Notes every notification of its controls.
class TControlsDialog : public TDialog {
 public:
  TControlsDialog()
      : TDialog(nullptr, "ControlsBox"),
        list(this, 101),
        tree(this, 102),
        checks(this, 103),
        count(this, 104),
        spin(this, 105, &count),
        years(this, 106) {
    spin.Attr.Style |= UDS_SETBUDDYINT | UDS_ALIGNRIGHT;
  }

  static const TResponseTable& Table() {
    static const TResponseTableFor<TControlsDialog> table(
        TDialog::Table(),
        {Notify(101, LVN_ITEMCHANGED, &TControlsDialog::LvnItemChanged),
         Notify(101, LVN_COLUMNCLICK, &TControlsDialog::LvnColumnClick),
         Notify(101, LVN_BEGINLABELEDIT, &TControlsDialog::LvnBeginLabelEdit),
         Notify(101, LVN_ENDLABELEDIT, &TControlsDialog::LvnEndLabelEdit),
         Notify(101, LVN_KEYDOWN, &TControlsDialog::LvnKeyDown), Notify(101, NM_CLICK, &TControlsDialog::NmClick),
         Notify(101, NM_DBLCLK, &TControlsDialog::NmDblClk),
         Notify(102, TVN_SELCHANGED, &TControlsDialog::TvnSelChanged),
         Notify(102, TVN_KEYDOWN, &TControlsDialog::TvnKeyDown),
         Notify(103, LBN_SELCHANGE, &TControlsDialog::LbnChecks),
         Notify(105, UDN_DELTAPOS, &TControlsDialog::UdnDeltaPos)});
    return table;
  }
  const TResponseTable& GetResponseTable() const override { return Table(); }

  TListWindow list;
  TTreeWindow tree;
  TCheckList checks;
  TEdit count;
  TUpDown spin;
  TEdit years;

  std::vector<TChange> changes;
  std::vector<int> columnClicks;
  std::vector<int> clicks;
  std::vector<int> doubleClicks;
  std::vector<std::string> labelEdits;
  std::vector<std::string> labelEditStarts;  // the row and its text
  std::string refusedLabel;                  // the text of a row whose edit is refused
  std::vector<uint16_t> listKeys;
  std::vector<LPARAM> treeSelections;
  std::vector<uint16_t> treeKeys;
  int checkNotes = 0;
  std::vector<std::tuple<int, int, std::string>> steps;  // position, step, the buddy's text then
  bool stopSteps = false;
  bool closeOnDoubleClick = false;
  std::map<int, uint32_t> colourTypes;  // the kind each control was last asked its colours as

 protected:
  void EvCtlColor(int controlId, uint32_t controlType, TCtlColor& color) override {
    colourTypes[controlId] = controlType;
    TDialog::EvCtlColor(controlId, controlType, color);
  }

 private:
  void LvnItemChanged(TLwNotify& n) {
    EXPECT_EQ(n.uChanged, LVIF_STATE);
    EXPECT_EQ(n.idFrom, 101u);
    changes.push_back({n.iItem, n.uOldState, n.uNewState});
  }
  void LvnColumnClick(TLwNotify& n) { columnClicks.push_back(n.iSubItem); }
  bool LvnEndLabelEdit(TLwDispInfoNotify& n) {
    labelEdits.push_back(n.text.value_or("<cancelled>"));
    return n.text.has_value() && *n.text != "bad";
  }
  bool LvnBeginLabelEdit(TLwDispInfoNotify& n) {
    labelEditStarts.push_back(std::to_string(n.iItem) + " " + n.text.value_or("<none>"));
    return n.text == refusedLabel;
  }
  void LvnKeyDown(TLwKeyDownNotify& n) { listKeys.push_back(n.wVKey); }
  void NmClick(TLwNotify& n) { clicks.push_back(n.iItem); }
  void NmDblClk(TLwNotify& n) {
    doubleClicks.push_back(n.iItem);
    if (closeOnDoubleClick) {
      CloseWindow(IDOK);
    }
  }
  void TvnSelChanged(TTwNotify& n) { treeSelections.push_back(n.itemNew != nullptr ? n.lParamNew : -1); }
  void TvnKeyDown(TTwKeyDownNotify& n) { treeKeys.push_back(n.wVKey); }
  void LbnChecks() { ++checkNotes; }
  bool UdnDeltaPos(TNmUpDown& n) {
    steps.emplace_back(n.iPos, n.iDelta, count.GetText());
    return stopSteps;
  }
};

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override { dialog.Create(); }

  // Three columns, the middle one hidden, and rows "9", "10", "100" with their positions as item data.
  void FillList() {
    dialog.list.InsertColumn(0, {"Number", 60});
    dialog.list.InsertColumn(1, {"Hidden", 0});
    dialog.list.InsertColumn(2, {"Name", 80});
    int position = 0;
    for (const char* number : {"9", "10", "100"}) {
      const int row = dialog.list.AddItem(number, position++);
      dialog.list.SetItemText(row, 1, std::string("id") + number);
      dialog.list.SetItemText(row, 2, std::string("row ") + number);
    }
  }

  // The template is there before the dialog is made.
  bool registered = [] {
    RegisterDialogTemplate(kControlsBox);
    return true;
  }();
  TControlsDialog dialog;
};

TEST_F(ControlsTest, ListAndTreeViewsAskTheirParentsColoursAsListBoxes) {
  EXPECT_EQ(dialog.colourTypes.at(101), static_cast<uint32_t>(CTLCOLOR_LISTBOX));
  EXPECT_EQ(dialog.colourTypes.at(102), static_cast<uint32_t>(CTLCOLOR_LISTBOX));
  EXPECT_EQ(dialog.colourTypes.at(104), static_cast<uint32_t>(CTLCOLOR_EDIT));
}

TEST_F(ControlsTest, AListKeepsColumnsRowsAndItemData) {
  FillList();
  EXPECT_EQ(dialog.list.GetColumnCount(), 3);
  EXPECT_EQ(dialog.list.GetColumnWidth(0), 60);
  EXPECT_EQ(dialog.list.GetColumnWidth(1), 0) << "width 0 hides the column";
  EXPECT_EQ(dialog.list.GetItemCount(), 3);
  EXPECT_EQ(dialog.list.GetItemText(1, 0), "10");
  EXPECT_EQ(dialog.list.GetItemText(1, 1), "id10") << "a hidden column keeps its texts";
  EXPECT_EQ(dialog.list.GetItemText(1, 7), "");
  EXPECT_EQ(dialog.list.GetItemData(2), 2);
  EXPECT_EQ(dialog.list.GetItemText(5, 0), "");

  // A column inserted before others moves their texts along; auto-size fits the widest text.
  dialog.list.InsertColumn(1, {"Extra", 30, LVCFMT_RIGHT});
  EXPECT_EQ(dialog.list.GetItemText(2, 2), "id100");
  EXPECT_EQ(dialog.list.GetItemText(2, 1), "");
  EXPECT_EQ(dialog.list.GetColumnWidth(2), 0);
  dialog.list.SetItemText(0, 1, "a rather long text in the extra column");
  ASSERT_TRUE(dialog.list.SetColumnWidth(1, LVSCW_AUTOSIZE));
  EXPECT_GT(dialog.list.GetColumnWidth(1), 150);
  EXPECT_TRUE(dialog.list.DeleteColumn(1));
  EXPECT_EQ(dialog.list.GetItemText(2, 1), "id100");
  EXPECT_EQ(dialog.list.SetExtendedListViewStyle(LVS_EX_FULLROWSELECT), 0u);
  EXPECT_EQ(dialog.list.GetExtendedListViewStyle(), LVS_EX_FULLROWSELECT);

  EXPECT_TRUE(dialog.list.DeleteItem(0));
  EXPECT_EQ(dialog.list.GetItemText(0, 0), "10");
  EXPECT_FALSE(dialog.list.DeleteItem(7));
  EXPECT_TRUE(dialog.list.DeleteAllItems());
  EXPECT_EQ(dialog.list.GetItemCount(), 0);
  EXPECT_TRUE(dialog.changes.empty()) << "inserting and deleting rows changes no row's state";
}

TEST_F(ControlsTest, ItemChangedTellsOldAndNewStatesForTheProgramsChangesAndTheUsers) {
  FillList();
  TDialogDriver user(dialog);
  dialog.list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ASSERT_FALSE(dialog.changes.empty());
  EXPECT_EQ(dialog.changes.front().item, 1);
  EXPECT_EQ(dialog.changes.front().before, 0u);
  EXPECT_EQ(dialog.changes.back(), (TChange{1, dialog.changes.back().before, LVIS_SELECTED | LVIS_FOCUSED}));
  EXPECT_EQ(dialog.list.GetItemState(1, LVIS_SELECTED), LVIS_SELECTED);
  EXPECT_EQ(dialog.list.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_EQ(dialog.list.GetNextItem(1, LVNI_SELECTED), -1);
  EXPECT_EQ(dialog.list.GetNextItem(0, LVNI_ALL), 1);
  EXPECT_EQ(dialog.list.GetSelectedCount(), 1);

  dialog.changes.clear();
  user.ClickRow(101, 2);
  EXPECT_EQ(dialog.list.GetNextItem(-1, LVNI_SELECTED), 2);
  EXPECT_EQ(dialog.list.GetItemState(2, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
  uint32_t row1 = LVIS_SELECTED | LVIS_FOCUSED;
  uint32_t row2 = 0;
  for (const TChange& change : dialog.changes) {
    uint32_t& known = change.item == 1 ? row1 : row2;
    EXPECT_EQ(change.before, known) << "each notification starts from the state the last one left";
    known = change.now;
  }
  EXPECT_EQ(row1, 0u);
  EXPECT_EQ(row2, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(dialog.clicks, (std::vector<int>{2}));

  // In a list of single selection the program's selection of a row is the only one; -1 changes every row.
  dialog.list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(dialog.list.GetSelectedCount(), 1);
  dialog.list.SetItemState(-1, 0, LVIS_SELECTED);
  EXPECT_EQ(dialog.list.GetSelectedCount(), 0);
  EXPECT_EQ(dialog.changes.back().now & LVIS_SELECTED, 0u);
}

// Sorts by the texts of a column as they stood when the sort began, the item data being each row's position then.
class TColumnComparator : public TLwComparator {
 public:
  TColumnComparator(const TListWindow& list, bool numeric) : numeric_(numeric) {
    for (int row = 0; row < list.GetItemCount(); ++row) {
      texts_.push_back(list.GetItemText(row, 0));
    }
  }
  int Compare(LPARAM item1, LPARAM item2, LPARAM) const override {
    const std::string& a = texts_[static_cast<size_t>(item1)];
    const std::string& b = texts_[static_cast<size_t>(item2)];
    if (!numeric_) {
      return a.compare(b);
    }
    int x = 0;
    int y = 0;
    std::from_chars(a.data(), a.data() + a.size(), x);
    std::from_chars(b.data(), b.data() + b.size(), y);
    return x - y;
  }

 private:
  bool numeric_;
  std::vector<std::string> texts_;
};

TEST_F(ControlsTest, SortingUsesTheComparatorOnItemDataAndRowsKeepTheirStates) {
  FillList();
  dialog.list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);  // "100"
  dialog.changes.clear();
  ASSERT_TRUE(dialog.list.SortItems(TColumnComparator(dialog.list, false)));
  EXPECT_EQ(dialog.list.GetItemText(0, 0), "10");
  EXPECT_EQ(dialog.list.GetItemText(1, 0), "100");
  EXPECT_EQ(dialog.list.GetItemText(2, 0), "9");
  EXPECT_EQ(dialog.list.GetItemText(2, 2), "row 9") << "whole rows move";
  EXPECT_EQ(dialog.list.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_TRUE(dialog.changes.empty()) << "a sort notifies nothing";

  for (int row = 0; row < dialog.list.GetItemCount(); ++row) {
    dialog.list.SetItemData(row, row);
  }
  dialog.list.SortItems(TColumnComparator(dialog.list, true));
  EXPECT_EQ(dialog.list.GetItemText(0, 0), "9");
  EXPECT_EQ(dialog.list.GetItemText(1, 0), "10");
  EXPECT_EQ(dialog.list.GetItemText(2, 0), "100");
  EXPECT_EQ(dialog.list.GetNextItem(-1, LVNI_SELECTED), 2);
}

TEST_F(ControlsTest, HeadersClicksAndLabelEditsReachTheParent) {
  FillList();
  TDialogDriver user(dialog);
  user.ClickColumn(101, 2);
  EXPECT_EQ(dialog.columnClicks, (std::vector<int>{2}));
  user.DoubleClickRow(101, 0);
  EXPECT_EQ(dialog.doubleClicks, (std::vector<int>{0}));

  dialog.list.EditLabel(1);
  user.TypeLabel(101, "ten");
  EXPECT_EQ(dialog.list.GetItemText(1, 0), "ten") << "accepted";
  dialog.list.EditLabel(1);
  user.TypeLabel(101, "bad");
  EXPECT_EQ(dialog.list.GetItemText(1, 0), "ten") << "refused";
  dialog.list.EditLabel(1);
  user.TypeLabel(101, "never", false);
  EXPECT_EQ(dialog.list.GetItemText(1, 0), "ten");
  EXPECT_EQ(dialog.labelEdits, (std::vector<std::string>{"ten", "bad", "<cancelled>"}));

  // The user starts an edit with F2 on the focused row.
  user.ClickRow(101, 2);
  user.Key(VK_F1 + 1);  // F2
  user.TypeLabel(101, "hundred");
  EXPECT_EQ(dialog.list.GetItemText(2, 0), "hundred");
}

// Each edit of a row's text is offered to the parent first, which may refuse it; each key pressed in the list
// reaches the parent before the list acts on it.
TEST_F(ControlsTest, TheParentHearsOfKeysAndOfEditsAboutToStart) {
  FillList();
  TDialogDriver user(dialog);
  dialog.refusedLabel = "100";
  user.ClickRow(101, 1);
  user.Key(VK_DOWN);
  user.Key(VK_DELETE);
  EXPECT_EQ(dialog.listKeys, (std::vector<uint16_t>{VK_DOWN, VK_DELETE}));
  user.Key(VK_F1 + 1);  // F2 on row 2, whose edit is refused
  EXPECT_EQ(QApplication::focusWidget(), dialog.list.GetWidget()) << "no edit opened";
  dialog.list.EditLabel(0);
  user.TypeLabel(101, "nine");
  EXPECT_EQ(dialog.list.GetItemText(0, 0), "nine");
  EXPECT_EQ(dialog.labelEditStarts, (std::vector<std::string>{"2 100", "0 9"}));
  EXPECT_EQ(dialog.labelEdits, (std::vector<std::string>{"nine"}));
}

// A choice made by double-clicking a row often closes the dialog: the list's widget goes while the click that
// ended it is still being delivered.
TEST_F(ControlsTest, ADoubleClickThatClosesTheDialogEndsCleanly) {
  FillList();
  dialog.closeOnDoubleClick = true;
  TDialogDriver user(dialog);
  user.DoubleClickRow(101, 1);
  EXPECT_EQ(dialog.doubleClicks, (std::vector<int>{1}));
  EXPECT_FALSE(dialog.IsWindow());
}

TEST_F(ControlsTest, AListScrollsARowIntoView) {
  dialog.list.InsertColumn(0, {"Row", 60});
  for (int row = 0; row < 60; ++row) {
    dialog.list.AddItem(std::to_string(row), row);
  }
  const int perPage = dialog.list.GetCountPerPage();
  EXPECT_GT(perPage, 0);
  EXPECT_LT(perPage, 60);
  EXPECT_EQ(dialog.list.GetTopIndex(), 0);
  ASSERT_TRUE(dialog.list.EnsureVisible(45, false));
  const int top = dialog.list.GetTopIndex();
  EXPECT_GT(top, 0);
  EXPECT_LE(top, 45);
  EXPECT_LT(45, top + perPage + 1);
  EXPECT_FALSE(dialog.list.EnsureVisible(60, false));
}

TEST_F(ControlsTest, AListAppendsManyRowsAtOnceKeepingItsSelection) {
  dialog.list.InsertColumn(0, {"Row", 60});
  dialog.list.AddItem("first", 7);
  dialog.list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(dialog.list.AddItems({"a", "b", "c"}), 4);
  EXPECT_EQ(dialog.list.GetItemText(3, 0), "c");
  EXPECT_EQ(dialog.list.GetItemData(0), 7);
  EXPECT_EQ(dialog.list.GetItemData(2), 0);
  EXPECT_EQ(dialog.list.GetNextItem(-1, LVNI_SELECTED), 0);
  EXPECT_EQ(dialog.list.GetSelectedCount(), 1);
  EXPECT_EQ(dialog.list.AddItems({}), 4);
}

TEST_F(ControlsTest, TreesKeepOrderItemDataBoldAndBothImages) {
  TBitmap cells(60, 20);
  dialog.tree.SetImageList(TCelArray(cells, 0, TSize{20, 20}, TColor{255, 255, 255}));
  TTreeNode root = dialog.tree.GetRoot();
  TTreeNode first = root.AddChild("Site");
  first.SetItemData(1);
  first.SetState(TVIS_BOLD, TVIS_BOLD);
  first.SetImageIndex(0);
  first.SetSelectedImageIndex(1);
  TTreeNode second = root.AddChild("Age");
  second.SetItemData(2);
  TTreeNode leaf = first.AddChild("Primary Site");
  leaf.SetItemData(1020);
  leaf.SetImageIndex(2);
  leaf.SetSelectedImageIndex(2);
  first.AddChild("Histology").SetItemData(1030);

  EXPECT_EQ(dialog.tree.GetCount(), 4);
  std::vector<std::string> topLevel;
  for (TTreeNode node = root.GetFirstChild(); node.IsValid(); node = node.GetNextSibling()) {
    topLevel.push_back(node.GetText());
  }
  EXPECT_EQ(topLevel, (std::vector<std::string>{"Site", "Age"}));
  EXPECT_EQ(first.GetFirstChild().GetNextSibling().GetItemData(), 1030);
  EXPECT_EQ(first.GetFirstChild().GetNextSibling().GetPrevSibling(), leaf);
  EXPECT_EQ(leaf.GetParent(), first);
  EXPECT_EQ(first.GetParent(), root);
  EXPECT_FALSE(root.GetParent().IsValid());
  EXPECT_EQ(first.GetState(TVIS_BOLD), TVIS_BOLD);
  EXPECT_EQ(second.GetState(TVIS_BOLD), 0u);
  EXPECT_EQ(first.GetImageIndex(), 0);
  EXPECT_EQ(first.GetSelectedImageIndex(), 1);
  EXPECT_EQ(second.GetImageIndex(), -1);
  EXPECT_EQ(leaf.GetSelectedImageIndex(), 2);

  EXPECT_TRUE(first.Delete());
  EXPECT_FALSE(leaf.IsValid()) << "children go with their parent";
  EXPECT_FALSE(leaf.SetText("gone"));
  EXPECT_EQ(dialog.tree.GetCount(), 1);
  EXPECT_TRUE(dialog.tree.DeleteAllItems());
  EXPECT_FALSE(second.IsValid());
}

TEST_F(ControlsTest, ATreeNotifiesSelectionChangesAndKeys) {
  TTreeNode root = dialog.tree.GetRoot();
  TTreeNode site = root.AddChild("Site");
  site.SetItemData(10);
  TTreeNode primary = site.AddChild("Primary Site");
  primary.SetItemData(11);
  root.AddChild("Age").SetItemData(20);

  ASSERT_TRUE(primary.EnsureVisible());
  ASSERT_TRUE(primary.SelectItem());
  EXPECT_EQ(dialog.treeSelections, (std::vector<LPARAM>{11}));
  EXPECT_EQ(dialog.tree.GetSelection(), primary);
  EXPECT_EQ(primary.GetState(TVIS_SELECTED), TVIS_SELECTED);

  TDialogDriver user(dialog);
  user.ClickTreeItem(102, {"Age"});
  EXPECT_EQ(dialog.treeSelections.back(), 20);
  EXPECT_EQ(dialog.tree.GetSelection().GetText(), "Age");
  user.Key(VK_DELETE);
  user.Key(VK_UP, TDialogDriver::kCtrl);
  EXPECT_EQ(dialog.treeKeys, (std::vector<uint16_t>{VK_DELETE, VK_CONTROL, VK_UP})) << "Ctrl comes down first";
  EXPECT_EQ(dialog.tree.GetSelection().GetText(), "Age") << "Ctrl+Up scrolls; the selection stays";
  user.Key(VK_UP);
  EXPECT_EQ(dialog.tree.GetSelection().GetText(), "Primary Site") << "Up alone moves it";

  dialog.tree.SelectItem(nullptr);
  EXPECT_EQ(dialog.treeSelections.back(), -1);
  EXPECT_FALSE(dialog.tree.GetSelection().IsValid());
}

TEST_F(ControlsTest, ACheckListTellsTheUsersTogglesButNotTheProgramsOwn) {
  TCheckListItem rates("Rates", BF_CHECKED);
  TCheckListItem counts("Counts");
  TCheckListItem ratios("Ratios");
  for (TCheckListItem* item : {&rates, &counts, &ratios}) {
    dialog.checks.AddItem(item);
  }
  EXPECT_EQ(dialog.checks.GetCount(), 3);
  EXPECT_EQ(dialog.checks.GetItem(1), &counts);

  TDialogDriver user(dialog);
  user.ToggleCheck(103, 1);
  EXPECT_TRUE(counts.IsChecked());
  EXPECT_GE(dialog.checkNotes, 1);
  const int notes = dialog.checkNotes;
  user.ToggleCheck(103, 1);
  EXPECT_FALSE(counts.IsChecked());
  EXPECT_EQ(dialog.checkNotes, notes + 1) << "a toggle of the selected item sends one LBN_SELCHANGE";

  dialog.checks.SetCheck(2, BF_CHECKED);
  EXPECT_TRUE(ratios.IsChecked());
  rates.Uncheck();
  rates.SetText("Crude Rates");
  dialog.checks.Invalidate();
  EXPECT_EQ(dialog.checks.GetString(0), "Crude Rates");
  EXPECT_EQ(dialog.checkNotes, notes + 1) << "the program's changes send nothing";
  user.ToggleCheck(103, 0);
  EXPECT_TRUE(rates.IsChecked()) << "the list shows and toggles the item's own state";

  EXPECT_EQ(dialog.checks.AddString("Own"), 3);
  ASSERT_NE(dialog.checks.GetItem(3), nullptr);
  EXPECT_EQ(dialog.checks.GetItem(3)->GetText(), "Own");
  EXPECT_FALSE(dialog.checks.GetItem(3)->IsChecked());
}

TEST_F(ControlsTest, AnUpDownOffersEachStepFirstAndShowsTheNumberInItsBuddy) {
  dialog.spin.SetRange(0, 99);
  dialog.count.SetText("98");
  EXPECT_EQ(dialog.spin.GetPos(), 98) << "the buddy's number is the position";
  TDialogDriver user(dialog);
  user.PressUpDown(105, true);
  EXPECT_EQ(dialog.steps, (std::vector<std::tuple<int, int, std::string>>{{98, 1, "98"}}));
  EXPECT_EQ(dialog.count.GetText(), "99");
  user.PressUpDown(105, true);
  EXPECT_EQ(dialog.count.GetText(), "99") << "the range holds";
  EXPECT_EQ(dialog.steps.size(), 2u);

  dialog.stopSteps = true;
  user.PressUpDown(105, false);
  EXPECT_EQ(std::get<1>(dialog.steps.back()), -1);
  EXPECT_EQ(dialog.count.GetText(), "99") << "a non-zero answer stops the step";
  dialog.stopSteps = false;
  user.PressUpDown(105, false);
  EXPECT_EQ(dialog.count.GetText(), "98");

  EXPECT_EQ(dialog.spin.SetPos(5), 98);
  EXPECT_EQ(dialog.count.GetText(), "5");
  EXPECT_EQ(dialog.spin.GetBuddy(), dialog.count.GetHandle());
  // Aligned at the buddy's right edge, which narrowed by the control's width.
  const QWidget* spinWidget = dialog.spin.GetWidget();
  const QWidget* buddyWidget = dialog.count.GetWidget();
  EXPECT_EQ(spinWidget->x(), buddyWidget->x() + buddyWidget->width());
  EXPECT_EQ(spinWidget->y(), buddyWidget->y());
  EXPECT_EQ(spinWidget->height(), buddyWidget->height());
}

struct TPictureCase {
  const char* picture;
  const char* input;
  TPicResult result;
  const char* shown;  // the input as the picture leaves it
};

TEST(PictureValidator, AcceptsRefusesAndShapesTextsAsTheirPictures) {
  const TPictureCase cases[] = {
      {"*#", "123", TPicResult::prComplete, "123"},
      {"*#", "12a", TPicResult::prError, "12a"},
      {"*#", "", TPicResult::prEmpty, ""},
      {"*{####[-####][;,]}", "1990-1995,2000", TPicResult::prComplete, "1990-1995,2000"},
      {"*{####[-####][;,]}", "199a", TPicResult::prError, "199a"},
      {"*{####[-####][;,]}", "1990-19", TPicResult::prIncomplete, "1990-19"},
      {"*{####[-####][;,]}", "1990,,", TPicResult::prError, "1990,,"},
      {"*{#,&,_,-,;,}", "c", TPicResult::prComplete, "C"},
      {"*{#,&,_,-,;,}", "ab_1-2,x", TPicResult::prComplete, "AB_1-2,X"},
      {"*{#,&,_,-,;,}", "a.b", TPicResult::prError, "a.b"},
      {"*{#,-,;,}", "1-3,5", TPicResult::prComplete, "1-3,5"},
      {"###-####", "555", TPicResult::prIncomplete, "555"},
      {"*3#", "1234", TPicResult::prError, "1234"},
      {"{Yes,No}", "y", TPicResult::prIncomplete, "Y"},
      {"!?@", "abc", TPicResult::prComplete, "Abc"},
  };
  for (const TPictureCase& c : cases) {
    const TPXPictureValidator validator(c.picture);
    std::string input = c.input;
    EXPECT_EQ(validator.Picture(input, false), c.result) << c.picture << " on " << c.input;
    if (c.result != TPicResult::prError) {
      EXPECT_EQ(input, c.shown) << c.picture << " on " << c.input;
    }
    EXPECT_EQ(validator.IsValid(c.input), c.result == TPicResult::prComplete || c.result == TPicResult::prEmpty);
  }

  // Automatic fill adds what the picture can only go on with.
  const TPXPictureValidator phone("###-####", true);
  std::string typed = "555";
  EXPECT_TRUE(phone.IsValidInput(typed, false));
  EXPECT_EQ(typed, "555-");
  typed = "555";
  EXPECT_TRUE(phone.IsValidInput(typed, true));
  EXPECT_EQ(typed, "555") << "fill suppressed";
  std::string years = "1990";
  EXPECT_TRUE(TPXPictureValidator("*{####[-####][;,]}", true).IsValidInput(years, false));
  EXPECT_EQ(years, "1990") << "optional parts are not filled";

  EXPECT_EQ(qm_test::RaisedMessage([] { TPXPictureValidator("{##"); }), "The picture \"{##\" has no closing \"}\".");
  EXPECT_EQ(qm_test::RaisedMessage([] { TPXPictureValidator("##]"); }), "The picture \"##]\" has an unmatched \"]\".");
  EXPECT_EQ(qm_test::RaisedMessage([] { TPXPictureValidator("#;"); }), "The picture \"#;\" has nothing after \";\".");
}

TEST_F(ControlsTest, AnEditWithAPictureRefusesKeysAndShapesWhatIsTyped) {
  TDialogDriver user(dialog);
  dialog.count.SetValidator(std::make_unique<TPXPictureValidator>("*#", true));
  user.Type(104, "12a3");
  EXPECT_EQ(dialog.count.GetText(), "123") << "the refused key left the text as it was";
  EXPECT_TRUE(dialog.count.IsValid());

  dialog.years.SetValidator(std::make_unique<TPXPictureValidator>("*{#,&,_,-,;,}", true));
  user.Type(106, "c-1,x");
  EXPECT_EQ(dialog.years.GetText(), "C-1,X");
  user.Key(VK_BACK);
  user.Key(VK_HOME);
  user.Key(VK_DELETE);
  EXPECT_EQ(dialog.years.GetText(), "-1,") << "deleting is never refused";

  dialog.years.SetValidator(std::make_unique<TPXPictureValidator>("*{####[-####][;,]}"));
  dialog.years.SetText("199a");
  EXPECT_EQ(dialog.years.GetText(), "199a") << "the program's own text is not checked";
  EXPECT_FALSE(dialog.years.IsValid());
  dialog.years.SetValidator(nullptr);
  EXPECT_TRUE(dialog.years.IsValid());
  EXPECT_EQ(dialog.years.GetValidator(), nullptr);
}

TEST(FontDialog, TheScriptSeesTheFlagsAndSizesAndChoosesAFont) {
  TChooseFontData data;
  data.Flags =
      CF_SCREENFONTS | CF_PRINTERFONTS | CF_INITTOLOGFONTSTRUCT | CF_ANSIONLY | CF_LIMITSIZE | CF_FORCEFONTEXIST;
  data.SizeMin = 4;
  data.SizeMax = 16;
  data.LogFont.lfHeight = -MulDiv(8, 96, 72);
  SetLogFontFace(data.LogFont, "Arial");
  {
    TScriptedModalHost ui;
    ui.ExpectFont().EditFont([](TChooseFontData& font) {
      EXPECT_EQ(font.Flags, 0x12443u);
      EXPECT_EQ(font.SizeMin, 4);
      EXPECT_EQ(font.SizeMax, 16);
      EXPECT_EQ(LogFontFace(font.LogFont), "Arial");
      EXPECT_EQ(font.LogFont.lfHeight, -11);
      SetLogFontFace(font.LogFont, "Courier New");
      font.LogFont.lfHeight = -MulDiv(10, 96, 72);
      font.PointSize = 100;
    });
    EXPECT_EQ(TChooseFontDialog(nullptr, data).Execute(), IDOK);
  }
  EXPECT_EQ(LogFontFace(data.LogFont), "Courier New");
  EXPECT_EQ(-MulDiv(data.LogFont.lfHeight, 72, 96), 10);

  TScriptedModalHost ui;
  ui.ExpectFont().EditFont([](TChooseFontData& font) { SetLogFontFace(font.LogFont, "Times New Roman"); }).Cancel();
  EXPECT_EQ(TChooseFontDialog(nullptr, data).Execute(), IDCANCEL);
  EXPECT_EQ(LogFontFace(data.LogFont), "Courier New") << "a cancelled dialog changes nothing";
}

}  // namespace
