// The MP-SIR Events page over the sample database's referent rate table: the analysis type and the exit points,
// the event variable and its default events, and the event variable the page stores and restores.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <functional>
#include <string>
#include <vector>

#include "client/sessionui/mpsir/sir_events_page.h"
#include "client/shell/repeat_warning.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/variable_format.h"
#include "library/core/qm_set.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/mpsir/sir_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using E = TSIREventsPage;

// Compared in full with the message of the box, line breaks included, so a change of wording has
// to be made in both places. The test that uses it also checks that the page really sets the two
// exit points the text announces.
constexpr const char* kNotice =
    "WARNING!\n\nThe Exit Point default settings for Single Outcome Analysis have changed as of Orbalux version "
    "6.4.0.\n\nThe default Exit Point is now \"Exit at Any Event in Rate File\"\ninstead of \"Exit at Events "
    "Selected for Display\".\n\n\"Early Exit at Next Malignant Tumor\" has been added as a new option and is on by "
    "default.";

// The helpers read the Qt widgets behind the page's controls, so the tests check what a user would
// see rather than the page's internal state. Input goes through TDialogDriver, and what the page
// stores is read from the dialog's session after StorePages.
class SIREventsTest : public SIRFixture {
 protected:
  // Brings the Events tab to the front and returns its page. Tabs count from 0, so 4 is the fifth.
  // The cast is unchecked: if the order of the tabs changes, this number must change with it.
  static E& Page(TSIRDialog& dialog) {
    dialog.SelectPage(4);
    return static_cast<E&>(*dialog.GetPage(4));
  }
  // The id must belong to a check box or radio button; for another kind of control the cast gives
  // null and the call crashes.
  static bool Checked(TDialog& page, int id) {
    return qobject_cast<QAbstractButton*>(page.GetControlWidget(id))->isChecked();
  }
  static bool Enabled(TDialog& page, int id) { return page.GetControlWidget(id)->isEnabled(); }
  static std::string Chosen(TDialog& page) {
    return qobject_cast<QComboBox*>(page.GetControlWidget(E::kVariableId))->currentText().toStdString();
  }
  // The numbers (from 1) of the checked events.
  static std::vector<int> CheckedEvents(E& page) {
    auto& list = *static_cast<TCheckList*>(page.ChildWithId(E::kEventsId));
    std::vector<int> checked;
    for (int k = 0; k < list.GetCount(); ++k) {
      if (list.GetItem(k)->IsChecked()) {
        // List items count from 0 and events from 1: items 0 and 2 checked give the events 1 and
        // 3.
        checked.push_back(k + 1);
      }
    }
    return checked;
  }
  // Both ends are included: Range(1, 16) gives sixteen numbers. A from greater than to gives an
  // empty list.
  static std::vector<int> Range(int from, int to) {
    std::vector<int> numbers;
    for (int n = from; n <= to; ++n) {
      numbers.push_back(n);
    }
    return numbers;
  }
  // A user's event variable of the rate base with count events and the event list, unsaved.
  static void AddEventVariable(TSIRDialog& dialog, const char* name, int count, const char* events) {
    UserVarStruct definition;
    definition.name = name;
    definition.eventText = events;
    definition.specialKind = UserVarStruct::kMpSirEvent;
    definition.format.SetName(name);
    // Value n is also the n-th line, so an event's number, its value and its "Site n" label all
    // agree.
    for (int n = 1; n <= count; ++n) {
      definition.format.AddLine(std::to_string(n).c_str(), ("Site " + std::to_string(n)).c_str());
    }
    // On failure this leaves only the helper, not the calling test. The variable goes straight
    // into the rate base, so a page that is already open lists it only after UpdateEventVariables.
    ASSERT_TRUE(dialog.Database->GetRatebase()->RegisterVariable(definition));
  }
};

