// The program's entry and its single instance: a second start hands its files to the running instance and ends;
// settings that cannot be written end any start; an exception that reaches the entry ends the program with its box;
// the running instance listens from the start, takes a batch on its GUI thread and stops listening when it closes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "client/shell/program_entry.h"
#include "client/shell/qel_app.h"
#include "client/shell/shell_dialogs.h"
#include "client/shell/shell_windows.h"
#include "engine/session/statistic_codes.h"
#include "platform/sys/instance_forwarder.h"
#include "platform/sys/instance_lock.h"
#include "tests/client/shell/open_fixtures.h"
#include "tests/client/shell/shell_fixture.h"
#include "tests/platform/sys/fake_gui_thread.h"
#include "tests/support/ui/ui_test_support.h"

namespace shell_test {
namespace {

using namespace std::chrono_literals;

// The strings are taken by value so that the entry gets writable characters that live as long as
// the call. The vector must not change once its pointers are collected, or they would dangle.
int RunEntry(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  // As with a real main, the list ends in a null pointer that is not counted: "orbalux" and one
  // file give a count of 2 and three pointers.
  argv.push_back(nullptr);
  return OwlMain(static_cast<int>(arguments.size()), argv.data());
}

using EntryTest = ShellFixture;

TEST_F(EntryTest, ASecondStartHandsItsFilesToTheRunningInstanceInArgumentOrderAndEnds) {
  // The test holds the instance lock itself, so the entry finds it taken and acts as the second
  // start although both live in one process.
  TInstanceLock running(kInstanceName);
  ASSERT_TRUE(running.TryAcquire());
  TInstanceListener listener(running.GetSocketPath());
  // The fake GUI thread has to serve the listener before the entry runs, because the entry waits
  // for an answer to each record it sends.
  instance_test::FakeGuiThread gui(listener);
  EXPECT_EQ(RunEntry({"orbalux", "/d/b.vim", "/d/a.vi", "/d/c.vs"}), 0);
  gui.forwarderDone = true;
  EXPECT_EQ(gui.Events(),
            (std::vector<std::string>{"raise", "begin", "file /d/b.vim", "file /d/a.vi", "file /d/c.vs", "end"}));
  // The flag was set only after the entry had returned. Six true values therefore mean that the
  // raise, the begin, the three files and the end were all handled while the entry was still
  // running.
  EXPECT_EQ(gui.handledBeforeDone, std::vector<bool>(6, true)) << "each record acknowledged before the next";
  EXPECT_EQ(RunEntry({"orbalux"}), 0);
  EXPECT_EQ(gui.Events().back(), "raise") << "without files the running frame only comes to the front";
  // The first start left 6 events, and the one without files adds a single raise and no empty
  // batch.
  EXPECT_EQ(gui.Events().size(), 7u);
  // The running instance works in another folder: a file named from this one reaches it as a full path.
  const std::string here = std::filesystem::current_path().string();
  // This start adds a raise, a begin, one file and an end to the 7 events before it, which makes
  // 11 with the file at index 9. The part "d/.." is folded away, although no folder "d" was made
  // for it.
  EXPECT_EQ(RunEntry({"orbalux", "d/../e.vi"}), 0);
  EXPECT_EQ(gui.Events().size(), 11u);
  EXPECT_EQ(gui.Events()[9], "file " + here + "/e.vi");
}

TEST_F(EntryTest, SettingsThatCannotBeWrittenEndEveryStartBeforeTheInstanceDecision) {
  // A plain file stands where the parent of the settings folder should be, so that folder cannot
  // be made. This fails whatever rights the user running the test has.
  WriteFile(Path("not-a-folder"), "x");
  ScopedEnvironment config("XDG_CONFIG_HOME", Path("not-a-folder/config").c_str());
  const std::string text = "You do not have sufficient registry access to run Orbalux.\n\nSee system administrator.";
  ui.ExpectBox(text, "Insufficient access").WithType(MB_ICONSTOP | MB_OK);
  // The start is refused with a message, yet the exit code is 0, as it is for a normal end.
  EXPECT_EQ(RunEntry({"orbalux", "/d/a.vi"}), 0);

  // The same start is repeated with a running instance. Handing the file over would need no
  // settings, but the check comes first, so the box shows again and the listener hears nothing.
  TInstanceLock running(kInstanceName);
  ASSERT_TRUE(running.TryAcquire());
  TInstanceListener listener(running.GetSocketPath());
  instance_test::FakeGuiThread gui(listener);
  ui.ExpectBox(text, "Insufficient access");
  EXPECT_EQ(RunEntry({"orbalux", "/d/a.vi"}), 0);
  EXPECT_TRUE(gui.Events().empty()) << "nothing was handed over";
}

// The start-up's folder checks raise what they are given.
class ThrowingDialogs : public TShellDialogs {
 public:
  // The object installs itself as the program's dialogs and keeps the ones it replaced, which the
  // destructor puts back. Replacements therefore have to end in the reverse order of their making.
  explicit ThrowingDialogs(bool library) : library_(library), previous_(SetShellDialogs(this)) {}
  ~ThrowingDialogs() override { SetShellDialogs(previous_); }
  // This does not return a value: it throws either a QmException with a call path or a standard
  // exception, so that both ways of handling at the entry are reached.
  bool VerifyUserDirectory(TWindow*) override {
    if (library_) {
      QmException exception("The folder check failed.", "TestDialogs", 0);
      exception.AddCallpath("VerifyUserDirectory()", "TestDialogs");
      throw exception;
    }
    throw std::runtime_error("not a library exception");
  }

