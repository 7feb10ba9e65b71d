// A job that fails, then Window > Cascade and Tile: a new rate session with Sex on its rows runs on a database whose
// case file has lost its index (which the check before a job does not read, so that the job itself fails); the job
// window tells the failure and stays; Cascade, and then Tile, arrange it and the session window so that each shows its
// caption and its contents whole inside the frame, and everything repaints; the job window then closes with its Close
// button and the program ends, the changed session closed unsaved.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/jobs/job_status_dialog.h"
#include "client/jobs/mdi_thread.h"
#include "client/sessionui/common/mdi_session.h"
#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/common/table_page.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/shell/shell_ids.h"
#include "engine/prefs/preferences.h"
#include "tests/apps/orbalux/program_scenario.h"

namespace scenario {
namespace {

// The index file of a case file, removed from the copy of the database.
constexpr const char* kIndexFile = "cases2.000";

class FailedJobTest : public ProgramScenario {
 protected:
  FailedJobTest() {
    const std::filesystem::path copy = Path("database");
    std::filesystem::copy(ORBALUX_SAMPLES "/database", copy, std::filesystem::copy_options::recursive);
    std::filesystem::remove(copy / kIndexFile);
    TPreferences().SetDataLocation((copy.string() + "/").c_str(), 1, true);
  }
};

TEST_F(FailedJobTest, CascadeAndTileAfterAFailedJobArrangeAndRepaintEveryWindow) {
  EXPECT_EQ(
      RunProgram({},
                 [this]() -> TScenarioTask {
                   Command(CM_NEWRATE);
                   co_await Until("the new session window", [this] { return Find("TMDISession") != nullptr; });
                   auto& window = dynamic_cast<TMDISession&>(*Find("TMDISession"));
                   TPropertyTab& strip = *window.Dialog().GetTab();
                   int table = 0;
                   while (table < strip.EntryCount() && strip.Entries[static_cast<size_t>(table)].Text != "Table") {
                     ++table;
                   }
                   ClickTab(window, table);
                   auto& page = dynamic_cast<TTablePage&>(*window.Dialog().GetPage(table));
                   TDialogDriver user(page);
                   user.ClickTreeItem(TTablePage::kAvailableId, {"Demographics", "Sex"});
                   user.Click(TTablePage::kRowId);
                   EXPECT_TRUE(page.GetAxisTree().ContainsVariable("Row", "Sex"));
                   co_await Shot("Sex on the rows");

                   Command(kExecute);
                   co_await Until("the job to end", [this] {
                     const auto* job = dynamic_cast<const TMDIThread*>(Find("TMDIThread"));
                     return job != nullptr && JobEnded(*job);
                   });
                   auto& job = dynamic_cast<TMDIThread&>(*Find("TMDIThread"));
                   EXPECT_NE(JobText(job).find("cases2"), std::string::npos) << JobText(job);
                   ExpectArrangement("the job failed");
                   co_await Shot("the job failed");

                   Command(CM_CASCADECHILDREN);
                   co_await Pause(100);
                   ExpectArrangement("after Cascade");
                   co_await Shot("after Cascade");
                   window.Invalidate();
                   job.Invalidate();
                   co_await Pause(100);
                   Command(CM_TILECHILDREN);
                   co_await Pause(100);
                   ExpectArrangement("after Tile");
                   co_await Shot("after Tile");

                   TDialogDriver panel(job.GetPanel());
                   panel.Click(IDCANCEL);
                   co_await Until("the job window to close", [this] { return Find("TMDIThread") == nullptr; });
                   ExpectArrangement("the job window closed");
                   ui.AnswerBox("has been modified", IDNO);
                   Command(CM_EXIT);
                 }),
      0);
}

}  // namespace
}  // namespace scenario
