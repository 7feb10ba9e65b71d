// The session window: closing (also while it is made, and with the program), saving, placement, and its gadgets in
// the frame's tool bar.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/sessionui/common/mdi_session.h"
#include "client/sessionui/common/session_printing.h"
#include "client/shell/combo_box_gadget.h"
#include "client/shell/layout_metrics.h"
#include "client/shell/shell_ids.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "platform/ui/gadgets.h"
#include "platform/ui/qt/ui_runtime.h"
#include "tests/client/sessionui/common/session_fixture.h"
#include "tests/support/ui/ui_test_support.h"

namespace session_test {
namespace {

// The tests script the user's answers: each expected box or file dialog is queued on ui before the
// call that raises it, and the test then checks what the window, its pages or the tool bar became.
// SessionWindow() makes the window under test, and log records what its pages were asked to do.
class SessionWindowTest : public SessionFixture {
 protected:
  static TKindDialog& KindDialog(TMDISession& window) { return static_cast<TKindDialog&>(window.Dialog()); }
  // The ids come in the order of the gadget list and repeat where gadgets share an id, such as the
  // 0s expected below, so comparing two lists checks place and number as well as presence.
  std::vector<int> ToolBarIds() const {
    std::vector<int> ids;
    for (TGadget* gadget : application->ToolBar->GetGadgets()) {
      ids.push_back(gadget->GetId());
    }
    return ids;
  }
  // A derived destructor runs before the fixture's members end, so the windows close while the
  // application and the script in ui still exist.
  ~SessionWindowTest() override { CloseSessionWindows(); }
};

TEST_F(SessionWindowTest, AnUnchangedSessionClosesWithoutAskingAndKeepsItsPlacement) {
  TTestSessionWindow& window = SessionWindow();
  EXPECT_TRUE(window.CanClose());
  TWindowPlacement placement;
  // The placement is read back through a separate TPreferences object. Its return value tells a
  // maximised placement from a normal one, so the expectation follows the state the window really
  // has instead of assuming one.
  EXPECT_EQ(TPreferences().GetWindowPlacement(placement, "TMDITestSession"),
            window.IsZoomed() ? TPreferences::kShowMaximized : TPreferences::kShowNormal);
}

TEST_F(SessionWindowTest, AChangedSessionAsksAndACancelledSaveKeepsItOpen) {
  TTestSessionWindow& window = SessionWindow();
  window.SetCaption("Untitled");
  KindDialog(window).Page(0).SetModified();
  ui.ExpectBox("Session \"Untitled\" has been modified. Would you like to save the changes?", "Orbalux").Answer(IDYES);
  // Answering Yes leads on to the file dialog, which opens without a name. Cancelling that dialog
  // must count as not closing, or the changes would be lost.
  ui.ExpectFileSave()
      .Inspect([](const TOpenSaveData& data) {
        // The extension goes with the session's statistic: this default session gives vf, while
        // the relative survival session in the next test gives vs.
        EXPECT_EQ(data.DefExt, "vf");
        EXPECT_EQ(data.FileName, "");
      })
      .Cancel();
  EXPECT_FALSE(window.CanClose());
  // The cancelled save left the page modified, so the same question comes again on the next
  // attempt.
  ui.ExpectBox("Session \"Untitled\" has been modified. Would you like to save the changes?", "Orbalux")
      .Answer(IDCANCEL);
  EXPECT_FALSE(window.CanClose());
  ui.ExpectBox("Session \"Untitled\" has been modified. Would you like to save the changes?", "Orbalux").Answer(IDNO);
  EXPECT_TRUE(window.CanClose());
}

TEST_F(SessionWindowTest, ABinarySaveNamesTheWindowAndExportAsTextLeavesItsName) {
  TTestSessionWindow& window = SessionWindow(statistic_codes::kRelativeSurvival);
  std::filesystem::create_directories(Folder("out"));
  const std::string file = Folder("out") + "/mine.vs";
  ui.ExpectFileSave().Inspect([](const TOpenSaveData& data) { EXPECT_EQ(data.DefExt, "vs"); }).Choose({file});
  // The argument picks the form: false saves the binary session and gives the window the chosen
  // file's name, true exports text.
  EXPECT_TRUE(window.SaveAs(false));
  EXPECT_EQ(window.GetCaption(), "mine.vs");
  EXPECT_EQ(window.GetFileName(), file);

  // The export proposes the saved path with its extension changed, so mine.vs becomes mine.txt.
  // The expected path is built in the capture, before the dialog runs, and is then owned by the
  // lambda.
  ui.ExpectFileSave()
      .Inspect([text = Folder("out") + "/mine.txt"](const TOpenSaveData& data) {
        EXPECT_EQ(data.DefExt, "txt");
        EXPECT_EQ(data.FileName, text);
      })
      .Choose({Folder("out") + "/mine.txt"});
  EXPECT_TRUE(window.SaveAs(true));
  EXPECT_TRUE(std::filesystem::exists(Folder("out") + "/mine.txt"));
  // Taking over the export's name would point the window at mine.txt instead of the session file.
  EXPECT_EQ(window.GetCaption(), "mine.vs");
  EXPECT_EQ(window.GetFileName(), file);
}

TEST_F(SessionWindowTest, ActivationMovesOneSetOfGadgetsAndTheComboBoxShowsTheSessionsLocation) {
  // Taken before a session window exists, so the list holds just the frame's own gadgets.
  const std::vector<int> shell = ToolBarIds();
  TTestSessionWindow& first = SessionWindow();
  std::vector<int> expected = shell;
  // A session window's eight ids belong directly before gadget 2103. If that gadget were absent,
  // find would return end() and they would be expected last.
  const auto help = std::find(expected.begin(), expected.end(), 2103);
  expected.insert(help, {24333, 0, 5000, 0, 1812, 0, TMDISession::kLocationCombo, 0});
  // A new window may not have been activated yet, so the activation message is sent to the client
  // by hand when the gadgets are not there.
  if (!first.GadgetsShown()) {
    Client().HandleMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first.GetHandle()), 0);
  }
  ASSERT_TRUE(first.GadgetsShown());
  EXPECT_EQ(ToolBarIds(), expected);

