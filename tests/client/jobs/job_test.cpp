// Jobs through a recording window: numbering, the session's times, what each completion code shows and deletes,
// the exception log, progress sent synchronously, the worker's priority, and cancels from another thread at any
// moment.
#include "client/jobs/job.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "client/jobs/local_job.h"
#include "client/jobs/server_job.h"
#include "engine/session/session_parameters.h"
#include "engine/session/statistic_codes.h"
#include "library/startup/qm_library.h"
#include "tests/client/jobs/job_test_support.h"
#include "tests/support/io_test_support.h"

namespace {

using job_test::RecordingWindow;

// Starts the library once before the first test of the program and shuts it down after the last,
// so that single tests need not do it.
class LibraryStarted : public ::testing::Environment {
 public:
  void SetUp() override { QmInitializeLibrary(); }
  void TearDown() override { QmShutdownLibrary(); }
};
// The registration happens while globals are initialized, before the tests run. GoogleTest owns
// the environment and deletes it, so it must not be deleted here; the variable exists only to make
// the call.
[[maybe_unused]] ::testing::Environment* const theLibrary = ::testing::AddGlobalTestEnvironment(new LibraryStarted);

// A job whose run is the test's own.
class ScriptedJob final : public TJob {
 public:
  ScriptedJob(TJobSink& sink, std::function<int32_t(ScriptedJob&)> work)
      : TJob(sink, "Scripted", TSession(statistic_codes::kCrudeRates), false), work_(std::move(work)) {}
  // The worker must be ended here and not in the base destructor: it calls Calculate, which uses
  // work_, and both are gone by the time the base is destroyed.
  ~ScriptedJob() override { EndWorker(); }

  // Cancelling does nothing here, so a scripted run ends only when its function returns or throws.
  void Cancel() override {}

 protected:
  void CreateCalc() override {}
  void DeleteCalc() override {}
  int32_t Calculate() override { return work_(*this); }

