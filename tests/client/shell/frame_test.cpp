// The main window: its caption, placement, tool bar and splash; the MDI client's command table with its enablers;
// closing and minimizing all children; the layout scale; the start-up preferences; closing while a New command works.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "client/shell/shell_ids.h"
#include "client/shell/splash_window.h"
#include "platform/ui/help_window.h"
#include "tests/client/shell/shell_fixture.h"

namespace shell_test {
namespace {

using FrameTest = ShellFixture;

// The tool bar is looked at twice, after Start and after Idle, because its buttons become enabled
// only when the program idles.
TEST_F(FrameTest, TheFrameIsCaptionedMaximisedAndDecoratedAndTheFileTypesAreRegistered) {
  Start();
  EXPECT_EQ(Frame().GetCaption(), std::string("Orbalux ") + ORBALUX_PRODUCT_VERSION);
  EXPECT_STREQ(Frame().GetClassName(), "Orbalux");
  EXPECT_EQ(application->nCmdShow, SW_SHOWMAXIMIZED) << "no \"WinIsMaximized\" opens maximised";
  EXPECT_TRUE(Frame().IsZoomed());

  std::vector<int> ids;
  std::vector<bool> enabled;
  for (const TGadget* gadget : application->ToolBar->GetGadgets()) {
    ids.push_back(gadget->GetId());
    // ids takes in every gadget, while enabled counts buttons only: ten gadgets less the two with
    // id 0 leave the eight values expected below.
    if (dynamic_cast<const TButtonGadget*>(gadget) != nullptr) {
      enabled.push_back(gadget->GetEnabled());
    }
  }
  EXPECT_EQ(ids, (std::vector<int>{1800, 1801, 1802, 1805, 1804, 1803, 0, 24332, 0, 2103}));
  EXPECT_EQ(enabled, std::vector<bool>(8, false)) << "disabled until the program first idles";
  Idle();
  for (const TGadget* gadget : application->ToolBar->GetGadgets()) {
    EXPECT_TRUE(gadget->GetEnabled()) << gadget->GetId();
  }
  EXPECT_TRUE(std::filesystem::exists(Path("data/applications/orbalux.desktop")));
  EXPECT_TRUE(std::filesystem::exists(Path("data/mime/packages/orbalux.xml")));
  // Compared as a whole list, so a second refresh during the same start would fail too.
  EXPECT_EQ(refreshed, std::vector<std::string>{Path("data")});
}

TEST_F(FrameTest, AFrameNotMaximisedOpensAtItsPlacementAndClosingKeepsTheNewOne) {
  // Set before Start, which chooses the show command from it.
  TPreferences().SetBool("WinIsMaximized", false);
  Start();
  EXPECT_EQ(application->nCmdShow, SW_SHOWNORMAL);
  EXPECT_EQ(Frame().GetWindowRect(), (TRect{10, 10, 310, 210}));
  Idle();
  Frame().MoveWindow(40, 50, 640, 480);
  // CanClose is what stores the placement: the preferences are read right after it, with no window
  // closed.
  ASSERT_TRUE(Frame().CanClose());
  EXPECT_EQ(TPreferences().GetInt("WinX", 0), 40);
  EXPECT_EQ(TPreferences().GetInt("WinW", 0), 640);
  // The default passed is the opposite of the expected value, so a setting that was never written
  // fails the test. The zeros above serve the same purpose.
  EXPECT_FALSE(TPreferences().GetBool("WinIsMaximized", true));
}

TEST_F(FrameTest, TheSplashClosesBeforeTheFirstDialogAndSessionWindow) {
  TPreferences().SetPreferencesAtStart(true);
  AddValidLocation(1);
  // Starts as true so that the test also fails when the dialog never opens and the handler does
  // not run.
  bool splashOpen = true;
  ui.ExpectDialog("PreferencesBox", [&](TDialogDriver& dialog) {
    // The splash is looked at from inside the dialog, the only moment that shows which of the two
    // came first. A missing splash object and one without a window both count as closed.
    splashOpen = TOb_SplashWin::Current() != nullptr && TOb_SplashWin::Current()->IsWindow();
    dialog.Click(IDOK);
  });
  Start();
  EXPECT_FALSE(splashOpen);
  EXPECT_FALSE(application->IsQuitting()) << "OK goes on";
}

TEST_F(FrameTest, CancellingThePreferencesAtStartEndsTheProgram) {
  TPreferences().SetPreferencesAtStart(true);
  // Registered before Start, because the dialog opens and is answered while Start is still
  // running.
  ui.ExpectDialog("PreferencesBox", [](TDialogDriver& dialog) { dialog.Click(IDCANCEL); });
  Start();
  EXPECT_TRUE(application->IsQuitting());
}

TEST_F(FrameTest, AStartUpFolderThatCannotBeMadeOpensThePreferencesWhoseCancelEndsTheProgram) {
  // A file in place of the parent folder makes "file/temporary" impossible to create. This test
  // does not ask for the preferences at start; the failure brings them up.
  WriteFile(Path("file"), "x");
  TPreferences().SetDataTemp(Path("file/temporary").c_str());
  ui.ExpectBox("ALERT:\n\nInvalid path - the directory could not be created.", "Temporary Files Location");
  ui.ExpectDialog("PreferencesBox", [](TDialogDriver& dialog) { dialog.Click(IDCANCEL); });
  AddValidLocation(1);
  // A valid location is on the command line, so the empty window list shows that quitting came
  // before the files were opened.
  Start({Path("location1/database.ini")});
  EXPECT_TRUE(application->IsQuitting());
  EXPECT_TRUE(Windows().empty()) << "the command line's files are not opened";
}

TEST_F(FrameTest, EveryCommandOfTheClientAndItsEnabler) {
  AddValidLocation(1);
  // Lives for the whole test and collects, in order, the addresses that the web and mail commands
  // open.
  RecordingOpener opener;
  Start();
  Idle();
  // New: one session window of each kind, in the tool bar's order.
  for (const uint32_t id : {CM_NEWFREQ, CM_NEWRATE, CM_NEWSURV, CM_NEWPREV, CM_NEWSIR, CM_NEWCASE}) {
    EXPECT_TRUE(Enabled(id));
    Command(id);
    // Lets the program idle before the next turn checks its enabler, since a New command is
    // refused while another is still at work.
    Idle();
  }
  EXPECT_EQ(Windows(), (std::vector<std::string>{
                           "TMDIFreqSession Frequency Session - Untitled",
                           "TMDIRateSession Rate Session - Untitled",
                           "TMDISurvSession Survival Session - Untitled",
                           "TMDIPrevSession Limited-Duration Prevalence Session - Untitled",
                           "TMDISIRSession MP-SIR Session - Untitled",
                           "TMDICaseSession Case Listing Session - Untitled",
                       }));
  // Close: the active child; disabled without one.
  EXPECT_TRUE(Enabled(CM_CLOSECHILD));
  Command(CM_CLOSECHILD);
  // The waiting messages are handled before counting, so that the close is complete: six windows
  // become five.
  application->PumpWaitingMessages();
  EXPECT_EQ(Windows().size(), 5u);
  CloseWindows();
  EXPECT_FALSE(Enabled(CM_CLOSECHILD));

  // Open: the open dialog with the filter index of the kind.
  const std::vector<std::pair<uint32_t, int>> opens = {{CM_OPENANY, 2},  {CM_OPENFREQ, 3}, {CM_OPENRATE, 4},
                                                       {CM_OPENSURV, 5}, {CM_OPENPREV, 6}, {CM_OPENSIR, 7},
                                                       {CM_OPENCASE, 8}};
  for (const auto& [id, index] : opens) {
    // The expectation comes before Command, which returns only after the dialog is answered. The
    // index is copied under its own name because lambdas could not capture a structured binding
    // directly before C++20.
    ui.ExpectFileOpen()
        .Inspect([index = index](const TOpenSaveData& data) {
          EXPECT_EQ(data.FilterIndex, index);
          EXPECT_EQ(data.GetFilterPairs().size(), 8u);
          EXPECT_NE(data.Flags & OFN_ALLOWMULTISELECT, 0u);
        })
        .Cancel();
    Command(id);
  }
  // The dialog data belongs to the application and outlives each dialog, so the flag has to be
  // taken off even after a cancel; otherwise it would carry over to the next dialog.
  EXPECT_EQ(application->GetDialogData().Flags & OFN_ALLOWMULTISELECT, 0u) << "multiple selection off again";
  // Importing must replace the eight filter pairs of the open dialog with a single one.
  ui.ExpectFileOpen()
      .Inspect([](const TOpenSaveData& data) {
        EXPECT_EQ(data.Filter, "Text Files (*.txt)|*.txt|");
        EXPECT_EQ(data.DefExt, "txt");
      })
      .Cancel();
  Command(CM_IMPORTTEXT);

  ui.ExpectDialog("PreferencesBox", [](TDialogDriver& dialog) { dialog.Click(IDOK); });
  Command(CM_PREFERENCES);
  // The handler only inspects the values and leaves them unchanged, so these are the settings the
  // command itself offers.
  ui.ExpectPageSetup().Edit([](TPageSetupData& data) {
    EXPECT_NE(data.Flags & PSD_MARGINS, 0u);
    EXPECT_EQ(data.Margins, (TRect{250, 250, 250, 250}));
    EXPECT_EQ(data.Orientation, DMORIENT_LANDSCAPE);
  });
  Command(CM_PRINTSETUP);

  // Enabled asks only the enabler. Command still runs the handler of a disabled command, which is
  // why both dialogs are expected below.
  EXPECT_FALSE(Enabled(CM_USERINFO)) << "no server location has a login";
  EXPECT_FALSE(Enabled(CM_LOGIN)) << "no server location";
  ui.ExpectDialog("EditUserBox", [](TDialogDriver& dialog) { dialog.Click(IDOK); });
  Command(CM_USERINFO);
  ui.ExpectDialog("SessionLoginBox", [](TDialogDriver& dialog) { dialog.Click(IDCANCEL); });
  Command(CM_LOGIN);
  ui.ExpectDialog("CitationBox", [](TDialogDriver& dialog) { dialog.Click(IDOK); });
  Command(CM_CITATIONS);
  ui.ExpectDialog("AboutBox", [](TDialogDriver& dialog) { dialog.Click(IDOK); });
  Command(CM_ABOUT);

  // Help and the web.
  const std::vector<std::pair<uint32_t, std::string>> topics = {{CM_HELPCONTENTS, "Introduction_to_Orbalux.htm"},
                                                                {CM_HELPCONTEXT, "Introduction_to_Orbalux.htm"},
                                                                {CM_GETTINGHELP, "Getting_Help.htm"}};
  // Help for the context falls back to the introduction, the same page as the contents. The pages
  // are looked up in the source tree named at compile time.
  for (const auto& [id, page] : topics) {
    Command(id);
    ASSERT_NE(GetHelpWindow(), nullptr);
    EXPECT_EQ(GetHelpWindow()->GetPage(), std::string(ORBALUX_SOURCE_DIR) + "/help/" + page);
    EXPECT_EQ(GetHelpWindow()->GetCaption(), "Orbalux Help");
  }
  for (const uint32_t id : {CM_WEBVELL, CM_WEBORBALUX, CM_WEBPRANDEL, CM_WEBTUTORIALS, CM_EMAILSUPPORT}) {
    Command(id);
  }
  // The addresses follow the order of the loop above, so adding a command means adding its address
  // at the same place.
  EXPECT_EQ(opener.opened, (std::vector<std::string>{
                               "https://orbalux.example.org", "https://orbalux.example.org/orbalux",
                               "https://orbalux.example.org/prandel", "https://orbalux.example.org/orbalux/tutorials",
                               "mailto:support@orbalux.example.org"}));
  // Changed while the program runs: the address is put together when the command is given, not
  // once at start.
  TPreferences().SetString("WebSite", "https://registry.example.net");
  Command(CM_WEBORBALUX);
  EXPECT_EQ(opener.opened.back(), "https://registry.example.net/orbalux") << "the web site is a setting";
}

// A child that may refuse to close and counts its objects.
class TestChild : public TMDIChild {
 public:
  // live goes up here and down in the destructor, so it shows whether a child's object is really
  // gone and not just its window.
  TestChild(TMDIClient& client, const std::string& title) : TMDIChild(client, title) { ++live; }
  ~TestChild() override { --live; }
  // Answers with a flag the test can change at any time, so one child can be made to refuse after
  // it has opened.
  bool CanClose() override { return canClose; }