 private:
  bool library_;
  TShellDialogs* previous_;
};

TEST_F(EntryTest, AnExceptionDuringStartUpEndsTheProgramWithItsBox) {
  {
    // The block ends this replacement, and so restores the real dialogs, before the second one is
    // installed.
    ThrowingDialogs dialogs(true);
    ui.ExpectBox(
          "AN UNEXPECTED QM EXCEPTION OCCURRED:\n\nThe folder check failed.\n\nVerifyUserDirectory() of "
          "TestDialogs\n\nPress OK to shut down Orbalux.",
          "Unexpected Exception")
        .WithType(MB_ICONSTOP | MB_OK);
    EXPECT_EQ(RunEntry({"orbalux"}), 0);
  }
  ThrowingDialogs dialogs(false);
  // For an exception from outside the library the box gives neither its message nor a call path,
  // and the last word of the caption starts with a small letter.
  ui.ExpectBox("AN UNEXPECTED NON-QM EXCEPTION OCCURRED.\n\nPress OK to shut down Orbalux.", "Unexpected exception")
      .WithType(MB_ICONSTOP | MB_OK);
  EXPECT_EQ(RunEntry({"orbalux"}), 0);
  // Both starts ended through an exception. A new lock on the same name can be taken only if they
  // let go of theirs on the way out.
  TInstanceLock after(kInstanceName);
  EXPECT_TRUE(after.TryAcquire()) << "the ended program holds no lock";
}

// Session and result windows of the test: each records how many batches a second start had open when it was made.
class CountingWindows : public TShellWindows {
 public:
  CountingWindows() : previous_(SetShellWindows(this)) {}
  ~CountingWindows() override { SetShellWindows(previous_); }

  // Just this maker records a count, so the test opens matrix files. The matrix passed in is
  // dropped when the call ends; the plain child that takes its place knows only the path.
  TMDIChild& MakeMatrixWindow(TMDIClient& client, const TSession&, std::unique_ptr<VellMatrix3>,
                              const std::string& path) override {
    counts.push_back(GetQelApp()->RemoteOpenCount);
    return client.Adopt(std::make_unique<TMDIChild>(client, path));
  }
  TMDIChild& MakeTableWindow(TMDIClient& client, const TSession*, std::unique_ptr<QmFile>,
                             const std::string& path) override {
    return client.Adopt(std::make_unique<TMDIChild>(client, path));
  }
  TMDIChild& MakeSessionWindow(TMDIClient& client, int32_t, const TSession*, const std::string& path) override {
    return client.Adopt(std::make_unique<TMDIChild>(client, path));
  }

  std::vector<int> counts;

 private:
  TShellWindows* previous_;
};

TEST_F(EntryTest, TheRunningInstanceOpensABatchOnItsOwnThreadCountingItAsOpenMeanwhile) {
  // The replacement windows have to be installed before the frame exists, because the batch sent
  // early is opened as soon as the program runs.
  CountingWindows windows;
  TInstanceLock lock(kInstanceName);
  ASSERT_TRUE(lock.TryAcquire());
  TInstanceListener listener(lock.GetSocketPath());
  const std::string d = Folder("files");
  const std::string early = WriteMatrix(d + "/early.vim", statistic_codes::kCrudeRates);
  EXPECT_EQ(ForwardFiles(lock.GetSocketPath(), {early}).result, TForwardResult::kDelivered)
      << "held until the frame exists";
  Start({}, &listener);
  application->PumpWaitingMessages();
  EXPECT_EQ(Windows(), std::vector<std::string>{"TWindow " + early});
  EXPECT_EQ(windows.counts, std::vector<int>{1});

  const std::vector<std::string> files = {WriteMatrix(d + "/a.vim", statistic_codes::kCrudeRates),
                                          WriteMatrix(d + "/b.vsm", statistic_codes::kRelativeSurvival)};
  // The flag is atomic because the sending thread sets it while this thread reads it between
  // messages.
  std::atomic<bool> done{false};
  // The files are taken on this thread while it pumps, so the sender needs a thread of its own:
  // waiting for the answer here would keep the pump from running. The lambda uses local variables
  // by reference, hence the join before they go away.
  std::thread second([&] {
    EXPECT_EQ(ForwardFiles(lock.GetSocketPath(), files).result, TForwardResult::kDelivered);
    done = true;
  });
  EXPECT_TRUE(ui_test::PumpUntil([&] { return done.load(); }));
  second.join();
  // The early file and the two later ones each saw a count of 1. The number counts batches and not
  // files, so the batch of two never shows as 2, and it is back at 0 once the batch is done.
  EXPECT_EQ(windows.counts, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(application->RemoteOpenCount, 0);
  EXPECT_EQ(Windows().size(), 3u);

  // The listener object still exists after this. It is the closing frame that stops the listening,
  // and a sender learns of it by its result.
  Frame().Destroy();
  EXPECT_EQ(ForwardFiles(lock.GetSocketPath(), files).result, TForwardResult::kNobodyListening)
      << "a closing instance stops listening first";
  // The program was given a pointer to the local listener, so it has to go before the locals do;
  // as a fixture member it would otherwise outlive them.
  application.reset();
}

}  // namespace
}  // namespace shell_test