  TTestSessionWindow& second = SessionWindow();
  if (!second.GadgetsShown()) {
    Client().HandleMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(second.GetHandle()), 0);
  }
  // Activating the second window has to take the gadgets away from the first. Comparing with the
  // same list again would expose a second copy left in the tool bar.
  EXPECT_TRUE(second.GadgetsShown());
  EXPECT_FALSE(first.GadgetsShown());
  EXPECT_EQ(ToolBarIds(), expected) << "one set";

  // Both static casts rest on the gadget with this id being a control gadget that holds the combo
  // box; another kind of gadget under the id would make them undefined behaviour.
  auto& control = static_cast<TControlGadget&>(*application->ToolBar->GadgetWithId(TMDISession::kLocationCombo));
  auto& combo = static_cast<TComboBoxAsGadget&>(control.GetControl());
  ASSERT_EQ(combo.GetCount(), 1);
  QmString name;
  catalogue_.GetLocation(0)->GetDisplayName(name);
  EXPECT_EQ(combo.GetString(0), std::string("Local Data:  ") + name.GetCString());
  EXPECT_EQ(combo.GetSelIndex(), 0);
  // The selection is cleared to -1 and the notification sent by hand, so index 0 afterwards can
  // come only from the answer to CBN_SELCHANGE.
  combo.SetSelIndex(-1);
  application->ToolBar->NotifyFromControl(TMDISession::kLocationCombo, CBN_SELCHANGE, &combo);
  EXPECT_EQ(combo.GetSelIndex(), 0) << "snaps back to the session's location";
}

TEST_F(SessionWindowTest, TheMinimumSizeIsTheSessionWindowsTrackingSize) {
  TTestSessionWindow& window = SessionWindow();
  TMinMaxInfo info;
  // Calling the handler directly shows the limits it fills in without having to resize a window.
  window.EvGetMinMaxInfo(info);
  EXPECT_EQ(info.ptMinTrackSize.x, LayoutMetrics.minTrackWidth);
  EXPECT_EQ(info.ptMinTrackSize.y, LayoutMetrics.minTrackHeight);
}

