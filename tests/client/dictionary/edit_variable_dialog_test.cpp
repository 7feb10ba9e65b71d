// The variable editor over session windows on the generated database, with bases of its own: typed codes against
// an all-values line ("* 000-127") and a Base11 field, the lines of a stored variable read back, unique and renamed
// grouping names, Add All and Add Rest, moves, indents, the checks of OK, event marks and Save to Dictionary.
#include "client/dictionary/edit_variable_dialog.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/dictionary/add_rest_dialog.h"
#include "client/dictionary/check_event_dialog.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/prefs/preferences.h"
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

using V = TEditVariableDialog;
using Lines = std::vector<std::pair<std::string, std::string>>;
using Rows = std::vector<std::string>;

// Builds a format from pairs of codes and label. The codes are given as text, so one line can hold
// a list with ranges, such as "0-14,200".
QmFormat MakeFormat(const char* name, const Lines& lines) {
  QmFormat format;
  format.SetName(name);
  format.SetDataType('I');
  for (const auto& [value, label] : lines) {
    format.AddLine(value.c_str(), label.c_str());
  }
  return format;
}

// Typed codes 0 to 127, and two labelled codes beyond them.
QmFormat RangeBase() {
  // The label that starts with "* " marks the all-values line. The editor shows the rest of it,
  // "000-127", as the range that may be typed, and its three digits set the width to which codes
  // are padded.
  return MakeFormat("Age Codes", {{"0-127", "* 000-127"}, {"200", "Unknown"}, {"201", "Not stated"}});
}

// Has no all-values line, so nothing can be typed against it. The gap between 2 and 9 shows
// whether codes that are not neighbours stay apart.
QmFormat LabelBase() {
  return MakeFormat("Sex Codes", {{"1", "Male"}, {"2", "Female"}, {"9", "Unknown"}});
}

// Gives the lines in stored order, so a comparison checks the order of the groupings as well as
// their codes and labels.
Lines LinesOf(const QmFormat& format) {
  Lines lines;
  for (int32_t index = 0; index < format.GetNumLines(); ++index) {
    lines.emplace_back(format.GetLine(index).GetValue(), format.GetLine(index).GetLabel());
  }
  return lines;
}

// A request with its two formats.
struct Editing {
  explicit Editing(QmFormat baseFormat, QmFormat variable = QmFormat())
      : format(std::move(variable)), base(std::move(baseFormat)) {
    request.BaseName = "Sex";
  }
  // The order of these members matters: request is built from format and base, so both must be
  // declared before it. After OK the tests read the edited lines from format.
  QmFormat format;
  QmFormat base;
  DictUpdateStruct request{format, base};
};

void Pump() {
  TApplication::Current()->PumpWaitingMessages();
}

// For commands that open a name edit or rearrange the list. Without the Pump, a TypeName that
// follows could come before the edit is open.
void ClickAndPump(TDialogDriver& d, int id) {
  d.Click(id);
  Pump();
}

// Ends the open in-place edit of a grouping's name with the text typed (or Escape).
void TypeName(TDialogDriver& d, const std::string& text, bool commit = true) {
  // With commit false the edit ends by Escape, and the grouping keeps the name the editor
  // proposed.
  d.TypeLabel(V::kGroupingsId, text, commit);
  Pump();
}

Rows Groupings(TDialogDriver& d) {
  const auto& list = dynamic_cast<const TListWindow&>(*d.Dialog().ChildWithId(V::kGroupingsId));
  Rows rows;
  for (int row = 0; row < list.GetItemCount(); ++row) {
    rows.push_back(list.GetItemText(row, 0));
  }
  return rows;
}

std::vector<int> SelectedRows(TDialogDriver& d) {
  const auto& list = dynamic_cast<const TListWindow&>(*d.Dialog().ChildWithId(V::kGroupingsId));
  std::vector<int> rows;
  // Each search starts after the row given, so -1 begins at the top, and a negative result ends
  // the loop. The rows therefore come in ascending order.
  for (int row = list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list.GetNextItem(row, LVNI_SELECTED)) {
    rows.push_back(row);
  }
  return rows;
}

// Adds one grouping a value per code through the add-rest box (named by codes, or by labels); the box given is
// expected after it.
void AddEachCode(TScriptedModalHost& ui, TDialogDriver& d, int command, bool byCodes, const std::string& box = "") {
  // Names by labels are the box's own default, so only names by codes need a click. The optional
  // message box is queued second because it comes up once this box has closed.
  ui.ExpectDialog("DictionaryAddRestBox", [byCodes](TDialogDriver& rest) {
    rest.Click(TAddRestDialog::kGroupingPerValueId);
    if (byCodes) {
      rest.Click(TAddRestDialog::kNamesByCodesId);
    }
    rest.Click(IDOK);
  });
  if (!box.empty()) {
    ui.ExpectBox(box, "Add").WithType(MB_OK | MB_ICONSTOP);
  }
  ClickAndPump(d, command);
}

