// The merged-variable editor over a session window on the generated database: a stored definition read and
// written back, groupings made in the statement editor and by Add All, the hidden variables put back, the
// checks of OK, the cause-of-death definition's start, and the session dialog's command running the editor.
#include "client/dictionary/merge_dialog.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "client/dictionary/merge_all_dialog.h"
#include "client/dictionary/search_dlg.h"
#include "client/dictionary/variable_editors.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/catalog/variable_flags.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "engine/subset/dict_update.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_line.h"
#include "platform/ui/application.h"
#include "platform/ui/list_window.h"
#include "tests/client/dictionary/editor_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using G = TMergeDialog;
using S = TSearchDlg;
using Lines = std::vector<std::pair<std::string, std::string>>;
using Rows = std::vector<std::string>;

// Runs the merged-variable editor modally under scripted input and compares what it leaves in the
// caller's request. A definition lives in two formats: one pairs each grouping label with a
// statement in variable labels, the other holds the same statement in codes, and lines match by
// their value. Scripts are queued before the action that opens their dialog, and nested ones from
// inside the outer script. Many tests also snapshot the database's hidden flags, because the
// editor hides variables while a chooser or statement editor is open and must put them back.
Lines LinesOf(const QmFormat& format) {
  Lines lines;
  for (int32_t index = 0; index < format.GetNumLines(); ++index) {
    lines.emplace_back(format.GetLine(index).GetValue(), format.GetLine(index).GetLabel());
  }
  return lines;
}

// Handles the messages waiting at this moment. The tests call it after adding, labelling or
// double-clicking a grouping, before they read the list or carry on with the next step.
void Pump() {
  TApplication::Current()->PumpWaitingMessages();
}

// Reads column 0 from top to bottom, so the result also shows the order of the groupings. The cast
// to a reference throws std::bad_cast if the control is another kind of window.
Rows Groupings(TDialogDriver& d) {
  const auto& list = dynamic_cast<const TListWindow&>(*d.Dialog().ChildWithId(G::kMergedGroupingsId));
  Rows rows;
  for (int row = 0; row < list.GetItemCount(); ++row) {
    rows.push_back(list.GetItemText(row, 0));
  }
  return rows;
}

// A missing label is recorded as a failure but does not stop the script; the index returned is
// then the item count, one past the last entry.
int IndexOf(TDialogDriver& d, const char* label) {
  const std::vector<std::string> items = d.GetItems(S::kValuesId);
  const auto it = std::find(items.begin(), items.end(), label);
  EXPECT_NE(it, items.end()) << label;
  return static_cast<int>(it - items.begin());
}

// A statement editor that chooses the value of the variable and confirms.
void ChooseInEditor(TScriptedModalHost& ui, const std::string& title, const std::vector<std::string>& path,
                    const char* value) {
  // The script runs later, when a click opens the editor, so title and path are captured by copy.
  // The value is copied as a bare pointer and must outlive the script, as the string literals
  // passed here do.
  ui.ExpectDialog("SEARCH", [=](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), title);
    d.ClickTreeItem(S::kTreeId, path);
    d.SelectItems(S::kValuesId, {IndexOf(d, value)});
    d.Click(S::kOkId);
  });
}

// The marks are ordered by variable number, so two snapshots are equal when the number of
// variables and each single mark agree. One variable left hidden is enough to make them differ.
std::vector<bool> HiddenMarks(TObDatabase& database) {
  std::vector<bool> marks;
  for (uint16_t n = 0; n < database.GetNumVariables(); ++n) {
    marks.push_back((database.GetFieldByNumber(n).GetFlags(false) & kFieldHidden) != 0);
  }
  return marks;
}

// The request works on the two formats beside it, which is how the tests see the editor's result
// in format and base. Members are built in declaration order, so request has to stay last. Use the
// struct in place: a copy's request would still be tied to the formats of the original.
struct Editing {
  QmFormat format;
  QmFormat base;
  DictUpdateStruct request{format, base};
};

class MergeDialogTest : public EditorFixture {};

