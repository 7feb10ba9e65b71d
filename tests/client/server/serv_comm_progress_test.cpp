// The progress adapter of a server job: every progress shown reaches the job as a record, a byte count shows in
// steps of 5 percent, and the job's cancel is raised at the next progress shown. Its dialog form shows the text and
// the current percentage on the dialog's adapter and raises once the dialog was cancelled.
#include "client/server/serv_comm_progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "tests/client/server/server_fixture.h"

namespace {

using Events = std::vector<std::string>;

TEST(ServCommProgressTest, TheFirstRecordGoesOutAtConstructionAndACancelledJobRaisesAtOnce) {
  server_test::RecordingJob job;
  std::atomic<int32_t> state{ServCommProgress::kRun};
  {
    const ServCommProgress progress(job, state);
    EXPECT_EQ(job.events, Events{"progress  0 0"});
  }
  state = ServCommProgress::kCancel;
  try {
    ServCommProgress cancelled(job, state);
    ADD_FAILURE() << "no cancel was raised";
  } catch (const QmOperationCanceled& e) {
    EXPECT_STREQ(e.GetErrorMessage(), "Operation Cancelled");
    EXPECT_STREQ(e.GetClassName(), "ServCommProgress::ShowProgress()");
  }
  EXPECT_EQ(job.events, (Events{"progress  0 0", "progress  0 0"})) << "the record is shown before the cancel";
}

TEST(ServCommProgressTest, TextsAreCutAndBytesShowInStepsOfFivePercent) {
  server_test::RecordingJob job;
  std::atomic<int32_t> state{ServCommProgress::kRun};
  ServCommProgress progress(job, state);
  progress.SetProgress(std::string(120, 'a').c_str(), 7, 30);
  EXPECT_EQ(job.events.back(), "progress " + std::string(99, 'a') + " 7 30");
  EXPECT_EQ(progress.GetText(), std::string(99, 'a'));

  job.events.clear();
  progress.SetProgress("Receiving", 0, 100);
  progress.SetStatusText("Receiving (1,000 bytes)", 1000);
  for (int i = 0; i < 100; ++i) {
    progress.AddBytes(10);
  }
  Events expected = {"progress Receiving 0 100"};
  for (int percent = 5; percent <= 100; percent += 5) {
    expected.push_back("progress Receiving (1,000 bytes) " + std::to_string(percent) + " 100");
  }
  EXPECT_EQ(job.events, expected);

  // A transfer of no bytes shows 0 percent.
  job.events.clear();
  progress.SetStatusText("Empty", 0);
  progress.AddBytes(0);
  progress.SetProgress("", 0, 100);
  EXPECT_EQ(job.events, Events{"progress Empty 0 100"});
}

TEST(ServCommProgressTest, ACancelIsRaisedAtTheNextProgressShown) {
  server_test::RecordingJob job;
  std::atomic<int32_t> state{ServCommProgress::kRun};
  ServCommProgress progress(job, state);
  progress.SetStatusText("Sending", 100);
  progress.AddBytes(10);
  state = ServCommProgress::kCancel;
  progress.AddBytes(1);
  EXPECT_THROW(progress.AddBytes(4), QmOperationCanceled);
  EXPECT_EQ(job.events.back(), "progress Sending 15 0");
  state = ServCommProgress::kFinishOffline;
  EXPECT_NO_THROW(progress.SetProgress("Waiting", 1, 2));
}

// A dialog's adapter that records what it is shown and is cancelled when the test says so.
class RecordingDialog : public QmNullProgress {
 public:
  void SetMessage(const char* text, int16_t line) override {
    events.push_back("text " + std::string(text) + " " + std::to_string(line));
  }
  bool SetPercentComplete(int16_t percent) override {
    events.push_back("percent " + std::to_string(percent));
    return !cancelled;
  }
  bool ShouldContinue() override { return !cancelled; }

  Events events;
  bool cancelled = false;
};

TEST(ServCommProgressTest, TheDialogFormShowsTextAndCurrentPercentAndRaisesAfterCancel) {
  RecordingDialog dialog;
  ServCommProgress progress(dialog);
  EXPECT_EQ(dialog.events, (Events{"text  0", "percent 0"}));
  dialog.events.clear();
  progress.SetProgress("Receiving", 30, 80);
  progress.SetStatusText("Receiving (200 bytes)", 200);
  progress.AddBytes(9);
  progress.AddBytes(1);
  EXPECT_EQ(dialog.events, (Events{"text Receiving 0", "percent 30", "text Receiving (200 bytes) 0", "percent 5"}))
      << "no overall percent, and nothing below a step of 5";
  dialog.cancelled = true;
  EXPECT_THROW(progress.AddBytes(10), QmOperationCanceled);
}

}  // namespace