class EditVariableDialogTest : public EditorFixture {
 protected:
  // Runs one editor from opening to closing and returns the id it closed with. The script runs
  // inside Execute, and Done then confirms that every box it expected came up. Pass a window when
  // its database has to be prepared first; otherwise a new session window is opened for the call.
  int Run(Editing& editing, const std::function<void(TDialogDriver&)>& script, TTestSessionWindow* on = nullptr) {
    TTestSessionWindow& window = on != nullptr ? *on : SessionWindow();
    ui.ExpectDialog("DictionaryModifyBox", script);
    V dialog(&window.Dialog(), window.Dialog(), editing.request);
    const int result = dialog.Execute();
    EXPECT_TRUE(ui.Done());
    return result;
  }
};

TEST_F(EditVariableDialogTest, TypedCodesMustLieInTheAllValuesLineAndAreStoredZeroPadded) {
  Editing editing(RangeBase());
  const int result = Run(editing, [&](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Edit Variable - Age Codes");
    EXPECT_EQ(d.GetText(V::kRangeId), "000-127");
    EXPECT_TRUE(d.IsVisible(V::kSelectedId));
    // Only the labelled codes are listed; the codes 0 to 127 have to be typed.
    EXPECT_EQ(d.GetItems(V::kValuesId), (Rows{"Unknown", "Not stated"}));
    EXPECT_FALSE(d.IsEnabled(V::kAddId));
    // Covers an open or missing part ("1-,3", ",1", "5-"), a reversed range, a doubled dash, the
    // first code past the end (128) and a range that is only partly inside (120-130). None of them
    // may leave a grouping behind.
    for (const char* bad : {"1-,3", ",1", "3-1", "128", "5-", "1--3", "120-130"}) {
      d.SetText(V::kSelectedId, bad);
      ui.ExpectBox("ALERT:\n\nThe specified range is not valid.", "Range").WithType(MB_OK | MB_ICONEXCLAMATION);
      ClickAndPump(d, V::kAddId);
      EXPECT_TRUE(Groupings(d).empty()) << bad;
    }
    d.SetText(V::kSelectedId, "5");
    ClickAndPump(d, V::kAddId);
    TypeName(d, "Five");
    // The two ranges meet at 2 and 3, so they are joined and stored as 000-014. Code 5 is already
    // in "Five", which is allowed: groupings may overlap.
    d.SetText(V::kSelectedId, "3-14,0-2");
    ClickAndPump(d, V::kAddId);
    TypeName(d, "Under 15");
    // Clears the typed codes, so that the next grouping holds the two listed codes only.
    d.SetText(V::kSelectedId, "");
    d.SelectItems(V::kValuesId, {0, 1});
    EXPECT_EQ(d.GetText(V::kCountId), "(2 Selected)");
    ClickAndPump(d, V::kAddId);
    // Escape keeps the proposed name, which is the label of the first selected value, "Unknown".
    TypeName(d, "", false);
    EXPECT_EQ(Groupings(d), (Rows{"Five", "Under 15", "Unknown"}));
    d.ClickRow(V::kGroupingsId, 1);
    EXPECT_EQ(d.GetText(V::kSelectedId), "000-014") << "merged and zero-padded";
    // Update replaces the codes of the selected grouping and keeps its name.
    d.ClickRow(V::kGroupingsId, 0);
    EXPECT_TRUE(d.IsEnabled(V::kUpdateId));
    // Typed in falling order on purpose: 6 and 5 are sorted and joined into 005-006.
    d.SetText(V::kSelectedId, "6,5");
    d.Click(V::kUpdateId);
    d.SetText(V::kNameId, "Age Groups");
    d.Click(IDOK);
  });
  ASSERT_EQ(result, IDOK);
  // The listed codes 200 and 201 are neighbours and are also stored as one range.
  EXPECT_EQ(LinesOf(editing.format), (Lines{{"005-006", "Five"}, {"000-014", "Under 15"}, {"200-201", "Unknown"}}));
  EXPECT_STREQ(editing.format.GetName(), "Age Groups");
  EXPECT_EQ(editing.request.Name, "Age Groups");
}

TEST_F(EditVariableDialogTest, WithoutAnAllValuesLineOnlyLabelledCodesAreOffered) {
  Editing editing(LabelBase());
  const int result = Run(editing, [&](TDialogDriver& d) {
    for (const int id : {V::kUnlabeledGroupId, V::kRangeLabelId, V::kRangeId, V::kSelectedLabelId, V::kSelectedId}) {
      EXPECT_FALSE(d.IsVisible(id)) << id;
    }
    // The button is disabled then; its command still refuses.
    EXPECT_FALSE(d.IsEnabled(V::kAddId));
    ui.ExpectBox("ALERT:\n\nNo values have been selected.", "Add").WithType(MB_OK | MB_ICONEXCLAMATION);
    // A disabled button cannot be clicked, so the command is sent to the dialog directly to reach
    // the check behind it.
    d.Dialog().SendMessage(WM_COMMAND, MAKEWPARAM(V::kAddId, BN_CLICKED));
    d.SelectItems(V::kValuesId, {0});
    ClickAndPump(d, V::kAddId);
    TypeName(d, "", false);
    // Left at its defaults, the box makes a single grouping of all unused codes. Here these are 2
    // and 9, stored as "2,9" because they are not neighbours.
    ui.ExpectDialog("DictionaryAddRestBox", [](TDialogDriver& box) {
      EXPECT_EQ(box.Dialog().GetCaption(), "Add Rest");
      box.Click(IDOK);
    });
    ClickAndPump(d, V::kAddRestId);
    TypeName(d, "", false);
    EXPECT_EQ(Groupings(d), (Rows{"Male", "Remaining values"}));
    // With every code in use the command stops at this alert, and the Add Rest box is not opened
    // again.
    ui.ExpectBox("ALERT:\n\nAll values are already in use.", "Add Rest").WithType(MB_OK | MB_ICONEXCLAMATION);
    ClickAndPump(d, V::kAddRestId);
    d.SetText(V::kNameId, "Sex Parts");
    d.Click(IDOK);
  });
  ASSERT_EQ(result, IDOK);
  EXPECT_EQ(LinesOf(editing.format), (Lines{{"1", "Male"}, {"2,9", "Remaining values"}}));
}

