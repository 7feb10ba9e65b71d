// The active window after each box once a session has been executed: the frequency sample run, then a new rate
// session whose Statistic page was looked at (the focus inside its pages while the run disables them) run too; from
// each result window Export, Copy All Pages and Save As twice (the second over the file the first wrote). After every
// command that asked something the window that ran it is the active window again (the runner checks that after each
// command), never the rate session. A program started without files runs a new session of each kind in turn, the
// first one made being the one that a result's command must not bring forward: Export on the rate result, Copy All
// Pages on the survival and the frequency results, Save As on the case listing. With the eight samples open, Tile,
// Cascade and the MP-SIR session's job cancelled, the job window's Close hands the activation back to that session,
// not to the frequency session untouched since the Tile.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "client/jobs/job_ids.h"
#include "client/jobs/job_status_dialog.h"
#include "client/jobs/mdi_thread.h"
#include "client/results/mdi_matrix.h"
#include "client/results/mdi_table.h"
#include "client/sessionui/caselisting/case_table_page.h"
#include "client/sessionui/common/mdi_session.h"
#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/common/table_page.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/shell/export_dialog.h"
#include "client/shell/shell_ids.h"
#include "tests/apps/orbalux/program_scenario.h"

namespace scenario {
namespace {

// How long a new session's job may take under the sanitizers.
constexpr int kJobWaitMs = 120000;

// The Statistic page's tab.
constexpr int kStatisticTab = 1;

class ActiveWindowTest : public ProgramScenario {
 protected:
  ActiveWindowTest() {
    ui.AnswerBox("Do you want to include variable definitions?", IDNO);
    ui.AnswerBox("has been modified", IDNO);
    ui.AnswerBox("Would you like to replace?", IDOK);
    ui.OnDialog("ExportBox", [this](TDialogDriver& d) {
      d.SetText(TExportDialog::kDataFileId, Path("export.txt"));
      d.SetText(TExportDialog::kDictionaryFileId, Path("export.dic"));
      d.Click(IDOK);
    });
  }

  // Export, Copy All Pages and Save As twice from the result window.
  TScenarioTask UseResult(TMDIMatrix& result, const std::string& saved) {
    Activate(result);
    co_await Settled();
    Command(TMDIMatrix::kExportText);
    co_await Settled();
    co_await Shot(result.GetCaption() + " exported");
    if (Enabled(TMDIMatrix::kCopyAllPages)) {
      Command(TMDIMatrix::kCopyAllPages);
      co_await Settled();
    }
    ui.OnSaveFile([saved](const TOpenSaveData&) { return saved; });
    for (int time = 0; time < 2; ++time) {
      Command(TMDIMatrix::kSaveAs);
      co_await Settled();
    }
    EXPECT_TRUE(std::filesystem::exists(saved)) << result.GetCaption() << " was not saved";
    co_await Shot(result.GetCaption() + " saved");
  }

