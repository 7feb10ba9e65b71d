// The MP-SIR Statistic page: the output type that reshapes the dialog, the confidence level and method, the records
// a frequency counts, and the events of interest checked before a run.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <string>
#include <vector>

#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/mpsir/sir_statistic_page.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/mpsir/sir_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using S = TSIRStatisticPage;

// Helpers that reach the Statistic page through the dialog and read its controls by ID, so the
// checks look at the widgets a user sees, while the stored result is read from dialog.Session.
class SIRStatisticTest : public SIRFixture {
 protected:
  // The cast is unchecked: index 5 has to stay the Statistic page's place among the dialog's
  // pages. Selecting the page also makes it the current tab.
  static S& Page(TSIRDialog& dialog) {
    dialog.SelectPage(5);
    return static_cast<S&>(*dialog.GetPage(5));
  }
  // The ID must belong to a check box or radio button. For another kind of widget qobject_cast
  // gives null, which is dereferenced at once.
  static bool Checked(TDialog& page, int id) {
    return qobject_cast<QAbstractButton*>(page.GetControlWidget(id))->isChecked();
  }
  // Qt also reports a control as disabled when a widget that contains it is disabled.
  static bool Enabled(TDialog& page, int id) { return page.GetControlWidget(id)->isEnabled(); }
};

TEST_F(SIRStatisticTest, ANewSessionHasTheExactMethodAt95AndTheApproximateMethodPutsBack95) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  S& page = Page(dialog);
  TDialogDriver d(page);
  EXPECT_TRUE(Checked(page, S::kSirTablesId));
  EXPECT_TRUE(Checked(page, S::kExactId));
  EXPECT_EQ(d.GetText(S::kLevelId), "95");
  EXPECT_FALSE(page.IsModified());
  // The level leaves 95 first, otherwise finding 95 after the click on Approximate would prove
  // nothing.
  d.SetText(S::kLevelId, "90");
  d.Click(S::kApproximateId);
  EXPECT_EQ(d.GetText(S::kLevelId), "95");
  // A list of levels passes the edit's check and the first is stored.
  d.SetText(S::kLevelId, "90,95");
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kConfidenceLevel), 90);
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kExactMethod), 0);
  // Output types as these tests use them: 0 is SIR tables, 1 a case listing, 2 frequencies.
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kOutputTableType), 0);
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kLimitToEvents), 0);
}

TEST_F(SIRStatisticTest, FrequenciesCountTheRecordsChosenAndRefuseANonIndexCountWithoutAKind) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  S& page = Page(dialog);
  TDialogDriver d(page);
  EXPECT_FALSE(Enabled(page, S::kIndexOnlyId));
  d.Click(S::kFrequenciesId);
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kOutputTableType), 2) << "written at once";
  EXPECT_TRUE(Enabled(page, S::kIndexOnlyId));
  EXPECT_FALSE(Enabled(page, S::kLevelId));
  EXPECT_TRUE(Checked(page, S::kIndexOnlyId));
  EXPECT_FALSE(Enabled(page, S::kEventRecordsId));
  // Choosing Non-Index fills in a usable start: Event records checked and the events "1,2,3+". The
  // two clicks that follow build on it.
  d.Click(S::kNonIndexId);
  EXPECT_TRUE(Checked(page, S::kEventRecordsId));
  EXPECT_EQ(d.GetText(S::kEventsOfInterestId), "1,2,3+");
  EXPECT_TRUE(page.IsCountChecked(S::kEventRecordCount));
  EXPECT_FALSE(page.IsCountChecked(S::kIndexRecordCount));
  d.Click(S::kPriorRecordsId);
  d.Click(S::kRowPercentagesId);
  ASSERT_TRUE(dialog.StorePages(true));
  // The record kinds are stored as separate flags, so Prior joins Event instead of replacing it,
  // and the untouched Non-Event kind stays 0.
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kIndexOnlyForFrequency), 0);
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kEventRecordsForFrequency), 1);
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kPriorRecordsForFrequency), 1);
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kNonEventRecordsForFrequency), 0);
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kPercentagesDimension), 1);
  EXPECT_STREQ(dialog.Session.GetSpecialString(special_strings::kMpSirFrequencyEventVar), "1,2,3+");

  // A session that arrives counting non-index records of no kind is refused at the store.
  TSession session = Stored();
  session.SetParameter(mpsir_parameters::kOutputTableType, 2);
  session.SetParameter(mpsir_parameters::kEventRecordsForFrequency, 1);
  TSIRDialog& other = SIRWindow(&session).SIR();
  S& otherPage = Page(other);
  // The session arrived with Event records as its one chosen kind, so this click clears the box
  // and leaves none.
  TDialogDriver(otherPage).Click(S::kEventRecordsId);
  // The box has to be announced before StorePages, which raises it and waits for the answer.
  ui.ExpectBox("Must select a type of Non-Index record to count.", "Save Session")
      .WithType(MB_OK | MB_ICONEXCLAMATION)
      .Answer(IDOK);
  EXPECT_FALSE(other.StorePages(true));
  EXPECT_TRUE(ui.Done());
}

