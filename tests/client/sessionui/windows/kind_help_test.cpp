// The tabs of the frequency and case-listing dialogs: their titles in order and the help topic each page opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/sessionui/caselisting/case_list_dialog.h"
#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/frequency/freq_dialog.h"
#include "client/shell/help_topics.h"
#include "platform/ui/help_window.h"
#include "tests/client/sessionui/frequency/freq_fixture.h"

namespace session_test {
namespace {

// Walks every tab of one frequency and one case-listing dialog and compares its title, and the
// page the help window shows after the tab's ShowHelp, with literal lists.
class KindHelpTest : public FreqFixture {};

TEST_F(KindHelpTest, EachTabHasItsTitleAndOpensItsHelpTopic) {
  struct Kind {
    TVELLDialog* dialog;
    std::vector<std::string> titles;
    std::vector<std::string> topics;
  };
  // Titles and topics run in parallel, indexed by tab. The case listing has no Statistic tab, so
  // its Selection is tab 1 where the frequency's is tab 2; both kinds share Data_Tab.
  const std::vector<Kind> kinds = {
      {&FreqWindow(nullptr).Freq(),
       {"Data", "Statistic", "Selection", "Table", "Output"},
       {"Data_Tab", "Frequency_Statistic_Tab", "Frequency_Selection_Tab", "Frequency_Table_Tab",
        "Frequency_Output_Tab"}},
      {&CaseWindow(nullptr).Case(),
       {"Data", "Selection", "Table", "Output"},
       {"Data_Tab", "Case_Listing_Selection_Tab", "Case_Listing_Table_Tab", "Output_Tab"}}};
  for (const Kind& kind : kinds) {
    // A wrong page count must stop the test here, because the loop below indexes the dialog's tabs
    // by the expected list.
    ASSERT_EQ(kind.dialog->GetPageCount(), static_cast<int>(kind.titles.size()));
    for (size_t tab = 0; tab < kind.titles.size(); ++tab) {
      EXPECT_EQ(kind.dialog->GetTab()->Entries[tab].Text, kind.titles[tab]);
      static_cast<TVELLPage*>(kind.dialog->GetPage(static_cast<int>(tab)))->ShowHelp();
      ASSERT_NE(GetHelpWindow(), nullptr);
      const std::string page = std::string(ORBALUX_SOURCE_DIR) + "/help/" + kind.topics[tab] + ".htm";
      EXPECT_EQ(GetHelpWindow()->GetPage(), page);
      // The path could match and still lead nowhere, so the topic's file must also be in the
      // source tree's help folder.
      EXPECT_TRUE(std::filesystem::exists(page)) << page;
    }
  }
}

}  // namespace
}  // namespace session_test
