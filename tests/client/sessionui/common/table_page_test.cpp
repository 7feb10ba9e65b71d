// The Table page and its axis tree: the axes' maxima (a session's axis past one loads whole), moves between and
// within the axes by button and key, the one variable derived from the age at prevalence, stored numbers, invalid
// variables, Find, and the session round trip.
#include <gtest/gtest.h>

#include <QRect>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "client/dictionary/dictionary_templates.h"
#include "client/dictionary/find_var_dialog.h"
#include "client/sessionui/common/statistic_page.h"
#include "client/sessionui/common/table_page.h"
#include "client/shell/layout_metrics.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "library/files/qm_field.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/keyboard.h"
#include "tests/client/sessionui/common/page_round_trip.h"
#include "tests/client/sessionui/common/session_fixture.h"
#include "tests/client/sessionui/common/statistic_template.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using T = TTablePage;
using Names = std::vector<std::string>;

// Loads sessions into a Table page in a test dialog, works it through its buttons, keys and trees,
// and reads the result from the axis tree or from the session stored back. TableSession turns
// lists of names into session variables, Page creates the dialog on that session, which loads the
// axes, and Choose and Axis select a variable and read an axis. Message boxes and dialogs have to
// be announced on ui before the step that raises them, and ui.Done then confirms that they came.
constexpr const char* kPrevalenceAge = TObDatabase::kAgeAtPrevalenceName;

class TTestTablePage : public TTablePage {
 public:
  TTestTablePage() : TTablePage("TableBox") {}
  void ShowHelp() override {}
  using TTablePage::EvSize;
  // Replaces the page's own answer with a flag, so that a test can switch it on a page that
  // already exists.
  bool IsSurvivalCaseListing() const override { return caseListing; }
  bool caseListing = false;

  static const TResponseTable& Table() {
    // Built once, at the first call, and based on the page's own table so that the commands
    // handled there keep working. The range sends the ids from kPageId to kColumnId to one
    // handler, which tells the axes apart by the id it receives.
    static const TResponseTableFor<TTestTablePage> table(
        TTablePage::Table(), {CommandRange(kPageId, kColumnId, &TTestTablePage::CmAddToAxis)});
    return table;
  }
  const TResponseTable& GetResponseTable() const override { return Table(); }
};

// The variables of each axis as the session holds them (level by level).
struct TAxes {
  Names page;
  Names row;
  Names column;
};

// The variables are added axis by axis in the order of the lists, and that order gives their
// levels: with Row holding "Sex" and "Race", Race is at level 1. Names unknown to the database are
// accepted here, and the test of invalid variables relies on that.
TSession TableSession(const TAxes& axes, int32_t statistic = statistic_codes::kFrequency) {
  TSession session(statistic);
  // The pairs point into axes instead of copying the lists; the caller's object outlives the loop.
  for (const auto& [names, dimension] :
       {std::pair{&axes.page, TSessionVar::kPage}, std::pair{&axes.row, TSessionVar::kRow},
        std::pair{&axes.column, TSessionVar::kColumn}}) {
    for (const std::string& name : *names) {
      TSessionVar variable(name.c_str(), dimension, 0, 0);
      variable.SetName(name.c_str());
      session.AddVariable(variable);
    }
  }
  return session;
}

class TablePageTest : public SessionFixture {
 protected:
  TablePageTest() { RegisterDictionaryTemplates(); }

  // The page on the session; before it loads, the database gains what prepare adds.
  TTestTablePage& Page(const TSession& session, const std::function<void(TObDatabase&)>& prepare = nullptr) {
    // The dialog is not created yet. Creating it loads the axes from the session, so variables
    // that prepare adds to the database later than this would come too late for the load.
    TKindDialog& dialog = MakeDialog(0, &session, false);
    if (prepare) {
      prepare(*dialog.Database);
    }
    // The dialog takes ownership of the page, so the returned reference is good for as long as the
    // dialog exists.
    auto& page = static_cast<TTestTablePage&>(dialog.AddPage("Table", std::make_unique<TTestTablePage>()));
    dialog.Create();
    return page;
  }
  static Names Axis(TTablePage& page, const std::string& axis) {
    Names names;
    for (int n = 0; n < page.GetAxisTree().GetCount(axis); ++n) {
      names.push_back(page.GetAxisTree().GetVariable(axis, n));
    }
    return names;
  }
  // Selects the variable in the available tree, under its category.
  static void Choose(TTablePage& page, const std::string& name) {
    const QmField* field = page.GetDatabase()->GetFieldByName(name.c_str(), false, false);
    ASSERT_NE(field, nullptr) << name;
    const int16_t category = field->GetCategory();
    // The tree groups variables by category, so the name alone is not enough to find one; a field
    // whose category is not positive is listed under the Other category.
    TFieldSelection selection{name, category > 0 ? category : int16_t{TCategoryFldListBox::kOtherCategory}, ""};
    ASSERT_GE(page.GetAvailableTree().SelectField(&selection), 0) << name;
  }
};