TEST_F(EditVariableDialogTest, Base11CodesAreTypedInDisplayFormAndStoredConverted) {
  TTestSessionWindow& window = SessionWindow();
  QmField* field = window.Dialog().Database->GetFieldByName("Primary Site", false, true);
  // Marks the field in the window's database as Base11, which is what makes the editor convert
  // codes. The mark is on the field and not on the request, so it has to be taken off again.
  field->SetUserDefined("Base11");
  // Stored 1358 is 123 x 11 + (4 + 1): shown 1234.
  Editing editing(MakeFormat("Site Codes", {{"1-10999", "* 0000-9999"}}),
                  MakeFormat("Sites", {{"1358-1360", "Three"}}));
  editing.request.Action = DictUpdateStruct::kModify;
  editing.request.BaseName = "Primary Site";
  const int result = Run(
      editing,
      [&](TDialogDriver& d) {
        d.ClickRow(V::kGroupingsId, 0);
        // The stored ends convert one by one: 1358 is 123 x 11 + 5, shown as 1234, and 1360 is 123
        // x 11 + 7, shown as 1236.
        EXPECT_EQ(d.GetText(V::kSelectedId), "1234-1236");
        d.SetText(V::kSelectedId, "2000,2001");
        ClickAndPump(d, V::kAddId);
        TypeName(d, "Two");
        d.ClickRow(V::kGroupingsId, 1);
        EXPECT_EQ(d.GetText(V::kSelectedId), "2000-2001");
        d.Click(IDOK);
      },
      &window);
  // Has to come before the ASSERT, which leaves the test on failure and would leave the field
  // marked.
  field->SetUserDefined("");
  ASSERT_EQ(result, IDOK);
  // The typed 2000 becomes 200 x 11 + (0 + 1) = 2201, and 2001 becomes 2202. The untouched
  // grouping goes through both conversions and comes back as it was.
  EXPECT_EQ(LinesOf(editing.format), (Lines{{"1358-1360", "Three"}, {"2201-2202", "Two"}}));
}

TEST_F(EditVariableDialogTest, StoredLinesAreReadBackInAnyCodeOrder) {
  // Labelled codes out of ascending order, one of them inside the typed range.
  Editing editing(
      MakeFormat("Age Codes", {{"0-127", "* 000-127"}, {"201", "Not stated"}, {"200", "Unknown"}, {"5", "Five years"}}),
      MakeFormat("Young", {{"0-14,200", "Young or unknown"}, {"15-127", "  Older"}, {"201", "Unstated"}}));
  editing.request.Action = DictUpdateStruct::kModify;
  const int result = Run(editing, [&](TDialogDriver& d) {
    // The two leading blanks of "  Older" are its indent and must survive the reading.
    EXPECT_EQ(Groupings(d), (Rows{"Young or unknown", "  Older", "Unstated"}));
    // A variable being modified keeps its name, so the field is locked.
    EXPECT_FALSE(d.IsEnabled(V::kNameId));
    d.ClickRow(V::kGroupingsId, 0);
    EXPECT_EQ(d.GetText(V::kSelectedId), "000-014");
    EXPECT_EQ(d.GetText(V::kCountId), "(2 Selected)") << "200 and 5, which lies in 0-14";
    // Code 201 is outside the typed range, so this grouping shows nothing in the typed field and
    // one value in the list.
    d.ClickRow(V::kGroupingsId, 2);
    EXPECT_EQ(d.GetText(V::kSelectedId), "");
    EXPECT_EQ(d.GetText(V::kCountId), "(1 Selected)");
    d.Click(IDOK);
  });
  ASSERT_EQ(result, IDOK);
  // The typed range is written first and the listed codes after it in the order of the base, where
  // 200 stands before 5. Thus "0-14,200" comes back as "000-014,200,5": code 5 is named again
  // because its list entry was selected too.
  EXPECT_EQ(LinesOf(editing.format),
            (Lines{{"000-014,200,5", "Young or unknown"}, {"015-127", "  Older"}, {"201", "Unstated"}}));
}

