// The job window over scripted runs and real local runs of the sample sessions: numbering, menu, frame and tool-bar
// gadgets, the commands and their enabling, closing a running job, and the end of a run by its completion code.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "client/jobs/job_ids.h"
#include "client/server/server_comm.h"
#include "client/server/server_settings.h"
#include "client/shell/help_topics.h"
#include "client/shell/shell_ids.h"
#include "engine/session/session_parameters.h"
#include "engine/session/statistic_codes.h"
#include "platform/ui/gadgets.h"
#include "platform/ui/help_window.h"
#include "tests/client/jobs/job_window_fixture.h"
#include "tests/client/server/server_fixture.h"
#include "tests/support/test_server_peer.h"

namespace job_window_test {
namespace {

// Opens job windows in a started shell, over scripted runs or real local and server ones, and
// checks what the panel, tool bar, menu and temporary folder show as each run goes on and ends.
// Runs work on their own thread, so a test pumps messages until the panel's button reads "Close"
// or the window's handle no longer resolves, and only then looks at the outcome. Runs made by
// Waiting share one gate: they end when a test opens it, when they are cancelled, or when the
// fixture's destructor opens it before closing the windows.
class JobWindowTest : public JobWindowFixture {};

TEST_F(JobWindowTest, JobsAreNumberedWhateverTheirKindsInAFixedWindowWithTheThreadMenu) {
  TScriptedThread& first = OpenScripted(Waiting(), false, TSession(statistic_codes::kFrequency));
  TScriptedThread& second = OpenScripted(Waiting(), true, TSession(statistic_codes::kMpSir));
  // The first number only has a lower bound and the second is checked relative to it, so the test
  // does not depend on how many jobs were numbered before it ran.
  const uint32_t number = first.GetJob().GetJobNumber();
  EXPECT_GE(number, 1u);
  EXPECT_EQ(first.GetCaption(), "Job-" + std::to_string(number));
  EXPECT_EQ(second.GetCaption(), "Job-" + std::to_string(number + 1));

  const TMenuDescr* menu = first.GetMenuDescr();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetMenuId(), TResId("ThreadMenu"));
  // The thread menu has one popup in each of groups 1, 3 and 4 and none in the rest. The merged
  // bar below has five titles, so two of them come from elsewhere. The loop indexes this array up
  // to NumGroups, so it needs an entry for every group.
  const int groups[] = {0, 1, 0, 1, 1, 0};
  for (int group = 0; group < TMenuDescr::NumGroups; ++group) {
    EXPECT_EQ(menu->GetGroupCount(group), groups[group]) << group;
  }
  std::vector<std::string> titles;
  TMenu bar = Frame().GetMenuBar();
  for (int i = 0; i < bar.GetMenuItemCount(); ++i) {
    titles.push_back(bar.GetMenuString(i));
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Edit", "&Job", "&Window", "&Help"}));

  const auto* child = qobject_cast<const QMdiSubWindow*>(second.GetWidget());
  ASSERT_NE(child, nullptr);
  EXPECT_FALSE(child->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(child->minimumSize(), child->maximumSize()) << "no resizing";
  EXPECT_GE(child->width(), 317);
  EXPECT_GE(child->height(), 264);
  EXPECT_FALSE(child->windowIcon().isNull());
  // Taken before the size and move commands, so that a window acting on either of them would
  // differ from it afterwards.
  const TRect before = second.GetWindowRect();
  for (const uint32_t command : {SC_SIZE, SC_MOVE}) {
    second.HandleMessage(WM_SYSCOMMAND, command);
  }
  EXPECT_EQ(second.GetWindowRect(), before);
}

TEST_F(JobWindowTest, TheActiveJobWindowPutsItsCancelButtonIntoTheToolBarAndIsNeverMaximized) {
  // Returns the last three gadgets of the tool bar as text: a separator with its size, anything
  // else by its id. It steps back three from the end, so the bar must hold at least three gadgets.
  const auto gadgetsBeforeHelp = [this] {
    std::vector<std::string> seen;
    for (TGadget* gadget : application->ToolBar->GetGadgets()) {
      if (const auto* separator = dynamic_cast<TSeparatorGadget*>(gadget)) {
        seen.push_back("separator " + std::to_string(separator->GetSize()));
      } else {
        seen.push_back(std::to_string(gadget->GetId()));
      }
    }
    return std::vector<std::string>(seen.end() - 3, seen.end());
  };
  const std::vector<std::string> withJob = {"5100", "separator 8", "2103"};
  TScriptedThread& job = OpenScripted(Waiting());
  EXPECT_EQ(gadgetsBeforeHelp(), withJob);

  // Opening a plain child activates it and so deactivates the job window, while the job itself
  // still waits at the gate. Id 2103 must remain last, since it belongs to the bar and not to the
  // job.
  auto& other = Open(std::make_unique<TMDIChild>(Client(), "Other"));
  EXPECT_NE(gadgetsBeforeHelp(), withJob) << "deactivation takes them out";
  EXPECT_EQ(gadgetsBeforeHelp().back(), "2103");

  // The other child is maximized first because activating a window in an MDI client can hand it
  // the maximized state. The job window has to shed that state, possibly only after some messages,
  // so the test pumps for up to a second before it checks.
  other.ShowWindow(SW_SHOWMAXIMIZED);
  job.BringWindowToTop();
  ui_test::PumpUntil([&job] { return !job.IsZoomed(); }, 1000);
  EXPECT_FALSE(job.IsZoomed());
  EXPECT_EQ(gadgetsBeforeHelp(), withJob);
}

TEST_F(JobWindowTest, CommandsAreEnabledWhileTheJobRunsAndHelpShowsTheJobStatusTopic) {
  TScriptedThread& local = OpenScripted(Waiting(), false);
  EXPECT_TRUE(Enabled(CM_JOBCANCEL));
  EXPECT_FALSE(Enabled(CM_JOBFINISHOFFLINE)) << "a local job does not finish offline";
  EXPECT_FALSE(local.GetPanel().ChildWithId(106)->IsWindowVisible());

  // The newly opened window becomes the active one, so from here the same two commands are
  // answered by the server job.
  TScriptedThread& server = OpenScripted(Waiting(), true);
  EXPECT_TRUE(Enabled(CM_JOBCANCEL));
  EXPECT_TRUE(Enabled(CM_JOBFINISHOFFLINE));
  EXPECT_TRUE(server.GetPanel().ChildWithId(106)->IsWindowVisible());
  EXPECT_TRUE(server.GetPanel().ChildWithId(106)->IsWindowEnabled());
  // SendMessage returns only after the window has handled the message, so the button can be
  // checked on the next line without pumping.
  server.SendMessage(WM_JOBRECEIVING);
  EXPECT_FALSE(server.GetPanel().ChildWithId(106)->IsWindowEnabled()) << "the result is coming";

  Command(CM_HELPCONTEXT);
  ASSERT_NE(GetHelpWindow(), nullptr);
  EXPECT_EQ(GetHelpWindow()->GetPage(), std::string(ORBALUX_SOURCE_DIR) + "/help/Job_Status_Window.htm");

  // Both jobs wait at this one gate, so both runs end now; only the active server window is waited
  // for, because it is the one that decides whether the commands are enabled.
  gate_->store(true);
  ASSERT_TRUE(WaitForEnd(server));
  EXPECT_FALSE(Enabled(CM_JOBCANCEL));
  EXPECT_FALSE(Enabled(CM_JOBFINISHOFFLINE));
}

TEST_F(JobWindowTest, ClosingARunningJobCancelsItAndKeepsTheWindowUntilTheRunEnds) {
  TScriptedThread& job = OpenScripted(Waiting());
  // The handle is kept because the reference to the window is no use once the window has gone;
  // WaitForClose looks the window up by this handle.
  const HWND handle = job.GetHandle();
  job.HandleMessage(WM_SYSCOMMAND, SC_CLOSE);
  EXPECT_TRUE(job.IsWindow()) << "the client asked it, and it refused while running";
  // The gate is still shut, so only the cancel can have ended this run, with code 55.
  ASSERT_TRUE(WaitForEnd(job));
  EXPECT_EQ(Text(job, 103), "Job cancelled");
  EXPECT_TRUE(OutputFiles().empty()) << "no Mtx file is left";

  // Once the run has ended the same button reads "Close", so this click closes the window instead
  // of cancelling.
  TDialogDriver panel(job.GetPanel());
  panel.Click(IDCANCEL);
  EXPECT_TRUE(WaitForClose(handle));
}

TEST_F(JobWindowTest, ThePanelsButtonsCancelAndFinishOfflineOnce) {
  TScriptedThread& job = OpenScripted(Waiting(), true);
  TDialogDriver panel(job.GetPanel());
  // Control 106 is the panel's Finish Offline button. Using it disables both buttons, so neither
  // request can follow it.
  panel.Click(106);
  EXPECT_FALSE(panel.IsEnabled(IDCANCEL));
  EXPECT_FALSE(panel.IsEnabled(106));
  // The condition is never true, so this pumps for the full 50 ms and gives a cancel sent by
  // mistake the time to arrive.
  ui_test::PumpUntil([] { return false; }, 50);
  EXPECT_FALSE(dynamic_cast<ScriptedJob&>(job.GetJob()).Cancelled()) << "finish offline is no cancel";

  TScriptedThread& other = OpenScripted(Waiting());
  TDialogDriver otherPanel(other.GetPanel());
  otherPanel.Click(IDCANCEL);
  EXPECT_FALSE(otherPanel.IsEnabled(IDCANCEL));
  // The button disabled by the click comes back when the run has ended, since it is then needed to
  // close the window.
  ASSERT_TRUE(WaitForEnd(other));
  EXPECT_EQ(Text(other, 103), "Job cancelled");
  EXPECT_TRUE(otherPanel.IsEnabled(IDCANCEL));
}

TEST_F(JobWindowTest, EachCompletionCodeEndsTheWindowAsItShould) {
  // Every run gets as far as 40 percent of its step and 30 overall; the bars stay where it stopped.
  struct Case {
    const char* name;
    // Called after the common progress report; it either returns the completion code or throws.
    ScriptedJob::Work end;
    const char* shown;
    bool outputKept;
  };
  // The throwing lambdas spell out int32_t because without a return statement their type would be
  // deduced as void, which does not convert to Work. Code 55 puts up a fixed text, while 57 leaves
  // the last status the job set itself.
  const std::vector<Case> cases = {
      {"library exception", [](ScriptedJob&) -> int32_t { QmException::Throw("The calculation failed", "Scripted"); },
       "ERROR: The calculation failed", true},
      {"other exception", [](ScriptedJob&) -> int32_t { throw std::runtime_error("no"); },
       "ERROR:  Unknown (non-Qm) exception", true},
      {"cancelled", [](ScriptedJob&) { return 55; }, "Job cancelled", false},
      {"result code",
       [](ScriptedJob& job) {
         // Keeping both percentages leaves the bars at 40 and 30, so the gauge checks below hold
         // for this case too.
         job.SetStatus("The selection found no records", TJob::kKeepPercent, TJob::kKeepPercent);
         return 57;
       },
       "The selection found no records", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted anew for each case because the outputs kept by earlier cases are still there. From
    // an empty folder the count goes to 1 and 2 after the two exceptions, then stays at 2 for the
    // cancelled run and for the result code.
    const size_t outputs = OutputFiles().size();
    // The run uses c by reference on the worker, so the vector of cases has to outlive it; c.end
    // is called only after the status is set.
    TScriptedThread& job = OpenScripted([&c](ScriptedJob& self) {
      self.SetStatus("Counting", 40, 30);
      return c.end(self);
    });
    ASSERT_TRUE(WaitForEnd(job));
    EXPECT_EQ(Text(job, 103), c.shown);
    EXPECT_EQ(Gauge(job, 104), 40);
    EXPECT_EQ(Gauge(job, 105), 30);
    EXPECT_EQ(OutputFiles().size(), outputs + (c.outputKept ? 1 : 0));
    EXPECT_TRUE(job.GetPanel().ChildWithId(IDCANCEL)->IsWindowEnabled());
    EXPECT_TRUE(job.IsWindow()) << "the message stays";
  }

  const size_t outputs = OutputFiles().size();
  // Only the handle is taken, because with code 1 the window closes by itself and a reference to
  // it would dangle.
  const HWND nothing = OpenScripted([](ScriptedJob&) { return 1; }).GetHandle();
  EXPECT_TRUE(WaitForClose(nothing)) << "nothing to show closes the window";
  EXPECT_EQ(OutputFiles().size(), outputs) << "the unused output went";
}

TEST_F(JobWindowTest, ASuccessfulRunOpensItsResultMarkedModifiedAndCloses) {
  // Registers itself as the maker of result windows until it goes out of scope, so it has to exist
  // before a run can end. Its destructor puts the previous maker back.
  RecordingWindows windows;
  const HWND rates = Open(std::make_unique<TLocalThread>(Client(), "Rates", Sample("crude-rates.vi"))).GetHandle();
  ASSERT_TRUE(WaitForClose(rates));
  const HWND cases = Open(std::make_unique<TLocalThread>(Client(), "Cases", Sample("case-listing.vl"))).GetHandle();
  ASSERT_TRUE(WaitForClose(cases));
  // Each entry is a class name followed by the caption. The captions end in a space because they
  // are built as "Matrix " or "Table " plus the path, which was empty here.
  EXPECT_EQ(Windows(), (std::vector<std::string>{"TMDIIncidenceMatrix Matrix ", "TMDITable Table "}));
  // The table window is missing from the list: of the two results only the matrix is marked as
  // modified.
  EXPECT_EQ(windows.modified, (std::vector<std::string>{"TMDIIncidenceMatrix"}));
  Client().ForEach([](TWindow& child) {
    // Children that are no recorded result are skipped. A failing ASSERT in here leaves only this
    // lambda, for this one child, and not the test.
    if (auto* result = dynamic_cast<TResultWindow*>(&child)) {
      ASSERT_NE(result->session, nullptr);
      EXPECT_GT(result->session->GetParameter(session_parameters::kExecutionStart), 0)
          << "the job's session, with its start time";
      EXPECT_TRUE(result->matrix != nullptr || result->file != nullptr);
    }
  });
  EXPECT_EQ(OutputFiles().size(), 2u) << "the result windows keep the outputs";
  // Closing destroys the windows along with the matrix and the file they own. Just the matrix's
  // output disappears from the disk; the table's stays.
  CloseWindows();
  EXPECT_EQ(OutputFiles().size(), 1u) << "the matrix window's goes with it";
}

// The user maximised the session window and ran it: the job window, which cannot be maximised, restores it, and the
// result opens maximised, filling the client in front of the others, as a window made from the session would.
TEST_F(JobWindowTest, ARunStartedFromAMaximisedWindowOpensItsResultMaximisedInFront) {
  RecordingWindows windows;
  // A plain recording window stands for the session window, as only its maximized state matters
  // here.
  TResultWindow& session = Open(std::make_unique<TResultWindow>(Client(), "TMDISession", "Session", false));
  session.ShowWindow(SW_SHOWMAXIMIZED);
  ASSERT_TRUE(ui_test::PumpUntil([&session] { return session.IsZoomed(); }, 10000));
  const HWND job = Open(std::make_unique<TLocalThread>(Client(), "Rates", Sample("crude-rates.vi"))).GetHandle();
  ASSERT_TRUE(WaitForClose(job));
  TMDIChild* result = Client().GetActiveMDIChild();
  ASSERT_NE(result, nullptr);
  EXPECT_STREQ(result->GetClassName(), "TMDIIncidenceMatrix");
  EXPECT_TRUE(result->IsZoomed());
  const auto* area = qobject_cast<const QMdiArea*>(Client().GetWidget());
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(result->GetWidget()->geometry(), area->viewport()->rect()) << "maximised, it fills the client";
  // Qt lists the subwindows from bottom to top in stacking order, so the last one is in front.
  EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).back(), result->GetWidget()) << "in front";
}

TEST_F(JobWindowTest, AResultWindowThatFailsLeavesTheMessageAndTheOutput) {
  RecordingWindows windows;
  // Set before the job starts, since the flag is read when the result window is made at the end of
  // the run. The failure then comes after the calculation, which is why the step gauge reads 100
  // beside an error text.
  windows.fail = true;
  TLocalThread& job = Open(std::make_unique<TLocalThread>(Client(), "Rates", Sample("crude-rates.vi")));
  ASSERT_TRUE(WaitForEnd(job));
  EXPECT_EQ(Text(job, 103), "ERROR: The result window could not be made");
  EXPECT_EQ(Gauge(job, 104), 100);
  EXPECT_TRUE(job.IsWindow());
  EXPECT_TRUE(windows.modified.empty());
  ASSERT_EQ(OutputFiles().size(), 1u);
  // The calculated result is still on disk and not empty, although no window could show it.
  EXPECT_GT(std::filesystem::file_size(OutputFiles().front()), 0u);

  // Code 0 reports success although the run wrote nothing, so it is opening the result that fails
  // and keeps the window there.
  TScriptedThread& scripted = OpenScripted([](ScriptedJob&) { return 0; });
  ASSERT_TRUE(WaitForEnd(scripted)) << "an empty output is no matrix";
  try {
    // Called directly, so that the exception itself can be examined and not just the text the
    // panel makes of it. The try block allows both its message and its class name to be checked.
    scripted.OpenResult(2);
    ADD_FAILURE() << "no exception";
  } catch (const QmException& e) {
    EXPECT_STREQ(e.GetErrorMessage(), "Unknown matrix type.");
    EXPECT_STREQ(e.GetClassName(), "CalcLaunchMatrix");
  }
}

TEST_F(JobWindowTest, AServerJobOffersFinishOfflineAndShowsItsMessagesAndFailures) {
  // No server is set up at this address, so the job is expected to fail while connecting.
  const ServerComm nowhere("obp://127.0.0.1:1");
  TServerThread& job =
      Open(std::make_unique<TServerThread>(Client(), "Remote", Sample("crude-rates.vi"), nowhere, false));
  EXPECT_TRUE(job.GetJob().OffersFinishOffline());
  EXPECT_TRUE(job.GetPanel().ChildWithId(106)->IsWindowVisible());
  ASSERT_TRUE(WaitForEnd(job));
  // Tests for the prefix only; what follows it depends on how the connection failed.
  EXPECT_EQ(Text(job, 103).rfind("ERROR: ", 0), 0u) << Text(job, 103);
  EXPECT_FALSE(job.GetPanel().ChildWithId(106)->IsWindowEnabled());

  // Registered before the job is opened, because the worker may ask for the box as soon as it
  // runs.
  ui.ExpectBox("The result could not be received.", "Server Job").WithType(MB_ICONEXCLAMATION | MB_OK);
  TScriptedThread& told = OpenScripted(
      [](ScriptedJob& self) {
        self.Tell("The result could not be received.", "Server Job");
        return 1;
      },
      true);
  EXPECT_TRUE(WaitForClose(told.GetHandle()));
}

// A computation server's step and status texts reach the panel with their control characters shown as text.
TEST_F(JobWindowTest, AServersStepAndStatusTextsShowTheirControlCharactersAsText) {
  server_peer::TestServerPeer peer;
  // Holds the peer between its progress report and its final status. Without it the status could
  // replace the step text before the test had read it.
  auto shown = std::make_shared<std::atomic<bool>>(false);
  peer.Expect([shown](server_peer::PeerConnection& c) {
    server_test::TakeJob(c, 1, std::make_shared<std::vector<std::string>>());
    // The carriage return must appear as the two characters \r and the escape byte as the four
    // characters \x1b, with the ordinary characters around them unchanged.
    c.WriteProgress(40, 20, "Counting\r\x1B[2J cases");
    while (!shown->load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    c.WriteInt(0);
    c.WriteStatus(7, "Refused\x1B]0;owned\x07 by the server");
  });
  // These settings belong to the ServerComm class and not to one object, so they are set before
  // the connection is made and put back to the defaults at the end.
  ServerComm::SetChannelSettings(ServerChannelSettingsFromPreferences());
  ServerComm server(("obp://127.0.0.1:" + std::to_string(peer.Port())).c_str());
  server.SetUserName("ann");
  server.SetPassword("pw-of-ann");
  TServerThread& job =
      Open(std::make_unique<TServerThread>(Client(), "Remote", Sample("crude-rates.vi"), server, false));
  EXPECT_TRUE(ui_test::PumpUntil([&job] { return Text(job, 103) == "Counting\\r\\x1b[2J cases"; }, 60000))
      << Text(job, 103);
  shown->store(true);
  ASSERT_TRUE(WaitForEnd(job));
  EXPECT_EQ(Text(job, 103), "ERROR: Refused\\x1b]0;owned\\x07 by the server");
  ServerComm::SetChannelSettings(ServerChannelSettings());
}

TEST_F(JobWindowTest, AWindowDestroyedWhileItsJobRunsCancelsAndWaitsForIt) {
  // What the run saw: the cancel, and its end with the cancelled code, which it reaches a moment after the cancel, so
  // that a window that did not wait for it would be gone first.
  struct Seen {
    // Atomic because the worker writes these while the test's thread reads them; the run shares
    // ownership of the structure, so it does not depend on the test's copy.
    std::atomic<bool> cancelled{false};
    std::atomic<int32_t> code{0};
  };
  const auto seen = std::make_shared<Seen>();
  TScriptedThread& job = OpenScripted([seen](ScriptedJob& self) {
    // Nothing but a cancel ends this loop, so a run that ends shows that the window cancelled it.
    while (!self.Cancelled()) {
      self.SetStatus("Counting", 1, 1);
    }
    seen->cancelled.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    seen->code.store(TJob::kCancelled);
    return TJob::kCancelled;
  });
  // Makes sure the run is under way before the window is destroyed; otherwise the cancel might
  // come before the loop had reported anything.
  ASSERT_TRUE(ui_test::PumpUntil([&job] { return Text(job, 103) == "Counting"; }));
  EXPECT_FALSE(seen->cancelled.load()) << "the run goes on while its window is there";
  const HWND handle = job.GetHandle();
  job.Destroy();
  EXPECT_EQ(GetWindowPtr(handle), nullptr);
  // The closed window goes as the program's loop lets it go once the event that closed it is over.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(seen->cancelled.load()) << "the window cancelled its run";
  EXPECT_EQ(seen->code.load(), TJob::kCancelled) << "the window waited for the run's end before it went";
}

}  // namespace
}  // namespace job_window_test