TEST_F(TablePageTest, AFullAxisRefusesAnotherVariableWithItsAlert) {
  const Names rows = {"Sex", "Race", "Registry", "County", "Age at Diagnosis"};
  const Names pages = {"Month of Birth", "Year of Birth",         "Month of Diagnosis",   "Year of Diagnosis",
                       "Vital Status",   "Month of Last Contact", "Year of Last Contact", "Cause of Death"};
  // Row holds exactly its maximum of 5 and Page its maximum of 8, while Column is empty and can
  // still take a variable.
  TTestTablePage& page = Page(TableSession({pages, rows, {}}));
  TDialogDriver d(page);
  EXPECT_EQ(Axis(page, "Row"), rows);
  EXPECT_EQ(Axis(page, "Page"), pages);
  // Filling the axes from the session does not count as a change by the user.
  EXPECT_FALSE(page.IsModified());
  struct Case {
    int button;
    const char* axis;
    const char* alert;
  };
  for (const Case& c :
       {Case{T::kRowId, "Row", "ALERT:\n\nA maximum of 5 variables are allowed in the Row dimension."},
        Case{T::kPageId, "Page", "ALERT:\n\nA maximum of 8 variables are allowed in the Page dimension."}}) {
    Choose(page, "Histology");
    EXPECT_FALSE(d.IsEnabled(c.button)) << c.axis;
    EXPECT_TRUE(d.IsEnabled(T::kColumnId));
    ui.ExpectBox(c.alert, "Add Variable").WithType(MB_OK | MB_ICONEXCLAMATION);
    // The disabled button cannot send this command, so the handler is called directly to show that
    // it checks the maximum itself and leaves both axes as they were.
    page.CmAddToAxis(static_cast<uint32_t>(c.button));
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(Axis(page, "Row"), rows);
    EXPECT_EQ(Axis(page, "Page"), pages);
  }
  // Row is full and also holds Sex. The alert speaks of the duplicate, so that check comes before
  // the one for the maximum.
  ui.ExpectBox("ALERT:\n\nThe variable Sex already exists in the Row dimension.", "Add Variable");
  EXPECT_FALSE(page.AddToAxis(page.GetAxisTree(), "Row", "Sex"));
  EXPECT_TRUE(ui.Done());
  EXPECT_FALSE(page.IsModified());
}

TEST_F(TablePageTest, ASessionsAxisPastItsMaximumLoadsAndStoresWholeAndTakesNoMore) {
  // Six variables, one more than Row accepts from the user. The maximum limits adding and not
  // loading, otherwise opening and storing such a session would lose the last one.
  const Names rows = {"Sex", "Race", "Registry", "County", "Age at Diagnosis", "Vital Status"};
  TTestTablePage& page = Page(TableSession({{}, rows, {}}));
  EXPECT_EQ(Axis(page, "Row"), rows);
  Choose(page, "Histology");
  EXPECT_FALSE(TDialogDriver(page).IsEnabled(T::kRowId));
  auto& dialog = *static_cast<TKindDialog*>(page.GetSessionDialog());
  ASSERT_TRUE(dialog.StorePages(true));
  Names stored;
  // Reads level by level until a level has no variable, so a gap in the stored levels would show
  // as a shorter list.
  for (int16_t level = 0; const TSessionVar* variable = dialog.Session.GetVariableAt(TSessionVar::kRow, level);
       ++level) {
    stored.emplace_back(variable->GetName());
  }
  EXPECT_EQ(stored, rows);
}