TEST_F(MergeDialogTest, AStoredDefinitionReadsAndWritesBackItsLabelsWithTheConvertedStatements) {
  TTestSessionWindow& window = SessionWindow();
  Editing editing;
  editing.request.Action = DictUpdateStruct::kModify;
  editing.request.Kind = DictUpdateStruct::kMerged;
  editing.format.SetName("Groups");
  // The first "~" ends the grouping's label and each later one separates two lines of its
  // statement. The definition box shows those lines with "\r\n" in place of "~".
  editing.format.AddLine("1", "Males~{Demographics.Sex} = 'Male'~AND {Demographics.Race} = 'White'");
  editing.format.AddLine("2", "No statement");
  editing.format.AddLine("3", "Females~{Demographics.Sex} = 'Female'");
  // The base format carries no line for value 2, since that label has no statement to convert.
  editing.base.SetName("MergedVar~Groups");
  editing.base.AddLine("1", "{main.Sex} = 1~AND {main.Race} = 1");
  editing.base.AddLine("3", "{main.Sex} = 2");
  G dialog(&window.Dialog(), window.Dialog(), editing.request);
  ui.ExpectDialog("MergeVariableBox", [&](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Edit Merged Variable");
    EXPECT_EQ(Groupings(d), (Rows{"Males", "Females"})) << "a label without \"~\" is no grouping";
    EXPECT_FALSE(d.IsEnabled(G::kNameId));
    EXPECT_EQ(d.GetText(G::kDefinitionId), "");
    EXPECT_FALSE(d.IsEnabled(G::kEditId));
    // Without a selected row the definition is empty and Edit is disabled. Selecting the first of
    // two rows fills the box and allows a move down but not up.
    d.ClickRow(G::kMergedGroupingsId, 0);
    EXPECT_EQ(d.GetText(G::kDefinitionId), "{Demographics.Sex} = 'Male'\r\nAND {Demographics.Race} = 'White'");
    EXPECT_TRUE(d.IsEnabled(G::kEditId));
    EXPECT_FALSE(d.IsEnabled(G::kUpId));
    EXPECT_TRUE(d.IsEnabled(G::kDownId));
    d.Click(G::kDownId);
    EXPECT_EQ(Groupings(d), (Rows{"Females", "Males"}));
    // Short groupings keep the "Grouping" header whole.
    const auto& groupings = dynamic_cast<const TListWindow&>(*d.Dialog().ChildWithId(G::kMergedGroupingsId));
    const auto* list = static_cast<const QTreeWidget*>(groupings.GetWidget());
    EXPECT_GE(groupings.GetColumnWidth(0), list->header()->sectionSizeHint(0));
    // Undoes the move down, which works without another click because the moved row stays
    // selected. The order written by OK is therefore the one that was read.
    d.Click(G::kUpId);
    d.Click(G::kOtherId);
    d.Click(IDOK);
  });
  ASSERT_EQ(dialog.Execute(), IDOK);
  // OK numbers the groupings afresh from one. Females came in as value 3 and leaves as value 2 in
  // both formats, so a label still finds its converted statement under the same value.
  EXPECT_EQ(LinesOf(editing.format),
            (Lines{{"1", "Males~{Demographics.Sex} = 'Male'~AND {Demographics.Race} = 'White'"},
                   {"2", "Females~{Demographics.Sex} = 'Female'"}}));
  EXPECT_EQ(LinesOf(editing.base), (Lines{{"1", "{main.Sex} = 1~AND {main.Race} = 1"}, {"2", "{main.Sex} = 2"}}));
  // The stored name keeps its "MergedVar~" prefix, while the request's name is the bare variable
  // name.
  EXPECT_EQ(std::string(editing.base.GetName()), "MergedVar~Groups");
  EXPECT_EQ(std::string(editing.request.Name.GetCString()), "Groups");
  EXPECT_EQ(editing.request.AddOther, 1);
}

