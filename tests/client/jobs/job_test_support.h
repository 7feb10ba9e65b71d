// What the job tests share: a window that records what its job tells it, a private profile whose temporary
// folder ($TMPDIR) and user folder are the test's own, and the sample sessions of the build.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/jobs/job_sink.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "library/io/qm_io.h"
#include "tests/engine/prefs/profile_fixture.h"

namespace job_test {

const std::string kSamples = ORBALUX_SAMPLES;

// The window of a job: every record ("<text>|<current>|<overall>"), message and the end, guarded for the worker.
class RecordingWindow : public TJobSink {
 public:
  void ShowProgress(const TJobProgress& progress) override {
    std::function<void()> hook;
    {
      const std::lock_guard lock(mutex_);
      records_.push_back(std::string(progress.text) + "|" + std::to_string(progress.stepPercent) + "|" +
                         std::to_string(progress.overallPercent));
      hook = onProgress;
    }
    if (hook) {
      hook();
    }
  }
  void ReceivingMatrix() override {
    const std::lock_guard lock(mutex_);
    records_.push_back("receiving");
  }
  void ShowMessage(const char* text, const char* caption) override {
    const std::lock_guard lock(mutex_);
    records_.push_back(std::string("message ") + caption + ": " + text);
  }
  void JobEnded(int32_t code) override {
    const std::lock_guard lock(mutex_);
    code_ = code;
    ended_.notify_all();
  }

  // The completion code; -1 when the job has not ended within a minute.
  int32_t WaitForEnd() {
    std::unique_lock lock(mutex_);
    ended_.wait_for(lock, std::chrono::minutes(1), [this] { return code_.has_value(); });
    return code_.value_or(-1);
  }
  bool HasEnded() {
    const std::lock_guard lock(mutex_);
    return code_.has_value();
  }
  std::vector<std::string> Records() {
    const std::lock_guard lock(mutex_);
    return records_;
  }

  // Runs on the worker for every record, after it was recorded; set before the job starts.
  std::function<void()> onProgress;

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  std::vector<std::string> records_;
  std::optional<int32_t> code_;
};

class JobFixture : public prefs_test::ProfileFixture {
 protected:
  JobFixture() : temporary_("TMPDIR", MakeFolder(dir_.Path("tmp")).c_str()) {
    TPreferences().SetDataUser(MakeFolder(dir_.Path("user")).c_str());
    TPreferences().SetDataTemp(dir_.Path("tmp").c_str());
  }

  static TSession Sample(const char* name) {
    TSession session;
    QmIO stream((kSamples + "/" + name).c_str(), QM_IO_READ);
    session.Read(stream);
    return session;
  }
  // The files under the system's temporary folder (the process's private folder in it included) whose names begin
  // with the prefix, as paths relative to it.
  std::vector<std::string> Temporary(const std::string& prefix) const {
    std::vector<std::string> names;
    const std::filesystem::path folder = dir_.Path("tmp");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (entry.path().filename().string().rfind(prefix, 0) == 0) {
        names.push_back(entry.path().lexically_relative(folder).string());
      }
    }
    return names;
  }

  test_support::ScopedEnvironment temporary_;
  RecordingWindow window_;
};

}  // namespace job_test