// The sample table has 16 events. A new session starts with multiple outcomes, for which the exit
// points are disabled. The rate file's own variable can be neither modified nor deleted, but a new
// one can be created.
TEST_F(SIREventsTest, ANewSessionShowsTheRateFilesOwnEventVariableWithEveryEventChecked) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  E& page = Page(dialog);
  TObRatebase& ratebase = *dialog.Database->GetRatebase();
  EXPECT_EQ(Chosen(page), ratebase.GetEventVarName().GetCString());
  EXPECT_EQ(page.GetDlgItemText(E::kVariableLabelId), "Event Variable  (original):");
  EXPECT_EQ(CheckedEvents(page), Range(1, 16));
  EXPECT_EQ(page.GetDlgItemText(E::kEventsLabelId), "Events (16 of 16 Selected for Display):");
  EXPECT_TRUE(Checked(page, E::kMultipleId));
  EXPECT_FALSE(Enabled(page, E::kExitAnyId));
  EXPECT_FALSE(Enabled(page, E::kModifyId));
  EXPECT_FALSE(Enabled(page, E::kDeleteId));
  EXPECT_TRUE(Enabled(page, E::kCreateId));
}

// The referent rates page closes the rate base when its table goes (or cannot be read) while the Events page still
// lists the event variables: the page stores no event variable, and the run is refused for want of one.
TEST_F(SIREventsTest, AClosedRateBaseStoresNoEventVariableAndTheRunIsRefused) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  // Shows the page first, so that it has listed the event variables before the rate base is closed
  // beneath it.
  Page(dialog);
  dialog.Database->CloseRatebase();
  // Storing succeeds even without a rate base; the refusal comes only from VerifySession below.
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_STREQ(dialog.Session.GetSpecialString(special_strings::kMpSirEventVar), "");
  // Expected boxes are queued before the call that raises them, because the box is answered while
  // that call is still running.
  ui.ExpectBox("ERROR:\n\nThe Event Variable was not defined.\n", "Execute").Answer(IDOK);
  EXPECT_FALSE(dialog.VerifySession());
  EXPECT_TRUE(ui.Done());
}

TEST_F(SIREventsTest, TheOwnEventVariableChecksTheBaseGroupingsAndTheEventsTheRateBaseAdded) {
  // Two values of the database that the table's groupings leave out: the rate base adds them and "All Events".
  EditSampleFormats([](QmIniFile& formats) {
    // The sample's 16 groupings do not cover the values 17 and 18, which is what makes the rate
    // base add groupings when the table is opened.
    formats.GetSection("Format=Primary Site")->SetString("17", "Unknown Primary");
    formats.GetSection("Format=Primary Site")->SetString("18", "Ill-defined Sites");
  });
  // The alert comes up while the window opens the table, so it must be queued before SIRWindow is
  // called.
  ui.ExpectBox(
        "ALERT:\n\nThe following groupings from the cohort database have been added to the Event "
        "Variable:\n\nUnknown Primary\nIll-defined Sites\n\nAn additional grouping of \"All Events\" has also "
        "been added.\nThis grouping includes all of the original events plus those added above.",
        "Open Referent Rate Table")
      .Answer(IDOK);
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  E& page = Page(dialog);
  EXPECT_TRUE(ui.Done());
  // Two groupings for the added values and one for "All Events".
  EXPECT_EQ(dialog.Database->GetRatebase()->GetValueLineCount(), 3);
  // The 16 groupings of the table and the 3 added ones, all checked: 16 + 3 = 19.
  EXPECT_EQ(CheckedEvents(page), Range(1, 19));
  TDialogDriver d(page);
  d.Click(E::kNoneId);
  EXPECT_EQ(page.GetDlgItemText(E::kEventsLabelId), "Events (0 of 19 Selected for Display):");
  d.Click(E::kAllId);
  EXPECT_EQ(page.GetDlgItemText(E::kEventsLabelId), "Events (19 of 19 Selected for Display):");
}

