// A server job against the test server peer: its worker submits the session and receives the result; Stop with
// finish offline leaves the job on the server; Execute Offline submits without a worker.
#include "client/jobs/server_job.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "engine/session/session_parameters.h"
#include "engine/session/statistic_codes.h"
#include "tests/client/jobs/job_test_support.h"
#include "tests/client/server/server_fixture.h"
#include "tests/support/io_test_support.h"

namespace {

using server_peer::PeerConnection;
using server_test::ControlJob;
using server_test::EndJob;
using server_test::Files;
using server_test::TakeJob;

// Runs server jobs against a scripted peer in place of a real server. A test first queues with
// Expect what the peer does on the coming connections, then takes the job through Start,
// WaitForEnd, Join and CalcDone, or through ExecuteOffline alone. The handlers play the server's
// side of the exchange while the window records what the job reports, so a test can check both
// ends.
class ServerJobTest : public server_test::ServerFixture {
 protected:
  // The handlers capture this pointer by value, so they share one list with the fixture and keep
  // it alive for as long as they hold it.
  Files files_ = std::make_shared<std::vector<std::string>>();
  job_test::RecordingWindow window_;
};

TEST_F(ServerJobTest, TheWorkerReceivesTheResultIntoTheOutput) {
  peer_.Expect([files = files_](PeerConnection& c) {
    TakeJob(c, 1, files);
    c.WriteProgress(50, 50, "Counting cases");
    EndJob(c, 0);
  });
  // Taken before the job exists, so the start time stored in the session cannot be earlier. Both
  // may fall in the same second, hence the comparison that admits equality.
  const time_t before = std::time(nullptr);
  TServerJob job(window_, "Remote", TSession(statistic_codes::kCrudeRates), server_, false);
  job.Start();
  ASSERT_EQ(window_.WaitForEnd(), 0);
  job.Join();
  // Comes after Join, when the worker has ended, and is given the code that WaitForEnd returned.
  job.CalcDone(0);
  EXPECT_EQ(io_test::ReadAll(job.GetOutputName().GetCString()), server_test::kMatrix);
  EXPECT_GE(job.GetSession().GetParameter(session_parameters::kExecutionStart), static_cast<double>(before));
  const std::vector<std::string> records = window_.Records();
  // A progress record is the step's text and its two numbers joined by bars, as WriteProgress sent
  // them.
  EXPECT_NE(std::find(records.begin(), records.end(), "Counting cases|50|50"), records.end());
  EXPECT_NE(std::find(records.begin(), records.end(), "receiving"), records.end());
}

// The server's own result codes end the job with them; 10 and 12, which the job takes for an exception here, end
// it as a failure that names the code (never as an exception with no words).
TEST_F(ServerJobTest, TheServersResultCodesEndTheJobAndThoseOfAnExceptionHereAreNamed) {
  struct Case {
    int32_t result;
    int32_t code;
    const char* failure;
  };
  const std::vector<Case> cases = {
      {56, 56, ""},
      {256, 256, ""},
      {10, TJob::kLibraryException, "The server ended the job with the result code 10"},
      {12, TJob::kLibraryException, "The server ended the job with the result code 12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    peer_.Expect([files = files_, result = c.result](PeerConnection& connection) {
      TakeJob(connection, 1, files);
      EndJob(connection, result);
    });
    // A window for each case, so that WaitForEnd cannot be satisfied by the end of the case
    // before.
    job_test::RecordingWindow window;
    TServerJob job(window, "Remote", TSession(statistic_codes::kCrudeRates), server_, false);
    job.Start();
    EXPECT_EQ(window.WaitForEnd(), c.code);
    job.Join();
    EXPECT_STREQ(job.GetFailure().GetErrorMessage(), c.failure);
    job.CalcDone(c.code);
  }
}

TEST_F(ServerJobTest, FinishOfflineAndExecuteOfflineLeaveTheJobOnTheServer) {
  peer_.Expect([files = files_](PeerConnection& c) {
    TakeJob(c, 1, files);
    c.WriteProgress(10, 10, "Step one");
    // After the step the peer waits in a read, which holds the connection open while the window's
    // callback stops the job.
    c.ReadInt();
  });
  // The stop request arrives on a connection of its own, after the one that took the job.
  peer_.Expect(ControlJob);
  TServerJob job(window_, "Remote", TSession(statistic_codes::kCrudeRates), server_, false);
  // Stopping from the progress callback makes sure the job has been taken and is still running.
  // Other records come through the same callback, so only the one of this step triggers the stop.
  window_.onProgress = [this, &job] {
    if (window_.Records().back() == "Step one|10|10") {
      EXPECT_FALSE(job.Stop(2));
    }
  };
  job.Start();
  EXPECT_EQ(window_.WaitForEnd(), 1);
  job.Join();
  job.CalcDone(1);

  peer_.Expect([files = files_](PeerConnection& c) { TakeJob(c, 1, files); });
  peer_.Expect(ControlJob);
  job_test::RecordingWindow offline;
  TServerJob executed(offline, "Offline", TSession(statistic_codes::kCrudeRates), server_, true);
  // No Start or Join here: the call itself submits the job and returns 1, the code with which the
  // stopped job ended above.
  EXPECT_EQ(executed.ExecuteOffline(), 1);
  EXPECT_EQ(executed.GetJobNumber(), 0u);

  // Two jobs with two connections each, one to submit and one to control, give four records; the
  // control requests are at indexes 1 and 3.
  const auto records = peer_.WaitForRecords(4);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1].arrived.back(), "control 77 2");
  EXPECT_EQ(records[3].arrived.back(), "control 77 2");
  EXPECT_TRUE(TempFiles().empty());
}

}  // namespace
