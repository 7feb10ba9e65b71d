// The five pages of the frequency dialog in a frequency session window: trends offered by the database or not, the
// percentages and trend-only controls following the statistic, the default trend variable, the end-point switch on
// a change of database, and the parameters a frequency session always stores.
#include <gtest/gtest.h>

#include <QComboBox>
#include <string>

#include "client/sessionui/frequency/freq_dialog.h"
#include "client/sessionui/frequency/freq_output_page.h"
#include "client/sessionui/frequency/freq_selection_page.h"
#include "client/sessionui/frequency/freq_statistic_page.h"
#include "client/sessionui/frequency/freq_table_page.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/frequency_parameters.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/frequency/freq_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using S = TFreqStatisticPage;
using O = TFreqOutputPage;

// TrendDialog does the set-up for the tests that need a trend variable; the last two tests open
// their windows directly. Tests that open a window per pass of a loop close it at the end of the
// pass, and the base fixture's destructor closes whatever is left.
class FreqPagesTest : public FreqFixture {
 protected:
  // A window on a stored frequency session whose database offers a regrouping of years for trends; the Statistic
  // and Output pages loaded again with it and the session's trends setting (which the first load, without a trend
  // variable, turned off).
  TFreqDialog& TrendDialog(TSession session) {
    TFreqDialog& dialog = FreqWindow(&session).Freq();
    // The regrouping goes onto the dialog's own database object. Its ranges are in the stored year
    // values, which by these labels lie 1800 below the calendar year: 190 is 1990 and 209 is 2009.
    AddRegrouping(*dialog.Database, "Diagnosis Periods", "Year of Diagnosis",
                  {{"190-199", "1990s"}, {"200-209", "2000s"}});
    // The caller's copy still holds the wanted setting. It has to be back in dialog.Session before
    // the two LoadFromSession calls below, because they read it from there.
    dialog.Session.SetParameter(frequency_parameters::kTrendsOnFrequencies,
                                session.GetParameter(frequency_parameters::kTrendsOnFrequencies));
    dialog.SelectPage(4);
    dialog.GetStatisticPage()->LoadFromSession();
    dialog.GetOutputPage()->LoadFromSession();
    return dialog;
  }
};

// Trends need a year variable in the database section and no "DisableFrequencyTrends" that is set
// to 1. The section is edited before the window opens, so the dialog meets the database in its
// final state.
TEST_F(FreqPagesTest, TrendsAreOfferedOnlyWhenTheDatabaseOffersThemToFrequencies) {
  struct Case {
    const char* yearVariable;
    const char* disable;
    bool offered;
  };
  for (const Case& c : {Case{"Year of Diagnosis", nullptr, true}, Case{"", nullptr, false},
                        Case{"Year of Diagnosis", "1", false}, Case{"Year of Diagnosis", "0", true}}) {
    ExtendCatalogue([&c](QmIniFile& ini) {
      QmIniSection& section = *ini.GetSection("Database 1");
      section.SetString("Yearvar", c.yearVariable);
      // A null pointer leaves the key out altogether, which tests the default apart from an
      // explicit "0"; both must offer trends.
      if (c.disable != nullptr) {
        section.SetString("DisableFrequencyTrends", c.disable);
      }
    });
    TSession session = Stored();
    // The session asks for trends in all four cases. Where they are not offered, loading must
    // therefore override the stored 1: the choice falls back to frequencies and the parameter
    // becomes 0.
    session.SetParameter(frequency_parameters::kTrendsOnFrequencies, 1);
    TFreqDialog& dialog = TrendDialog(session);
    TDialogDriver d(*dialog.GetStatisticPage());
    EXPECT_EQ(d.IsEnabled(S::kTrendsId), c.offered) << c.yearVariable << c.offered;
    EXPECT_EQ(d.IsChecked(S::kTrendsId), c.offered);
    EXPECT_EQ(d.IsChecked(S::kFrequenciesId), !c.offered);
    EXPECT_EQ(dialog.Session.GetParameter(frequency_parameters::kTrendsOnFrequencies), c.offered ? 1 : 0);
    EXPECT_EQ(TDialogDriver(*dialog.GetOutputPage()).IsEnabled(O::kYearCountsId), c.offered);
    CloseSessionWindows();
  }
}