TEST_F(SIREventsTest, AUsersEventVariableChecksTheEventsItsListNames) {
  struct Case {
    const char* events;
    std::vector<int> checked;
  };
  // With ten events, "1-3,7,0,99" checks 1, 2, 3 and 7: the range is expanded, and 0 and 99 are
  // dropped because they lie outside 1 to 10. The other two lists check all ten events.
  const std::vector<Case> cases = {{"1-3,7,0,99", {1, 2, 3, 7}}, {"true", Range(1, 10)}, {"", Range(1, 10)}};
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  E& page = Page(dialog);
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    // The variables of all the cases stay in the same rate base, so each gets its own name, "Sites
    // 1" to "Sites 3", for the selection below to find the right one.
    const std::string name = "Sites " + std::to_string(++made);
    AddEventVariable(dialog, name.c_str(), 10, c.events);
    // The variable was registered behind the page's back; without this refresh the combo box would
    // have no such entry to select.
    page.UpdateEventVariables();
    TDialogDriver(page).SelectString(E::kVariableId, name);
    EXPECT_EQ(CheckedEvents(page), c.checked);
    EXPECT_EQ(page.GetDlgItemText(E::kVariableLabelId), "Event Variable  (unsaved):");
    EXPECT_EQ(page.GetDlgItemText(E::kEventsLabelId),
              "Events (" + std::to_string(c.checked.size()) + " of 10 Selected for Display):");
    EXPECT_TRUE(Enabled(page, E::kModifyId));
    EXPECT_TRUE(Enabled(page, E::kDeleteId));
  }
}

// Single outcome can be forced by the database's ini key or by the session of the referent-rate
// table. Either way the page must show the same state and store the same two zeros.
TEST_F(SIREventsTest, AForcedSingleOutcomeDisablesMultipleAndStoresZero) {
  struct Case {
    const char* what;
    // The referent-rate table's session edited (null: the sample's table).
    std::function<void(TSession&)> rates;
    const char* forceKey;
  };
  const std::vector<Case> cases = {
      {"the database's key", nullptr, "true"},
      {"a referent-rate table selecting the first matching record",
       [](TSession& s) { s.SetParameter(mpsir_parameters::kSelectionType, 2); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's index, taken from its address in the vector, makes the names "rates0" and
    // "rates1". This works only while c is a reference; a copy would have an unrelated address.
    const std::string name = "rates" + std::to_string(&c - cases.data());
    // An empty function tests as false, so a user location is made only for the case that edits
    // the table.
    const std::string users = c.rates ? UserLocation(name, {{50000, "Edited"}}, c.rates) : std::string();
    EditSampleIni([&c](QmIniFile& ini) {
      QmIniSection& section = *ini.GetSection("Database 1");
      // Both keys are written in each round, so the second case cannot pass on the strength of the
      // "true" set by the first.
      section.SetString("MPSIRForceSingleOutcome", c.forceKey);
      section.SetString("ReferentRateTableID", c.rates ? "50000" : "");
    });
    UseLocations(c.rates ? std::vector<std::string>{users} : std::vector<std::string>{});
    TSIRDialog& dialog = SIRWindow(nullptr).SIR();
    E& page = Page(dialog);
    EXPECT_TRUE(Checked(page, E::kSingleId));
    EXPECT_FALSE(Enabled(page, E::kMultipleId));
    EXPECT_TRUE(Checked(page, E::kExitAnyId));
    ASSERT_TRUE(dialog.StorePages(true));
    EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kMultipleOutcome), 0);
    // Agrees with the page's checked "any event" exit point; 1 would mean exit at the events
    // selected for display.
    EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kExitAtEvent), 0);
  }
}