TEST_F(TablePageTest, AListVariableMovesBetweenAxesAndATreeVariableMovesByButtonAndKey) {
  // Sex starts on Page and is then chosen in the list of available variables. Adding it to Row has
  // to take it off Page, since a variable may stand on one axis at a time.
  TTestTablePage& page = Page(TableSession({{"Race", "Sex"}, {"Registry"}, {}}));
  TDialogDriver d(page);
  Choose(page, "Sex");
  EXPECT_TRUE(d.IsEnabled(T::kRowId));
  EXPECT_FALSE(d.IsEnabled(T::kPageId)) << "Page holds it";
  EXPECT_FALSE(d.IsEnabled(T::kMoveUpId));
  d.Click(T::kRowId);
  EXPECT_EQ(Axis(page, "Row"), (Names{"Registry", "Sex"}));
  EXPECT_EQ(Axis(page, "Page"), (Names{"Race"})) << "a list variable leaves the other axes";
  EXPECT_TRUE(page.IsModified());
  TFieldSelection none;
  EXPECT_FALSE(page.GetSelectedVariable(none)) << "the list's selection is cleared";

  // Move Up of the first Row variable makes it the last Page one; Move Down brings it back.
  d.ClickTreeItem(T::kAxesId, {"Row", "Registry"});
  EXPECT_TRUE(d.IsEnabled(T::kMoveUpId));
  EXPECT_TRUE(d.IsEnabled(T::kMoveDownId));
  EXPECT_FALSE(d.IsEnabled(T::kRowId)) << "Row holds it";
  EXPECT_TRUE(d.IsEnabled(T::kColumnId));
  d.Click(T::kMoveUpId);
  // Registry leaves Row upwards and is appended to Page, behind Race.
  EXPECT_EQ(Axis(page, "Page"), (Names{"Race", "Registry"}));
  EXPECT_EQ(Axis(page, "Row"), (Names{"Sex"}));
  d.Click(T::kMoveDownId);
  EXPECT_EQ(Axis(page, "Page"), (Names{"Race"}));
  // Coming down from Page, the variable goes to the end of Row, behind Sex, and not to the front
  // where it stood before.
  EXPECT_EQ(Axis(page, "Row"), (Names{"Sex", "Registry"}));
  // The selection follows the moved variable, so the keys below act on Registry without another
  // click.
  EXPECT_EQ(page.GetAxisTree().GetSelectedVariable(), "Registry");

  // The keys: within the axis, across it, and Delete.
  d.Key(VK_UP, TDialogDriver::kCtrl);
  EXPECT_EQ(Axis(page, "Row"), (Names{"Registry", "Sex"}));
  d.Key(VK_UP, TDialogDriver::kCtrl);
  EXPECT_EQ(Axis(page, "Page"), (Names{"Race", "Registry"}));
  d.Key(VK_DOWN, TDialogDriver::kCtrl);
  EXPECT_EQ(Axis(page, "Row"), (Names{"Sex", "Registry"}));
  // Delete removes the selected variable from its axis without putting it on another.
  d.Key(VK_DELETE);
  EXPECT_EQ(Axis(page, "Row"), (Names{"Sex"}));

  // A tree variable moved by an axis button leaves its place.
  d.ClickTreeItem(T::kAxesId, {"Page", "Race"});
  d.Click(T::kColumnId);
  EXPECT_EQ(Axis(page, "Column"), (Names{"Race"}));
  EXPECT_EQ(Axis(page, "Page"), Names{});
}