TEST_F(EditVariableDialogTest, TheAgeAtPrevalenceDateIsNamedForItsLabels) {
  Editing editing(MakeFormat("Age at Diagnosis", {{"0", "00 years"}, {"1", "01 years"}}));
  // The kind of the request, not the base format, decides the caption and adds "at prev date" to
  // each label. The calculated variable also has a fixed category.
  editing.request.Kind = DictUpdateStruct::kAgeAtPrevalence;
  editing.request.CategoryCode = kAgeAtPrevalenceCategory;
  Run(editing, [&](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Edit Variable - Age at Prevalence Date (Calculated)");
    EXPECT_EQ(d.GetItems(V::kValuesId), (Rows{"00 years at prev date", "01 years at prev date"}));
    EXPECT_FALSE(d.IsEnabled(V::kCategoryId));
    d.Click(IDCANCEL);
  });
}

TEST_F(EditVariableDialogTest, GroupingNamesAreMadeUniqueAndCut) {
  // The names Male and Male(1) are both taken before the test begins, so the next free number is
  // 2.
  Editing editing(LabelBase(), MakeFormat("Sex Twice", {{"1", "Male"}, {"2", "Male(1)"}}));
  editing.request.Action = DictUpdateStruct::kModify;
  Run(editing, [&](TDialogDriver& d) {
    const auto& dialog = dynamic_cast<const V&>(d.Dialog());
    bool truncated = false;
    EXPECT_EQ(dialog.GetUniqueGroupingName("male", nullptr, truncated), "male(2)") << "the list ignores case";
    EXPECT_EQ(dialog.GetUniqueGroupingName("Female", nullptr, truncated), "Female");
    // A list passed in must be in ascending order. "Male" comes before the row of a's because
    // capitals sort before small letters.
    const std::vector<std::string> sorted = {"Male", std::string(60, 'a')};
    EXPECT_EQ(dialog.GetUniqueGroupingName("male", &sorted, truncated), "male") << "a sorted list is exact";
    EXPECT_EQ(dialog.GetUniqueGroupingName("Male", &sorted, truncated), "Male(1)");
    EXPECT_FALSE(truncated);
    // The number has to fit within the 60 characters too: 54 letters, three dots and "(1)" make
    // exactly 60.
    EXPECT_EQ(dialog.GetUniqueGroupingName(std::string(60, 'a'), &sorted, truncated), std::string(54, 'a') + "...(1)");
    EXPECT_TRUE(truncated);
    // Cleared so that the last check proves this call sets the flag, and not the one before.
    truncated = false;
    // Nothing clashes here, so no number is needed, and 57 letters with three dots make the 60.
    EXPECT_EQ(dialog.GetUniqueGroupingName(std::string(70, 'b'), nullptr, truncated), std::string(57, 'b') + "...");
    EXPECT_TRUE(truncated);
    // Adding Male again names it Male(2).
    d.SelectItems(V::kValuesId, {0});
    ClickAndPump(d, V::kAddId);
    TypeName(d, "", false);
    EXPECT_EQ(Groupings(d).back(), "Male(2)");
    d.Click(IDCANCEL);
  });
}

TEST_F(EditVariableDialogTest, RenamesAreCheckedAndARefusalReopensTheEdit) {
  Editing editing(LabelBase(), MakeFormat("Sexes", {{"1", "Male"}, {"2", "Female"}}));
  editing.request.Action = DictUpdateStruct::kModify;
  const std::string truncated = "ALERT:\n\nGrouping name truncated to 60 characters.";
  Run(editing, [&](TDialogDriver& d) {
    d.ClickRow(V::kGroupingsId, 1);
    // Rename is clicked once for the whole loop. Each refusal opens the edit again, so the next
    // TypeName finds it ready.
    ClickAndPump(d, V::kRenameId);
    struct Refusal {
      std::string typed;
      std::string alert;
    };
    // Names are compared without regard to case or outer blanks, so " MALE " clashes with "Male".
    // Seventy blanks are refused as blank before any cutting. With 65 blanks and an "x" the name
    // is not blank at first, but the cut to 60 drops the "x", hence the joint message.
    const std::vector<Refusal> refusals = {
        {"male", "ALERT:\n\nThe specified name already exists."},
        {" MALE ", "ALERT:\n\nThe specified name already exists."},
        {std::string(70, ' '), "ALERT:\n\nThe grouping label can not be all blanks."},
        {std::string(65, ' ') + "x", truncated + "\nCan not be all blanks."},
        {"a'b",
         "ALERT:\n\nIllegal character in grouping name.\nSingle quotes, tildes, equal signs and square "
         "brackets are not allowed."},
    };
    for (const Refusal& refusal : refusals) {
      ui.ExpectBox(refusal.alert, "Rename Grouping").WithType(MB_OK | MB_ICONEXCLAMATION);
      TypeName(d, refusal.typed);
      EXPECT_EQ(Groupings(d)[1], "Female") << refusal.typed;
    }
    // Differs from the old name in case only. A grouping must not clash with itself, so this is
    // accepted.
    TypeName(d, "FEMALE");
    EXPECT_EQ(Groupings(d)[1], "FEMALE") << "its own name in another case";
    ClickAndPump(d, V::kRenameId);
    ui.ExpectBox(truncated, "Rename Grouping").WithType(MB_OK | MB_ICONEXCLAMATION);
    // Typed are 2 blanks and 68 letters, 70 characters in all. The cut keeps the first 57, which
    // are the blanks and 55 letters, and adds three dots.
    TypeName(d, "  " + std::string(68, 'w'));
    EXPECT_EQ(Groupings(d)[1], "  " + std::string(55, 'w') + "...");
    d.Click(IDCANCEL);
  });
}