TEST_F(SIREventsTest, AMergedEventVariableNamingTheSexVariableStoresThatSexIsIncluded) {
  struct Case {
    const char* statement;
    int32_t sexIncluded;
  };
  // The statements differ only in naming Sex. The first also spans two lines, joined by "~", so it
  // exercises the splitting below.
  const std::vector<Case> cases = {{"{main.Sex} = 2~AND {main.Primary Site} = 1", 1}, {"{main.Primary Site} = 1", 0}};
  EditSampleIni([](QmIniFile& ini) {
    // Tells the database which variable is the sex variable; it is the name that the first
    // statement uses.
    ini.GetSection("Database 1")->SetString("SexVar", "Sex");
    ini.GetSection("Database 1")->SetString("ReferentRateTableID", "50000");
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    // The table's event variable merged: each grouping's label carries its statement after a "~", one "~" a line,
    // and its raw label the statement's lines as a session stores them.
    const auto merge = [&c](TSession& rates) {
      const std::string own = rates.GetSpecialString(special_strings::kMpSirEventVar);
      // The name is the part before the first "~". Without a "~", find gives npos and substr
      // returns the whole string.
      TSessionVar* event = rates.GetVariable(own.substr(0, own.find('~')).c_str());
      ASSERT_NE(event, nullptr);
      event->SetOrigin(TSessionVar::kMerged);
      for (int32_t k = 0; k < event->GetNumFormats(); ++k) {
        TVariableFormat& grouping = *event->GetFormat(k);
        const std::string statement =
            k == 0 ? c.statement : "{main.Primary Site} = " + std::string(grouping.GetValue());
        std::string lines = statement;
        // Resuming the search at the same position is fine, since the inserted line break contains
        // no "~". The first case's statement becomes "{main.Sex} = 2", a line break, and "AND
        // {main.Primary Site} = 1".
        for (size_t at = lines.find('~'); at != std::string::npos; at = lines.find('~', at)) {
          lines.replace(at, 1, "\r\n");
        }
        grouping.SetRawLabel(lines.c_str());
        grouping.SetLabel((std::string(grouping.GetLabel()) + "~" + statement).c_str());
      }
    };
    // The expected flag differs between the cases, so the locations are "merged1" and "merged0"
    // and the tables do not overwrite each other.
    UseLocations({UserLocation("merged" + std::to_string(c.sexIncluded), {{50000, "Merged"}}, merge)});
    TSIRDialog& dialog = SIRWindow(nullptr).SIR();
    // Only brings the Events page up; the test needs nothing from it but what StorePages then
    // writes.
    Page(dialog);
    ASSERT_TRUE(dialog.Database->GetRatebase()->IsEventVarMerged());
    ASSERT_TRUE(dialog.StorePages(true));
    EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kSexInEventVariable), c.sexIncluded);
    const TSessionVar* event =
        dialog.Session.GetVariable(dialog.Session.GetSpecialString(special_strings::kMpSirEventVar));
    ASSERT_NE(event, nullptr);
    // The stored event variable keeps the merged origin of the table's variable; an ordinary one
    // is stored as kUser, as the restoring test below checks.
    EXPECT_EQ(event->GetOrigin(), TSessionVar::kMerged);
  }
}

TEST_F(SIREventsTest, SwitchingToSingleOutcomeShowsTheNoticeAndSetsTheExitPoints) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  E& page = Page(dialog);
  TDialogDriver d(page);
  // Two rounds show that the notice returns on each switch to single outcome until it is turned
  // off, and that the exit points are set afresh after multiple outcome has cleared them.
  for (int round = 0; round < 2; ++round) {
    ui.ExpectDialog("WarningRepeatBox", [](TDialogDriver& box) {
      EXPECT_EQ(box.Dialog().GetCaption(), "New Default Settings");
      EXPECT_EQ(static_cast<TWarningRepeatDlg&>(box.Dialog()).GetMessage(), kNotice);
      box.Click(IDOK);
    });
    d.Click(E::kSingleId);
    EXPECT_TRUE(ui.Done());
    EXPECT_TRUE(Checked(page, E::kExitAnyId));
    EXPECT_FALSE(Checked(page, E::kExitDisplayId));
    EXPECT_TRUE(Checked(page, E::kEarlyMalignantId));
    d.Click(E::kMultipleId);
    // Going back to multiple outcome clears the exit points as well as disabling them, so no
    // setting of the single analysis stays checked.
    EXPECT_FALSE(Checked(page, E::kEarlyMalignantId));
    EXPECT_FALSE(Checked(page, E::kExitAnyId));
    EXPECT_FALSE(Enabled(page, E::kExitAnyId));
  }
  // Switched off, the notice stays away.
  ui.ExpectDialog("WarningRepeatBox", [](TDialogDriver& box) {
    // Ticks the box's own check box before closing it with OK, which is what turns the notice off
    // for later switches.
    box.Click(TWarningRepeatDlg::kCheckBoxId);
    box.Click(IDOK);
  });
  // One box is queued for two switches to single outcome: the first switch uses it up and the
  // second must bring up none.
  d.Click(E::kSingleId);
  d.Click(E::kMultipleId);
  d.Click(E::kSingleId);
  EXPECT_TRUE(ui.Done());
  d.Click(E::kExitDisplayId);
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kMultipleOutcome), 0);
  // The "display" exit point chosen above is stored as 1.
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kExitAtEvent), 1);
  // Never clicked in this test: the early exit was switched on by the change to single outcome and
  // is stored as such.
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kStopAtMalignantTumor), 1);
}