// The dialog covers the window's client area: below its title bar, inside its frame.
void ExpectDialogFills(const TMDISession& window, const char* when) {
  const TRect client = window.GetClientRect();
  // The client rectangle is relative to the window, while GetWindowRect gives screen coordinates,
  // so the client's corner is converted before the two are compared.
  TPoint corner{0, 0};
  window.ClientToScreen(corner);
  EXPECT_EQ(window.Dialog().GetWindowRect(),
            (TRect{corner.x, corner.y, corner.x + client.Width(), corner.y + client.Height()}))
      << when;
  // Matching the client area is not enough if that area itself lies wrongly, so it must also stay
  // within the window's outer rectangle on all four sides. Touching an edge is allowed here.
  const TRect frame = window.GetWindowRect();
  EXPECT_TRUE(frame.left <= corner.x && corner.x + client.Width() <= frame.right && frame.top <= corner.y &&
              corner.y + client.Height() <= frame.bottom)
      << when;
}

TEST_F(SessionWindowTest, TheDialogFillsItsWindowShownMaximisedAndRestored) {
  TTestSessionWindow& window = SessionWindow();
  window.ShowWindow(SW_SHOW);
  // Waiting messages are handled before measuring, so that layout work still in the queue is done.
  application->PumpWaitingMessages();
  ExpectDialogFills(window, "shown");
  window.HandleMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
  application->PumpWaitingMessages();
  // Stops the test if the window was not maximised, because the next measurement would then only
  // repeat the one before.
  ASSERT_TRUE(window.IsZoomed());
  ExpectDialogFills(window, "maximised");
  window.HandleMessage(WM_SYSCOMMAND, SC_RESTORE);
  application->PumpWaitingMessages();
  ASSERT_FALSE(window.IsZoomed());
  ExpectDialogFills(window, "restored");
  // ExpectDialogFills accepts a client area that starts at the very top of the window. The strict
  // comparison here demands room above it for the title bar.
  TPoint corner{0, 0};
  window.ClientToScreen(corner);
  EXPECT_GT(corner.y, window.GetWindowRect().top) << "the title bar stays the window's own";
}

TEST_F(SessionWindowTest, TheDataLocationBoxIsAsWideAsItWasMade) {
  TTestSessionWindow& window = SessionWindow();
  if (!window.GadgetsShown()) {
    Client().HandleMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window.GetHandle()), 0);
  }
  application->PumpWaitingMessages();
  auto& control = static_cast<TControlGadget&>(*application->ToolBar->GadgetWithId(TMDISession::kLocationCombo));
  // The scaled width is cut to whole pixels: at a scale of 1.33, 280 gives 372.4 and so 372.
  EXPECT_EQ(control.GetControl().GetWindowRect().Width(), static_cast<int>(280 * ScreenScale));
}

TEST_F(SessionWindowTest, TheSystemMenusCloseGoesThroughTheMdiClientsClose) {
  TTestSessionWindow& window = SessionWindow();
  // The handle is kept because the window object may be gone once the window closes; from then on
  // the test looks it up by handle and leaves the reference alone.
  const HWND handle = window.GetHandle();
  window.HandleMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(window.IsWindow()) << "not closed directly";
  // The close arrives through the message queue, so messages are pumped until the handle no longer
  // finds a window. The limit keeps a window that stays open from blocking the test, and the check
  // after it tells the two endings apart.
  ui_test::PumpUntil([handle] { return GetWindowPtr(handle) == nullptr; }, 5000);
  EXPECT_EQ(GetWindowPtr(handle), nullptr) << "closed by the client's Close command";
}

TEST_F(SessionWindowTest, AFailureOutsideTheLibraryIsReportedAsAFileNotSaved) {
  TTestSessionWindow& window = SessionWindow();
  window.SetCaption("Untitled");
  // The hook throws in the middle of storing a page, with a standard exception. Its text "disk
  // gone" does not reach the user: the box has the general sentence, and SaveSession returns false
  // instead of letting the exception out.
  window.KindDialog().Page(0).whileStoring = [] { throw std::runtime_error("disk gone"); };
  ui.ExpectBox("ERROR:\n\nUnable to save file.", "Save Session").WithType(MB_OK | MB_ICONSTOP);
  EXPECT_FALSE(window.SaveSession(Path("lost.vf"), false));
  EXPECT_EQ(window.GetCaption(), "Untitled");
  EXPECT_TRUE(ui.Done());
}

