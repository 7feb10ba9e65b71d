// The progress dialogs in the program's frame: a one-way Cancel, the overall gauge, the frame disabled meanwhile,
// the program minimized through the dialog (caption, refused close, disabled again once restored), messages handled
// while polled; the library adapter over the whole 32-bit range, and the defaults of QmProgress.
#include <gtest/gtest.h>

#include <QWidget>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "client/jobs/progress_dialog.h"
#include "client/jobs/save_progress.h"
#include "client/jobs/transfer_progress.h"
#include "engine/catalog/server_comm_interface.h"
#include "platform/ui/gauge.h"
#include "platform/ui/qt/ui_runtime.h"
#include "tests/client/shell/shell_fixture.h"

namespace {

// Drives the progress dialogs by hand inside a started shell, with no main loop: a test calls the
// dialog or an adapter over it, then reads the controls and the state of the frame. A dialog is
// current from its construction until its destruction, and Start decides whether the frame is
// disabled meanwhile. Cancelling only sets an answer that the working code meets at its next poll,
// or as an exception in a transfer. The last test needs no window, since it records what the
// QmProgress defaults pass to the abstract operations.
int Gauge(const TProgressDialog& dialog, int id) {
  return dynamic_cast<TGauge&>(*dialog.ChildWithId(id)).GetValue();
}

// A window whose message 1 asks the program to end, as a quit posted while work runs does.
class TQuitter : public TWindow {
 public:
  TQuitter() : TWindow(nullptr) {}

  static const TResponseTable& Table() {
    // Built once on first use and chained to the base table, so other messages still find
    // TWindow's handlers. WM_USER + 9 is the message that leads to EvQuit.
    static const TResponseTableFor<TQuitter> table(TWindow::Table(), {Message(WM_USER + 9, &TQuitter::EvQuit)});
    return table;
  }
  const TResponseTable& GetResponseTable() const override { return Table(); }

