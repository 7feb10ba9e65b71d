// The find box of a case-listing window: the value boxes each kind of session variable gets, and the searches up
// and down with picked, typed, converted, blank and malformed values.
#include "client/results/ob_find_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/results/mdi_table.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "tests/client/results/table_window_fixture.h"

namespace table_window_test {
namespace {

using D = TObFindDialog;
using Items = std::vector<std::string>;

// Builds a session variable whose base name and shown name may differ; the find box uses the base
// name to reach the groupings of the underlying variable. Each format is a label followed by its
// value text, such as "2", "1,2" or "0-120".
TSessionVar Variable(const char* name, const char* base, int32_t origin,
                     const std::vector<std::pair<const char*, const char*>>& formats) {
  TSessionVar variable(base);
  variable.SetName(name);
  variable.SetOrigin(origin);
  for (const auto& [label, value] : formats) {
    variable.AddFormat(label, value, nullptr);
  }
  return variable;
}

// Writes a small case-listing file with its session, reads both back and opens a window on them,
// so the find box works with what a stored file provides. Rows count from 1 and columns from 0 in
// the checks: Age is column 0, Site 1, Region 2, Stage 3, Code 4 and Name 5.
class FindBoxTest : public TableWindowFixture {
 protected:
  // Four cases: a free-entry age, a merged site, a regrouped stage, a Base11 code and an alphabetic name.
  TMDITable& FindWindow() {
    TSession listing(statistic_codes::kCaseListing);
    listing.AddVariable(Variable("Age", "Age", TSessionVar::kBase, {{"* 000-120", "0-120"}, {"Unknown", "999"}}));
    listing.AddVariable(Variable("Site", "SiteBase", TSessionVar::kMerged, {{"Lung~a", "1"}, {"Breast~b", "2"}}));
    TSessionVar region = Variable("Region", "RegionBase", TSessionVar::kMerged, {{"East~a", "1"}, {"West", "2"}});
    // Region also accepts values outside its two groupings. Its cells hold positions in the format
    // list, so 0 is East, 1 is West and the 2 in the third case is "[OTHER]".
    region.SetAddOther(true);
    listing.AddVariable(region);
    listing.AddVariable(Variable("StageBase", "StageBase", TSessionVar::kBase,
                                 {{" Local ", "1"}, {"Distant", "2"}, {"Unknown", "9"}, {"Any", "1-9"}}));
    // Stage has its own groupings over StageBase, but its cells hold base values. The find box
    // therefore needs both variables to name what a cell may contain.
    listing.AddVariable(
        Variable("Stage", "StageBase", TSessionVar::kUser, {{"Regional", "1,2"}, {"Distant", "2"}, {"Late", "3"}}));
    TSessionVar code = Variable("Code", "Code", TSessionVar::kBase, {});
    code.SetConversion("98");
    listing.AddVariable(code);
    listing.AddVariable(Variable("Name", "Name", TSessionVar::kBase, {}));
    const std::string name = record_test::WriteCaseListFile(
        Path(""), "find", &listing,
        {{"Age", 'N'}, {"Site", 'S'}, {"Region", 'S'}, {"Stage", 'S'}, {"Code", 'S'}, {"Name", 'A', 12}},
        {{"42", "0", "0", "1", "136", "Ann"},
         {"67", "1", "1", "2", "12", "Bob"},
         {"42", "1", "2", "9", "999", "Cy"},
         {"2140000000", "0", "0", "2", "12", "Di"}});
    // A new session receives what the header of the file holds; the one used for writing is not
    // handed to the window.
    TSession session;
    auto file = std::make_unique<CBFFile>();
    EXPECT_EQ(ReadCaseListMatrixHeader(name.c_str(), session, *file), kCaseListOpened);
    return Made(GetShellWindows().MakeTableWindow(Client(), &session, std::move(file), name));
  }
};

TEST_F(FindBoxTest, EachKindOfVariableGetsItsValueBox) {
  struct Case {
    const char* field;
    bool typed;  // the value edit is shown, else the value list
    Items items;
    const char* range;
  };
  // Site and Region show labels cut at the "~", with a blank entry first or "[OTHER]" in its
  // place. Stage joins single-valued labels of its own and of its base variable: Distant appears
  // once, " Local " is trimmed, and "1,2" and "1-9" are left out because one cell cannot hold
  // them. The "*" format of Age becomes the range text instead of a list item.
  const std::vector<Case> cases = {
      {"Age", true, {"Unknown"}, "000-120"},
      {"Site", false, {" ", "Breast", "Lung"}, ""},
      {"Region", false, {"[OTHER]", "East", "West"}, ""},
      {"Stage", false, {"Distant", "Late", "Local", "Unknown"}, ""},
      {"Code", true, {}, " "},
  };
  TMDITable& window = FindWindow();
  ui.ExpectDialog("FindField", [&cases](TDialogDriver& dialog) {
    EXPECT_EQ(dialog.GetText(D::kFieldId), "Age") << "the field of the pending column";
    EXPECT_EQ(dialog.GetItems(D::kFieldId), (Items{"Age", "Code", "Name", "Region", "Site", "Stage"}));
    EXPECT_TRUE(dialog.IsChecked(D::kDownId));
    for (const Case& c : cases) {
      dialog.SelectString(D::kFieldId, c.field);
      const int shown = c.typed ? D::kValueEditId : D::kValueListId;
      EXPECT_TRUE(dialog.IsVisible(shown)) << c.field;
      EXPECT_FALSE(dialog.IsVisible(c.typed ? D::kValueListId : D::kValueEditId)) << c.field;
      EXPECT_EQ(dialog.GetItems(shown), c.items) << c.field;
      EXPECT_EQ(dialog.GetText(D::kRangeId), c.range) << c.field;
      if (!c.typed) {
        EXPECT_EQ(dialog.GetSelIndex(shown), 0) << c.field;
      }
    }
    // Looking through the fields and cancelling must not mark the layout as changed, or closing
    // the window would ask about saving.
    dialog.Click(IDCANCEL);
  });
  Command(W::kFind);
  EXPECT_FALSE(window.Grid().IsLayoutModified());
}

TEST_F(FindBoxTest, FindAndFindNextWalkTheMatchesUpAndDown) {
  TMDITable& window = FindWindow();
  TDataTable& grid = window.Grid();
  struct Step {
    const char* field;
    const char* value;  // picked from the list, or typed when the field takes typed values
    int button;
    bool up;
    int32_t row;  // the current row afterwards
    const char* message;
  };
  const char* none = "ALERT:\n\nNo matches were found.";
  // Find starts again from the end of the table that the direction gives, while Find Next goes on
  // from the current row. So "67" is found in row 2 although the search before it ended in row 3.
  // Searches that fail or are refused leave the current row alone. An empty Age finds row 4,
  // stored as 2140000000, and the typed code "0123" is converted before it is compared and finds
  // row 1, stored as 136.
  const std::vector<Step> steps = {
      {"Stage", "Distant", D::kFindId, false, 2, nullptr},
      {"Stage", "Distant", D::kFindNextId, false, 4, nullptr},
      {"Stage", "Distant", D::kFindNextId, false, 4, nullptr},  // a beep
      {"Stage", "Distant", D::kFindId, true, 4, nullptr},
      {"Stage", "Distant", D::kFindNextId, true, 2, nullptr},
      {"Stage", "Unknown", D::kFindId, false, 3, nullptr},
      {"Stage", "Late", D::kFindId, false, 3, none},
      {"Site", "Breast", D::kFindId, true, 3, nullptr},
      {"Region", "[OTHER]", D::kFindId, false, 3, nullptr},
      {"Age", "67", D::kFindId, false, 2, nullptr},
      {"Age", "", D::kFindId, false, 4, nullptr},
      {"Age", "5", D::kFindId, false, 4, none},
      {"Age", "abc", D::kFindId, false, 4,
       "ALERT:\n\nEnter a single value in the range of 000-120, or choose a format from the list."},
      {"Code", "0123", D::kFindId, false, 1, nullptr},
      {"Code", "12x4", D::kFindId, false, 1, "ALERT:\n\nEnter a single value in the range of  ."},
      {"Name", "", D::kFindId, false, 1, "ALERT:\n\nField type not supported."},
  };
  ui.ExpectDialog("FindField", [&](TDialogDriver& dialog) {
    for (const Step& step : steps) {
      const std::string trace = std::string(step.field) + " " + step.value;
      dialog.SelectString(D::kFieldId, step.field);
      // The visible value box tells whether the field takes typed text or a choice from the list.
      if (dialog.IsVisible(D::kValueEditId)) {
        dialog.SetText(D::kValueEditId, step.value);
      } else {
        dialog.SelectString(D::kValueListId, step.value);
      }
      // The dialog stays open for all steps, so the direction is set each time and does not carry
      // over from the step before.
      dialog.Click(step.up ? D::kUpId : D::kDownId);
      if (step.message != nullptr) {
        ui.ExpectBox(step.message, "Find").WithType(MB_OK | MB_ICONEXCLAMATION).Answer(IDOK);
      }
      dialog.Click(step.button);
      EXPECT_EQ(grid.GetCurrentRow(), step.row) << trace;
      EXPECT_TRUE(dialog.IsOpen()) << trace;
    }
    // The last step, on Name, is refused before it moves anything, so the column is still that of
    // Code.
    EXPECT_EQ(grid.GetCurrentColumn(), 4) << "the column of the field searched last";
    dialog.Click(IDCANCEL);
  });
  Command(W::kFind);
}

TEST_F(FindBoxTest, UpWithoutACurrentCellStartsAtTheLastRow) {
  TMDITable& window = FindWindow();
  TDataTable& grid = window.Grid();
  // Find Next normally goes on from the current cell. Without one, going up has to begin at the
  // last row and test that row too: Lung is in rows 1 and 4, and the answer must be 4.
  grid.ClearCurrentCell();
  ui.ExpectDialog("FindField", [&grid](TDialogDriver& dialog) {
    dialog.SelectString(D::kFieldId, "Site");
    dialog.SelectString(D::kValueListId, "Lung");
    dialog.Click(D::kUpId);
    dialog.Click(D::kFindNextId);
    EXPECT_EQ(grid.GetCurrentRow(), 4);
    EXPECT_EQ(grid.GetCurrentColumn(), 1);
    dialog.Click(IDCANCEL);
  });
  Command(W::kFind);
}

}  // namespace
}  // namespace table_window_test