TEST_F(EditVariableDialogTest, AddAllAndAddRestNameTheirGroupings) {
  Editing editing(RangeBase());
  Run(editing, [&](TDialogDriver& d) {
    d.SetText(V::kSelectedId, "5");
    ClickAndPump(d, V::kAddId);
    // Takes the name "005" beforehand, so that the grouping Add All makes for code 5 has to become
    // "005(1)".
    TypeName(d, "005");
    AddEachCode(ui, d, V::kAddAllId, true);
    // The list ends up with 131 rows: the one made by hand, 128 for the codes 0 to 127, and two
    // for the labelled codes, which also go by code here.
    Rows expected = {"005"};
    for (int code = 0; code <= 127; ++code) {
      char name[8];
      std::snprintf(name, sizeof name, "%03d", code);
      expected.emplace_back(code == 5 ? "005(1)" : name);
    }
    expected.insert(expected.end(), {"200", "201"});
    EXPECT_EQ(Groupings(d), expected);
    // Row 0 is the grouping made by hand and row 1 is code 000, so row 7 is code 006.
    d.ClickRow(V::kGroupingsId, 7);
    EXPECT_EQ(d.GetText(V::kSelectedId), "006");
    ui.ExpectBox("ALERT:\n\nAll values are already in use.", "Add Rest");
    ClickAndPump(d, V::kAddRestId);
    // Unlike Add Rest, Add All works with every code in use, and a second run must get a name of
    // its own.
    for (const char* name : {"All Values", "All Values(1)"}) {
      ui.ExpectDialog("DictionaryAddRestBox", [](TDialogDriver& box) {
        EXPECT_EQ(box.Dialog().GetCaption(), "Add All");
        box.Click(IDOK);
      });
      ClickAndPump(d, V::kAddAllId);
      TypeName(d, "", false);
      EXPECT_EQ(Groupings(d).back(), name);
    }
    d.Click(IDCANCEL);
  });
  // By labels, over the rest: typed codes by their display text, labelled ones by their labels.
  Editing rest(RangeBase(), MakeFormat("Most", {{"0-125", "Most"}}));
  // Codes 0 to 125 are taken, which leaves 126 and 127 from the typed range and the labelled 200
  // and 201.
  rest.request.Action = DictUpdateStruct::kModify;
  Run(rest, [&](TDialogDriver& d) {
    AddEachCode(ui, d, V::kAddRestId, false);
    EXPECT_EQ(Groupings(d), (Rows{"Most", "126", "127", "Unknown", "Not stated"}));
    d.Click(IDCANCEL);
  });
}

TEST_F(EditVariableDialogTest, AtMost32000GroupingsAreMade) {
  // The range 0 to 32000 holds 32001 codes, one more than the limit, so the refusal comes at the
  // very last one.
  Editing editing(MakeFormat("Many", {{"0-32000", "* 00000-32000"}}));
  Run(editing, [&](TDialogDriver& d) {
    AddEachCode(ui, d, V::kAddAllId, true, "ERROR:\n\nToo many groupings.  A maximum of 32000 groupings are allowed.");
    // The groupings made before the limit was reached are kept: 32000 of them, from 00000 to
    // 31999.
    ASSERT_EQ(Groupings(d).size(), 32000u);
    EXPECT_EQ(Groupings(d).back(), "31999");
    d.SetText(V::kSelectedId, "32000");
    // A single Add meets the same limit, so a full list cannot be extended by hand either.
    ui.ExpectBox("ERROR:\n\nToo many groupings.  A maximum of 32000 groupings are allowed.", "Add");
    ClickAndPump(d, V::kAddId);
    d.Click(IDCANCEL);
  });
}