 private:
  std::function<int32_t(ScriptedJob&)> work_;
};

class JobTest : public job_test::JobFixture {
 protected:
  // Starts the job and waits for its end; the completion code.
  static int32_t Run(TJob& job, RecordingWindow& window) {
    // Waits for the end code first and then joins, so no worker is left when the test looks at the
    // job. CalcDone is left to the tests, because it shows the outcome and deletes the output, and
    // they compare the state before and after it.
    job.Start();
    const int32_t code = window.WaitForEnd();
    job.Join();
    return code;
  }
  std::string Log() const { return io_test::ReadAll(dir_.Path("user") + "/Orbalux.log"); }
};

TEST_F(JobTest, JobsAreNumberedInTurnAndASuccessfulRunKeepsItsTimesAndItsResult) {
  // The times before and after enclose the run, so the start kept in the session must lie between
  // them.
  const time_t before = std::time(nullptr);
  TLocalJob rates(window_, "Crude Rates", Sample("crude-rates.vi"));
  // A job has no number until it has run; the first one then gets 1.
  EXPECT_EQ(rates.GetJobNumber(), 0u);
  ASSERT_EQ(Run(rates, window_), 0) << window_.Records().back();
  const time_t after = std::time(nullptr);
  rates.CalcDone(0);
  EXPECT_EQ(rates.GetJobNumber(), 1u);
  EXPECT_EQ(rates.GetTitle(), "Crude Rates");
  EXPECT_FALSE(rates.OffersFinishOffline());
  EXPECT_FALSE(rates.IsRunning());
  const double start = rates.GetSession().GetParameter(session_parameters::kExecutionStart);
  EXPECT_GE(start, static_cast<double>(before));
  EXPECT_LE(start, static_cast<double>(after));
  EXPECT_GE(rates.GetSession().GetParameter(session_parameters::kElapsedSeconds), 0.0);
  EXPECT_LE(rates.GetSession().GetParameter(session_parameters::kElapsedSeconds), static_cast<double>(after - before));
  EXPECT_GT(std::filesystem::file_size(rates.GetOutputName().GetCString()), 0u) << "the result stays for its window";
  // The output must be the one temporary file of its kind, which shows that no second file was
  // left beside it.
  EXPECT_EQ(rates.GetOutputName().GetCString(), dir_.Path("tmp/") + Temporary("Mtx").front());
  EXPECT_EQ(
      std::filesystem::status(std::filesystem::path(rates.GetOutputName().GetCString()).parent_path()).permissions(),
      std::filesystem::perms::owner_all)
      << "the result lies in the process's private folder";
  EXPECT_FALSE(window_.Records().empty());

  // Each job reports to a window of its own, so the end of an earlier job cannot be taken for this
  // one's.
  RecordingWindow listing;
  TLocalJob cases(listing, "Case Listing", Sample("case-listing.vl"));
  ASSERT_EQ(Run(cases, listing), 0);
  EXPECT_EQ(cases.GetJobNumber(), 2u);

  RecordingWindow remote;
  // Nothing is expected to listen at this local port, so the run must end with the library's
  // exception code. The failed job still uses up a number, 3.
  const ServerComm nowhere("obp://127.0.0.1:1");
  TServerJob server(remote, "Remote", Sample("crude-rates.vi"), nowhere, false);
  EXPECT_TRUE(server.OffersFinishOffline());
  EXPECT_EQ(Run(server, remote), TJob::kLibraryException);
  EXPECT_EQ(server.GetJobNumber(), 3u);
}

TEST_F(JobTest, EachCompletionCodeShowsAndDeletesWhatItShould) {
  const auto failing = [](const char* message) {
    return [message](ScriptedJob&) -> int32_t {
      // The message is passed as an argument of "%s", so a percent sign in it would not be read as
      // a format. The call path is added from the innermost function outwards, the order in which
      // the log lists it.
      QmException failure("%s", "Scripted", 0, message);
      failure.AddCallpath("Calculate()", "Scripted");
      failure.AddCallpath("Run()", "TJob");
      throw failure;
    };
  };
  // A run that failed or was cancelled leaves the bars where it stopped (-1: the window keeps them).
  struct Case {
    const char* name;
    std::function<int32_t(ScriptedJob&)> work;
    int32_t code;
    const char* shown;
    bool outputKept;
  };
  const std::vector<Case> cases = {
      {"library exception", failing("First failure"), 10, "ERROR: First failure|-1|-1", true},
      {"another library exception", failing("Second failure"), 10, "ERROR: Second failure|-1|-1", true},
      {"other exception", [](ScriptedJob&) -> int32_t { throw std::runtime_error("no"); }, 12,
       "ERROR:  Unknown (non-Qm) exception|-1|-1", true},
      {"cancelled", [](ScriptedJob&) { return 55; }, 55, "Job cancelled|-1|-1", false},
      {"result code",
       [](ScriptedJob& job) {
         job.SetStatus("ERROR:  Invalid data", 100, 100);
         return 51;
       },
       51, "ERROR:  Invalid data|100|100", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingWindow window;
    ScriptedJob job(window, c.work);
    ASSERT_EQ(Run(job, window), c.code);
    const std::string output = job.GetOutputName().GetCString();
    // The output still exists after the run whatever the code, so it is CalcDone that deletes it
    // for codes 51 and 55.
    EXPECT_TRUE(std::filesystem::exists(output));
    job.CalcDone(c.code);
    EXPECT_EQ(window.Records().back(), c.shown);
    EXPECT_EQ(std::filesystem::exists(output), c.outputKept);
    EXPECT_GE(job.GetSession().GetParameter(session_parameters::kElapsedSeconds), 0.0);
    // The start time is kept only when the calculation returned a code; after an exception it
    // stays zero.
    EXPECT_EQ(job.GetSession().GetParameter(session_parameters::kExecutionStart) != 0.0, c.code == 51 || c.code == 55);
    // Removes what CalcDone kept, so that the final check for leftover temporary files speaks for
    // all the cases.
    std::filesystem::remove(output);
  }
  // The log holds the last library exception only: its message, two empty lines and its call path.
  EXPECT_EQ(Log(), "Second failure\r\n\r\n\r\nCalculate() of Scripted\r\nRun() of TJob\r\n");
  EXPECT_TRUE(Temporary("Mtx").empty());
}

TEST_F(JobTest, AnotherExceptionKeepsItsTextWhileThePanelShowsTheFixedMessage) {
  struct Case {
    const char* name;
    std::function<int32_t(ScriptedJob&)> work;
    const char* kept;
  };
  // Only a type derived from std::exception has a text to keep; the thrown 7 leaves it empty. The
  // panel shows the same fixed message for both.
  const std::vector<Case> cases = {
      {"standard exception", [](ScriptedJob&) -> int32_t { throw std::length_error("the vector grew too long"); },
       "the vector grew too long"},
      {"not a standard exception", [](ScriptedJob&) -> int32_t { throw 7; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingWindow window;
    ScriptedJob job(window, c.work);
    ASSERT_EQ(Run(job, window), TJob::kOtherException);
    EXPECT_EQ(job.GetOtherFailure(), c.kept);
    job.CalcDone(TJob::kOtherException);
    EXPECT_EQ(window.Records().back(), "ERROR:  Unknown (non-Qm) exception|-1|-1");
    std::filesystem::remove(job.GetOutputName().GetCString());
  }
}

TEST_F(JobTest, ACancelledLocalJobShowsItAndLeavesNoOutput) {
  TLocalJob job(window_, "Cancelled", Sample("crude-rates.vi"));
  EXPECT_TRUE(job.Stop(0)) << "a job that does not run";
  // A cancel that comes before the start is not lost: the run that follows ends with 55.
  job.Cancel();
  ASSERT_EQ(Run(job, window_), 55);
  job.CalcDone(55);
  EXPECT_EQ(window_.Records().back(), "Job cancelled|-1|-1");
  EXPECT_TRUE(Temporary("Mtx").empty());
  job.Cancel();
}

TEST_F(JobTest, ProgressReachesTheWindowWhileTheWorkerWaits) {
  std::atomic<bool> release{false};
  std::atomic<bool> shown{false};
  std::thread::id worker;
  // The hook runs on the worker's thread and holds it there until release is set, which imitates a
  // window slow to handle a progress record.
  window_.onProgress = [&] {
    // The plain variable needs no lock: it is written before shown is set, and the test reads it
    // only after it has seen shown.
    worker = std::this_thread::get_id();
    shown = true;
    while (!release.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  ScriptedJob job(window_, [](ScriptedJob& self) {
    self.SetStatus(std::string(120, 'p').c_str(), 50, 60);
    return 0;
  });
  job.Start();
  while (!shown.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Gives a worker that did not wait the time to finish, so that the next two checks would notice
  // it.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // These checks are EXPECT and not ASSERT, because leaving the test before release is set would
  // keep the worker in the hook for ever.
  EXPECT_TRUE(job.IsRunning());
  EXPECT_FALSE(window_.HasEnded());
  EXPECT_NE(worker, std::this_thread::get_id());
  release = true;
  EXPECT_EQ(window_.WaitForEnd(), 0);
  EXPECT_EQ(window_.Records().back(), std::string(99, 'p') + "|50|60");
}

TEST_F(JobTest, TheWorkerRunsBelowNormalOnlyWhenThePreferenceSaysSo) {
  errno = 0;
  // Linux keeps a nice value for each thread, so it is read by thread id, here for the thread that
  // starts the jobs and below for the worker itself.
  const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  // -1 stands for no stored preference and has to come first, as the later rounds store one. Only
  // 0 lowers the priority, and the sum is capped at 19, the highest nice value on Linux; other
  // values, such as the unknown 7, leave it at the base.
  for (const auto& [stored, expected] : std::vector<std::pair<int32_t, int>>{
           {-1, base}, {0, std::min(base + TJob::kBelowNormalNice, 19)}, {1, base}, {2, base}, {7, base}}) {
    if (stored >= 0) {
      TPreferences().SetInt("Priority", stored);
    }
    // -100 lies outside the range of nice values, so a function that never ran cannot pass for a
    // match.
    int nice = -100;
    RecordingWindow window;
    ScriptedJob job(window, [&nice](ScriptedJob&) {
      nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
      return 0;
    });
    ASSERT_EQ(Run(job, window), 0);
    EXPECT_EQ(nice, expected) << "Priority " << stored;
  }
}

// Cancel and Stop from another thread at moments spread over the run, and after the calculation is gone; a job
// destroyed while it runs cancels and waits for its worker. The sanitizers watch every access.
TEST_F(JobTest, CancelsFromAnotherThreadAtAnyMomentAreSafe) {
  const TSession session = Sample("crude-rates.vi");
  // A whole run first: its length spaces the cancels of the others; cancels after its end find no calculation.
  RecordingWindow first;
  TLocalJob whole(first, "Whole", session);
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(Run(whole, first), 0);
  const auto length = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
  whole.Cancel();
  EXPECT_TRUE(whole.Stop(0));

  // The seed is fixed, so the jitter is the same in every run of the test.
  std::mt19937 random(20250101);
  std::uniform_real_distribution<double> jitter(0.0, 0.05);
  const double moments[] = {0.0, 0.02, 0.1, 0.25, 0.5, 0.8};
  for (size_t run = 0; run < std::size(moments); ++run) {
    SCOPED_TRACE(run);
    RecordingWindow window;
    // Held by pointer so that some rounds can destroy the job in the middle of its run.
    auto job = std::make_unique<TLocalJob>(window, "Stress", session);
    // The delay is a share of the measured length: with a moment of 0.5, a jitter of 0.03 and a
    // run of 200 ms, the cancel comes after 106 ms.
    const auto wait = std::chrono::microseconds(
        static_cast<int64_t>((moments[run] + jitter(random)) * static_cast<double>(length.count())));
    std::atomic<bool> started{false};
    std::thread canceller([&] {
      while (!started.load()) {
        std::this_thread::yield();
      }
      std::this_thread::sleep_for(wait);
      for (int i = 0; i < 3; ++i) {
        // Passes 0, 2 and 0 in turn, each followed by a cancel, so that repeated and mixed
        // requests are covered too.
        job->Stop(i % 2 == 0 ? 0 : 2);
        job->Cancel();
      }
    });
    job->Start();
    started = true;
    // True for rounds 2 and 5, at moments 0.1 and 0.8. The other thread uses the job through the
    // same pointer, so it must be joined before the job is destroyed.
    if (run % 3 == 2) {
      canceller.join();
      job.reset();
      continue;
    }
    const int32_t code = window.WaitForEnd();
    // The cancel races with the calculation, so either outcome is right: 0 when the run finished
    // first, 55 when it was cancelled.
    EXPECT_TRUE(code == 0 || code == 55) << code;
    canceller.join();
    // One more cancel after the end, when the calculation may already be gone.
    job->Cancel();
    job->Join();
    job->CalcDone(code);
  }
}

}  // namespace
