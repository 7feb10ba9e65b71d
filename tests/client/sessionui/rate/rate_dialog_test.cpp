// The rate session dialog in a session window over the generated registry database: the rate defaults, the five
// pages and the MP-SIR rates mode.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>

#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/rate/rate_dialog.h"
#include "client/sessionui/rate/rate_output_page.h"
#include "client/sessionui/rate/rate_selection_page.h"
#include "client/sessionui/rate/rate_sibling_pages.h"
#include "client/sessionui/rate/rate_statistic_page.h"
#include "client/sessionui/rate/rate_table_page.h"
#include "client/shell/help_topics.h"
#include "engine/prefs/preferences.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/subset.h"
#include "library/io/qm_io.h"
#include "platform/ui/help_window.h"
#include "tests/client/sessionui/rate/rate_fixture.h"
#include "tests/support/session_difference.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using RateDialogTest = RateFixture;

// With no session passed in, the dialog fills in its own. The test reads dialog.Session directly,
// without storing the pages first, so these values are in the session as soon as the window is
// open.
TEST_F(RateDialogTest, ANewSessionGetsTheRateDefaults) {
  // Set before the window opens, because the new session takes its APC level from the preferences.
  // The rate level is left alone and is still expected at 0.05, so the two levels must not share
  // one setting.
  TPreferences().SetSignificanceLevel(rate_parameters::kPLevelApc, 0.01);
  TRateDialog& dialog = RateWindow(nullptr).Rate();
  const TSession& session = dialog.Session;
  EXPECT_EQ(session.GetStatistic(), statistic_codes::kAgeAdjustedRates);
  // 3140 is 0xC44. The engine test clicks the limited-use box off and then expects 0x444, so that
  // selection accounts for the 0x800 bit.
  EXPECT_EQ(session.GetParameter(rate_parameters::kGeneralStandardSelections), 3140);
  EXPECT_EQ(session.GetParameter(rate_parameters::kStdSelectionMalignant), 1);
  EXPECT_EQ(session.GetParameter(rate_parameters::kMinPopulation), 50000);
  EXPECT_EQ(session.GetParameter(rate_parameters::kPLevelRate), 0.05);
  EXPECT_EQ(session.GetParameter(rate_parameters::kPLevelApc), 0.01);
  EXPECT_EQ(dialog.GetPageCount(), 5);
  // The tab index is also the page index given to GetPage, so a reordered tab breaks the help
  // topics below as well.
  for (int tab = 0; tab < 5; ++tab) {
    EXPECT_EQ(
        dialog.GetTab()->Entries[static_cast<size_t>(tab)].Text,
        (std::vector<std::string>{"Data", "Statistic", "Selection", "Table", "Output"}[static_cast<size_t>(tab)]));
  }
}

TEST_F(RateDialogTest, EachPageOpensItsHelpTopic) {
  TRateDialog& dialog = RateWindow(nullptr).Rate();
  const char* topics[] = {"Data_Tab", "Rate_Statistic_Tab", "Rate_Selection_Tab", "Rate_Table_Tab", "Rate_Output_Tab"};
  for (int tab = 0; tab < 5; ++tab) {
    static_cast<TVELLPage*>(dialog.GetPage(tab))->ShowHelp();
    // An assertion rather than an expectation: without a window the next check would dereference
    // null and end the whole test program.
    ASSERT_NE(GetHelpWindow(), nullptr);
    const std::string page = std::string(ORBALUX_SOURCE_DIR) + "/help/" + topics[tab] + ".htm";
    EXPECT_EQ(GetHelpWindow()->GetPage(), page);
    // The path comparison alone would pass for a topic whose file had been renamed or removed, so
    // the file is looked for in the source tree too.
    EXPECT_TRUE(std::filesystem::exists(page)) << page;
  }
}

// The lookups start from a page and find the dialog around it. In another kind of dialog they give
// null or false, so callers must be ready for null.
TEST_F(RateDialogTest, PagesReachTheRateDialogAndItsPagesOnlyInARateDialog) {
  TRateDialog& dialog = RateWindow(nullptr).Rate();
  const auto& table = static_cast<const TVELLPage&>(*dialog.GetPage(TRateDialog::kTableTab));
  EXPECT_EQ(GetRateDialog(table), &dialog);
  EXPECT_EQ(GetRateStatisticPage(table), dialog.GetStatisticPage());
  EXPECT_EQ(GetRateOutputPage(table), dialog.GetOutputPage());
  EXPECT_NE(dialog.GetStatisticPage(), nullptr);
  EXPECT_FALSE(IsRateForSIR(table));
  // The mode is changed on the dialog after the page was fetched, and the page sees it at once:
  // the flag is read through the dialog, not copied into the page.
  dialog.SetRateForSIR(true);
  EXPECT_TRUE(IsRateForSIR(table));
  const TSession frequency(statistic_codes::kFrequency);
  TKindDialog& other = MakeDialog(5, &frequency);
  EXPECT_EQ(GetRateDialog(other.Page(3)), nullptr);
  EXPECT_EQ(GetRateStatisticPage(other.Page(3)), nullptr);
  EXPECT_EQ(GetRateOutputPage(other.Page(3)), nullptr);
  EXPECT_FALSE(IsRateForSIR(other.Page(3)));
}