TEST_F(MergeDialogTest, TheGeneratedDatabasesCauseOfDeathDefinitionOpensWithoutAConversion) {
  TTestSessionWindow& window = SessionWindow();
  TObDatabase& database = *window.Dialog().Database;
  Editing editing;
  editing.request.Action = DictUpdateStruct::kModify;
  editing.request.Kind = DictUpdateStruct::kMerged;
  // Both formats are copied out of the database, so the editor works on the test's own copies and
  // not on the stored definition.
  editing.format = *database.GetFormat("Cancer-Specific Death");
  editing.base = *database.GetMergedFormat("Cancer-Specific Death");
  G dialog(&window.Dialog(), window.Dialog(), editing.request);
  // A statement whose labels no longer match its codes would bring the conversion notice before the dialog.
  ui.ExpectDialog("MergeVariableBox", [&](TDialogDriver& d) {
    EXPECT_EQ(Groupings(d), (Rows{"Dead of this cancer", "Alive or dead of another cause"}));
    d.ClickRow(G::kMergedGroupingsId, 1);
    EXPECT_EQ(d.GetText(G::kDefinitionId),
              "{Follow-up.Cause of Death} = 'Alive','Dead of another cancer','Dead of heart disease',"
              "'Dead of other causes'");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_TRUE(ui.Done());
  // The four labels of the second grouping stand for codes 0, 2, 3 and 4, which the stored text
  // shortens to "0,2-4". That text has no spaces around the equals sign, unlike the statements the
  // editor writes in the other tests, so finding it unchanged shows that Cancel left the base as
  // it was.
  EXPECT_EQ(LinesOf(editing.base), (Lines{{"1", "{main.Cause of Death}=1"}, {"2", "{main.Cause of Death}=0,2-4"}}));
}

TEST_F(MergeDialogTest, GroupingsMadeInTheStatementEditorWithTheVariablesPutBackAfterOkCancelAndFailure) {
  TTestSessionWindow& window = SessionWindow();
  TObDatabase& database = *window.Dialog().Database;
  // Taken before the dialog exists, so each later comparison is against the state the session
  // window left.
  const std::vector<bool> before = HiddenMarks(database);
  Editing editing;
  editing.request.Kind = DictUpdateStruct::kMerged;
  G dialog(&window.Dialog(), window.Dialog(), editing.request);
  ui.ExpectDialog("MergeVariableBox", [&](TDialogDriver& d) {
    EXPECT_TRUE(d.IsEnabled(G::kNameId));
    // The name alone is not enough for OK: with no grouping in the list it is refused and the
    // dialog stays open for the steps below.
    ui.ExpectBox("ALERT:\n\nAt least one grouping must exist.", "Edit Variable");
    d.SetText(G::kNameId, "Sexes");
    d.Click(IDOK);
    ChooseInEditor(ui, "New Merged Grouping", {"Demographics", "Sex"}, "Male");
    d.Click(G::kAddId);
    Pump();
    d.TypeLabel(G::kMergedGroupingsId, "Men");
    Pump();
    EXPECT_EQ(HiddenMarks(database), before);
    // Cancelling the statement editor must leave no row behind, which the later list of just two
    // groupings confirms, and must still put the hidden variables back.
    ui.ExpectDialog("SEARCH", [](TDialogDriver& editor) { editor.Click(S::kCancelId); });
    d.Click(G::kAddId);
    Pump();
    EXPECT_EQ(HiddenMarks(database), before);
    ChooseInEditor(ui, "New Merged Grouping", {"Demographics", "Sex"}, "Female");
    d.Click(G::kAddId);
    Pump();
    // An empty label is replaced by "Untitled", and the caption of the next statement editor shows
    // the same name.
    d.TypeLabel(G::kMergedGroupingsId, "", false);
    Pump();
    EXPECT_EQ(Groupings(d), (Rows{"Men", "Untitled"}));
    ChooseInEditor(ui, "Edit Merged Grouping - Untitled", {"Demographics", "Race"}, "Black");
    // Double-clicking a row opens the editor on the statement it already has. Choosing a value of
    // a second variable adds an AND line, so the selection on Sex survives.
    d.DoubleClickRow(G::kMergedGroupingsId, 1);
    Pump();
    EXPECT_EQ(d.GetText(G::kDefinitionId), "{Demographics.Sex} = 'Female'\r\nAND {Demographics.Race} = 'Black'");
    // The Delete key acts on the selected row, so the second grouping is selected first and just
    // "Men" remains for OK to store.
    d.ClickRow(G::kMergedGroupingsId, 1);
    d.Key(VK_DELETE);
    EXPECT_EQ(Groupings(d), (Rows{"Men"}));
    d.Click(IDOK);
  });
  ASSERT_EQ(dialog.Execute(), IDOK);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(HiddenMarks(database), before);
  EXPECT_EQ(LinesOf(editing.format), (Lines{{"1", "Men~{Demographics.Sex} = 'Male'"}}));
  EXPECT_EQ(LinesOf(editing.base), (Lines{{"1", "{main.Sex} = 1"}}));
  EXPECT_EQ(std::string(editing.request.Name.GetCString()), "Sexes");
  EXPECT_EQ(editing.request.AddOther, 0);
}

TEST_F(MergeDialogTest, AddAllMakesOneGroupingPerLabelCombinationInOrder) {
  TTestSessionWindow& window = SessionWindow();
  TObDatabase& database = *window.Dialog().Database;
  const std::vector<bool> before = HiddenMarks(database);
  Editing editing;
  editing.request.Kind = DictUpdateStruct::kMerged;
  G dialog(&window.Dialog(), window.Dialog(), editing.request);
  ui.ExpectDialog("MergeVariableBox", [&](TDialogDriver& d) {
    // Queued inside the outer script because the chooser opens from the Add All click below, while
    // the editor is still running.
    ui.ExpectDialog("MergeAllBox", [&](TDialogDriver& chooser) {
      EXPECT_NE(HiddenMarks(database), before) << "related-only variables are hidden for the chooser";
      chooser.ClickTreeItem(TMergeAllDialog::kTreeId, {"Demographics", "Race"});
      chooser.Click(TMergeAllDialog::kAddId);
      chooser.ClickTreeItem(TMergeAllDialog::kTreeId, {"Demographics", "Sex"});
      chooser.Click(TMergeAllDialog::kAddId);
      chooser.Click(IDOK);
    });
    d.Click(G::kAddAllId);
    // The chooser has closed by now, so the variables hidden for it must be visible again even
    // though the editor itself is still open.
    EXPECT_EQ(HiddenMarks(database), before);
    // The variable chosen first changes slowest: three races times two sexes give six rows. Row 3
    // is race index 1 and sex index 1, since 1 * 2 + 1 = 3, which is Black/Female.
    EXPECT_EQ(Groupings(d),
              (Rows{"White/Male", "White/Female", "Black/Male", "Black/Female", "Other/Male", "Other/Female"}));
    d.ClickRow(G::kMergedGroupingsId, 3);
    EXPECT_EQ(d.GetText(G::kDefinitionId), "{Demographics.Race} = 'Black'\r\nAND {Demographics.Sex} = 'Female'");
    d.SetText(G::kNameId, "Race and Sex");
    d.Click(IDOK);
  });
  ASSERT_EQ(dialog.Execute(), IDOK);
  ASSERT_EQ(editing.base.GetNumLines(), 6);
  EXPECT_EQ(std::string(editing.base.GetLine(3).GetLabel()), "{main.Race} = 2~AND {main.Sex} = 2");
}

TEST_F(MergeDialogTest, TheCauseOfDeathDefinitionOpensInTheStatementEditor) {
  TTestSessionWindow& window = SessionWindow();
  struct Case {
    uint32_t action;
    bool confirm;
    int result;
  };
  // Adding and modifying are each run once with Cancel and once with OK. Cancelling the statement
  // editor must end the whole dialog with IDCANCEL, so the outer script has nothing to click in
  // that case.
  for (const Case& c :
       {Case{DictUpdateStruct::kAdd, false, IDCANCEL}, Case{DictUpdateStruct::kAdd, true, IDOK},
        Case{DictUpdateStruct::kModify, false, IDCANCEL}, Case{DictUpdateStruct::kModify, true, IDOK}}) {
    SCOPED_TRACE(std::to_string(c.action) + (c.confirm ? " OK" : " Cancel"));
    Editing editing;
    editing.request.Action = c.action;
    editing.request.Kind = DictUpdateStruct::kMerged;
    // This category is what turns the merged-variable editor into the cause-of-death definition,
    // with its own caption and a single grouping.
    editing.request.CategoryCode = kSurvivalCategory;
    if (c.action == DictUpdateStruct::kModify) {
      editing.format.SetName("Cancer Death");
      editing.format.AddLine("1", "Dead~{Follow-up.Cause of Death} = 'Dead of this cancer'");
    }
    G dialog(&window.Dialog(), window.Dialog(), editing.request);
    ui.ExpectDialog("MergeVariableBox", [&](TDialogDriver& d) {
      if (c.confirm) {
        EXPECT_EQ(d.Dialog().GetCaption(), "Survival Specific Cause of Death Definition");
        // When adding, nobody has typed a label: the definition supplies "Dead" itself. Add, Add
        // All and the "other" option are hidden, so the definition stays at this one grouping and
        // Edit is the way to change it.
        EXPECT_EQ(Groupings(d), Rows{"Dead"});
        EXPECT_FALSE(d.IsVisible(G::kAddId));
        EXPECT_FALSE(d.IsVisible(G::kAddAllId));
        EXPECT_FALSE(d.IsVisible(G::kOtherId));
        EXPECT_TRUE(d.IsVisible(G::kEditId));
        if (c.action == DictUpdateStruct::kAdd) {
          d.SetText(G::kNameId, "Cancer Death");
        }
        d.Click(IDOK);
      }
    });
    // Expected after the outer dialog because that one opens first and then brings up the
    // statement editor on its own, without a click.
    ui.ExpectDialog("SEARCH", [&](TDialogDriver& editor) {
      EXPECT_EQ(editor.Dialog().GetCaption(), "Definition of Cause of Death");
      if (!c.confirm) {
        editor.Click(S::kCancelId);
        return;
      }
      // A modified definition already brings its statement into the editor, so plain OK is enough.
      // A new one needs a value chosen first.
      if (c.action == DictUpdateStruct::kAdd) {
        editor.ClickTreeItem(S::kTreeId, {"Follow-up", "Cause of Death"});
        editor.SelectItems(S::kValuesId, {0});
      }
      editor.Click(S::kOkId);
    });
    EXPECT_EQ(dialog.Execute(), c.result);
    EXPECT_TRUE(ui.Done());
    if (c.result == IDOK) {
      ASSERT_EQ(editing.format.GetNumLines(), 1);
      // The label and its separator take five characters, so this checks the grouping's name
      // whatever statement follows it.
      EXPECT_EQ(std::string(editing.format.GetLine(0).GetLabel()).substr(0, 5), "Dead~");
    }
  }
}

TEST_F(MergeDialogTest, TheStatementEditorOffersOnlyWhatAGroupingMayUse) {
  // A rate session in the MP-SIR rates mode hides the population variables but the sex variable too.
  ExtendCatalogue([](QmIniFile& ini) {
    AddDatabaseSection(ini, 8, "Population Keys",
                       {{"Popvars", "Marital Status~Rural-Urban Residence"}, {"SexVar", "Marital Status"}});
  });
  struct Case {
    int32_t database;
    int32_t referentRates;
    uint32_t category;
    std::vector<std::pair<const char*, bool>> hidden;
  };
  // The cause-of-death case hides Sex but keeps Cause of Death, and Cancer-Specific Death is
  // hidden in both kinds because it is a merged variable itself. In database 8, Rural-Urban
  // Residence disappears once the referent rates parameter is 1, while Marital Status stays as the
  // sex variable.
  const std::vector<Case> cases = {
      {1, 0, kUserDefinedCategory, {{"Sex", false}, {"Cause of Death", false}, {"Cancer-Specific Death", true}}},
      {1, 0, kSurvivalCategory, {{"Sex", true}, {"Cause of Death", false}, {"Cancer-Specific Death", true}}},
      {8, 0, kUserDefinedCategory, {{"Marital Status", false}, {"Rural-Urban Residence", false}}},
      {8, 1, kUserDefinedCategory, {{"Marital Status", false}, {"Rural-Urban Residence", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.database) + " " + std::to_string(c.referentRates) + " " + std::to_string(c.category));
    TTestSessionWindow& window = SessionWindow(statistic_codes::kCrudeRates, c.database);
    ASSERT_EQ(window.Dialog().Session.GetSessionType(), TSession::kRate);
    // Set before the dialog is built, so that the editor finds the rates mode already in place.
    window.Dialog().Session.SetParameter(rate_parameters::kMpSirReferentRates, c.referentRates);
    TObDatabase& database = *window.Dialog().Database;
    const std::vector<bool> before = HiddenMarks(database);
    Editing editing;
    editing.request.Kind = DictUpdateStruct::kMerged;
    editing.request.CategoryCode = c.category;
    G dialog(&window.Dialog(), window.Dialog(), editing.request);
    // The flags are read while the statement editor is open, since they are restored as soon as it
    // closes. The check then cancels the editor, so no grouping is made.
    const auto check = [&](TDialogDriver& editor) {
      for (const auto& [name, hidden] : c.hidden) {
        const QmField* field = database.GetFieldByName(name, false, false);
        ASSERT_NE(field, nullptr) << name;
        EXPECT_EQ((field->GetFlags(false) & kFieldHidden) != 0, hidden) << name;
      }
      editor.Click(S::kCancelId);
    };
    // The cause-of-death definition opens its statement editor before its script runs; Cancel closes it.
    const bool causeOfDeath = c.category == kSurvivalCategory;
    ui.ExpectDialog("MergeVariableBox", [&](TDialogDriver& d) {
      // An ordinary merged variable opens the statement editor from Add and needs its own Cancel
      // afterwards. The cause-of-death definition closes by itself, so its script does nothing.
      if (!causeOfDeath) {
        ui.ExpectDialog("SEARCH", check);
        d.Click(G::kAddId);
        Pump();
        d.Click(IDCANCEL);
      }
    });
    if (causeOfDeath) {
      ui.ExpectDialog("SEARCH", check);
    }
    dialog.Execute();
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(HiddenMarks(database), before);
  }
}

TEST_F(MergeDialogTest, GroupingsOnAUserDefinedVariableAreStoredOnItsBaseWithOneNotice) {
  TTestSessionWindow& window = SessionWindow();
  // A user-defined variable that relabels the codes of Sex: "Men" is code 1, the base label
  // 'Male', and "Women" is code 2, the base label 'Female'.
  UserVarStruct grouped;
  grouped.name = "Sex Groups";
  grouped.baseName = "Sex";
  grouped.format.SetName("Sex Groups");
  grouped.format.AddLine("1", "Men");
  grouped.format.AddLine("2", "Women");
  ASSERT_TRUE(window.Dialog().Database->AddUserVariable(grouped));
  // BuiltInCategoryNumber counts from one and GetCategoryName from zero, hence the subtraction.
  // The name is looked up because the tree path needs the category's text.
  const std::string userDefined = window.Dialog().Database->GetCategoryName(
      BuiltInCategoryNumber(*window.Dialog().Database, kUserDefinedCategory) - 1);
  Editing editing;
  editing.request.Kind = DictUpdateStruct::kMerged;
  G dialog(&window.Dialog(), window.Dialog(), editing.request);
  ui.ExpectDialog("MergeVariableBox", [&](TDialogDriver& d) {
    d.SetText(G::kNameId, "On Groups");
    for (const char* value : {"Men", "Women"}) {
      ChooseInEditor(ui, "New Merged Grouping", {userDefined, "Sex Groups"}, value);
      d.Click(G::kAddId);
      Pump();
      d.TypeLabel(G::kMergedGroupingsId, value);
      Pump();
    }
    // One box is queued although two groupings are converted, so the notice has to cover the whole
    // variable. It is queued just before OK because the conversion happens there, not when each
    // grouping is made.
    ui.ExpectBox("The user-defined variable(s) in\n\"On Groups\"\nwas/were converted to the base variable(s).",
                 "Merge Variable Conversion")
        .WithType(MB_OK | MB_ICONEXCLAMATION);
    d.Click(IDOK);
  });
  ASSERT_EQ(dialog.Execute(), IDOK);
  EXPECT_TRUE(ui.Done());
  // The stored labels name Sex and not "Sex Groups", so both formats refer to the base variable.
  EXPECT_EQ(LinesOf(editing.format),
            (Lines{{"1", "Men~{Demographics.Sex} = 'Male'"}, {"2", "Women~{Demographics.Sex} = 'Female'"}}));
  EXPECT_EQ(LinesOf(editing.base), (Lines{{"1", "{main.Sex} = 1"}, {"2", "{main.Sex} = 2"}}));
}

TEST_F(MergeDialogTest, AddAllPastTheLimitAddsNothingAndLongNamesAreCut) {
  TTestSessionWindow& window = SessionWindow();
  TObDatabase& database = *window.Dialog().Database;
  // 127 x 127 = 16,129 combinations; and two one-line variables whose labels together pass 60 characters.
  for (const auto& [name, lines, label] : {std::tuple{"Wide One", 127, "Age "}, std::tuple{"Wide Two", 127, "Age "},
                                           std::tuple{"Long One", 1, "A label of forty characters, give or tak"},
                                           std::tuple{"Long Two", 1, "Another label of forty characters, or so"}}) {
    UserVarStruct wide;
    wide.name = name;
    wide.baseName = "Age at Diagnosis";
    wide.format.SetName(name);
    for (int code = 0; code < lines; ++code) {
      // With more than one line the code is appended, giving distinct labels "Age 0" to "Age 126".
      // The one-line variables keep their label as it stands, at exactly 40 characters.
      wide.format.AddLine(std::to_string(code).c_str(), (label + (lines > 1 ? std::to_string(code) : "")).c_str());
    }
    ASSERT_TRUE(database.AddUserVariable(wide));
  }
  const std::string userDefined = database.GetCategoryName(BuiltInCategoryNumber(database, kUserDefinedCategory) - 1);
  Editing editing;
  editing.request.Kind = DictUpdateStruct::kMerged;
  G dialog(&window.Dialog(), window.Dialog(), editing.request);
  ui.ExpectDialog("MergeVariableBox", [&](TDialogDriver& d) {
    ui.ExpectDialog("MergeAllBox", [&](TDialogDriver& chooser) {
      for (const char* name : {"Wide One", "Wide Two"}) {
        chooser.ClickTreeItem(TMergeAllDialog::kTreeId, {userDefined, name});
        chooser.Click(TMergeAllDialog::kAddId);
      }
      chooser.Click(IDOK);
    });
    ui.ExpectBox("ERROR:\n\nToo many groupings.  A maximum of 16000 groupings are allowed.", "Add")
        .WithType(MB_OK | MB_ICONSTOP);
    d.Click(G::kAddAllId);
    // The limit stops the whole batch instead of filling the list up to 16000, so the next Add All
    // starts from an empty list.
    EXPECT_TRUE(Groupings(d).empty());

    ui.ExpectDialog("MergeAllBox", [&](TDialogDriver& chooser) {
      for (const char* name : {"Long One", "Long Two"}) {
        chooser.ClickTreeItem(TMergeAllDialog::kTreeId, {userDefined, name});
        chooser.Click(TMergeAllDialog::kAddId);
      }
      chooser.Click(IDOK);
    });
    ui.ExpectBox("ALERT:\n\nOne or more grouping names truncated to 60 characters.", "Add All Merged Groupings")
        .WithType(MB_OK | MB_ICONEXCLAMATION);
    d.Click(G::kAddAllId);
    // The full name would be 40 + 1 + 40 = 81 characters. It is cut to 57 and three dots are
    // added, which brings it to exactly 60.
    EXPECT_EQ(Groupings(d), Rows{"A label of forty characters, give or tak/Another label of..."});
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_TRUE(ui.Done());
}

TEST_F(MergeDialogTest, SaveToDictionaryFollowsTheRequestAndTheUserFile) {
  // Supplies database 9, used by the last case below, and so must come before the loop opens a
  // session window on it.
  AddReadOnlyDatabase();
  struct Case {
    int32_t database;
    uint32_t action;
    uint8_t saved;
    bool checked;
    bool enabled;
  };
  // A variable already saved shows a checked box that cannot be cleared; an unsaved one leaves the
  // choice open. On the read-only database the box is unchecked and disabled even though the
  // request asks for saving.
  for (const Case& c :
       {Case{1, DictUpdateStruct::kModify, 1, true, false}, Case{1, DictUpdateStruct::kModify, 0, false, true},
        Case{9, DictUpdateStruct::kModify, 1, false, false}}) {
    TTestSessionWindow& window = SessionWindow(statistic_codes::kFrequency, c.database);
    Editing editing;
    editing.request.Action = c.action;
    editing.request.Kind = DictUpdateStruct::kMerged;
    editing.request.SaveToDictionary = c.saved;
    editing.format.SetName("Groups");
    G dialog(&window.Dialog(), window.Dialog(), editing.request);
    ui.ExpectDialog("MergeVariableBox", [&](TDialogDriver& d) {
      EXPECT_EQ(d.IsChecked(G::kSaveId), c.checked) << c.database;
      EXPECT_EQ(d.IsEnabled(G::kSaveId), c.enabled) << c.database;
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.Execute(), IDCANCEL);
  }
}

TEST_F(MergeDialogTest, TheSessionDialogsCommandRunsTheEditorAndAppliesItsVariable) {
  // Installs the editors that EditUserVariable calls. They are shared beyond this test, so they
  // are taken out again once the command has run.
  InstallVariableEditors();
  TTestSessionWindow& window = SessionWindow();
  TObDatabase& database = *window.Dialog().Database;
  ui.ExpectDialog("MergeVariableBox", [&](TDialogDriver& d) {
    // This script is queued from within the editor's own, because the statement editor opens from
    // the Add click that follows.
    ChooseInEditor(ui, "New Merged Grouping", {"Demographics", "Sex"}, "Female");
    d.Click(G::kAddId);
    Pump();
    d.TypeLabel(G::kMergedGroupingsId, "Women");
    Pump();
    d.SetText(G::kNameId, "Women Only");
    d.Click(IDOK);
  });
  EXPECT_TRUE(window.Dialog().EditUserVariable("", UserVarStruct::kAdd, true));
  SetDictionaryEditors(nullptr);
  // The variable is looked up in the session's database, which shows that the command applied the
  // editor's result and did not merely return true.
  const QmField* field = database.GetFieldByName("Women Only", false, false);
  ASSERT_NE(field, nullptr);
  EXPECT_NE(field->GetFlags(false) & kFieldMerged, 0U);
  // The database keeps the converted statement under the variable's name, in codes and without the
  // grouping label.
  const std::shared_ptr<QmFormat> statements = database.GetMergedFormat("Women Only");
  ASSERT_NE(statements, nullptr);
  EXPECT_EQ(LinesOf(*statements), (Lines{{"1", "{main.Sex} = 2"}}));
}

TEST_F(MergeDialogTest, TheSessionDialogsCauseOfDeathCommandRunsTheDefinitionEditor) {
  InstallVariableEditors();
  TTestSessionWindow& window = SessionWindow();
  TObDatabase& database = *window.Dialog().Database;
  ui.ExpectDialog("MergeVariableBox", [&](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Survival Specific Cause of Death Definition");
    d.SetText(G::kNameId, "Cancer Death");
    d.Click(IDOK);
  });
  // The statement editor comes up while the definition dialog is opening, so it is answered before
  // the script above types the name and confirms.
  ui.ExpectDialog("SEARCH", [&](TDialogDriver& editor) {
    editor.ClickTreeItem(S::kTreeId, {"Follow-up", "Cause of Death"});
    editor.SelectItems(S::kValuesId, {0});
    editor.Click(S::kOkId);
  });
  // The last argument asks for the cause-of-death definition; the merged-variable test above
  // leaves it out and gets the ordinary editor.
  EXPECT_TRUE(window.Dialog().EditUserVariable("", UserVarStruct::kAdd, true, true));
  SetDictionaryEditors(nullptr);
  EXPECT_TRUE(ui.Done());
  const QmField* field = database.GetFieldByName("Cancer Death", false, false);
  ASSERT_NE(field, nullptr);
  // The new variable must carry both flags: it is stored like other merged variables and is also
  // marked as a cause-of-death definition.
  EXPECT_NE(field->GetFlags(false) & kFieldCauseOfDeath, 0U);
  EXPECT_NE(field->GetFlags(false) & kFieldMerged, 0U);
}

}  // namespace
}  // namespace session_test