TEST_F(SIREventsTest, EarlyExitWithoutCriteriaStoresTheFlagAndNoSubset) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  E& page = Page(dialog);
  TDialogDriver d(page);
  EXPECT_FALSE(Enabled(page, E::kEditCriteriaId));
  d.Click(E::kEarlyCriteriaId);
  EXPECT_TRUE(Enabled(page, E::kEditCriteriaId));
  // Choosing the option allows editing the criteria, but there are none yet, so there is nothing
  // to clear.
  EXPECT_FALSE(Enabled(page, E::kClearCriteriaId));
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kStopAtMatchingRecord), 1);
  // The flag alone is stored; an empty subset is not created for criteria that were never entered.
  EXPECT_EQ(dialog.Session.GetSubset(12, 0), nullptr);
}

TEST_F(SIREventsTest, TheStoredEventVariableIsRestoredWhileTheFormatMatches) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  E& page = Page(dialog);
  TObRatebase& ratebase = *dialog.Database->GetRatebase();
  auto& list = *static_cast<TCheckList*>(page.ChildWithId(E::kEventsId));
  // Items count from 0, so this and the next line uncheck the events 2 and 5, the two numbers
  // missing from the lists below.
  list.GetItem(1)->Uncheck();
  list.GetItem(4)->Uncheck();
  ASSERT_TRUE(dialog.StorePages(true));
  TSession& session = dialog.Session;
  const std::string own = ratebase.GetEventVarName().GetCString();
  // The suffix keeps the stored event variable apart from the base variable, which the session
  // also holds under its own name, as checked further down.
  EXPECT_EQ(std::string(session.GetSpecialString(special_strings::kMpSirEventVar)), own + " (Event Variable)");
  const TSessionVar* event = session.GetVariable((own + " (Event Variable)").c_str());
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->GetType(), TSessionVar::kMpSirEvent);
  EXPECT_EQ(event->GetDimension(), TSessionVar::kNotApplicable);
  EXPECT_EQ(event->GetOrigin(), TSessionVar::kUser);
  EXPECT_STREQ(event->GetBaseName(), ratebase.GetEventBaseName().GetCString());
  EXPECT_EQ(event->GetNumFormats(), 16);
  EXPECT_EQ(event->GetMaxValue(), 16);
  ASSERT_NE(event->GetEvents(), nullptr);
  std::vector<int> events;
  // Members of the set are numbered from 1, like the events, so the loop includes the upper bound.
  for (int k = 1; k <= event->GetEvents()->GetNumRecords(); ++k) {
    if (event->GetEvents()->GetIsInSet(k)) {
      events.push_back(k);
    }
  }
  EXPECT_EQ(events, (std::vector<int>{1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  EXPECT_NE(session.GetVariable(ratebase.GetEventBaseName().GetCString()), nullptr);
  EXPECT_EQ(session.GetParameter(mpsir_parameters::kSexInEventVariable), 0);

  // A separate copy, so the changes made below do not touch the first dialog's session.
  TSession stored = session;
  stored.SetParameter(mpsir_parameters::kModified, 1);
  E& reopened = Page(SIRWindow(&stored).SIR());
  EXPECT_EQ(CheckedEvents(reopened), (std::vector<int>{1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  // Restoring the stored choice must not count as a change by the user.
  EXPECT_FALSE(reopened.IsModified());

  // Another grouping: the variable is not restored and the defaults show.
  stored.GetVariable((own + " (Event Variable)").c_str())->GetFormat(0)->SetLabel("Changed");
  // Changing one label, with the values untouched, is enough to break the match. Events 2 and 5
  // are checked again, so the stored selection is dropped as a whole and not carried over in part.
  EXPECT_EQ(CheckedEvents(Page(SIRWindow(&stored).SIR())), Range(1, 16));
}

}  // namespace
}  // namespace session_test