TEST_F(TablePageTest, MovingDownFromPageNeedsRoomInRowAndAxisItemsOnlyRemove) {
  // Row has its five variables, so Race can neither move down into it nor be added by the Row
  // button. It cannot move up either, as it is the first variable of the first axis.
  TTestTablePage& page = Page(TableSession({{"Race"}, {"Sex", "Registry", "County", "Age at Diagnosis", "Stage"}, {}}));
  TDialogDriver d(page);
  d.ClickTreeItem(T::kAxesId, {"Page", "Race"});
  EXPECT_FALSE(d.IsEnabled(T::kMoveDownId)) << "Row is full";
  EXPECT_FALSE(d.IsEnabled(T::kMoveUpId));
  EXPECT_FALSE(d.IsEnabled(T::kRowId));
  EXPECT_TRUE(d.IsEnabled(T::kRemoveId));
  // The key has to obey the same limit as the disabled button: Race stays on Page.
  d.Key(VK_DOWN, TDialogDriver::kCtrl);
  EXPECT_EQ(Axis(page, "Page"), (Names{"Race"}));

  d.ClickTreeItem(T::kAxesId, {"Column"});
  for (const int id : {T::kRemoveId, T::kMoveUpId, T::kMoveDownId, T::kRowId, T::kColumnId, T::kPageId}) {
    EXPECT_FALSE(d.IsEnabled(id)) << "empty axis selected: " << id;
  }
  // Clears the flag so that the next check sees this call alone: with an axis selected instead of
  // a variable, MoveVariableUp changes nothing.
  page.ClearModified();
  page.MoveVariableUp();
  EXPECT_FALSE(page.IsModified());
  d.ClickTreeItem(T::kAxesId, {"Row"});
  EXPECT_TRUE(d.IsEnabled(T::kRemoveId));
  EXPECT_FALSE(d.IsEnabled(T::kMoveDownId));
  // With an axis item selected, Remove empties the whole axis, and the button is then disabled
  // because the selected axis has nothing left to remove.
  d.Click(T::kRemoveId);
  EXPECT_EQ(Axis(page, "Row"), Names{});
  EXPECT_TRUE(page.IsModified());
  EXPECT_FALSE(d.IsEnabled(T::kRemoveId));
}

TEST_F(TablePageTest, AxesLoadLevelByLevelAndInvalidVariablesAreRemovedAndReported) {
  TSession session = TableSession({{}, {"Sex", "Race", "Registry"}, {"No Such Variable", "Stage"}});
  // Leaves level 2 of Row empty: Sex and Race stand at 0 and 1, and Registry at 3 is not reached.
  session.GetVariable("Registry")->SetDimensionLevel(3);
  // Announced before Page is called, because the box opens while the page loads its axes.
  ui.ExpectDialog("RejectedVarBox", [](TDialogDriver& box) {
    EXPECT_EQ(box.Dialog().GetCaption(), "Invalid Table Variables");
    box.Click(IDOK);
  });
  TTestTablePage& page = Page(session);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(Axis(page, "Row"), (Names{"Sex", "Race"})) << "the filling stops at the first missing level";
  EXPECT_EQ(Axis(page, "Column"), (Names{"Stage"}));
  // The axes no longer match the session, as a variable was dropped, so the page counts as changed
  // without any action by the user.
  EXPECT_TRUE(page.IsModified());
  // The invalid name is gone from the axes by now, so a second check passes.
  EXPECT_TRUE(page.VerifyAxisVariables(true));
}

TEST_F(TablePageTest, OnlyOneVariableFromTheAgeAtPrevalenceButItMovesFreely) {
  // Both variables are added before the page loads: the age at prevalence itself and a grouping
  // derived from it, which together are one more than the table allows.
  TTestTablePage& page = Page(TableSession({{}, {"Sex"}, {}}), [](TObDatabase& database) {
    ASSERT_NE(database.AddAgeAtPrevalenceVariable(), nullptr);
    ASSERT_NE(database.AddExtraVariable("Prevalence Age Groups", kPrevalenceAge, false), nullptr);
  });
  TDialogDriver d(page);
  Choose(page, kPrevalenceAge);
  ASSERT_TRUE(d.IsEnabled(T::kRowId));
  d.Click(T::kRowId);
  EXPECT_EQ(Axis(page, "Row"), (Names{"Sex", kPrevalenceAge}));

  Choose(page, "Prevalence Age Groups");
  // The refusal covers the whole table and not one axis: the age is on Row, yet the grouping is
  // refused for the empty Page axis too.
  EXPECT_FALSE(d.IsEnabled(T::kPageId));
  ui.ExpectBox(
        "ALERT:\n\nThe \"Age at Prevalence\" variable, or a variable derived from it,\nis already selected.  "
        "Only one such variable is allowed in the table.",
        "Add Table Variable")
      .WithType(MB_OK | MB_ICONEXCLAMATION);
  page.CmAddToAxis(T::kPageId);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(Axis(page, "Page"), Names{});

  // Moving the variable already in the table does not make a second one, so the rule must not
  // count it against itself.
  d.ClickTreeItem(T::kAxesId, {"Row", kPrevalenceAge});
  EXPECT_TRUE(d.IsEnabled(T::kPageId));
  d.Click(T::kPageId);
  EXPECT_EQ(Axis(page, "Page"), (Names{kPrevalenceAge}));
  EXPECT_EQ(Axis(page, "Row"), (Names{"Sex"}));
}