// One pass from frequencies to trends and back. Both page drivers stay on the same dialog, so a
// click on the Statistic page must also show on the Output page without loading it again.
TEST_F(FreqPagesTest, TrendsTakeThePercentagesAwayAndFrequenciesGiveNoneBack) {
  TFreqDialog& dialog = TrendDialog(Stored());
  S& page = *dialog.GetStatisticPage();
  TDialogDriver d(page);
  TDialogDriver output(*dialog.GetOutputPage());
  EXPECT_FALSE(output.IsEnabled(O::kYearCountsId));
  EXPECT_FALSE(output.IsEnabled(O::kDecimalPlacesId));
  EXPECT_FALSE(d.IsEnabled(S::kTrendVariableId));
  EXPECT_FALSE(d.IsEnabled(S::kShowIntervalsId));
  // A percentage other than None is chosen first, so that trends have something to clear and the
  // way back can show that Row is not restored.
  d.Click(S::kRowId);
  d.Click(S::kTrendsId);
  // Under trends not even None stays checked: the whole group is empty as well as disabled.
  for (const int id : {S::kNoneId, S::kRowId, S::kColumnId}) {
    EXPECT_FALSE(d.IsChecked(id)) << id;
    EXPECT_FALSE(d.IsEnabled(id)) << id;
  }
  EXPECT_EQ(dialog.Session.GetParameter(frequency_parameters::kTrendsOnFrequencies), 1);
  EXPECT_TRUE(d.IsEnabled(S::kTrendVariableId));
  EXPECT_TRUE(d.IsEnabled(S::kShowIntervalsId));
  EXPECT_TRUE(d.IsChecked(S::kWeightedId));
  EXPECT_TRUE(d.IsChecked(S::kTwoYearAverageId));
  EXPECT_TRUE(output.IsEnabled(O::kYearCountsId));
  EXPECT_TRUE(output.IsEnabled(O::kDecimalPlacesId));
  // Checked here so that the return to frequencies has to clear the box and not merely disable it.
  output.Click(O::kYearCountsId);
  EXPECT_TRUE(output.IsChecked(O::kYearCountsId));

  d.Click(S::kFrequenciesId);
  EXPECT_TRUE(d.IsChecked(S::kNoneId));
  EXPECT_TRUE(d.IsEnabled(S::kRowId));
  // Both buttons of the end-point pair and both of the weighting pair must be off, so no choice
  // remains behind the disabled controls.
  for (const int id : {S::kOneYearId, S::kTwoYearAverageId, S::kWeightedId, S::kNonWeightedId, S::kShowIntervalsId}) {
    EXPECT_FALSE(d.IsChecked(id)) << id;
    EXPECT_FALSE(d.IsEnabled(id)) << id;
  }
  // The parameter follows the click itself; StorePages has not been called in this test.
  EXPECT_EQ(dialog.Session.GetParameter(frequency_parameters::kTrendsOnFrequencies), 0);
  EXPECT_FALSE(output.IsChecked(O::kYearCountsId));
  EXPECT_FALSE(output.IsEnabled(O::kYearCountsId));
  EXPECT_TRUE(page.IsModified());
}

TEST_F(FreqPagesTest, TrendsWithoutAChosenTrendVariableTakeTheYearVariable) {
  TFreqDialog& dialog = TrendDialog(Stored());
  dialog.Database->GetFormat("Year of Diagnosis")->AddLine("190-199", "1990s");
  S& page = *dialog.GetStatisticPage();
  // The variable list is refreshed after the format has its new line, and the controls after the
  // list.
  page.UpdateTrendVar();
  page.UpdateControls();
  TDialogDriver d(page);
  // Index -1 leaves the combo box with nothing selected, so the name read after the click must
  // have been put there by the change to trends.
  qobject_cast<QComboBox*>(page.GetControlWidget(S::kTrendVariableId))->setCurrentIndex(-1);
  d.Click(S::kTrendsId);
  EXPECT_EQ(d.GetText(S::kTrendVariableId), "Year of Diagnosis");
}

