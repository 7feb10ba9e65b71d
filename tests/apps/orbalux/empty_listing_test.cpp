// A survival case listing whose selection matches nobody. The survival listing sample, its text form given a
// survival selection of the men who are women, is opened and run: the job ends with the listing window of no
// record (the sort of the empty listing ended the program, and every unsaved session and result with it), and the
// program goes on: the session runs again into a second listing window, and a new session opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/results/mdi_table.h"
#include "client/sessionui/common/mdi_session.h"
#include "client/shell/shell_ids.h"
#include "tests/apps/orbalux/program_scenario.h"
#include "tests/support/io_test_support.h"

namespace scenario {
namespace {

// The selection added to the sample's subsets, after its own one.
constexpr const char* kSubsets = "\nSubsets=1\r\n";
// Men and women at once: nobody, as the selection page stores the statement the user entered (the display) and
// the one it converts that to.
constexpr const char* kNobody =
    "[Subset2]\r\nType=4 (Survival)\r\nLine1={main.Sex} = 1\r\nLine2=AND {main.Sex} = 2\r\n"
    "Display1={Demographics.Sex} = 'Male'\r\nDisplay2=AND {Demographics.Sex} = 'Female'\r\n\r\n";

class EmptyListingTest : public ProgramScenario {
 protected:
  // The open windows of the class, in the order they were made.
  template <class Window>
  std::vector<Window*> Open() const {
    std::vector<Window*> windows;
    for (TMDIChild* child : Children()) {
      if (auto* window = dynamic_cast<Window*>(child)) {
        windows.push_back(window);
      }
    }
    return windows;
  }
};

TEST_F(EmptyListingTest, ASurvivalListingOfNobodyShowsNoRecordAndTheProgramGoesOn) {
  std::string text = io_test::ReadAll(Sample("survival-listing.vs.txt"));
  const size_t subsets = text.find(kSubsets);
  ASSERT_NE(subsets, std::string::npos);
  text.replace(subsets, std::string(kSubsets).size(), "\nSubsets=2\r\n");
  text.insert(text.find("[Var1]"), kNobody);
  const std::string file = Path("nobody.vs.txt");
  io_test::WriteAll(file, text);
  ui.AnswerBox("has been modified", IDNO);
  EXPECT_EQ(RunProgram({file},
                       [this]() -> TScenarioTask {
                         co_await Until("the session window", [this] { return Find("TMDISession") != nullptr; });
                         auto& window = dynamic_cast<TMDISession&>(*Find("TMDISession"));
                         co_await Execute(window, "TMDITable");
                         EXPECT_EQ(Open<TMDITable>().size(), 1u);
                         EXPECT_EQ(Open<TMDITable>().front()->Grid().GetRowCount(), 0);
                         ExpectArrangement("the listing of nobody opened");
                         co_await Shot("the survival listing of nobody");

                         Activate(window);
                         Command(kExecute);
                         co_await Until("the second listing", [this] { return Open<TMDITable>().size() == 2; });
                         EXPECT_EQ(Open<TMDITable>().back()->Grid().GetRowCount(), 0);
                         Command(CM_NEWFREQ);
                         co_await Until("the new session", [this] { return Open<TMDISession>().size() == 2; });
                         co_await Shot("a new session after the listings of nobody");
                         Command(CM_EXIT);
                       }),
            0);
}

}  // namespace
}  // namespace scenario
