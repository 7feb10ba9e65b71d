// The MP-SIR event-variable dialog on a referent-rate table: a new variable copies the table's event variable, its
// default events come from the request or the table's stored entry, OK stores the name, the events and the Save to
// Dictionary wish; an existing variable keeps its name; the session dialog's command runs it and applies the result.
#include "client/dictionary/check_event_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/dictionary/edit_variable_dialog.h"
#include "client/dictionary/variable_editors.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/prefs/preferences.h"
#include "engine/session/statistic_codes.h"
#include "engine/subset/dict_update.h"
#include "library/formats/qm_format.h"
#include "platform/ui/application.h"
#include "tests/client/dictionary/editor_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using E = TCheckEventDialog;
using Items = std::vector<std::string>;

// Checks how the event-variable dialog turns a request into checked events and back. NewRequest
// builds the request over the rate table's event variable, the dialog edits it, and the tests read
// the result from the request and its format. Event positions in the stored text count from 1,
// while the scripts toggle list items from 0. The last two tests go through the session window's
// command instead, which needs the variable editors installed first and ends with the result
// stored in the rate base.
class CheckEventDialogTest : public EditorFixture {
 protected:
  // A new event variable's request over the rate base's event variable.
  static DictUpdateStruct NewRequest(TTestSessionWindow& window, QmFormat& format, QmFormat& base) {
    TObRatebase& ratebase = *window.Dialog().Database->GetRatebase();
    // The base must be filled before the request is built on it. The request works on the caller's
    // own format, which the dialog fills, so the caller has to keep that object alive as long as
    // the request.
    base = *ratebase.GetFormat(ratebase.GetEventVarName());
    DictUpdateStruct request(format, base);
    request.Kind = DictUpdateStruct::kMerged;
    request.CategoryCode = kSirCategory;
    request.BaseName = ratebase.GetEventVarName();
    return request;
  }
};