// A session the writer refuses (a confidence level of 0 that a page stored, as the Statistic page stores a typed 0)
// is written in neither form: File > Save As reports the writer's sentence in a box, writes no file, and leaves the
// window its name, its changes and the activation.
TEST_F(SessionWindowTest, ASessionTheWriterRefusesIsReportedAndKeepsItsChanges) {
  // A second window is open behind the tested one, so the activation has somewhere else to go and
  // the last check can fail.
  SessionWindow();
  TTestSessionWindow& window = SessionWindow(statistic_codes::kRelativeSurvival);
  window.SetCaption("Untitled");
  window.KindDialog().Page(0).whileStoring = [&window] {
    window.KindDialog().Session.SetParameter(survival_parameters::kConfidenceLevel, 0);
  };
  window.KindDialog().Page(0).SetModified();
  ASSERT_EQ(Client().GetActiveMDIChild(), &window);
  const std::string refusal =
      "ALERT:\n\nInvalid File - \"Confidence Interval Level\" in section [Flags] is not a number above 0 and below "
      "100: \"0\"";
  const std::string file = Path("refused.vs");
  ui.ExpectFileSave().Choose({file});
  ui.ExpectBox(refusal, "Save Session").WithType(MB_OK | MB_ICONEXCLAMATION);
  // The command takes the user's path: the window has no file yet, so it asks for one before the
  // writer refuses. The call to SaveSession further down tries the text form directly.
  window.HandleMessage(WM_COMMAND, CM_SAVE, 0);
  ui.ExpectBox(refusal, "Save Session").WithType(MB_OK | MB_ICONEXCLAMATION);
  EXPECT_FALSE(window.SaveSession(Path("refused.txt"), true));
  EXPECT_TRUE(ui.Done());
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(std::filesystem::exists(Path("refused.txt")));
  EXPECT_EQ(window.GetCaption(), "Untitled");
  EXPECT_TRUE(window.KindDialog().IsModified());
  EXPECT_EQ(Client().GetActiveMDIChild(), &window);
}

// The window of a test session whose first page cannot work with it, made as opening a file makes it.
TEST_F(SessionWindowTest, APageThatCannotLoadClosesItsWindowOnceTheWindowIsMade) {
  const std::vector<int> shell = ToolBarIds();
  const TSession session(statistic_codes::kFrequency);
  auto dialog = std::make_unique<TKindDialog>(nullptr, &session, catalogue_, log, 2);
  // The dialog is built here without the fixture's helpers, so its database has to be opened by
  // hand.
  ASSERT_TRUE(dialog->Database->Open(*catalogue_.GetSectionByID(1, kDatabaseList), 0));
  // Set before Create(), which is what loads the pages.
  dialog->Page(0).loads = false;
  // Adopt takes the window over, and the window has taken the dialog, so the local pointer is
  // empty from here on and the dialog is reached through window.Dialog().
  auto& window = Client().Adopt(std::make_unique<TTestSessionWindow>(Client(), std::move(dialog), ""));
  EXPECT_NO_THROW(window.Create());
  EXPECT_FALSE(window.IsWindow());
  EXPECT_TRUE(Windows().empty());
  // The dialog was made with 2 pages, yet the log ends after the first one's load.
  EXPECT_EQ(log, TLog{"Page0 load"}) << "nothing more is made in a window that is to close";
  EXPECT_EQ(ToolBarIds(), shell);
  EXPECT_TRUE(ui.Done());
  // The object outlives its closed window, so its dialog can still be used to close the database
  // that was opened by hand.
  window.Dialog().Database->Close();
  application->PumpWaitingMessages();
}

// Exit with a changed new session, the user answering No: the windows end while the tool bar and the program that
// they use still exist.
using SessionExitTest = SessionFixture;

TEST_F(SessionExitTest, ExitWithAChangedSessionAnsweredNoEndsTheWindowsBeforeTheProgram) {
  TTestSessionWindow& window = SessionWindow();
  window.SetCaption("Rate Session-1");
  if (!window.GadgetsShown()) {
    Client().HandleMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window.GetHandle()), 0);
  }
  // Without gadgets in the tool bar at this point, the later check that they left it would prove
  // nothing.
  ASSERT_TRUE(window.GadgetsShown());
  window.KindDialog().Page(0).SetModified();
  ui.ExpectBox("Session \"Rate Session-1\" has been modified. Would you like to save the changes?", "Orbalux")
      .Answer(IDNO);
  Idle();
  Command(CM_EXIT);
  EXPECT_FALSE(Frame().IsWindow());
  EXPECT_FALSE(window.GadgetsShown()) << "its gadgets left the tool bar when its window ended";
  // The window object is last used here, before application.reset() ends the program that adopted
  // it.
  window.Dialog().Database->Close();
  application.reset();
  ui_runtime::PumpWaitingMessages();  // nothing waits that needs the ended program
  EXPECT_TRUE(ui.Done());
}