TEST_F(TablePageTest, AStoredNumberGoesOnAnAxisOnlyInASurvivalCaseListing) {
  struct Case {
    int32_t statistic;
    bool caseListing;
    bool offered;
  };
  // The number is offered only if both conditions hold: a frequency session with the flag set and
  // a survival session without it are refused.
  for (const Case& c :
       {Case{statistic_codes::kFrequency, true, false}, Case{statistic_codes::kRelativeSurvival, false, false},
        Case{statistic_codes::kRelativeSurvival, true, true}}) {
    TTestTablePage& page = Page(TableSession({}, c.statistic));
    page.caseListing = c.caseListing;
    // Chosen after the flag is set, because the state of the axis buttons is worked out for the
    // current selection.
    Choose(page, "Patient ID");
    EXPECT_EQ(TDialogDriver(page).IsEnabled(T::kRowId), c.offered) << c.statistic << " " << c.caseListing;
  }
}

TEST_F(TablePageTest, FindSelectsTheChosenVariableByNameAndCategory) {
  TTestTablePage& page = Page(TableSession({}));
  TDialogDriver d(page);
  for (const int id : {T::kRemoveId, T::kMoveUpId, T::kMoveDownId, T::kRowId, T::kColumnId, T::kPageId}) {
    EXPECT_FALSE(d.IsEnabled(id)) << "nothing selected anywhere: " << id;
  }
  ui.ExpectDialog("FindVarBox", [](TDialogDriver& find) {
    find.SetText(TFindVarDialog::kSearchId, "Reporting Source");
    // The first result is picked by its row, so the search text has to bring the wanted variable
    // to the top.
    find.ClickRow(TFindVarDialog::kResultsId, 0);
    find.Click(IDOK);
  });
  d.Click(T::kFindId);
  EXPECT_TRUE(ui.Done());
  TFieldSelection selection;
  ASSERT_TRUE(page.GetSelectedVariable(selection));
  EXPECT_EQ(selection.name, "Reporting Source");
  // The selection carries the category as well as the name, which shows that Find chose the entry
  // under its category in the tree.
  EXPECT_EQ(selection.groupName, "Tumour");
  EXPECT_TRUE(d.IsEnabled(T::kRowId));
}

TEST_F(TablePageTest, TheAxesStoreBackAlsoThroughBothFileForms) {
  TTestTablePage& page = Page(TableSession({{"Registry"}, {"Sex", "Race"}, {"Stage"}}));
  auto& dialog = *static_cast<TKindDialog*>(page.GetSessionDialog());
  ASSERT_TRUE(dialog.StorePages(true));
  // A copy of the session as stored, kept as the reference for both passes below, each of which
  // builds a new dialog.
  const TSession stored = dialog.Session;
  const auto level = [&](const char* name) {
    const TSessionVar* variable = stored.GetVariable(name);
    // A missing variable gives -1 for both values, so it shows as a failed comparison and not as a
    // null pointer being followed.
    return variable != nullptr ? std::pair{variable->GetDimension(), variable->GetDimensionLevel()}
                               : std::pair{-1, int16_t{-1}};
  };
  EXPECT_EQ(level("Registry"), (std::pair{int32_t{TSessionVar::kPage}, int16_t{0}}));
  EXPECT_EQ(level("Race"), (std::pair{int32_t{TSessionVar::kRow}, int16_t{1}}));
  EXPECT_EQ(level("Stage"), (std::pair{int32_t{TSessionVar::kColumn}, int16_t{0}}));
  // Each pass writes the session in one file form, loads it into a new page, stores that page and
  // compares the whole state, so a loss in the file or in the page would both show.
  for (const bool asText : {false, true}) {
    SCOPED_TRACE(asText ? "text" : "binary");
    const TSession back = Reloaded(stored, Path(asText ? "table.txt" : "table.ses"), asText);
    TTestTablePage& again = Page(back);
    EXPECT_EQ(Axis(again, "Row"), (Names{"Sex", "Race"}));
    auto& reloaded = *static_cast<TKindDialog*>(again.GetSessionDialog());
    ASSERT_TRUE(reloaded.StorePages(true));
    EXPECT_EQ(StoredState(reloaded.Session), StoredState(stored));
  }
}