TEST_F(RateDialogTest, AnEditedSessionKeepsItsValues) {
  // The values 4, 7 and 0.2 all differ from the defaults of a new session (3140, 50000 and 0.05),
  // so a default written over a stored value would show.
  TSession stored(statistic_codes::kCrudeTrends);
  stored.SetParameter(rate_parameters::kModified, 1);
  stored.SetParameter(rate_parameters::kGeneralStandardSelections, 4);
  stored.SetParameter(rate_parameters::kMinPopulation, 7);
  stored.SetParameter(rate_parameters::kPLevelRate, 0.2);
  TRateDialog& dialog = RateWindow(&stored).Rate();
  EXPECT_EQ(dialog.Session.GetParameter(rate_parameters::kGeneralStandardSelections), 4);
  EXPECT_EQ(dialog.Session.GetParameter(rate_parameters::kMinPopulation), 7);
  EXPECT_EQ(dialog.Session.GetParameter(rate_parameters::kPLevelRate), 0.2);
}

// A session made in the dialog: age-adjusted rates by sex and race, a case-only selection, a title and the minimum
// population.
TEST_F(RateDialogTest, ASessionBuiltInTheDialogStoresBackEqualFromBothFileForms) {
  TRateDialog& dialog = RateWindow(nullptr).Rate();
  TRateTablePage& table = *dialog.GetTablePage();
  ASSERT_TRUE(table.AddToAxis(table.GetAxisTree(), "Row", "Sex"));
  ASSERT_TRUE(table.AddToAxis(table.GetAxisTree(), "Column", "Race"));
  auto& selection = static_cast<TRateSelectionPage&>(*dialog.GetPage(TRateDialog::kSelectionTab));
  selection.GetCaseSelection().SetStatements(dialog.Database.get(), TObSubset::kCaseSelection,
                                             "{Tumour.Behavior} = 'Malignant'", "", false);
  TRateOutputPage& output = *dialog.GetOutputPage();
  output.SetDlgItemText(TOutputPage::kTitleId, "Rates by sex and race\r\nSynthetic");
  // Moves what the pages hold into dialog.Session. It has to come before the copy and the saves,
  // which read the session and not the controls.
  ASSERT_TRUE(dialog.StorePages(true));
  // A copy, so it stays the fixed reference for both passes of the loop.
  const TSession built = dialog.Session;
  // The standard population's year, without the list's mark of its items.
  EXPECT_EQ(built.GetParameter(rate_parameters::kStandardPopulationYear), 2000);
  // Counting subsets of any kind shows that the case selection was stored and that no empty subset
  // was added beside it.
  ASSERT_EQ(built.GetNumSubsets(TSubset::kAny), 1);
  ASSERT_NE(built.GetVariable("Sex"), nullptr);
  for (const bool asText : {false, true}) {
    const std::string path = Path(asText ? "rates.txt" : "rates.vr");
    // The second pass saves from the first dialog again, after another window has been opened, so
    // the fixture must keep the earlier window alive.
    ASSERT_TRUE(dialog.SaveSession(path.c_str(), asText));
    TSession read(statistic_codes::kAgeAdjustedRates);
    if (asText) {
      ASSERT_TRUE(read.ImportFromText(path.c_str()));
    } else {
      QmIO stream(path.c_str(), QM_IO_READ);
      read.Read(stream);
    }
    if (!asText) {
      // The text form keeps a statement's lines without their last line break; the dialog's store puts it back.
      EXPECT_EQ(session_support::FirstSessionDifference(read, built), "");
    }
    // Opening the read session and storing its pages unchanged must alter nothing, so this
    // comparison is made for both forms, while the direct one above is for the binary form only.
    TRateDialog& reopened = RateWindow(&read).Rate();
    ASSERT_TRUE(reopened.StorePages(true));
    EXPECT_EQ(session_support::FirstSessionDifference(reopened.Session, built), "") << (asText ? "text" : "binary");
  }
}

}  // namespace
}  // namespace session_test
