// The MP-SIR Output page: the decimal places from the session, the user's preference or 2, the controls the output
// type leaves, the preference kept by Set Default, and the historic compatibility option.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <string>
#include <vector>

#include "client/sessionui/mpsir/sir_output_page.h"
#include "client/sessionui/mpsir/sir_statistic_page.h"
#include "engine/prefs/preferences.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "tests/client/sessionui/mpsir/sir_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using O = TSIROutputPage;
using S = TSIRStatisticPage;

class SIROutputTest : public SIRFixture {
 protected:
  // Selects index 7 before returning it, so a test acts on the current page. The static_cast
  // checks nothing, so the index must stay that of the Output page.
  static O& Page(TSIRDialog& dialog) {
    dialog.SelectPage(7);
    return static_cast<O&>(*dialog.GetPage(7));
  }
  static std::string Decimals(TDialog& page) {
    return qobject_cast<QComboBox*>(page.GetControlWidget(O::kDecimalsId))->currentText().toStdString();
  }
  static bool Checked(TDialog& page, int id) {
    return qobject_cast<QAbstractButton*>(page.GetControlWidget(id))->isChecked();
  }
  static bool Enabled(TDialog& page, int id) { return page.GetControlWidget(id)->isEnabled(); }
};

TEST_F(SIROutputTest, TheDecimalPlacesComeFromTheSessionThePreferenceOrTwo) {
  struct Case {
    int32_t parameter;
    int32_t preference;
    const char* shown;
  };
  // In the session 3 and 9 are taken, while 0 and 12 give way to the preference, so {12, 4} shows
  // 0.0001. A preference of 0 or 10 gives way in turn to two places, so {0, 10} shows 0.01. In {3,
  // 7} the preference loses to the session's 3.
  const std::vector<Case> cases = {{0, 0, "0.01"},  {0, 4, "0.0001"}, {12, 4, "0.0001"},    {12, 0, "0.01"},
                                   {0, 10, "0.01"}, {3, 7, "0.001"},  {9, 0, "0.000000001"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.parameter) + " " + std::to_string(c.preference));
    TPreferences().SetMPSIRDecimalPlaces(c.preference);
    TSession session = Stored();
    session.SetParameter(mpsir_parameters::kDefaultDecimalPlaces, c.parameter);
    TSIRDialog& dialog = SIRWindow(&session).SIR();
    EXPECT_EQ(Decimals(Page(dialog)), c.shown);
    CloseSessionWindows();
  }
}

TEST_F(SIROutputTest, TheOutputTypeDecidesTheDecimalsAndTheHistoricOption) {
  // With no usable preference the decimals fall to two, which is the 2 the store is expected to
  // write at the end.
  TPreferences().SetMPSIRDecimalPlaces(0);
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  O& page = Page(dialog);
  TDialogDriver d(page);
  // Ticked first, so that the click on Frequencies has a tick to take away as well as controls to
  // disable.
  d.Click(O::kHistoricId);
  dialog.SelectPage(5);
  TDialogDriver statistic(*dialog.GetPage(5));
  statistic.Click(S::kFrequenciesId);
  EXPECT_FALSE(Checked(page, O::kHistoricId));
  for (const int id : {O::kHistoricId, O::kDecimalsId, O::kSetDefaultId, O::kDecimalsLabelId}) {
    EXPECT_FALSE(Enabled(page, id)) << id;
  }
  statistic.Click(S::kCaseListingId);
  EXPECT_TRUE(Enabled(page, O::kHistoricId));
  EXPECT_FALSE(Enabled(page, O::kDecimalsId));
  statistic.Click(S::kSirTablesId);
  for (const int id : {O::kHistoricId, O::kDecimalsId, O::kSetDefaultId}) {
    EXPECT_TRUE(Enabled(page, id)) << id;
  }
  // SIR tables enable the option again but do not bring back the tick that Frequencies removed, so
  // it is clicked once more before the store can write 1.
  EXPECT_FALSE(Checked(page, O::kHistoricId));
  d.Click(O::kHistoricId);
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kHistoricCompatibility), 1);
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kDefaultDecimalPlaces), 2);
}

TEST_F(SIROutputTest, SetDefaultKeepsThePreferenceAndLeavesTheSessionToTheNextStore) {
  TSession session = Stored();
  session.SetParameter(mpsir_parameters::kDefaultDecimalPlaces, 5);
  session.AddTitleLine("Second cancers");
  TSIRDialog& dialog = SIRWindow(&session).SIR();
  O& page = Page(dialog);
  TDialogDriver d(page);
  EXPECT_EQ(d.GetText(O::kTitleId), "Second cancers");
  d.SelectString(O::kDecimalsId, "0.001");
  // With the mark cleared after the choice of 0.001, the check below sees only what Set Default
  // does to it.
  page.ClearModified();
  d.Click(O::kSetDefaultId);
  EXPECT_EQ(TPreferences().GetMPSIRDecimalPlaces(), 3);
  EXPECT_FALSE(page.IsModified());
  // The button writes 3 to the preference alone; the session holds its 5 until StorePages copies
  // the page's choice.
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kDefaultDecimalPlaces), 5);
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kDefaultDecimalPlaces), 3);
  // The title was already in the session, so a store that added it instead of replacing it would
  // leave two lines.
  EXPECT_EQ(dialog.Session.GetNumTitleLines(), 1);
}

}  // namespace
}  // namespace session_test