TEST_F(TablePageTest, TheTreesShareTheHeightAndTheButtonsStandAtTheRight) {
  TTestTablePage& page = Page(TableSession({}));
  // The numbers below are plain pixels and hold only at a scale of 1.
  ASSERT_EQ(ScreenScale, 1.0);
  page.EvSize(0, TSize{600, 400});
  const auto at = [&](int id) { return page.GetControlWidget(id)->geometry(); };
  const int c = at(T::kAxesLabelId).height();
  // Both trees get the same height: what remains of 400 after two margins of 12 and two labels,
  // halved. With a label height of 14 that is (400 - 24 - 28) / 2 = 174.
  const int h = (400 - 24 - 2 * c) / 2;
  EXPECT_EQ(at(T::kAxesId), QRect(12, 22, 494, h));
  // The buttons are 75 wide and end at 588, 12 pixels from the right edge. The trees end at 506, 7
  // pixels before them.
  EXPECT_EQ(at(T::kMoveUpId), QRect(513, 22, 75, 23));
  EXPECT_EQ(at(T::kMoveDownId).topLeft(), QPoint(513, 50));
  // Remove ends level with the bottom of the axis tree, hence the tree's end less the button
  // height of 23.
  EXPECT_EQ(at(T::kRemoveId).topLeft(), QPoint(513, 22 + h - 23));
  EXPECT_EQ(at(T::kAvailableId), QRect(12, 400 - h - 12, 494, h));
  EXPECT_EQ(at(T::kAvailableLabelId), QRect(12, 400 - h - 12 - c, 100, 14));
  // Find ends 12 pixels above the bottom of the page: 365 + 23 = 388, the same line where the
  // lower tree ends.
  EXPECT_EQ(at(T::kFindId).topLeft(), QPoint(513, 365));
}

TEST_F(TablePageTest, LoadingRefillsTheTrendVariablesOfTheStatisticPageBesideIt) {
  RegisterStatisticTemplate("RateStatisticTestBox", true);
  // Has to come before the dialog is made. The year variable it names does not exist in the
  // database yet, so the trend list starts empty.
  ExtendCatalogue([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("YearVar", "Diagnosis Year Groups"); });
  class TTestStatisticPage : public TStatisticPage {
   public:
    TTestStatisticPage() : TStatisticPage("RateStatisticTestBox") {}
    void ShowHelp() override {}
  };
  TKindDialog& dialog = MakeDialog(1, nullptr, false);
  auto& statistic = static_cast<TStatisticPage&>(dialog.AddPage("Statistic", std::make_unique<TTestStatisticPage>()));
  auto& table = static_cast<TTablePage&>(dialog.AddPage("Table", std::make_unique<TTestTablePage>()));
  dialog.Create();
  // Both pages are shown before the variable exists, so the list of the Statistic page has already
  // been looked up and found empty.
  dialog.SelectPage(1);
  dialog.SelectPage(2);
  TDialogDriver d(statistic);
  EXPECT_EQ(d.GetItems(TStatisticPage::kTrendVariableId), Names{});
  // Adds the missing variable to the database the dialog is using. The Statistic page is not
  // called from here; its list changes through the load of the Table page that follows.
  AddRegrouping(*dialog.Database, "Diagnosis Year Groups", "Year of Diagnosis",
                {{"192-201", "1992-2001"}, {"202-211", "2002-2011"}});
  ASSERT_TRUE(table.LoadFromSession());
  EXPECT_EQ(d.GetItems(TStatisticPage::kTrendVariableId), Names{"Diagnosis Year Groups"});
}

}  // namespace
}  // namespace session_test
