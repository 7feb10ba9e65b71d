// Running a session from its window: the checks before, and one job window with its own session copy per run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/jobs/job.h"
#include "client/jobs/mdi_thread.h"
#include "client/sessionui/common/mdi_session.h"
#include "engine/session/rate_parameters.h"
#include "tests/client/sessionui/common/session_fixture.h"
#include "tests/support/ui/ui_test_support.h"

namespace session_test {
namespace {

class SessionExecuteTest : public SessionFixture {
 protected:
  static TKindDialog& KindDialog(TMDISession& window) { return static_cast<TKindDialog&>(window.Dialog()); }
  std::vector<TMDIThread*> Jobs() const {
    std::vector<TMDIThread*> jobs;
    Client().ForEach([&jobs](TWindow& child) {
      if (auto* job = dynamic_cast<TMDIThread*>(&child); job != nullptr && job->IsWindow()) {
        jobs.push_back(job);
      }
    });
    return jobs;
  }
  bool Run(TMDISession& window, uint32_t command) {
    TCommandEnabler enabler(command);
    window.DoCommandEnable(enabler);
    if (!enabler.IsEnabled()) {
      return false;
    }
    return window.DoCommand(command);
  }
  ~SessionExecuteTest() override {
    ui_test::PumpUntil(
        [this] {
          for (TMDIThread* job : Jobs()) {
            if (job->GetJob().IsRunning()) {
              return false;
            }
          }
          return true;
        },
        60000);
    CloseSessionWindows();
  }
};

TEST_F(SessionExecuteTest, ARefusingPageStartsNoJobAndALocalDatabaseRunsOnlyLocally) {
  TTestSessionWindow& window = SessionWindow();
  window.SetCaption("Counts");
  KindDialog(window).Page(1).refuse = true;
  EXPECT_TRUE(Run(window, 5000));
  EXPECT_TRUE(Jobs().empty());
  EXPECT_FALSE(Run(window, 5001)) << "Execute Offline is disabled for a local database";
  KindDialog(window).Page(1).refuse = false;
  // The pages store no count variable, which the count from the summary files reads: the check against the database
  // refuses it before any check of the kind.
  ui.ExpectBox(
      "ALERT:\n\nInvalid File - \"Count Var~3\" in section [SpecialStrings] is not a field of the summary files, "
      "which the count pass adds up: \"\"",
      "Execute");
  EXPECT_TRUE(Run(window, 5000));
  EXPECT_TRUE(ui.Done());
  EXPECT_TRUE(Jobs().empty()) << "a value the database cannot hold stops the run";
}

TEST_F(SessionExecuteTest, TwoExecutesMakeTwoNumberedJobsWithTheirOwnSessionCopies) {
  TTestSessionWindow& window = SessionWindow();
  window.SetCaption("Counts");
  // The decimal places of rates, which an Output page stores, and the database's special variables, which a data
  // page stores and the check against the database before a run asks for.
  KindDialog(window).Page(0).whileStoring = [&window] {
    KindDialog(window).Database->SetSessionVariables(KindDialog(window).Session);
    KindDialog(window).Session.SetParameter(rate_parameters::kDefaultDecimalPlaces, 2);
  };
  EXPECT_TRUE(Run(window, 5000));
  KindDialog(window).Session.AddTitleLine("changed after the first run");
  EXPECT_TRUE(Run(window, 5000));
  const std::vector<TMDIThread*> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 2u);
  const uint32_t first = jobs[0]->GetJob().GetJobNumber();
  EXPECT_EQ(jobs[0]->GetCaption(), "Job-" + std::to_string(first));
  EXPECT_EQ(jobs[1]->GetCaption(), "Job-" + std::to_string(first + 1));
  EXPECT_NE(&jobs[0]->GetJob().GetSession(), &KindDialog(window).Session);
  EXPECT_NE(&jobs[0]->GetJob().GetSession(), &jobs[1]->GetJob().GetSession());
}

TEST_F(SessionExecuteTest, OnlyASubmissionTheServerTookIsReportedAsSubmitted) {
  TTestSessionWindow& window = SessionWindow();
  ui.ExpectBox("Your session has been submitted to run offline.\n\nYou will be notified by e-mail upon completion.",
               "Execute Offline");
  window.ReportOfflineSubmission(1);
  for (const int32_t refused : {0, -1, 2}) {
    ui.ExpectBox("ERROR:\n\nThe server did not accept the session to run offline.", "Execute Offline")
        .WithType(MB_OK | MB_ICONSTOP);
    window.ReportOfflineSubmission(refused);
  }
  EXPECT_TRUE(ui.Done());
}

}  // namespace
}  // namespace session_test