TEST_F(EditVariableDialogTest, MovesKeepTheSelectionAsOneBlock) {
  struct Case {
    int command;
    Rows order;
    std::vector<int> selected;
  };
  // Rows 2 and 5 are selected, with a gap between them. Up places the block one row above the
  // first of them, so 2 and 5 land on rows 1 and 2, and the groupings between them move below the
  // block.
  const std::vector<Case> cases = {
      {V::kUpId, {"0", "2", "5", "1", "3", "4", "6", "7"}, {1, 2}},
      // Down mirrors Up: the block ends one place below the last selected grouping.
      {V::kDownId, {"0", "1", "3", "4", "6", "2", "5", "7"}, {5, 6}},
  };
  for (const Case& c : cases) {
    Editing editing(MakeFormat("Eight", {{"0-7", "* 0-7"}}));
    Run(editing, [&](TDialogDriver& d) {
      AddEachCode(ui, d, V::kAddAllId, true);
      d.ClickRow(V::kGroupingsId, 2);
      d.ClickRow(V::kGroupingsId, 5, TDialogDriver::kCtrl);
      ClickAndPump(d, c.command);
      EXPECT_EQ(Groupings(d), c.order);
      EXPECT_EQ(SelectedRows(d), c.selected);
      // The first row has nothing above it, so only Down is offered.
      d.ClickRow(V::kGroupingsId, 0);
      EXPECT_FALSE(d.IsEnabled(V::kUpId));
      EXPECT_TRUE(d.IsEnabled(V::kDownId));
      d.Click(IDCANCEL);
    });
  }
  Editing many(MakeFormat("Many", {{"0-600", "* 000-600"}}));
  Run(many, [&](TDialogDriver& d) {
    AddEachCode(ui, d, V::kAddAllId, true);
    d.ClickRow(V::kGroupingsId, 1);
    // Rows 1 to 501 are 501 groupings, one more than a move allows. The order must then stay as it
    // was.
    d.ClickRow(V::kGroupingsId, 501, TDialogDriver::kShift);
    ui.ExpectBox("ALERT:\n\nYou may not move more than 500 items at once.", "Move Up")
        .WithType(MB_OK | MB_ICONEXCLAMATION);
    ClickAndPump(d, V::kUpId);
    EXPECT_EQ(Groupings(d)[1], "001");
    d.Click(IDCANCEL);
  });
}

TEST_F(EditVariableDialogTest, TheGroupingListsKeysSelectAllAndDelete) {
  Editing editing(LabelBase(), MakeFormat("Sexes", {{"1", "Male"}, {"2", "Female"}, {"9", "Unknown"}}));
  editing.request.Action = DictUpdateStruct::kModify;
  Run(editing, [&](TDialogDriver& d) {
    d.ClickRow(V::kGroupingsId, 1);
    // The Delete key does the work of the Delete button while the grouping list has the focus.
    d.Key(VK_DELETE);
    EXPECT_EQ(Groupings(d), (Rows{"Male", "Unknown"}));
    d.Focus(V::kGroupingsId);
    d.Key('A', TDialogDriver::kCtrl);
    EXPECT_EQ(SelectedRows(d), (std::vector<int>{0, 1}));
    // Keys elsewhere are the other controls'.
    d.Focus(V::kEditDescriptionId);
    // Both groupings are still selected, so only the focus on another control keeps them from
    // being deleted.
    d.Key(VK_DELETE);
    EXPECT_EQ(Groupings(d).size(), 2u);
    d.Focus(V::kGroupingsId);
    d.Key(VK_DELETE);
    EXPECT_TRUE(Groupings(d).empty());
    // With the list empty nothing can be selected, and the button goes off.
    EXPECT_FALSE(d.IsEnabled(V::kDeleteId));
    d.Click(IDCANCEL);
  });
}

TEST_F(EditVariableDialogTest, IndentingAddsALevelAndUnindentingTakesOne) {
  Editing editing(
      RangeBase(),
      MakeFormat("Levels", {{"1", "a"}, {"2", " b"}, {"3", "  c"}, {"4", "   d"}, {"5", std::string(59, 'e')}}));
  editing.request.Action = DictUpdateStruct::kModify;
  Run(editing, [&](TDialogDriver& d) {
    d.ClickRow(V::kGroupingsId, 0);
    d.ClickRow(V::kGroupingsId, 3, TDialogDriver::kShift);
    ClickAndPump(d, V::kIndentId);
    // A level is two blanks, and an odd indent goes up to the next full level: 0 and 1 blanks
    // become 2, while 2 and 3 become 4. The last row was not selected and stays.
    EXPECT_EQ(Groupings(d), (Rows{"  a", "  b", "    c", "    d", std::string(59, 'e')}));
    d.ClickRow(V::kGroupingsId, 1);
    d.ClickRow(V::kGroupingsId, 3, TDialogDriver::kShift);
    ClickAndPump(d, V::kUnindentId);
    // The second step takes "c" and "d" from 2 blanks to none. "b" has none left by then and is
    // simply passed over, as the alert comes only when no selected name is indented.
    ClickAndPump(d, V::kUnindentId);
    EXPECT_EQ(Groupings(d), (Rows{"  a", "b", "c", "d", std::string(59, 'e')}));
    d.ClickRow(V::kGroupingsId, 1);
    ui.ExpectBox("No Selected grouping name is indented.", "Unindent Groupings").WithType(MB_OK | MB_ICONEXCLAMATION);
    ClickAndPump(d, V::kUnindentId);
    d.ClickRow(V::kGroupingsId, 0);
    d.ClickRow(V::kGroupingsId, 4, TDialogDriver::kShift);
    // All names are measured before any is changed. The last one has 59 characters and would need
    // 61, so the others in the selection keep their indent too.
    ui.ExpectBox(
          "No groupings have been indented because at least one resulting\ngrouping name would be too long.  "
          "The first such name is:\n\n" +
              std::string(59, 'e') + "\n\nGrouping names can not be longer than 60 characters.",
          "Indent Groupings")
        .WithType(MB_OK | MB_ICONEXCLAMATION);
    ClickAndPump(d, V::kIndentId);
    EXPECT_EQ(Groupings(d)[0], "  a") << "nothing indented";
    d.Click(IDCANCEL);
  });
  // One blank gives two, three give two.
  Editing odd(RangeBase(), MakeFormat("Odd", {{"1", " x"}, {"2", "   y"}}));
  odd.request.Action = DictUpdateStruct::kModify;
  Run(odd, [&](TDialogDriver& d) {
    d.ClickRow(V::kGroupingsId, 0);
    ClickAndPump(d, V::kIndentId);
    d.ClickRow(V::kGroupingsId, 1);
    ClickAndPump(d, V::kUnindentId);
    EXPECT_EQ(Groupings(d), (Rows{"  x", "  y"}));
    d.Click(IDCANCEL);
  });
}