  static inline int live = 0;
  bool canClose = true;
};

TEST_F(FrameTest, CloseAllStopsAtTheFirstRefusingChildAndMinimizeAllMinimizesEveryChild) {
  Start();
  // The count is static and would carry over from an earlier use in the same process.
  TestChild::live = 0;
  std::vector<TestChild*> children;
  for (const char* title : {"A", "B", "C"}) {
    // The client takes ownership through the unique_ptr; the vector holds plain pointers, which
    // dangle once their child has closed.
    children.push_back(&Client().Adopt(std::make_unique<TestChild>(Client(), title)));
    children.back()->Create();
  }
  Command(CM_MINIMIZEALL);
  for (TestChild* child : children) {
    EXPECT_TRUE(child->IsIconic()) << child->GetCaption();
  }
  children[1]->canClose = false;
  Command(CM_CLOSEALL);
  application->PumpWaitingMessages();
  // A closes, B refuses and C is not reached, so 3 - 1 = 2 objects remain. children[0] must not be
  // touched from here on.
  EXPECT_EQ(TestChild::live, 2);
  EXPECT_TRUE(children[1]->IsWindow());
  EXPECT_TRUE(children[2]->IsWindow());
  Idle();
  EXPECT_FALSE(Frame().CanClose()) << "the refusing child keeps the program open";
}

TEST_F(FrameTest, ClosingIsRefusedWhileANewCommandCreatesItsWindow) {
  AddValidLocation(1);
  Start();
  Idle();
  EXPECT_TRUE(Client().IsNewEnabled());
  // Called directly to hold the state that exists in the middle of a New command.
  Client().DisableNewButtons();
  EXPECT_FALSE(Client().IsNewEnabled());
  EXPECT_FALSE(Client().CanClose());
  // Sent straight to the handler, so the handler itself has to refuse; a greyed button would not
  // be enough.
  Command(CM_NEWRATE);
  EXPECT_TRUE(Windows().empty()) << "New does nothing meanwhile";
  // Idling ends the busy state, and closing is allowed again.
  Idle();
  EXPECT_TRUE(Client().CanClose());
}

TEST(LayoutMetrics, TheScaleIsTheLargerRatioOfTheBaseUnitsAndTruncatesEveryDistance) {
  struct Case {
    TSize units;
    double scale;
    std::vector<int> metrics;
  };
  // In the last case the width decides: 16 over a base of 8 gives 2.0, more than the height's
  // ratio. A width of 7 would give 0.875, yet the scale stays at 1.0, so small fonts do not shrink
  // the layout. At 1.25 the fractions are cut off: a gap of 7 becomes 8.75 and then 8, and a track
  // height of 450 becomes 562.5 and then 562.
  const Case cases[] = {
      {{6, 13}, 1.0, {12, 7, 5, 23, 75, 450, 650}},
      {{10, 20}, 1.25, {15, 8, 6, 28, 93, 562, 812}},
      {{7, 13}, 1.0, {12, 7, 5, 23, 75, 450, 650}},
      {{16, 20}, 2.0, {24, 14, 10, 46, 150, 900, 1300}},
  };
  for (const Case& c : cases) {
    const double scale = ComputeScreenScale(c.units);
    EXPECT_DOUBLE_EQ(scale, c.scale) << c.units.cx << "x" << c.units.cy;
    const TLayoutMetrics m = ScaledLayoutMetrics(scale);
    // The members are listed in the order of the numbers in each case; a changed order here would
    // compare the wrong distances.
    EXPECT_EQ((std::vector<int>{m.margin, m.gap, m.smallGap, m.buttonHeight, m.buttonWidth, m.minTrackHeight,
                                m.minTrackWidth}),
              c.metrics)
        << c.units.cx << "x" << c.units.cy;
  }
}

TEST(PrinterErrors, EachCodeHasItsText) {
  EXPECT_STREQ(PrinterErrorText(0x1001), "TPrintDialog failed to load the required resources.  Printing disabled.");
  EXPECT_STREQ(PrinterErrorText(0x1007), "No printer drivers exist.  Printing disabled.");
  EXPECT_STREQ(PrinterErrorText(0x100B),
               "The [devices] section of the WIN.INI file doesn't contain the specified printer.  Printing disabled.");
  EXPECT_STREQ(PrinterErrorText(0x100C),
               "The printer described by structure members doesn't match the default printer. This error message can "
               "occur if the user changes the printer specified in the control panel.  Printing disabled.");
  // 0x100D, the code right after the last one above, and 7, far below them, share one text: a code
  // without a text of its own gets this message, not a null pointer.
  EXPECT_STREQ(PrinterErrorText(0x100D), "Unknown error.  Failed to initialize printer.  Printing disabled.");
  EXPECT_STREQ(PrinterErrorText(7), "Unknown error.  Failed to initialize printer.  Printing disabled.");
}

}  // namespace
}  // namespace shell_test
