// Texts shown whole. The case-listing sample's Data page (its list's columns and headers included); the sample cut
// down to its first three columns and executed: its result window shows its one-line footnote whole. The MP-SIR
// sample's Rates page: the referent table's details give "Title:" a line of its own.
#include <gtest/gtest.h>

#include <string>

#include "client/sessionui/common/mdi_session.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/sessionui/mpsir/sir_dialog.h"
#include "client/sessionui/mpsir/sir_rates_page.h"
#include "client/shell/shell_ids.h"
#include "tests/apps/orbalux/program_scenario.h"

namespace scenario {
namespace {

// The case-listing dialog's Table page, its column list and the button that deletes the selected columns.
constexpr int kTableTab = 2;
constexpr int kColumnListId = 204;
constexpr int kDeleteId = 215;
constexpr int kKeptColumns = 3;
constexpr int kSampleColumns = 8;

class CutTextsTest : public ProgramScenario {};

TEST_F(CutTextsTest, ACaseListingOfThreeColumnsShowsItsFootnoteWhole) {
  ui.AnswerBox("has been modified", IDNO);
  EXPECT_EQ(RunProgram({Sample("case-listing.vl")},
                       [this]() -> TScenarioTask {
                         co_await Until("the session window", [this] { return Find("TMDISession") != nullptr; });
                         auto& window = dynamic_cast<TMDISession&>(*Find("TMDISession"));
                         ExpectNoCutTexts(*window.Dialog().GetPage(0), "the Data page");
                         ClickTab(window, kTableTab);
                         TDialogDriver table(*window.Dialog().GetPage(kTableTab));
                         for (int column = kKeptColumns; column < kSampleColumns; ++column) {
                           table.SelectItems(kColumnListId, {kKeptColumns});
                           table.Click(kDeleteId);
                         }
                         co_await Shot("three columns kept");
                         co_await Execute(window, "TMDITable");
                         TMDIChild& result = *Find("TMDITable");
                         co_await Settled();
                         ExpectNoCutTexts(result, "a listing of three columns");
                         co_await Shot("a listing of three columns");
                         Command(CM_EXIT);
                       }),
            0);
}

TEST_F(CutTextsTest, TheReferentTablesDetailsGiveTheTitleALineOfItsOwn) {
  EXPECT_EQ(RunProgram({Sample("mpsir.vm")},
                       [this]() -> TScenarioTask {
                         co_await Until("the session window", [this] { return Find("TMDISession") != nullptr; });
                         co_await Pause(200);
                         auto& window = dynamic_cast<TMDISession&>(*Find("TMDISession"));
                         Activate(window);
                         ClickTab(window, TSIRDialog::kRatesTab);
                         co_await Settled();
                         TDialogDriver rates(*window.Dialog().GetPage(TSIRDialog::kRatesTab));
                         const std::string details = rates.GetText(TSIRRatesPage::kDetailsId);
                         EXPECT_EQ(details.find("Title:Database:"), std::string::npos) << details;
                         EXPECT_NE(details.find("Database:"), std::string::npos) << details;
                         ExpectNoCutTexts(*window.Dialog().GetPage(TSIRDialog::kRatesTab), "the Rates page");
                         co_await Shot("the Rates page");
                         Command(CM_EXIT);
                       }),
            0);
}

}  // namespace
}  // namespace scenario