 private:
  TResult EvQuit(WPARAM, LPARAM) {
    GetApplication()->PostQuitMessage(3);
    return 0;
  }
};

class ProgressDialogTest : public shell_test::ShellFixture {
 protected:
  // Starts the application before each test body, so that the frame and its client exist as
  // parents for the dialogs.
  ProgressDialogTest() { Start(); }
};

TEST_F(ProgressDialogTest, CancelActsOnceAndTheOverallGaugeKeepsItsPlaceForZero) {
  TMultiProgressDialog dialog(&Client());
  EXPECT_EQ(TProgressDialog::GetCurrent(), &dialog);
  dialog.Start(false);
  EXPECT_TRUE(Frame().IsWindowEnabled()) << "not asked to disable the frame";
  dialog.SetText("Reading");
  dialog.SetPercent(30);
  dialog.SetOverall("Location 1", 40);
  // An overall value of 0 changes the text but leaves the gauge at 40.
  dialog.SetOverall("Location 2", 0);
  // A null text keeps "Location 2". The low 16 bits of 65536 are all zero, and the gauge keeps its
  // 40 just as it does for 0.
  dialog.SetOverall(nullptr, 65536);
  EXPECT_EQ(dialog.GetDlgItemText(100), "Reading");
  EXPECT_EQ(dialog.GetDlgItemText(102), "Location 2");
  EXPECT_EQ(Gauge(dialog, 101), 30);
  EXPECT_EQ(Gauge(dialog, 103), 40);

  EXPECT_TRUE(dialog.ShouldContinue());
  TDialogDriver driver(dialog);
  driver.Click(IDCANCEL);
  EXPECT_FALSE(driver.IsEnabled(IDCANCEL));
  EXPECT_FALSE(dialog.ShouldContinue());
  // The system menu's close counts as a cancel as well; as the dialog is already cancelled, it
  // changes nothing.
  dialog.HandleMessage(WM_SYSCOMMAND, SC_CLOSE);
  EXPECT_FALSE(dialog.ShouldContinue());
  EXPECT_TRUE(dialog.IsWindow()) << "a second cancel does nothing more";
}

TEST_F(ProgressDialogTest, TheFrameIsEnabledAfterwardsOnlyWhenItWasBefore) {
  {
    // The inner block ends the dialog's life, and it is the destructor that gives the frame back.
    TProgressDialog dialog(&Client());
    dialog.Start(true);
    EXPECT_FALSE(Frame().IsWindowEnabled());
    EXPECT_TRUE(dialog.GetWidget()->isEnabled()) << "the dialog stays usable";
  }
  EXPECT_TRUE(Frame().IsWindowEnabled());
  EXPECT_EQ(TProgressDialog::GetCurrent(), nullptr);

  // Disabled before the dialog starts, so the dialog has to remember that state and must not
  // enable the frame when it goes.
  Frame().EnableWindow(false);
  {
    TProgressDialog dialog(&Client());
    dialog.Start(true);
  }
  EXPECT_FALSE(Frame().IsWindowEnabled()) << "someone else had disabled it";
  Frame().EnableWindow(true);
}

TEST_F(ProgressDialogTest, MinimizingTheDialogMinimizesTheProgramUntilItIsRestored) {
  Idle();
  // Shows that the frame can close beforehand, so the later refusal must come from the minimized
  // dialog.
  ASSERT_TRUE(Frame().CanClose());
  const std::string caption = Frame().GetCaption();
  // Held by pointer so that it can be destroyed in the middle of the test and the frame examined
  // afterwards.
  auto dialog = std::make_unique<TProgressDialog>(&Client());
  dialog->Start(true);
  dialog->HandleMessage(WM_SYSCOMMAND, SC_MINIMIZE);
  EXPECT_TRUE(Frame().IsIconic());
  // The frame is enabled while minimized, as a disabled one could not take the user's command to
  // restore it.
  EXPECT_TRUE(Frame().IsWindowEnabled());
  dialog->SetPercent(45);
  EXPECT_EQ(Frame().GetCaption(), "Orbalux - 45%");
  EXPECT_FALSE(Frame().CanClose());
  Frame().HandleMessage(WM_SYSCOMMAND, SC_CLOSE);
  EXPECT_TRUE(Frame().IsWindow()) << "closing the program is refused meanwhile";

  Frame().HandleMessage(WM_SYSCOMMAND, SC_RESTORE);
  EXPECT_FALSE(Frame().IsIconic());
  EXPECT_FALSE(Frame().IsWindowEnabled()) << "disabled again once restored";
  EXPECT_EQ(dialog->GetWidget()->focusWidget(), dialog->GetWidget()) << "the frame gives the dialog the focus";
  // Once restored, the percentage goes to the dialog alone and the caption keeps its original
  // text.
  dialog->SetPercent(50);
  EXPECT_EQ(Frame().GetCaption(), caption);

  dialog.reset();
  EXPECT_EQ(Frame().GetCaption(), caption);
  EXPECT_TRUE(Frame().IsWindowEnabled());
  EXPECT_TRUE(Frame().CanClose());
}

TEST_F(ProgressDialogTest, PollingHandlesWaitingMessagesAndAQuitStillEndsTheProgram) {
  TQuitter quitter;
  quitter.Create();
  TProgressDialog dialog(&Client());
  dialog.Start(true);
  // Posting only queues the message; it is handled when ShouldContinue polls. The answer stays
  // true because a quit is not a cancel, and the request is still there afterwards for the
  // program's loop.
  quitter.PostMessage(WM_USER + 9);
  EXPECT_TRUE(dialog.ShouldContinue());
  EXPECT_TRUE(ui_runtime::IsQuitRequested());
  // The request is held by the runtime and not by the dialog, so it is withdrawn here and does not
  // reach the code that pumps messages next.
  ui_runtime::ClearQuit();
}

TEST_F(ProgressDialogTest, TheLibraryAdapterShowsTextsAndPercentsOverTheWholeRangeAndPassesTheCancelOn) {
  TProgressDialog dialog(&Client());
  dialog.Start(true);
  QmSaveProgress progress(dialog);
  EXPECT_EQ(progress.GetMinimum(), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(progress.GetMaximum(), std::numeric_limits<int32_t>::max());
  progress.SetMessage("Writing page 1");
  EXPECT_EQ(dialog.GetDlgItemText(100), "Writing page 1");
  // (value - minimum) x 100 / (maximum - minimum): 2^31 x 100 / (2^32 - 1) is 50.
  const std::vector<std::pair<int32_t, int>> positions = {
      {std::numeric_limits<int32_t>::min(), 0}, {0, 50}, {std::numeric_limits<int32_t>::max(), 100}};
  // The width of the range, 4294967295, does not fit into int32_t, so the mapping needs wider
  // arithmetic. Position 0 gives 214748364800 / 4294967295, slightly above 50, which is cut to 50.
  for (const auto& [position, percent] : positions) {
    progress.SetPosition(position);
    EXPECT_EQ(Gauge(dialog, 101), percent) << position;
    EXPECT_EQ(progress.GetPercent(), percent);
  }
  EXPECT_TRUE(progress.SetPercentComplete(60));
  TDialogDriver(dialog).Click(IDCANCEL);
  // A report made after the cancel returns false but is still shown, hence the 70 in the gauge
  // below.
  EXPECT_FALSE(progress.SetPercentComplete(70));
  EXPECT_FALSE(progress.ShouldContinue());
  EXPECT_TRUE(progress.IsCanceled());
  EXPECT_EQ(Gauge(dialog, 101), 70);
}

TEST_F(ProgressDialogTest, TheAdapterWithAnIntervalPassesTheFirstReportAndThenWaitsForTheInterval) {
  TProgressDialog dialog(&Client());
  dialog.Start(true);
  // An hour cannot pass during the test, so every report after the first falls within the
  // interval.
  QmSaveProgress progress(dialog, std::chrono::hours(1));
  EXPECT_TRUE(progress.SetPercentComplete(10));
  EXPECT_EQ(Gauge(dialog, 101), 10);
  TDialogDriver(dialog).Click(IDCANCEL);
  EXPECT_TRUE(progress.SetPercentComplete(20)) << "within the interval: the last answer";
  EXPECT_EQ(Gauge(dialog, 101), 10);
  // Asking directly is not held back by the interval, so the cancel is seen at once.
  EXPECT_FALSE(progress.ShouldContinue());
}

TEST_F(ProgressDialogTest, ATransferWithADialogOfItsOwnDisablesTheFrameAndRaisesAfterCancel) {
  {
    // The transfer owns the dialog it creates, so leaving this block destroys both and enables the
    // frame again.
    const auto transfer = CreateTransferProgress(&Client(), "Downloading");
    TProgressDialog* dialog = TProgressDialog::GetCurrent();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetCaption(), "Downloading");
    EXPECT_FALSE(Frame().IsWindowEnabled());
    // The second argument is the total: 20 bytes of 100 put the gauge at 20.
    transfer->SetStatusText("Receiving (100 bytes)", 100);
    transfer->AddBytes(20);
    EXPECT_EQ(dialog->GetDlgItemText(100), "Receiving (100 bytes)");
    EXPECT_EQ(Gauge(*dialog, 101), 20);
    TDialogDriver(*dialog).Click(IDCANCEL);
    EXPECT_THROW(transfer->AddBytes(10), QmOperationCanceled);
  }
  EXPECT_EQ(TProgressDialog::GetCurrent(), nullptr);
  EXPECT_TRUE(Frame().IsWindowEnabled());
}

// The defaults, seen through a progress that records what reaches its abstract operations.
class RecordingProgress : public QmProgress {
 public:
  void ShowPercent(int16_t percent) override { events.push_back("show " + std::to_string(percent)); }
  void SetMessage(const char* text, int16_t line) override {
    events.push_back(std::string("text ") + text + " " + std::to_string(line));
  }
  using QmProgress::SetMessage;
  bool SetPercentComplete(int16_t percent) override {
    events.push_back("percent " + std::to_string(percent));
    return true;
  }