class SessionPrintTest : public SessionFixture {
 protected:
  // The installed pointer refers to a member of this fixture. The destructor body therefore
  // withdraws it before the member ends, after closing the windows that could still print through
  // it.
  SessionPrintTest() { SetSessionPrinting(&printing); }
  ~SessionPrintTest() override {
    CloseSessionWindows();
    SetSessionPrinting(nullptr);
  }
  // A page store that puts a user variable of many groups into the session: its definitions are long.
  static void LongDefinitions(TTestSessionWindow& window) {
    // The variable enters the session when the page is stored, not when this is called. The
    // question about long definitions can thus come only if the print command stores the pages
    // before it counts the lines.
    TKindPage& page = window.KindDialog().Page(0);
    page.whileStoring = [&page] {
      TSessionVar variable("Sex", TSessionVar::kRow, 0, TSessionVar::kNotSpecial);
      variable.SetName("Many Groups");
      variable.SetOrigin(TSessionVar::kUser);
      // 400 groups carry the definitions past the 300 lines named in kQuestion.
      for (int n = 0; n < 400; ++n) {
        variable.AddFormat(std::to_string(n).c_str(), std::to_string(n).c_str(), nullptr);
      }
      page.GetSession()->AddVariable(variable);
    };
  }
  const std::string kQuestion =
      "ALERT:\n\nVariable definitions of your session exceed 300 lines.\r\n\r\nDo you want to include variable "
      "definitions?";
  TSessionPrinting printing;
};

TEST_F(SessionPrintTest, PrintStoresThePagesAndLeavesDefinitionsOutForThisPrintoutOnly) {
  TTestSessionWindow& window = SessionWindow();
  window.SetCaption("Rates");
  LongDefinitions(window);
  // Command 24337 prints and 24340 opens the preview, as the requests further down show.
  EXPECT_TRUE(Enabled(24337));
  EXPECT_TRUE(Enabled(24340));
  ui.ExpectBox(kQuestion, "Print").Answer(IDNO);
  // Drops what making the window logged, so the comparison sees the stores of this one command.
  log.clear();
  Command(24337);
  EXPECT_EQ(log, (TLog{"Page0 store", "Page1 store"}));
  ASSERT_EQ(printing.Requests.size(), 1u);
  // The reference is used only until the next command, which adds another request to the same
  // container.
  const TSessionPrintRequest& print = printing.Requests[0];
  EXPECT_EQ(print.title, "Rates");
  EXPECT_FALSE(print.preview);
  EXPECT_FALSE(print.doNotAsk);
  // No reaches this request alone: the stored preference, checked below, still asks for the
  // definitions.
  EXPECT_FALSE(print.userVariableDefinitions);
  EXPECT_EQ(print.session, &window.Dialog().Session);
  EXPECT_TRUE(TPreferences().GetPrintUserVarDefs()) << "written 1 again";

  ui.ExpectBox(kQuestion, "Print").Answer(IDYES);
  Command(24340);
  ASSERT_EQ(printing.Requests.size(), 2u);
  EXPECT_EQ(printing.Requests[1].title, "Rates  Print Preview");
  EXPECT_TRUE(printing.Requests[1].preview);
  // A preview request carries doNotAsk along with the answer already given, while the direct
  // printout above leaves it false.
  EXPECT_TRUE(printing.Requests[1].doNotAsk);
  EXPECT_TRUE(printing.Requests[1].userVariableDefinitions);

  ui.ExpectBox(kQuestion, "Print").Answer(IDCANCEL);
  Command(24337);
  // No box is queued for the last command: the refusing page stops it before the question is
  // reached.
  window.KindDialog().Page(1).refuse = true;
  Command(24337);
  EXPECT_EQ(printing.Requests.size(), 2u) << "a cancelled question and a refusing page print nothing";
  EXPECT_TRUE(ui.Done());
}

}  // namespace
}  // namespace session_test
