// Data that go while the program runs. Two data locations hold the same database; the first one's folder is removed
// after the start: a new session opens on the second location, and a box names the folder that went. The index file of
// a case file is removed after its session opened: the job ends with a message that names the case file, shown whole
// (the first location lies deep enough for the message to be longer than a progress record holds and to need more
// than one line), its progress bars where the job stopped, not full.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/jobs/job_status_dialog.h"
#include "client/jobs/mdi_thread.h"
#include "client/sessionui/common/mdi_session.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/shell/shell_ids.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/catalog/ob_database.h"
#include "engine/prefs/preferences.h"
#include "platform/ui/gauge.h"
#include "tests/apps/orbalux/program_scenario.h"

namespace scenario {
namespace {

// The gauge of the whole job in the job window's panel.
constexpr int kOverallGauge = 105;
// The index of the first field of a case file of the sample database, and that case file.
constexpr const char* kIndexFile = "cases2.000";
constexpr const char* kCaseFile = "cases2.cbf";
// The most characters a progress record's text holds.
constexpr size_t kProgressText = 99;

class MissingDataTest : public ProgramScenario {
 protected:
  MissingDataTest() {
    for (const std::string& location : {first_, second_}) {
      std::filesystem::create_directories(std::filesystem::path(location).parent_path());
      std::filesystem::copy(ORBALUX_SAMPLES "/database", location, std::filesystem::copy_options::recursive);
    }
    const TPreferences preferences;
    preferences.SetDataLocation((first_ + "/").c_str(), 1, true);
    preferences.SetDataLocation((second_ + "/").c_str(), 2, true);
  }

  const std::string first_ = Path("registries/synthetic-registry-incidence/first");
  const std::string second_ = Path("second");
};

TEST_F(MissingDataTest, ALocationThatWentIsNamedAndTheNextServesTheNewSession) {
  ui.AnswerBox("Invalid Data Location", IDOK);
  EXPECT_EQ(RunProgram({},
                       [this]() -> TScenarioTask {
                         std::filesystem::remove_all(first_);
                         Command(CM_NEWFREQ);
                         co_await Until("the new session", [this] { return Find("TMDISession") != nullptr; });
                         const std::vector<TScenarioHost::TAsked> asked = ui.TakeAsked();
                         EXPECT_EQ(asked.size(), 1u);
                         for (const TScenarioHost::TAsked& box : asked) {
                           EXPECT_NE(box.text.find(first_), std::string::npos) << box.text;
                         }
                         auto& window = dynamic_cast<TMDISession&>(*Find("TMDISession"));
                         EXPECT_EQ(std::string(window.Dialog().Database->GetDataLocation()->GetPath().GetCString()),
                                   second_ + "/");
                         co_await Shot("a new session on the second location");
                         Command(CM_EXIT);
                       }),
            0);
}

TEST_F(MissingDataTest, AJobWhoseDataFileWentNamesItAndStopsItsBarsWhereItStopped) {
  EXPECT_EQ(RunProgram({Sample("crude-rates.vi")},
                       [this]() -> TScenarioTask {
                         co_await Until("the session window", [this] { return Find("TMDISession") != nullptr; });
                         std::filesystem::remove(std::filesystem::path(first_) / kIndexFile);
                         Command(kExecute);
                         co_await Until("the job to end", [this] {
                           const auto* job = dynamic_cast<const TMDIThread*>(Find("TMDIThread"));
                           return job != nullptr && JobEnded(*job);
                         });
                         auto& job = dynamic_cast<TMDIThread&>(*Find("TMDIThread"));
                         EXPECT_NE(JobText(job).find(kCaseFile), std::string::npos) << JobText(job);
                         EXPECT_GT(JobText(job).size(), kProgressText) << JobText(job);
                         ExpectNoCutTexts(job.GetPanel(), "the job ended without its data file");
                         const auto gauge = [&job](int id) {
                           return dynamic_cast<TGauge&>(*job.GetPanel().ChildWithId(id)).GetValue();
                         };
                         EXPECT_LT(gauge(kOverallGauge), 100) << "the job's bar is full";
                         co_await Shot("the job ended without its data file");
                         TDialogDriver(job.GetPanel()).Click(IDCANCEL);
                         co_await Until("the job window to close", [this] { return Find("TMDIThread") == nullptr; });
                         Command(CM_EXIT);
                       }),
            0);
}

}  // namespace
}  // namespace scenario
