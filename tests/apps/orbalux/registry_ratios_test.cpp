// Rate ratios by Registry on the sample database. A new rate session (its default statistic), Registry chosen on the
// rows and "Include Rate Ratios" checked, is executed: its rows are the registries the cases carry, the first of them
// the one the others are compared with, and every other registry's rate ratio, confidence limits and p-value are
// numbers.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "client/results/matrix_page_text.h"
#include "client/results/mdi_matrix.h"
#include "client/sessionui/common/mdi_session.h"
#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/common/table_page.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/sessionui/rate/rate_statistic_page.h"
#include "client/shell/shell_ids.h"
#include "engine/matrix/vell_matrix3.h"
#include "tests/apps/orbalux/program_scenario.h"

namespace scenario {
namespace {

// The registries of the sample database, in their format's order.
const std::vector<std::string> kRegistries = {"Northern Lakes", "Coastal Valley", "High Plains", "River Delta"};
// What a statistic that could not be computed shows.
constexpr const char* kNotComputed = "~";

class RegistryRatiosTest : public ProgramScenario {
 protected:
  // The index of the session window's tab of that text.
  static int Tab(TMDISession& window, const std::string& text) {
    TPropertyTab& strip = *window.Dialog().GetTab();
    for (int index = 0; index < strip.EntryCount(); ++index) {
      if (strip.Entries[static_cast<size_t>(index)].Text == text) {
        return index;
      }
    }
    throw TScenarioStop(Describe(&window) + " has no " + text + " page");
  }
};

// The fields of a line of the page's text.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) {
    fields.push_back(field);
  }
  return fields;
}

// The page's text is a line of column headings, then a row for each registry in order; every registry after the
// first has a number in each column of the rate ratio (its limits and p-value included).
void ExpectRatiosOfEveryRegistry(const std::string& text) {
  std::istringstream lines(text);
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(lines, line);) {
    rows.push_back(Fields(line));
  }
  ASSERT_EQ(rows.size(), kRegistries.size() + 1) << text;
  const std::vector<std::string>& headings = rows.front();
  std::vector<size_t> ratioColumns;
  for (size_t c = 0; c < headings.size(); ++c) {
    if (headings[c].find("Ratio") != std::string::npos) {
      ratioColumns.push_back(c);
    }
  }
  EXPECT_EQ(ratioColumns.size(), 4u) << "the ratio, its limits and its p-value\n" << text;
  for (size_t r = 0; r < kRegistries.size(); ++r) {
    const std::vector<std::string>& row = rows[r + 1];
    ASSERT_FALSE(row.empty()) << text;
    EXPECT_EQ(row.front(), kRegistries[r]) << text;
    for (const size_t c : ratioColumns) {
      if (r == 0) {
        continue;
      }
      ASSERT_LT(c, row.size()) << text;
      EXPECT_NE(row[c], kNotComputed) << kRegistries[r] << ", " << headings[c] << "\n" << text;
      EXPECT_FALSE(row[c].empty()) << kRegistries[r] << ", " << headings[c] << "\n" << text;
    }
  }
}

TEST_F(RegistryRatiosTest, ANewRateSessionByRegistryGivesEveryRegistryItsRatioAgainstTheFirst) {
  ui.AnswerBox("has been modified", IDNO);
  EXPECT_EQ(RunProgram({},
                       [this]() -> TScenarioTask {
                         Command(CM_NEWRATE);
                         co_await Until("the new session window", [this] { return Find("TMDISession") != nullptr; });
                         auto& window = dynamic_cast<TMDISession&>(*Find("TMDISession"));
                         const int table = Tab(window, "Table");
                         ClickTab(window, table);
                         auto& page = dynamic_cast<TTablePage&>(*window.Dialog().GetPage(table));
                         TDialogDriver tablePage(page);
                         tablePage.ClickTreeItem(TTablePage::kAvailableId, {"Demographics", "Registry"});
                         tablePage.Click(TTablePage::kRowId);
                         EXPECT_TRUE(page.GetAxisTree().ContainsVariable("Row", "Registry"));
                         const int statistic = Tab(window, "Statistic");
                         ClickTab(window, statistic);
                         TDialogDriver statisticPage(*window.Dialog().GetPage(statistic));
                         statisticPage.Click(TRateStatisticPage::kRateRatiosId);
                         EXPECT_TRUE(statisticPage.IsChecked(TRateStatisticPage::kRateRatiosId));
                         co_await Shot("Registry on the rows, rate ratios included");

                         co_await Execute(window, "TMDIIncidenceMatrix");
                         auto& result = dynamic_cast<TMDIMatrix&>(*Find("TMDIIncidenceMatrix"));
                         co_await Shot("the rates and ratios by registry");
                         std::ostringstream text;
                         WritePageText(text, *result.Matrix().GetPage(0), "\t", "\n", true, false);
                         ExpectRatiosOfEveryRegistry(text.str());
                         Command(CM_EXIT);
                       }),
            0);
}

}  // namespace
}  // namespace scenario
