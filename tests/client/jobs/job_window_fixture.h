// What the tests of the job windows share: the program's application object (its frame, tool bar and MDI client)
// with the job windows' resources, a temporary folder of the test's own for the "Mtx" output files, result windows
// that record what they were given (and can be made to fail), and a job window whose run is the test's own.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/jobs/job.h"
#include "client/jobs/job_status_dialog.h"
#include "client/jobs/job_templates.h"
#include "client/jobs/mdi_thread.h"
#include "client/shell/shell_windows.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/files/qm_file.h"
#include "library/io/qm_io.h"
#include "platform/ui/gauge.h"
#include "tests/client/shell/shell_fixture.h"
#include "tests/support/ui/ui_test_support.h"

namespace job_window_test {

const std::string kSamples = ORBALUX_SAMPLES;

// A job whose run is the test's: work runs on the worker and may report and wait for a cancel.
class ScriptedJob final : public TJob {
 public:
  using Work = std::function<int32_t(ScriptedJob&)>;

  ScriptedJob(TJobSink& sink, const char* title, const TSession& session, bool server, Work work)
      : TJob(sink, title, session, server), work_(std::move(work)) {}
  ~ScriptedJob() override { EndWorker(); }

  void Cancel() override { cancelled_.store(true); }
  bool Cancelled() const { return cancelled_.load(); }
  // A message box of the job's window, as a server job's submission shows one.
  void Tell(const char* text, const char* caption) { GetSink().ShowMessage(text, caption); }
  // Waits until the job is cancelled or the gate opens.
  void WaitFor(const std::atomic<bool>& gate) const {
    while (!Cancelled() && !gate.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 protected:
  void CreateCalc() override {}
  void DeleteCalc() override {}
  int32_t Calculate() override { return work_(*this); }

 private:
  Work work_;
  std::atomic<bool> cancelled_{false};
};

class TScriptedThread : public TMDIThread {
 public:
  // server: the job offers Finish Offline as a server job does.
  TScriptedThread(TMDIClient& client, const TSession& session, bool server, ScriptedJob::Work work)
      : TMDIThread(client, "Scripted Session", session,
                   [server, work](TJobSink& sink, const char* title, const TSession& s) {
                     return std::make_unique<ScriptedJob>(sink, title, s, server, work);
                   }) {}

  using TMDIThread::OpenResult;
};

// A result window that keeps its matrix or table; with fail set, creating it raises.
class TResultWindow : public TMDIChild {
 public:
  TResultWindow(TMDIClient& client, const char* className, const std::string& caption, bool fail)
      : TMDIChild(client, caption), className_(className), fail_(fail) {}

  const char* GetClassName() const override { return className_; }

  std::unique_ptr<TSession> session;
  std::unique_ptr<VellMatrix3> matrix;
  std::unique_ptr<QmFile> file;

 protected:
  void SetupWindow() override {
    TMDIChild::SetupWindow();
    if (fail_) {
      QmException::Throw("The result window could not be made", "TResultWindow");
    }
  }

 private:
  const char* className_;
  bool fail_;
};

class RecordingWindows : public TShellWindows {
 public:
  RecordingWindows() : previous_(SetShellWindows(this)) {}
  ~RecordingWindows() override { SetShellWindows(previous_); }
  RecordingWindows(const RecordingWindows&) = delete;
  RecordingWindows& operator=(const RecordingWindows&) = delete;

  TMDIChild& MakeMatrixWindow(TMDIClient& client, const TSession& session, std::unique_ptr<VellMatrix3> matrix,
                              const std::string& path) override {
    auto window =
        std::make_unique<TResultWindow>(client, MatrixWindowClass(session.GetSessionType()), "Matrix " + path, fail);
    window->session = std::make_unique<TSession>(session);
    window->matrix = std::move(matrix);
    return client.Adopt(std::move(window));
  }
  TMDIChild& MakeTableWindow(TMDIClient& client, const TSession* session, std::unique_ptr<QmFile> file,
                             const std::string& path) override {
    auto window = std::make_unique<TResultWindow>(client, kTableWindowClass, "Table " + path, fail);
    window->session = std::make_unique<TSession>(*session);
    window->file = std::move(file);
    return client.Adopt(std::move(window));
  }
  TMDIChild& MakeSessionWindow(TMDIClient&, int32_t, const TSession*, const std::string&) override {
    throw std::logic_error("no session windows here");
  }
  void SetModified(TMDIChild& window) override { modified.push_back(window.GetClassName()); }

  bool fail = false;
  std::vector<std::string> modified;

 private:
  TShellWindows* previous_;
};

class JobWindowFixture : public shell_test::ShellFixture {
 protected:
  JobWindowFixture() : temporary_("TMPDIR", Folder("tmp").c_str()) {
    RegisterJobTemplates();
    Start();
  }
  ~JobWindowFixture() override {
    gate_->store(true);
    CloseWindows();
  }

  static TSession Sample(const char* name) {
    TSession session;
    QmIO stream((kSamples + "/" + name).c_str(), QM_IO_READ);
    session.Read(stream);
    return session;
  }

  template <class T>
  T& Open(std::unique_ptr<T> window) {
    T& made = Client().Adopt(std::move(window));
    made.Create();
    return made;
  }
  // A job window over a scripted run of a rate session.
  TScriptedThread& OpenScripted(ScriptedJob::Work work, bool server = false,
                                const TSession& session = TSession(statistic_codes::kCrudeRates)) {
    return Open(std::make_unique<TScriptedThread>(Client(), session, server, std::move(work)));
  }
  // A run that waits for the gate or a cancel, then ends with code (55 when cancelled).
  ScriptedJob::Work Waiting(int32_t code = 0) const {
    auto gate = gate_;
    return [gate, code](ScriptedJob& job) {
      job.WaitFor(*gate);
      return job.Cancelled() ? 55 : code;
    };
  }

  static std::string Text(const TMDIThread& window, int id) { return window.GetPanel().GetDlgItemText(id); }
  static int Gauge(const TMDIThread& window, int id) {
    return dynamic_cast<TGauge&>(*window.GetPanel().ChildWithId(id)).GetValue();
  }
  // Pumps until the panel's button reads "Close"; false after the time-out.
  static bool WaitForEnd(const TMDIThread& window) {
    return ui_test::PumpUntil([&window] { return Text(window, IDCANCEL) == "Close"; }, 60000);
  }
  // Pumps until the window has gone.
  static bool WaitForClose(HWND window) {
    return ui_test::PumpUntil([window] { return GetWindowPtr(window) == nullptr; }, 60000);
  }
  // The "Mtx" files in the temporary folder and the private folder inside it.
  std::vector<std::string> OutputFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Path("tmp"))) {
      if (entry.path().filename().string().rfind("Mtx", 0) == 0) {
        names.push_back(entry.path().string());
      }
    }
    return names;
  }

  shell_test::ScopedEnvironment temporary_;
  std::shared_ptr<std::atomic<bool>> gate_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace job_window_test
