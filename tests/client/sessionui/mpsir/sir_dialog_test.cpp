// The MP-SIR session dialog: a new session's defaults and a saved session's own values, the eight tabs with their
// pages, and the window's caption and menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "client/sessionui/mpsir/sir_data_page.h"
#include "client/sessionui/mpsir/sir_events_page.h"
#include "client/sessionui/mpsir/sir_output_page.h"
#include "client/sessionui/mpsir/sir_parameters_page.h"
#include "client/sessionui/mpsir/sir_rates_page.h"
#include "client/sessionui/mpsir/sir_selection_page.h"
#include "client/sessionui/mpsir/sir_statistic_page.h"
#include "client/sessionui/mpsir/sir_table_page.h"
#include "client/shell/help_topics.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/help_window.h"
#include "tests/client/sessionui/mpsir/sir_fixture.h"

namespace session_test {
namespace {

// Adds nothing to SIRFixture; the separate name only groups these tests. Each test opens its
// dialog through SIRWindow, where a null session asks for a new one, and then reads the result
// from the dialog's own Session and Database.
class SIRDialogTest : public SIRFixture {};

TEST_F(SIRDialogTest, ANewSessionGetsTheMPSIRDefaultsAndASavedOneKeepsItsOwn) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  // Each pair holds a parameter's index and the value it must have once the dialog is open, before
  // any page is touched.
  const std::pair<int32_t, double> defaults[] = {
      {mpsir_parameters::kStatistic, 11},      {mpsir_parameters::kGeneralStandardSelections, 3156},
      {mpsir_parameters::kMalignantOnly, 1},   {mpsir_parameters::kCutoffMonth, 12},
      {mpsir_parameters::kLatencyMonths, 2},   {mpsir_parameters::kMultipleOutcome, 1},
      {mpsir_parameters::kStudyStartMonth, 1}, {mpsir_parameters::kExcludeDeathCertificates, 1}};
  for (const auto& [index, value] : defaults) {
    EXPECT_EQ(dialog.Session.GetParameter(index), value) << "parameter " << index;
  }

  TSession saved(statistic_codes::kMpSir);
  saved.SetParameter(mpsir_parameters::kModified, 1);
  saved.SetParameter(mpsir_parameters::kGeneralStandardSelections, 4);
  saved.SetParameter(mpsir_parameters::kMultipleOutcome, 0);
  // Built directly, with no parent window. The checks below read kept.Session, the dialog's
  // session, and not the saved object passed in.
  TSIRDialog kept(nullptr, &saved, catalogue_);
  EXPECT_EQ(kept.Session.GetParameter(mpsir_parameters::kGeneralStandardSelections), 4);
  EXPECT_EQ(kept.Session.GetParameter(mpsir_parameters::kMultipleOutcome), 0);
  // Never set in the saved session, so it reads 0. A dialog that filled in defaults for a saved
  // session would give 12 here.
  EXPECT_EQ(kept.Session.GetParameter(mpsir_parameters::kCutoffMonth), 0);
}

TEST_F(SIRDialogTest, TheEightTabsHoldTheirPagesInOrder) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  // Must stop the test on failure: the loop below indexes Entries from 0 to 7 and would run past
  // the end with fewer tabs.
  ASSERT_EQ(dialog.GetPageCount(), 8);
  const char* titles[] = {"Data", "Rates", "Selection", "Parameters", "Events", "Statistic", "Table", "Output"};
  for (int tab = 0; tab < 8; ++tab) {
    EXPECT_EQ(dialog.GetTab()->Entries[static_cast<size_t>(tab)].Text, titles[tab]);
  }
  // This page is fetched by its tab number, so the cast has to prove its type as well: the result
  // is null both for a missing page and for one of another class. The other pages come from
  // getters of their own.
  EXPECT_NE(dynamic_cast<TSIRDataPage*>(dialog.GetPage(TSIRDialog::kDataTab)), nullptr);
  EXPECT_NE(dialog.GetRatesPage(), nullptr);
  EXPECT_NE(dialog.GetSelectionPage(), nullptr);
  EXPECT_NE(dialog.GetParametersPage(), nullptr);
  EXPECT_NE(dialog.GetEventsPage(), nullptr);
  EXPECT_NE(dialog.GetStatisticPage(), nullptr);
  EXPECT_NE(dialog.GetTablePage(), nullptr);
  EXPECT_NE(dialog.GetOutputPage(), nullptr);
}

TEST_F(SIRDialogTest, ANewSessionOpensTheSampleReferentRateTable) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  dialog.SelectPage(TSIRDialog::kRatesTab);
  // Stops the test before the next line dereferences a null rate base.
  ASSERT_NE(dialog.Database->GetRatebase(), nullptr);
  EXPECT_EQ(dialog.Database->GetRatebase()->GetTableID(), kSampleTableId);
  // The open rate base and the session must name the same table.
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kRateTableId), kSampleTableId);
}

TEST_F(SIRDialogTest, ANewSessionStartsOnTheFirstDatabaseWithAUsableReferentRateTable) {
  EditSampleIni([](QmIniFile& ini) {
    // The copy is taken before Database 1 is restricted below; taken afterwards, Database 3 would
    // inherit the restriction and have no usable table either.
    QmIniSection copy(*ini.GetSection("Database 1"));
    copy.SetName("Database 3");
    copy.SetString("ID", "3");
    copy.SetString("Name", "Second Registry");
    ini.AddSection(copy);
    // Leaves Database 1 listed but without the sample table, so the dialog has to pass over it and
    // settle on Database 3.
    ini.GetSection("Database 1")->SetString("IncludeRefRateIDs", "7");
  });
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kDatabaseId), 3);
  // The session's parameter and the opened database have to move together; either one alone could
  // still point at Database 1.
  EXPECT_EQ(dialog.Database->GetID(), 3);
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kRateTableId), kSampleTableId);
}

TEST_F(SIRDialogTest, TheDataAndRatesPagesOpenTheirHelpTopics) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  const std::pair<int, const char*> topics[] = {{TSIRDialog::kDataTab, "Data_Tab"},
                                                {TSIRDialog::kRatesTab, "MP-SIR_Rates_Tab"}};
  for (const auto& [tab, topic] : topics) {
    static_cast<TVELLPage*>(dialog.GetPage(tab))->ShowHelp();
    ASSERT_NE(GetHelpWindow(), nullptr);
    const std::string page = std::string(ORBALUX_SOURCE_DIR) + "/help/" + topic + ".htm";
    // On the second pass a help window may still be there from the first, so its page, and not
    // just its presence, shows that the Rates topic was opened.
    EXPECT_EQ(GetHelpWindow()->GetPage(), page);
    // Looks for the topic in the source tree, so a renamed or deleted help file fails here even
    // when the path is built correctly.
    EXPECT_TRUE(std::filesystem::exists(page)) << page;
  }
}

}  // namespace
}  // namespace session_test