TEST_F(SIRStatisticTest, ASeparateEventDateCountsOnlyTheIndexRecord) {
  // The database settings change before the window opens, so that the dialog starts with a
  // separate event date.
  EditSampleIni([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("EventDateYearVar1", "Year of Birth"); });
  TSession session = Stored();
  session.SetParameter(mpsir_parameters::kOutputTableType, 2);
  // The session asks for event records and names events, which a separate event date rules out.
  // The page must override it: Index Only is checked, and Non-Index is both cleared and disabled.
  session.SetParameter(mpsir_parameters::kEventRecordsForFrequency, 1);
  session.SetSpecialString(special_strings::kMpSirFrequencyEventVar, "1,2");
  TSIRDialog& dialog = SIRWindow(&session).SIR();
  S& page = Page(dialog);
  EXPECT_TRUE(Checked(page, S::kIndexOnlyId));
  EXPECT_FALSE(Checked(page, S::kNonIndexId));
  EXPECT_FALSE(Enabled(page, S::kNonIndexId));
  EXPECT_FALSE(Checked(page, S::kEventRecordsId));
}

TEST_F(SIRStatisticTest, ADatabaseWithoutCaseListingsTurnsAListingIntoSirTables) {
  EditSampleIni([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("DisableMPSIRCaseList", "true"); });
  TSession session = Stored();
  session.SetParameter(mpsir_parameters::kOutputTableType, 1);
  session.SetParameter(mpsir_parameters::kLimitToEvents, 1);
  TSIRDialog& dialog = SIRWindow(&session).SIR();
  S& page = Page(dialog);
  EXPECT_TRUE(Checked(page, S::kSirTablesId));
  EXPECT_FALSE(Checked(page, S::kCaseListingId));
  EXPECT_FALSE(Enabled(page, S::kCaseListingId));
  EXPECT_FALSE(Checked(page, S::kLimitToEventsId));
  // No StorePages ran, so opening the dialog and its page has already corrected the session
  // itself, not just the controls.
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kOutputTableType), 0);
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kLimitToEvents), 0);
}

TEST_F(SIRStatisticTest, TheEventsOfInterestAreCheckedBeforeARun) {
  struct Case {
    const char* text;
    const char* message;
  };
  // A null message marks a list that must pass. In "3+,4" the open range already holds 4, and
  // "1-3,2" repeats 2. "2,1" repeats nothing but is out of order, and gets the overlap text too. A
  // malformed piece such as "3-1" gets the first sentence alone.
  const std::vector<Case> cases = {
      {"1,2,3+", nullptr},
      {"3+", nullptr},
      {"1-2,4-6,7+", nullptr},
      {"50", nullptr},
      {"3+,4",
       "The value \"3+,4\" is not a valid list of Events of Interest.\nThe list can not include overlapping values."},
      {"2,1",
       "The value \"2,1\" is not a valid list of Events of Interest.\nThe list can not include overlapping values."},
      {"1-3,2",
       "The value \"1-3,2\" is not a valid list of Events of Interest.\nThe list can not include overlapping values."},
      {"3-1", "The value \"3-1\" is not a valid list of Events of Interest."},
      {"1,,3", "The value \"1,,3\" is not a valid list of Events of Interest."},
      // The calculation numbers events up to 50.
      {"1,51+", "The value \"1,51+\" is not a valid list of Events of Interest."},
      // What the run cannot read: a range open at its end, and a piece without a number.
      {"1-3+", "The value \"1-3+\" is not a valid list of Events of Interest."},
      {"+", "The value \"+\" is not a valid list of Events of Interest."},
      {"", "No Events of Interest specified for the table variable, Event Number."},
  };
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  S& page = Page(dialog);
  TDialogDriver d(page);
  d.Click(S::kFrequenciesId);
  d.Click(S::kNonIndexId);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    d.SetText(S::kEventsOfInterestId, c.text);
    // Storing accepts even a bad list. The refusal belongs to VerifySession, so a failure here is
    // a different fault from the one under test.
    ASSERT_TRUE(dialog.StorePages(true));
    // Leaving for page 0 makes the last check meaningful: the tab can be 5 again only if the
    // refusal moved the user there.
    dialog.SelectPage(0);
    if (c.message != nullptr) {
      // An empty list has its own box title, since nothing was typed that could be invalid.
      ui.ExpectBox(c.message, *c.text == '\0' ? "Events of Interest" : "Invalid Events of Interest")
          .WithType(MB_OK | MB_ICONEXCLAMATION)
          .Answer(IDOK);
    }
    EXPECT_EQ(dialog.VerifySession(), c.message == nullptr);
    EXPECT_TRUE(ui.Done());
    // A refusal leaves the user on the Statistic tab.
    EXPECT_EQ(dialog.GetTab()->Current, c.message == nullptr ? 0 : 5);
  }
}

}  // namespace
}  // namespace session_test
