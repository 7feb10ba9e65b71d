// The MP-SIR tabs from Selection to Output: each opens its help topic, and the topic's page exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/shell/help_topics.h"
#include "platform/ui/help_window.h"
#include "tests/client/sessionui/mpsir/sir_fixture.h"

namespace session_test {
namespace {

class SIRHelpTest : public SIRFixture {};

TEST_F(SIRHelpTest, EachPageOpensItsHelpTopic) {
  // The order must follow the tabs, since a topic's position decides which page is asked for it.
  const std::vector<std::string> topics = {"MP-SIR_Selection_Tab", "MP-SIR_Parameters_Tab", "MP-SIR_Events_Tab",
                                           "MP-SIR_Statistic_Tab", "MP-SIR_Table_Tab",      "MP-SIR_Output_Tab"};
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  for (size_t n = 0; n < topics.size(); ++n) {
    // Two tabs come before Selection, hence the offset: topic 0 belongs to page 2 and topic 5,
    // Output, to page 7.
    static_cast<TVELLPage*>(dialog.GetPage(static_cast<int>(n) + 2))->ShowHelp();
    // Must be fatal, as the window is dereferenced next.
    ASSERT_NE(GetHelpWindow(), nullptr);
    const std::string page = std::string(ORBALUX_SOURCE_DIR) + "/help/" + topics[n] + ".htm";
    EXPECT_EQ(GetHelpWindow()->GetPage(), page);
    // The path shown can be right while the file is absent from the help folder, so both are
    // checked.
    EXPECT_TRUE(std::filesystem::exists(page)) << page;
  }
}

}  // namespace
}  // namespace session_test