TEST_F(EditVariableDialogTest, OkRefusesWhatCannotBeAVariable) {
  struct Case {
    const char* what;
    QmFormat variable;
    const char* name;
    std::string alert;
    std::string caption;
  };
  // Code 50 is not in the base, so "Gone" is left without codes. "Male" and "Man" both hold just
  // code 1. A name of two blanks counts as no name.
  const std::vector<Case> cases = {
      {"no grouping", MakeFormat("", {}), "Empty", "ALERT:\n\nAt least one grouping must exist.", "Edit Variable"},
      {"a grouping without codes", MakeFormat("", {{"1", "Male"}, {"50", "Gone"}}), "Gone Too",
       "ALERT:\n\nThe grouping Gone does not contain any values.", "ERROR"},
      {"identical codes", MakeFormat("", {{"1", "Male"}, {"2", "Female"}, {"1", "Man"}}), "Twice",
       "ALERT:\n\nThe following groupings:\n\nMale\nMan\n\ncontain identical values.  All groupings must be unique.",
       "Illegal"},
      {"the name of a database variable", MakeFormat("", {{"1", "Male"}}), "Sex",
       "ALERT:\n\nA variable with the name\n\n\tSex\n\nalready exists in the database.", "Edit Variable"},
      {"no name", MakeFormat("", {{"1", "Male"}}), "  ", "ALERT:\n\nNo variable name has been specified.",
       "Edit Variable"},
  };
  for (const Case& c : cases) {
    Editing editing(LabelBase(), c.variable);
    const int result = Run(editing, [&](TDialogDriver& d) {
      d.SetText(V::kNameId, c.name);
      ui.ExpectBox(c.alert, c.caption);
      d.Click(IDOK);
      // A refusal must leave the editor open, so that the entry can be corrected; the script then
      // cancels, which gives the IDCANCEL checked below.
      EXPECT_TRUE(d.IsOpen()) << c.what;
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL) << c.what;
  }
  // Modifying a variable keeps its name, even when the database knows it in another case.
  TTestSessionWindow& window = SessionWindow();
  Editing modified(LabelBase(), MakeFormat("sex", {{"1-2", "Both"}}));
  // The check for an existing name must not run for a modified variable, or "sex" would clash with
  // the Sex of the database.
  modified.request.Action = DictUpdateStruct::kModify;
  EXPECT_EQ(Run(
                modified, [](TDialogDriver& d) { d.Click(IDOK); }, &window),
            IDOK);
  EXPECT_EQ(LinesOf(modified.format), (Lines{{"1-2", "Both"}}));
}

TEST_F(EditVariableDialogTest, CategoryDescriptionAndSaveToDictionary) {
  TTestSessionWindow& window = SessionWindow();
  TObDatabase& database = *window.Dialog().Database;
  // The category has to exist before the editor opens, since the editor lists the categories of
  // the database after its own "User-Defined".
  database.ReplaceUserCategories({QmString("Screening")});
  Editing editing(LabelBase());
  editing.request.Description = "";
  const int result = Run(
      editing,
      [&](TDialogDriver& d) {
        EXPECT_EQ(d.GetItems(V::kCategoryId), (Rows{"User-Defined", "Screening"}));
        EXPECT_TRUE(d.IsEnabled(V::kCategoryId));
        // The box starts ticked for this new variable, so the click below clears it, and the
        // request comes back with 0.
        EXPECT_TRUE(d.IsChecked(V::kSaveId));
        EXPECT_TRUE(d.IsEnabled(V::kSaveId));
        d.Select(V::kCategoryId, 1);
        d.Click(V::kSaveId);
        d.SetText(V::kNameId, "Sex Screened");
        d.SelectItems(V::kValuesId, {0, 1});
        ClickAndPump(d, V::kAddId);
        TypeName(d, "Known");
        ui.ExpectDialog("DescriptionBox", [](TDialogDriver& box) {
          box.SetText(101, "Known sexes");
          box.Click(IDOK);
        });
        d.Click(V::kEditDescriptionId);
        d.Click(IDOK);
      },
      &window);
  ASSERT_EQ(result, IDOK);
  // The choices reach the request only through OK: the category by name, the description from its
  // own box, and the cleared save mark.
  EXPECT_EQ(editing.request.Category, "Screening");
  EXPECT_EQ(editing.request.Description, "Known sexes");
  EXPECT_EQ(editing.request.SaveToDictionary, 0);

  struct Case {
    bool preference;
    uint32_t action;
    uint8_t saved;
    bool checked;
    bool enabled;
  };
  // A new variable follows the preference. One that exists but is not saved ignores it, starting
  // unticked although the preference is on. One already saved is ticked and locked, so the editor
  // cannot take it out of the dictionary.
  const std::vector<Case> cases = {
      {false, DictUpdateStruct::kAdd, 0, false, true},
      {true, DictUpdateStruct::kModify, 0, false, true},
      {false, DictUpdateStruct::kModify, 1, true, false},
  };
  for (const Case& c : cases) {
    // Set through an object that is gone at the end of the statement, so the preference is not
    // tied to that object. It keeps its last value, false, after the loop.
    TPreferences().SetSaveToDict(c.preference);
    Editing again(LabelBase(), MakeFormat("Sex Screened", {{"1", "Male"}}));
    again.request.Action = c.action;
    again.request.SaveToDictionary = c.saved;
    Run(
        again,
        [&](TDialogDriver& d) {
          EXPECT_EQ(d.IsChecked(V::kSaveId), c.checked);
          EXPECT_EQ(d.IsEnabled(V::kSaveId), c.enabled);
          d.Click(IDCANCEL);
        },
        &window);
  }
  AddReadOnlyDatabase();
  // The read-only database has to be added before a window can be opened on it.
  TTestSessionWindow& readOnly = SessionWindow(statistic_codes::kFrequency, 9);
  Editing locked(LabelBase());
  locked.request.SaveToDictionary = 1;
  Run(
      locked,
      [&](TDialogDriver& d) {
        EXPECT_FALSE(d.IsChecked(V::kSaveId));
        // Nothing can be saved to a read-only database, so the box is locked even though the
        // request asks for saving. The groupings can still be edited, as Add Rest shows.
        EXPECT_FALSE(d.IsEnabled(V::kSaveId));
        EXPECT_TRUE(d.IsEnabled(V::kAddRestId));
        d.Click(IDCANCEL);
      },
      &readOnly);
}

TEST_F(EditVariableDialogTest, EventMarksFollowTheGroupingsIntoTheEventDialog) {
  TTestSessionWindow& window = RateWindow(false);
  // The marks are positions in the list of groupings, counted from 1: "1,3" marks Male and
  // Unknown.
  window.Dialog().Database->GetRatebase()->GetEventLinks().SetString("Sex Events", "1,3");
  Editing editing(LabelBase(), MakeFormat("Sex Events", {{"1", "Male"}, {"2", "Female"}, {"9", "Unknown"}}));
  editing.request.Action = DictUpdateStruct::kModify;
  editing.request.Name = "Sex Events";
  editing.request.CategoryCode = kSirCategory;
  const int result = Run(
      editing,
      [&](TDialogDriver& d) {
        EXPECT_FALSE(d.IsEnabled(V::kCategoryId));
        d.ClickRow(V::kGroupingsId, 0);
        // Deletes the marked Male and adds a new grouping for the same code under another name.
        // The event dialog below shows that the new one, "Men", is marked as well.
        ClickAndPump(d, V::kDeleteId);
        d.SelectItems(V::kValuesId, {0});
        ClickAndPump(d, V::kAddId);
        TypeName(d, "Men");
        d.ClickRow(V::kGroupingsId, 1);
        // The list was Female, Unknown, Men; moving row 1 up puts Unknown first. All three
        // groupings now stand elsewhere than their codes did at the start.
        ClickAndPump(d, V::kUpId);
        EXPECT_EQ(Groupings(d), (Rows{"Unknown", "Female", "Men"}));
        // A cancelled event dialog keeps the editor open and the request as it came.
        ui.ExpectDialog("DictEventVarBox", [](TDialogDriver& events) { events.Click(IDCANCEL); });
        d.Click(IDOK);
        EXPECT_TRUE(d.IsOpen());
        // The marks are returned in Category, so it must stay empty until the event dialog is
        // accepted.
        EXPECT_EQ(editing.request.Category, "");
        ui.ExpectDialog("DictEventVarBox", [](TDialogDriver& events) {
          EXPECT_EQ(Checked(events, TCheckEventDialog::kEventsId), (Rows{"[x] Unknown", "[ ] Female", "[x] Men"}));
          events.Click(IDOK);
        });
        d.Click(IDOK);
      },
      &window);
  ASSERT_EQ(result, IDOK);
  // The text equals the one set at the start but means other positions: 1 is now Unknown and 3 is
  // Men. The marks have moved with the groupings.
  EXPECT_EQ(editing.request.Category, "1,3");
  EXPECT_EQ(LinesOf(editing.format), (Lines{{"9", "Unknown"}, {"2", "Female"}, {"1", "Men"}}));
}

}  // namespace
}  // namespace session_test