// The pass with QuietStore set to true expects the alert and the switch to one-year; the pass with
// false expects neither and keeps two-year.
TEST_F(FreqPagesTest, AChangeOfDatabaseSwitchesTheEndPointsWithAnAlertUnlessRefreshingSilently) {
  for (const bool interactive : {true, false}) {
    TSession session = Stored();
    session.SetParameter(frequency_parameters::kTrendsOnFrequencies, 1);
    TFreqDialog& dialog = TrendDialog(session);
    S& page = *dialog.GetStatisticPage();
    TDialogDriver d(page);
    ASSERT_TRUE(d.IsChecked(S::kTrendsId));
    d.Click(S::kTwoYearAverageId);
    // The default is changed after the pages were loaded and differs from the two-year choice just
    // clicked, so a switch can come only from DatabaseChanged.
    dialog.Database->GetSection().SetString("SingleYearPCEndPoints", "1");
    page.QuietStore = interactive;
    if (interactive) {
      ui.ExpectBox(
            "ALERT:\n\nThe end point option for percent changes has been switched\nto the database default:  "
            "one-year.",
            "Statistic")
          .WithType(MB_OK | MB_ICONEXCLAMATION)
          .Answer(IDOK);
    }
    page.DatabaseChanged();
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(d.IsChecked(S::kOneYearId), interactive);
    EXPECT_EQ(d.IsChecked(S::kTwoYearAverageId), !interactive);
    CloseSessionWindows();
  }
}

// Three values are planted that a frequency session must not keep (the crude trends statistic,
// 1000 cases, count rows) and one that it must keep, the percentages dimension 2, which means
// column percentages.
TEST_F(FreqPagesTest, AFrequencySessionAlwaysStoresStatisticZeroAndCasesPerHundredThousand) {
  TSession session = Stored();
  session.SetStatistic(statistic_codes::kCrudeTrends);
  session.SetParameter(frequency_parameters::kRatesAsCasesPer, 1000);
  session.SetParameter(frequency_parameters::kIncludeCountRows, 1);
  session.SetParameter(frequency_parameters::kPercentagesDimension, 2);
  TFreqDialog& dialog = FreqWindow(&session).Freq();
  // Pages 1 to 4 are each brought up before storing.
  for (int tab = 1; tab < 5; ++tab) {
    dialog.SelectPage(tab);
  }
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(dialog.Session.GetStatistic(), statistic_codes::kFrequency);
  EXPECT_EQ(dialog.Session.GetParameter(frequency_parameters::kRatesAsCasesPer), 100000);
  EXPECT_EQ(dialog.Session.GetParameter(frequency_parameters::kIncludeCountRows), 0);
  EXPECT_EQ(dialog.Session.GetParameter(frequency_parameters::kTrendsOnFrequencies), 0);
  EXPECT_EQ(dialog.Session.GetParameter(frequency_parameters::kPercentagesDimension), 2);
  EXPECT_EQ(dialog.Session.GetParameter(frequency_parameters::kGeographicIndicator), 0);
}

TEST_F(FreqPagesTest, ANewSessionGetsTheDefaultsAndAStoredOneKeepsItsValues) {
  TFreqDialog& fresh = FreqWindow(nullptr).Freq();
  EXPECT_EQ(fresh.Session.GetStatistic(), statistic_codes::kFrequency);
  EXPECT_EQ(fresh.Session.GetParameter(frequency_parameters::kGeneralStandardSelections), 3140);
  EXPECT_EQ(fresh.Session.GetParameter(frequency_parameters::kStdSelectionMalignant), 1);
  // A new session holds -1 here until its pages are stored; the preceding test shows 100000 after
  // StorePages.
  EXPECT_EQ(fresh.Session.GetParameter(frequency_parameters::kRatesAsCasesPer), -1);
  EXPECT_EQ(fresh.Session.GetParameter(frequency_parameters::kPLevelRate), 0.05);
  TSession session = Stored();
  // 4 differs from the default 3140, so finding it again proves that the defaults were not applied
  // over a stored session.
  session.SetParameter(frequency_parameters::kGeneralStandardSelections, 4);
  TFreqDialog& stored = FreqWindow(&session).Freq();
  EXPECT_EQ(stored.Session.GetParameter(frequency_parameters::kGeneralStandardSelections), 4);
  // The page order matters to the other tests too, which select pages by bare number, such as 4
  // for Output in TrendDialog.
  EXPECT_EQ(stored.GetStatisticPage(), stored.GetPage(1));
  EXPECT_EQ(stored.GetSelectionPage(), stored.GetPage(2));
  EXPECT_EQ(stored.GetTablePage(), stored.GetPage(3));
  EXPECT_EQ(stored.GetOutputPage(), stored.GetPage(4));
  EXPECT_EQ(stored.GetPageCount(), 5);
}

}  // namespace
}  // namespace session_test