TEST_F(CheckEventDialogTest, ANewVariableCopiesTheEventsAndTakesItsDefaultsFromTheRequestOrTheTable) {
  TTestSessionWindow& window = RateWindow(true);
  window.Dialog().Database->GetRatebase()->GetEventLinks().SetString("Events", "true");
  struct Case {
    const char* category;
    Items shown;
  };
  // The numbers are positions among the five events: 1-3,5 checks all but the fourth, Pancreas. In
  // the last case 0 and 7-9 lie outside 1 to 5 and x is no number, so nothing is checked.
  const std::vector<Case> cases = {
      {"1-3,5", {"[x] Oral Cavity", "[x] Stomach", "[x] Colon", "[ ] Pancreas", "[x] Lung"}},
      // "true" and an empty request fall back on the table's entry for "Events", which is "true": no event.
      {"true", {"[ ] Oral Cavity", "[ ] Stomach", "[ ] Colon", "[ ] Pancreas", "[ ] Lung"}},
      {"", {"[ ] Oral Cavity", "[ ] Stomach", "[ ] Colon", "[ ] Pancreas", "[ ] Lung"}},
      {"0,7-9,x", {"[ ] Oral Cavity", "[ ] Stomach", "[ ] Colon", "[ ] Pancreas", "[ ] Lung"}},
  };
  for (const Case& c : cases) {
    QmFormat format;
    QmFormat base;
    DictUpdateStruct request = NewRequest(window, format, base);
    request.Category = c.category;
    E dialog(&window.Dialog(), window.Dialog(), request);
    // The constructor already copies the base's lines into the empty format, before Execute shows
    // anything.
    EXPECT_EQ(format.GetNumLines(), base.GetNumLines()) << "copied at once";
    ui.ExpectDialog("DictEventVarBox", [&](TDialogDriver& d) {
      EXPECT_EQ(d.Dialog().GetCaption(), "MP-SIR Event Variable");
      EXPECT_EQ(d.GetText(E::kNameId), "Events");
      EXPECT_TRUE(d.IsEnabled(E::kNameId));
      EXPECT_EQ(Checked(d, E::kEventsId), c.shown) << c.category;
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.Execute(), IDCANCEL);
    EXPECT_EQ(request.Category, c.category) << "Cancel changes nothing";
  }
  EXPECT_TRUE(ui.Done());
}

TEST_F(CheckEventDialogTest, OkStoresTheNameTheEventsAndTheSaveWish) {
  TTestSessionWindow& window = RateWindow(true);
  QmFormat format;
  QmFormat base;
  DictUpdateStruct request = NewRequest(window, format, base);
  E dialog(&window.Dialog(), window.Dialog(), request);
  ui.ExpectDialog("DictEventVarBox", [&](TDialogDriver& d) {
    EXPECT_TRUE(d.IsChecked(E::kSaveId)) << "the preference's default";
    EXPECT_TRUE(d.IsEnabled(E::kSaveId));
    d.SetText(E::kNameId, "Events");
    // The message box comes up inside the click on OK, so it has to be expected before that click.
    // A refused name leaves the dialog open, and the script goes on with another one.
    ui.ExpectBox(
          "ALERT:\n\nThere is already another Event Variable with the name:\n\tEvents\nPlease select a "
          "different name.",
          "MP-SIR Event Variable")
        .WithType(MB_OK | MB_ICONEXCLAMATION);
    d.Click(IDOK);
    d.SetText(E::kNameId, "a'b");
    ui.ExpectBox(
        "ALERT:\n\nIllegal character in variable name.  Single quotes, tildes, equal signs, square brackets "
        "and periods are not allowed.",
        "MP-SIR Event Variable");
    d.Click(IDOK);
    // The blanks and the tab around the name are trimmed before it is stored, while the blank
    // inside it stays.
    d.SetText(E::kNameId, "  Upper Tract\t");
    d.Click(E::kAllId);
    // All five events are checked, then item 3, counted from 0, is turned off. That is the fourth
    // event, so the stored text is 1-3,5.
    d.ToggleCheck(E::kEventsId, 3);
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_EQ(request.Name, "Upper Tract");
  EXPECT_STREQ(format.GetName(), "Upper Tract");
  EXPECT_EQ(request.Category, "1-3,5");
  EXPECT_EQ(request.SaveToDictionary, 1);

  // Saved with no event checked: every event, so that it reopens with all checked.
  QmFormat format2;
  DictUpdateStruct cleared = NewRequest(window, format2, base);
  // Saving is turned off in the preferences before the second dialog is made, so its box starts
  // unticked and the request ends with 0.
  TPreferences().SetSaveToDict(false);
  E second(&window.Dialog(), window.Dialog(), cleared);
  ui.ExpectDialog("DictEventVarBox", [&](TDialogDriver& d) {
    EXPECT_FALSE(d.IsChecked(E::kSaveId));
    d.SetText(E::kNameId, "Nothing Shown");
    d.Click(E::kClearId);
    d.Click(IDOK);
  });
  EXPECT_EQ(second.Execute(), IDOK);
  EXPECT_EQ(cleared.Category, "1-5");
  EXPECT_EQ(cleared.SaveToDictionary, 0);
  EXPECT_TRUE(ui.Done());
}

TEST_F(CheckEventDialogTest, AnExistingVariableKeepsItsNameAndItsSaveState) {
  TTestSessionWindow& window = RateWindow(true);
  for (const uint8_t saved : {uint8_t{0}, uint8_t{1}}) {
    QmFormat format;
    QmFormat base;
    DictUpdateStruct request = NewRequest(window, format, base);
    // This copy has to follow NewRequest, which is what fills the base. The format then stands for
    // a variable that exists already, with its own lines and name.
    format = base;
    format.SetName("Upper Tract");
    request.Action = DictUpdateStruct::kModify;
    request.Name = "Upper Tract";
    request.Category = "2";
    request.SaveToDictionary = saved;
    E dialog(&window.Dialog(), window.Dialog(), request);
    ui.ExpectDialog("DictEventVarBox", [&](TDialogDriver& d) {
      EXPECT_EQ(d.GetText(E::kNameId), "Upper Tract");
      EXPECT_FALSE(d.IsEnabled(E::kNameId));
      EXPECT_FALSE(d.IsEnabled(E::kSaveId));
      // The box shows the variable's own saved state. Both states are tried, so a box that merely
      // followed the preference would fail one of them.
      EXPECT_EQ(d.IsChecked(E::kSaveId), saved != 0);
      d.Click(IDOK);
    });
    EXPECT_EQ(dialog.Execute(), IDOK);
    EXPECT_EQ(request.Name, "Upper Tract");
    EXPECT_EQ(request.Category, "2");
    EXPECT_EQ(request.SaveToDictionary, saved);
  }
  EXPECT_TRUE(ui.Done());
}

TEST_F(CheckEventDialogTest, AReadOnlyDictionaryClearsAndDisablesSaveToDictionary) {
  AddReadOnlyDatabase();
  TTestSessionWindow& window = SessionWindow(statistic_codes::kMpSir, 9);
  // The rest of the test rests on this: the save box is cleared and disabled because the user file
  // cannot be written, although the request below asks for saving.
  ASSERT_FALSE(window.Dialog().Database->IsUserFileWritable());
  QmFormat format;
  QmFormat base;
  base.SetName("Events");
  // The list shows only the part of the label before the tilde, as the expected item below
  // confirms.
  base.AddLine("1", "Oral Cavity~{main.Primary Site}=1");
  DictUpdateStruct request(format, base);
  request.Kind = DictUpdateStruct::kMerged;
  request.CategoryCode = kSirCategory;
  request.SaveToDictionary = 1;
  E dialog(&window.Dialog(), window.Dialog(), request);
  ui.ExpectDialog("DictEventVarBox", [&](TDialogDriver& d) {
    EXPECT_FALSE(d.IsChecked(E::kSaveId));
    EXPECT_FALSE(d.IsEnabled(E::kSaveId));
    EXPECT_EQ(Checked(d, E::kEventsId), Items{"[x] Oral Cavity"}) << "no rate base: every event";
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_TRUE(ui.Done());
}

TEST_F(CheckEventDialogTest, TheSessionCommandRunsTheDialogAndAppliesItsVariable) {
  // The session command opens its dialogs through the installed editors, so they are set before it
  // runs and taken out again at the end of the test.
  InstallVariableEditors();
  TTestSessionWindow& window = RateWindow(true);
  ui.ExpectDialog("DictEventVarBox", [&](TDialogDriver& d) {
    d.SetText(E::kNameId, "Upper Tract");
    d.Click(E::kClearId);
    // Item 1 counted from 0 is the second event, Stomach, so the link stored for the new variable
    // is 2.
    d.ToggleCheck(E::kEventsId, 1);
    d.Click(IDOK);
  });
  ASSERT_TRUE(window.Dialog().EditUserVariable(nullptr, UserVarStruct::kAdd, false));
  TObRatebase& ratebase = *window.Dialog().Database->GetRatebase();
  EXPECT_NE(ratebase.GetField("Upper Tract", false), nullptr);
  EXPECT_STREQ(ratebase.GetEventLinks().GetString("Upper Tract", ""), "2");

  // Editing it again shows its stored events.
  ui.ExpectDialog("DictEventVarBox", [&](TDialogDriver& d) {
    EXPECT_FALSE(d.IsEnabled(E::kNameId));
    EXPECT_EQ(Checked(d, E::kEventsId)[1], "[x] Stomach");
    EXPECT_EQ(Checked(d, E::kEventsId)[0], "[ ] Oral Cavity");
    d.Click(IDCANCEL);
  });
  // The command returns false when the dialog is cancelled and true when it ends with OK, as in
  // the call above.
  EXPECT_FALSE(window.Dialog().EditUserVariable("Upper Tract", UserVarStruct::kReplace, false));
  SetDictionaryEditors(nullptr);
  EXPECT_TRUE(ui.Done());
}

// Over a grouped base event variable the command runs the variable editor on a copy of the base's groupings, whose
// OK ends in this dialog with the name fixed.
TEST_F(CheckEventDialogTest, TheSessionCommandRunsTheEditorOverAGroupedEventVariable) {
  InstallVariableEditors();
  TTestSessionWindow& window = RateWindow(false);
  ui.ExpectDialog("DictionaryModifyBox", [&](TDialogDriver& d) {
    d.SetText(TEditVariableDialog::kNameId, "Upper Sites");
    d.SelectItems(TEditVariableDialog::kValuesId, {0, 1});
    d.Click(TEditVariableDialog::kAddId);
    // Messages left waiting by the click on Add are handled here, before the label of the new
    // grouping is typed. The second pump does the same for the typed label, before OK reads the
    // groupings.
    TApplication::Current()->PumpWaitingMessages();
    d.TypeLabel(TEditVariableDialog::kGroupingsId, "Upper");
    TApplication::Current()->PumpWaitingMessages();
    // The event dialog opens inside the editor's OK, while the editor's own script is still
    // running. Its script is therefore queued here, just before that click.
    ui.ExpectDialog("DictEventVarBox", [](TDialogDriver& events) {
      EXPECT_EQ(events.GetText(E::kNameId), "Upper Sites");
      EXPECT_FALSE(events.IsEnabled(E::kNameId));
      const Items items = Checked(events, E::kEventsId);
      ASSERT_EQ(items.size(), 18u) << "the base's 16 groupings, all events and the new one";
      EXPECT_EQ(items.front(), "[x] Oral Cavity");
      EXPECT_EQ(items.back(), "[x] Upper");
      events.Click(IDOK);
    });
    d.Click(IDOK);
  });
  ASSERT_TRUE(window.Dialog().EditUserVariable(nullptr, UserVarStruct::kAdd, false));
  TObRatebase& ratebase = *window.Dialog().Database->GetRatebase();
  EXPECT_NE(ratebase.GetField("Upper Sites", false), nullptr);
  // All 18 items were left checked, the new grouping last among them, so they are stored as the
  // single range 1-18.
  EXPECT_STREQ(ratebase.GetEventLinks().GetString("Upper Sites", ""), "1-18");
  SetDictionaryEditors(nullptr);
  EXPECT_TRUE(ui.Done());
}

}  // namespace
}  // namespace session_test