  std::vector<std::string> events;
};

TEST(QmProgressTest, TheDefaultsMapPositionsAndAmountsOntoTheRange) {
  RecordingProgress progress;
  progress.SetRange(200, 400);
  EXPECT_EQ(progress.GetMinimum(), 200);
  EXPECT_EQ(progress.GetMaximum(), 400);
  EXPECT_EQ(progress.GetSubrangeMinimum(), 200);
  EXPECT_EQ(progress.GetSubrangeMaximum(), 400);
  // Both bounds change in one call, so a new minimum below the old one is never compared with the
  // old maximum.
  progress.SetRange(-50, 150);
  EXPECT_EQ(progress.GetMinimum(), -50);
  progress.SetMaximum(-50);
  progress.SetMinimum(150);
  EXPECT_EQ(progress.GetMaximum(), 150) << "a maximum not above the minimum is refused";
  EXPECT_EQ(progress.GetMinimum(), -50) << "a minimum not below the maximum is refused";
  EXPECT_EQ(progress.GetStep(), 0);
  EXPECT_TRUE(progress.ShouldContinue());
  EXPECT_FALSE(progress.IsCanceled());
  EXPECT_EQ(progress.ExtraQueryA(), 0);
  EXPECT_EQ(&progress.AcquireSubProgressInterface(), &progress);

  // The range is 200 wide. Position 50 is 100 above the minimum, so 50 percent. ShowAmount takes a
  // distance from the minimum, so 100 is also 50 percent, and it leaves the position alone:
  // StepBy(20) goes on from 50 to 70, which is 120 of 200 or 60 percent. StepIt repeats 60 because
  // the step is 0, and the reset goes back to -50, which is 0 percent.
  progress.SetPosition(50);
  progress.ShowAmount(100);
  progress.StepBy(20);
  progress.StepIt();
  progress.ResetPosition();
  progress.SetMessage("Sorting");
  EXPECT_EQ(progress.events, (std::vector<std::string>{"percent 50", "show 50", "percent 60", "percent 60", "percent 0",
                                                       "text Sorting 0"}));
  EXPECT_EQ(progress.GetPosition(), -50);
  EXPECT_EQ(progress.GetPercent(), 0);
}

}  // namespace