  TScenarioTask RunNew(uint32_t command, std::string resultClass, TMDIChild*& result);
  TDialog& TablePage(TMDISession& session);
  void AddListingColumn(TMDISession& session);
  void AddPageVariable(TMDISession& session);
};

TEST_F(ActiveWindowTest, EveryBoxOfAResultWindowLeavesThatWindowActiveAfterASessionRan) {
  EXPECT_EQ(RunProgram({Sample("frequency.vf")},
                       [this]() -> TScenarioTask {
                         co_await Until("the session window", [this] { return Find("TMDISession") != nullptr; });
                         auto& sample = dynamic_cast<TMDISession&>(*Find("TMDISession"));
                         co_await Execute(sample, "TMDIIncidenceMatrix");
                         auto& frequencies = dynamic_cast<TMDIMatrix&>(*Find("TMDIIncidenceMatrix"));

                         Command(CM_NEWRATE);
                         co_await Until("the new rate session", [&] {
                           return dynamic_cast<TMDISession*>(Active()) != nullptr && Active() != &sample;
                         });
                         auto& rates = dynamic_cast<TMDISession&>(*Active());
                         ClickTab(rates, kStatisticTab);
                         co_await Settled();
                         Command(kExecute);
                         TMDIMatrix* rateResult = nullptr;
                         co_await Until("the rate session's result", [&] {
                           for (TMDIChild* child : Children()) {
                             if (auto* matrix = dynamic_cast<TMDIMatrix*>(child);
                                 matrix != nullptr && matrix != &frequencies) {
                               rateResult = matrix;
                             }
                           }
                           return rateResult != nullptr;
                         });
                         co_await Shot("the new rate session executed");

                         co_await UseResult(*rateResult, Path("rates.vim"));
                         co_await UseResult(frequencies, Path("frequencies.vfm"));
                         Command(CM_EXIT);
                       }),
            0);
}

// A new session of the command's kind, made active, then executed; answers its result window.
TScenarioTask ActiveWindowTest::RunNew(uint32_t command, std::string resultClass, TMDIChild*& result) {
  const std::vector<TMDIChild*> before = Children();
  Command(command);
  TMDISession* session = nullptr;
  co_await Until("the new session of command " + std::to_string(command), [&] {
    session = dynamic_cast<TMDISession*>(Active());
    return session != nullptr && std::find(before.begin(), before.end(), session) == before.end();
  });
  if (command == CM_NEWCASE) {
    AddListingColumn(*session);
  } else if (command != CM_NEWRATE) {
    AddPageVariable(*session);
  }
  const std::vector<TMDIChild*> earlier = Children();
  Command(kExecute);
  result = nullptr;
  co_await Until(
      "the result of " + Describe(session),
      [&] {
        for (TMDIChild* child : Children()) {
          if (child->GetClassName() == resultClass &&
              std::find(earlier.begin(), earlier.end(), child) == earlier.end()) {
            result = child;
          }
        }
        return result != nullptr;
      },
      kJobWaitMs);
  EXPECT_EQ(Active(), result) << "the new result is not the active window but " << Describe(Active());
  co_await Shot(session->GetCaption() + " executed");
}

// The session window's Table page, shown.
TDialog& ActiveWindowTest::TablePage(TMDISession& session) {
  TPropertyTab& strip = *session.Dialog().GetTab();
  for (int index = 0; index < strip.EntryCount(); ++index) {
    if (strip.Entries[static_cast<size_t>(index)].Text == "Table") {
      ClickTab(session, index);
      return *session.Dialog().GetPage(index);
    }
  }
  throw TScenarioStop(Describe(&session) + " has no Table page");
}

// Sex as the case listing's column.
void ActiveWindowTest::AddListingColumn(TMDISession& session) {
  auto& page = dynamic_cast<TCaseTablePage&>(TablePage(session));
  TDialogDriver user(page);
  user.ClickTreeItem(TCaseTablePage::kTreeId, {"Demographics", "Sex"});
  user.Click(TCaseTablePage::kAddColumnId);
  EXPECT_EQ(page.GetColumnList().GetCount(), 1) << "Sex was not added as a column";
}

// Sex on the pages, so that the result has more than one page to copy.
void ActiveWindowTest::AddPageVariable(TMDISession& session) {
  auto& page = dynamic_cast<TTablePage&>(TablePage(session));
  TDialogDriver user(page);
  user.ClickTreeItem(TTablePage::kAvailableId, {"Demographics", "Sex"});
  user.Click(TTablePage::kPageId);
  EXPECT_TRUE(page.GetAxisTree().ContainsVariable("Page", "Sex")) << "Sex was not put on the pages";
}

TEST_F(ActiveWindowTest, CommandsOnTheResultsOfNewSessionsLeaveEachResultActive) {
  EXPECT_EQ(RunProgram({},
                       [this]() -> TScenarioTask {
                         TMDIChild* result = nullptr;
                         co_await RunNew(CM_NEWRATE, "TMDIIncidenceMatrix", result);
                         Command(TMDIMatrix::kExportText);
                         co_await Settled();
                         EXPECT_EQ(Active(), result) << "after Export: " << Describe(Active());
                         co_await Shot("the new rate session's result exported");

                         for (const auto& [command, resultClass] :
                              {std::pair<uint32_t, std::string>{CM_NEWSURV, "TMDISurvivalMatrix"},
                               std::pair<uint32_t, std::string>{CM_NEWFREQ, "TMDIIncidenceMatrix"}}) {
                           co_await RunNew(command, resultClass, result);
                           Command(TMDIMatrix::kCopyAllPages);
                           co_await Settled();
                           EXPECT_EQ(Active(), result) << "after Copy All Pages: " << Describe(Active());
                           co_await Shot(result->GetCaption() + " copied");
                         }

                         co_await RunNew(CM_NEWCASE, "TMDITable", result);
                         ui.OnSaveFile([this](const TOpenSaveData&) { return Path("listing.vlm"); });
                         Command(TMDITable::kSaveAs);
                         co_await Settled();
                         EXPECT_EQ(Active(), result) << "after Save As: " << Describe(Active());
                         EXPECT_TRUE(std::filesystem::exists(Path("listing.vlm")));
                         co_await Shot("the new case listing saved");
                         Command(CM_EXIT);
                       }),
            0);
}

TEST_F(ActiveWindowTest, TheWindowOfACancelledJobClosedActivatesTheSessionThatRanIt) {
  const std::vector<std::string> samples = {
      "frequency.vf",        "crude-rates.vi",       "age-adjusted-trends.vi", "case-listing.vl",
      "survival-listing.vs", "survival-relative.vs", "prevalence.vp",          "mpsir.vm"};
  std::vector<std::string> files;
  for (const std::string& sample : samples) {
    files.push_back(Sample(sample));
  }
  EXPECT_EQ(RunProgram(files,
                       [this, &samples]() -> TScenarioTask {
                         co_await Until("the samples' windows", [&] { return Children().size() == samples.size(); });
                         Command(CM_TILECHILDREN);
                         co_await Settled();
                         Command(CM_CASCADECHILDREN);
                         co_await Settled();
                         TMDIChild* mpsir = nullptr;
                         for (TMDIChild* child : Children()) {
                           mpsir = child->GetCaption() == "mpsir.vm" ? child : mpsir;
                         }
                         if (mpsir == nullptr) {
                           throw TScenarioStop("no window shows mpsir.vm");
                         }
                         Activate(*mpsir);
                         co_await Settled();
                         // Cancelled at once, before the job's first report reaches its window.
                         Command(kExecute);
                         Command(CM_JOBCANCEL);
                         co_await Until("the job to end", [this] {
                           const auto* job = dynamic_cast<const TMDIThread*>(Find("TMDIThread"));
                           return job != nullptr && JobEnded(*job);
                         });
                         auto& job = dynamic_cast<TMDIThread&>(*Find("TMDIThread"));
                         EXPECT_EQ(JobText(job), "Job cancelled");
                         co_await Shot("the MP-SIR job cancelled");
                         TDialogDriver(job.GetPanel()).Click(IDCANCEL);
                         co_await Until("the job window to close", [this] { return Find("TMDIThread") == nullptr; });
                         EXPECT_EQ(Active(), mpsir) << "the job window's Close activated " << Describe(Active());
                         co_await Shot("the cancelled job's window closed");
                         Command(CM_EXIT);
                       }),
            0);
}

}  // namespace
}  // namespace scenario
