// The case-listing window: captions and the counter of never-saved windows, the tool-bar buttons, the header lines,
// closing and saving, a listing file changed by another process, the command enablers and the header pop-ups.
#include "client/results/mdi_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "client/results/table_printing.h"
#include "client/shell/layout_metrics.h"
#include "client/shell/qel_app.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "platform/ui/menu.h"
#include "platform/ui/print_dialog.h"
#include "platform/ui/printer.h"
#include "tests/client/results/table_window_fixture.h"

namespace table_window_test {
namespace {

// Opens case-listing windows over small files, sends them menu commands, and checks captions,
// files on disk, tool bar, grid and pop-ups afterwards. JobWindow makes a window that was never
// saved, OpenedWindow one that already has a file name, and WideWindow one with a chosen number of
// fields and shown columns. Message boxes, file dialogs and pop-up menus are scripted on ui before
// the call that raises them, since that call needs the answer to go on. Command and Enabled take
// no window argument, so they depend on which window is active, normally the one made last.
class TableWindowTest : public TableWindowFixture {};

TEST_F(TableWindowTest, CaptionsCountNeverSavedWindowsOnlyAndNameTheKind) {
  TMDITable& first = JobWindow(Path("job1.tmp"));
  // The number is read from the first window instead of being taken as 1, because windows made by
  // earlier tests in the same process may already have moved the counter on. The later
  // expectations are offsets from it: n + 1 for the second job, then n + 2, n + 3 and n + 4.
  const int32_t n = first.GetWindowNumber();
  EXPECT_EQ(first.GetCaption(), "Case Listing Matrix-" + std::to_string(n));
  EXPECT_STREQ(first.GetClassName(), "TMDITable");
  TMDITable& opened = OpenedWindow(Path("LISTING.vlm"));
  EXPECT_EQ(opened.GetCaption(), "LISTING.vlm");
  EXPECT_TRUE(opened.GetTempFileName().empty());
  TMDITable& second = JobWindow(Path("job2.tmp"));
  EXPECT_EQ(second.GetCaption(), "Case Listing Matrix-" + std::to_string(n + 1)) << "a file takes no number";
  EXPECT_EQ(second.GetTempFileName(), Path("job2.tmp"));

  const TSession survival(statistic_codes::kRelativeSurvival);
  const TSession mpSir(statistic_codes::kMpSir);
  const TSession rates(statistic_codes::kCrudeRates);
  // The statistic of the session picks the words of the caption, while the three kinds share one
  // counter. The two blanks before "Matrix" belong to the expected text and must not be tidied
  // away.
  EXPECT_EQ(JobWindow(Path("s.tmp"), &survival).GetCaption(), "Survival Case Listing  Matrix-" + std::to_string(n + 2));
  EXPECT_EQ(JobWindow(Path("m.tmp"), &mpSir).GetCaption(), "MP-SIR Case Listing  Matrix-" + std::to_string(n + 3));
  // A referent-rate window takes a number like a job window but keeps no temporary file name, so
  // nothing is deleted when it goes.
  TMDITable& rateTable = JobWindow(Path("r.rrb"), &rates);
  EXPECT_EQ(rateTable.GetCaption(), "MP-SIR Rates-" + std::to_string(n + 4));
  EXPECT_TRUE(rateTable.GetTempFileName().empty()) << "a referent-rate table deletes nothing";
  EXPECT_FALSE(Enabled(W::kFind)) << "no Find over a referent-rate table";
}

// Compares the whole list of tool-bar ids, so a button left behind, inserted twice or put in the
// wrong place fails the test just as a missing one does.
TEST_F(TableWindowTest, ActivationInsertsTheButtonsBeforeContextHelpAndDeactivationTakesThemOut) {
  const std::vector<int> before = ToolBarIds();
  TMDITable& window = OpenedWindow(Path("LISTING.vlm"));
  ASSERT_TRUE(window.GadgetsShown());
  std::vector<int> expected;
  for (const int id : before) {
    if (id == static_cast<int>(W::kContextHelp)) {
      // The six ids go directly in front of the context-help id, and the rest of the bar keeps its
      // order. The list is built from the bar as it was, so the test does not depend on the
      // frame's other buttons.
      expected.insert(expected.end(), {24333, 0, 5901, 0, 24337, 0});
    }
    expected.push_back(id);
  }
  EXPECT_EQ(ToolBarIds(), expected);
  // Activating a second table window moves the buttons from one owner to the other. The bar must
  // look the same as before, with one set of buttons and not two.
  TMDITable& other = JobWindow(Path("job.tmp"));
  EXPECT_FALSE(window.GadgetsShown());
  EXPECT_TRUE(other.GadgetsShown());
  EXPECT_EQ(ToolBarIds(), expected);
  other.Destroy();
  // The messages are pumped before the check so that what the destruction left in the queue, such
  // as the activation of the next window, has been handled.
  application->PumpWaitingMessages();
  EXPECT_TRUE(window.GadgetsShown());
  window.Destroy();
  application->PumpWaitingMessages();
  EXPECT_EQ(ToolBarIds(), before);
}

TEST_F(TableWindowTest, FootnoteMarginsAndTheLinesAtAScaledScreen) {
  // The table covers 1 to 8 lines and then one count beyond each end: 0 gives the margin of one
  // line (3) and 9 gives the margin of eight (8).
  const std::vector<std::pair<int, int>> margins = {{1, 3}, {2, 4}, {3, 4}, {4, 5}, {5, 6},
                                                    {6, 6}, {7, 7}, {8, 8}, {0, 3}, {9, 8}};
  for (const auto& [lines, margin] : margins) {
    EXPECT_EQ(TTableClient::FootnoteMargin(lines), margin) << lines;
  }
  TTableClient& client = OpenedWindow(Path("LISTING.vlm")).Client();
  client.SetHeaderLines(0, true, true);
  // At scale 1.0 the title is one text line plus the one-line margin of 3, so taking off 3 leaves
  // the height of a line in the current font. The later expectations use it and thus hold for
  // whatever font the machine has.
  const int unit = client.GetTitleHeight() - 3;
  EXPECT_EQ(client.GetFootnoteHeight(), unit + 3) << "the window passes 0 lines: one line";
  ScreenScale = 1.25;
  // The heights are worked out again in SetHeaderLines, so it is called after the scale has
  // changed.
  client.SetHeaderLines(3, true, true);
  // The line height is divided and cut to a whole number first, and the margin is added
  // afterwards. With a unit of 16, 16 / 1.25 = 12.8 becomes 12; the title is 12 + 2.4, cut to 14,
  // and three footnote lines are 36 + 3.2, cut to 39. Scaling the sum in one step could differ by
  // some pixels.
  const int scaled = static_cast<int>(unit / 1.25);
  EXPECT_EQ(client.GetTitleHeight(), static_cast<int>(scaled + 3 / 1.25));
  EXPECT_EQ(client.GetFootnoteHeight(), static_cast<int>(3 * scaled + 4 / 1.25));
  // ScreenScale is shared by the whole process, so it goes back to 1.0 for the tests that follow.
  ScreenScale = 1.0;
}

TEST_F(TableWindowTest, ClosingAsksForJobWindowsAndChangedLayoutsOnly) {
  TMDITable& named = OpenedWindow(Path("LISTING.vlm"));
  EXPECT_TRUE(named.CanClose()) << "unchanged: no question";
  // A job window is asked about even though its layout is untouched, because its rows exist only
  // in a temporary output file that goes with the window.
  TMDITable& job = JobWindow(Path("job.tmp"));
  const std::string question =
      "Matrix \"" + job.GetCaption() + "\" has been modified. Would you like to save the changes?";
  // CanClose only answers whether the window may go and leaves it open, so one window can be taken
  // through Cancel, Yes and No in turn. Yes leads on to the file dialog, and cancelling that
  // counts as not closing.
  ui.ExpectBox(question, "Orbalux").Answer(IDCANCEL);
  EXPECT_FALSE(job.CanClose());
  ui.ExpectBox(question, "Orbalux").Answer(IDYES);
  ui.ExpectFileSave().Cancel();
  EXPECT_FALSE(job.CanClose()) << "Yes without a save stays open";
  ui.ExpectBox(question, "Orbalux").Answer(IDNO);
  EXPECT_TRUE(job.CanClose());

  // The flag is set directly, without a real layout change, to show that it alone makes a named
  // window ask.
  named.Grid().SetLayoutModified(true);
  ui.ExpectBox("Matrix \"LISTING.vlm\" has been modified. Would you like to save the changes?", "Orbalux").Answer(IDNO);
  EXPECT_TRUE(named.CanClose());
}

// The system Close goes through the MDI client's Close command, so that closing asks what CanClose asks.
TEST_F(TableWindowTest, TheSystemCloseClosesThroughTheClientsCloseCommand) {
  TMDITable& job = JobWindow(Path("job.tmp"));
  ui.ExpectBox("Matrix \"" + job.GetCaption() + "\" has been modified. Would you like to save the changes?", "Orbalux")
      .Answer(IDCANCEL);
  job.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  application->PumpWaitingMessages();
  // Done confirms that the scripted question was really asked. Without it, a window that stayed
  // open because the close command never arrived would pass as well.
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(Client().GetActiveMDIChild(), &job) << "Cancel keeps it open";
  TMDITable& named = OpenedWindow(Path("LISTING.vlm"));
  // The address is kept for comparison only. The window may be gone after the pump, so the pointer
  // is not followed.
  const TMDIChild* closed = &named;
  named.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  application->PumpWaitingMessages();
  EXPECT_NE(Client().GetActiveMDIChild(), closed) << "unchanged: closed unasked";
}

TEST_F(TableWindowTest, SavingAJobWindowNamesItDeletesItsOutputAndReadsTheSavedFile) {
  TMDITable& job = JobWindow(Path("job.tmp"));
  // A changed column order marks the layout as modified and gives the saved file something to be
  // recognised by when it is read back below.
  job.Grid().SetColumnOrder({2, 0, 1});
  ASSERT_TRUE(job.Grid().IsLayoutModified());
  ui.ExpectFileSave()
      .Inspect([](const TOpenSaveData& data) {
        EXPECT_EQ(data.Filter, "Case Listing Matrix Files (*.vlm)|*.vlm|");
        EXPECT_EQ(data.DefExt, "vlm");
        EXPECT_EQ(data.FilterIndex, 1);
        EXPECT_EQ(data.FileName, "");
      })
      .Choose({Path("saved.vlm")});
  // Save on a window without a name opens the file dialog. After the choice the window takes over
  // the new name and reads from the new file, which is what allows the job's temporary output to
  // be deleted while the window is still open.
  Command(W::kSave);
  EXPECT_EQ(job.GetFileName(), Path("saved.vlm"));
  EXPECT_EQ(job.GetCaption(), "saved.vlm");
  EXPECT_FALSE(job.Grid().IsLayoutModified());
  EXPECT_TRUE(job.GetTempFileName().empty());
  EXPECT_FALSE(std::filesystem::exists(Path("job.tmp"))) << "the job's output goes with the save";
  EXPECT_EQ(std::string(job.File().GetFullPath().GetCString()), Path("saved.vlm"));
  EXPECT_TRUE(job.CanClose()) << "named now and unchanged";

  TSession session;
  CBFFile reopened;
  // The saved file is opened a second time through its own session and file object. The order 2,
  // 0, 1 must therefore come from the disk and not from the state the open window still holds.
  ASSERT_EQ(ReadCaseListMatrixHeader(Path("saved.vlm").c_str(), session, reopened), kCaseListOpened);
  TDataTable grid(nullptr, reopened);
  EXPECT_EQ(grid.GetColumnOrder(), (std::vector<int32_t>{2, 0, 1}));
  reopened.Close();
}

TEST_F(TableWindowTest, AFailedSaveKeepsTheLayoutChangedAndTheWindowOpen) {
  TMDITable& window = OpenedWindow(Path("LISTING.vlm"));
  window.Grid().SetColumnOrder({1, 0});
  ui.ExpectDialog("ExceptionBox", [](TDialogDriver& dialog) { dialog.Click(IDOK); });
  // The target folder does not exist, so the write fails and the error dialog appears. A failed
  // save must change neither the file name nor the modified flag; if the flag were cleared, the
  // later CanClose would let the user lose the new column order without a question.
  EXPECT_FALSE(window.SaveMatrix(Path("missing/folder/x.vlm")));
  EXPECT_TRUE(window.Grid().IsLayoutModified()) << "still to be saved";
  EXPECT_EQ(window.GetFileName(), Path("LISTING.vlm"));
  ui.ExpectBox("Matrix \"LISTING.vlm\" has been modified. Would you like to save the changes?", "Orbalux")
      .Answer(IDCANCEL);
  EXPECT_FALSE(window.CanClose());
}

// Definitions left out of one printout give the preference its earlier value back, after a preview as after a print.
TEST_F(TableWindowTest, DefinitionsLeftOutForOnePrintoutGiveThePreferenceItsEarlierValueBack) {
  TTablePrinting printing;
  // The recorder takes the place of the printing object shared by the process and collects
  // requests. The previous one is put back at the end, since this one is local to the test.
  TTablePrinting* previous = SetTablePrinting(&printing);
  TSession listing(statistic_codes::kCaseListing);
  TSessionVar variable("Sex", TSessionVar::kRow, 0, TSessionVar::kNotSpecial);
  variable.SetName("Many Groups");
  variable.SetOrigin(TSessionVar::kUser);
  // 400 groupings of a user-defined variable take the definitions over the 300 lines at which the
  // question is asked.
  for (int n = 0; n < 400; ++n) {
    variable.AddFormat(std::to_string(n).c_str(), std::to_string(n).c_str(), nullptr);
  }
  listing.AddVariable(variable);
  JobWindow(Path("long.tmp"), &listing);
  const TPreferences preferences;
  // Both starting values are tried with both commands. With the preference on, the question comes
  // and No leaves the definitions out of that one request; with it off, no question comes. The off
  // case catches code that simply switches the preference on again afterwards.
  for (const bool before : {true, false}) {
    preferences.SetPrintUserVarDefs(before);
    for (const uint32_t command : {W::kPrint, W::kPrintPreview}) {
      if (before) {
        ui.ExpectBox(
              "ALERT:\n\nVariable definitions of your session exceed 300 lines.\r\n\r\nDo you want to include "
              "variable definitions?",
              "Print")
            .Answer(IDNO);
      }
      Command(command);
      ASSERT_FALSE(printing.Requests.empty());
      EXPECT_FALSE(printing.Requests.back().userVariableDefinitions) << command;
      EXPECT_EQ(preferences.GetPrintUserVarDefs(), before) << "the value read, not always on";
    }
  }
  preferences.SetPrintUserVarDefs(true);
  EXPECT_TRUE(ui.Done());
  SetTablePrinting(previous);
}

TEST_F(TableWindowTest, PreviewAsksAboutSelectedRowsOnlyWhenThereAreSome) {
  TTablePrinting printing;
  TTablePrinting* previous = SetTablePrinting(&printing);
  TMDITable& window = OpenedWindow(Path("LISTING.vlm"));
  // This is a reference into the printer setup, so the later checks see what each command did to
  // the flags.
  uint32_t& flags = application->GetPrinter().GetSetup().Flags;
  // Both flags are set as if left over from an earlier print. A preview with no rows selected has
  // to clear them, or it would be limited to a selection that is not there.
  flags |= PD_SELECTION | PD_PAGENUMS;
  Command(W::kPrintPreview);
  ASSERT_EQ(printing.Requests.size(), 1u) << "no rows selected: no question";
  EXPECT_TRUE(printing.Requests[0].preview);
  EXPECT_EQ(flags & (PD_SELECTION | PD_PAGENUMS), 0u);

  window.Grid().SelectRow(2, true);
  ui.ExpectBox("Preview selected rows only?", "Orbalux").Answer(IDCANCEL);
  Command(W::kPrintPreview);
  EXPECT_EQ(printing.Requests.size(), 1u) << "Cancel ends the command";
  // The answer Yes is carried to the printing code by the selection flag in the printer setup.
  ui.ExpectBox("Preview selected rows only?", "Orbalux").Answer(IDYES);
  Command(W::kPrintPreview);
  EXPECT_EQ(printing.Requests.size(), 2u);
  EXPECT_EQ(flags & PD_SELECTION, PD_SELECTION);
  Command(W::kPrint);
  EXPECT_EQ(printing.Requests.size(), 3u) << "Print asks nothing";
  EXPECT_FALSE(printing.Requests[2].preview);
  EXPECT_EQ(application->Printing, 0);
  ui.ExpectBox(W::kFileChangedText, "Unable To Print");
  // A file changed since it was opened stops the command before a request is made, so the count
  // stays at 3.
  Touch(Path("LISTING.vlm"));
  Command(W::kPrint);
  EXPECT_EQ(printing.Requests.size(), 3u);
  SetTablePrinting(previous);
}

TEST_F(TableWindowTest, AJobWindowDeletesItsOutputWhenItGoes) {
  TMDITable& job = JobWindow(Path("job.tmp"));
  ASSERT_TRUE(std::filesystem::exists(Path("job.tmp")));
  // The file is checked on both sides of the destruction, so the test cannot pass merely because
  // the file was never there.
  job.Destroy();
  application->PumpWaitingMessages();
  EXPECT_FALSE(std::filesystem::exists(Path("job.tmp")));
}

TEST_F(TableWindowTest, AFileChangedOnDiskStopsEveryCheckedCommandAndClosesUnasked) {
  TMDITable& window = OpenedWindow(Path("LISTING.vlm"));
  // A selected column and a modified layout give the commands something to work on, so that the
  // changed file is what stops them. The layout flag also makes the final CanClose check
  // meaningful.
  window.Grid().SelectColumn(0, true);
  window.Grid().SetLayoutModified(true);
  Touch(Path("LISTING.vlm"));
  const std::vector<std::pair<uint32_t, std::string>> commands = {{W::kCopy, "Copy"},
                                                                  {W::kRowNumbers, "Show Row Numbers"},
                                                                  {W::kAlignRight, "Justify Fields"},
                                                                  {W::kUnformatted, "Unformat Fields"},
                                                                  {W::kLock, "Lock Fields"},
                                                                  {W::kHide, "Hide Fields"},
                                                                  {W::kSave, "Save Matrix"},
                                                                  {W::kSaveAs, "Save Matrix"},
                                                                  {W::kProperties, "View Matrix Properties"}};
  const std::vector<int32_t> order = window.Grid().GetColumnOrder();
  // Each command must show its own caption and leave the grid alone. Row numbers would switch off,
  // the column order would lose the hidden field, and the locked count would rise if a command
  // acted before the check.
  for (const auto& [id, operation] : commands) {
    ui.ExpectBox(W::kFileChangedText, "Unable To " + operation);
    Command(id);
    EXPECT_TRUE(window.Grid().IsShowRowNumbers()) << operation;
    EXPECT_EQ(window.Grid().GetColumnOrder(), order) << operation;
    EXPECT_EQ(window.Grid().GetLockedCount(), 0) << operation;
  }
  // Selecting all rows works the other way round: the selection is made first and the file is
  // checked after it, so the box appears and the rows are selected all the same.
  ui.ExpectBox(W::kFileChangedText, "Unable To Proceed");
  Command(W::kSelectAllRows);
  EXPECT_TRUE(window.Grid().HasSelectedRows()) << "an after-check acts first";
  EXPECT_TRUE(window.CanClose()) << "no question";
}

// Each enabler and check mark over fixed selections of a listing of six fields: per command "-" disabled, "E"
// enabled, "C" enabled and checked.
TEST_F(TableWindowTest, TheCommandTable) {
  using record_grid::kCentre;
  using record_grid::kLeft;
  // The position in this list is the position in the expected strings. In "ECECE-E-EE-CEE" the
  // second letter says that left alignment is enabled and checked, and the ninth that Lock is
  // enabled but not checked. A new id needs a new letter in every string.
  static const std::vector<uint32_t> kIds = {
      W::kCopy,   W::kAlignLeft, W::kAlignCenter, W::kFormatted, W::kUnformatted, W::kConverted, W::kPopupAutoSize,
      W::kFilter, W::kLock,      W::kHide,        W::kShowAll,   W::kRowNumbers,  W::kFind,      W::kAutoSize};
  struct State {
    const char* name;
    std::function<void(TDataTable&)> make;
    std::string expected;
  };
  const std::vector<State> states = {
      {"nothing selected", [](TDataTable&) {}, "E----------CEE"},
      {"no current cell", [](TDataTable& grid) { grid.ClearCurrentCell(); }, "-----------CEE"},
      {"rows without a current cell",
       [](TDataTable& grid) {
         grid.ClearCurrentCell();
         grid.SelectRow(2, true);
       },
       "E----------CEE"},
      {"column 0 left-aligned",
       [](TDataTable& grid) {
         grid.SelectColumn(0, true);
         grid.SetColumnAlignment(kLeft);
       },
       "ECECE-E-EE-CEE"},
      {"columns 0 and 1 aligned apart",
       [](TDataTable& grid) {
         grid.SelectColumn(0, true);
         grid.SetColumnAlignment(kLeft);
         grid.SelectColumn(1, true);
         grid.SetColumnAlignment(kCentre);
         // Column 0 joins the selection again through its field, so one left-aligned and one
         // centred column are selected together. No single alignment holds for both, and neither
         // gets a check mark.
         record_grid::SelectField(grid.GetFile().FieldGetInfo(0), true);
       },
       "EEECE-E-EE-CEE"},
      {"every column",
       [](TDataTable& grid) {
         // With every column selected, Lock and Hide are disabled, while alignment and format stay
         // available.
         grid.SelectAllColumns();
         grid.SetColumnAlignment(kCentre);
       },
       "EECCE-E----CEE"},
      {"column 0 locked, pending on it",
       [](TDataTable& grid) {
         grid.SelectColumn(0, true);
         grid.SetColumnAlignment(kLeft);
         // A locked column shows Lock as checked, so that it can be unlocked, and Hide is disabled
         // for it.
         grid.ToggleLock();
         grid.SetCurrentCell(1, 0, false);
         grid.SelectColumn(0, true);
       },
       "ECECE-E-C--CEE"},
      {"column 2 unformatted, field 5 hidden",
       [](TDataTable& grid) {
         // Hiding field 5 is what enables Show All, the eleventh letter. The current cell then
         // moves to column 2, whose unformatted display moves the check mark from Formatted to
         // Unformatted.
         grid.SelectColumn(5, true);
         grid.HideSelectedColumns();
         grid.SetCurrentCell(1, 2, false);
         grid.SelectColumn(2, true);
         grid.SetDisplayAs(record_grid::kUnformatted);
       },
       "EEEEC-E-EEECEE"},
  };
  for (const State& state : states) {
    // Each state starts from a new window, so selections, locks and hidden fields of one row of
    // the table do not reach the next.
    TMDITable& window = WideWindow(6, {0, 1, 2, 3, 4, 5});
    state.make(window.Grid());
    std::string seen;
    for (const uint32_t id : kIds) {
      TCommandEnabler enabler(id);
      Frame().RouteCommandEnable(enabler);
      // Disabled is tested first and hides any check mark. An enabler whose check was never set
      // counts as unchecked.
      seen += !enabler.IsEnabled() ? '-' : enabler.GetCheck().value_or(0) == 1 ? 'C' : 'E';
    }
    EXPECT_EQ(seen, state.expected) << state.name;
    window.Destroy();
    application->PumpWaitingMessages();
  }
}

TEST_F(TableWindowTest, APlainDataFileWithoutASessionSavesNothingAndClosesUnasked) {
  TSession session;
  std::unique_ptr<CBFFile> file = OpenCopy(Path("plain.vlm"), session);
  // The null session marks a data file that carries no session. Ownership of the open file passes
  // to the window with the move.
  TMDITable& window = Made(GetShellWindows().MakeTableWindow(Client(), nullptr, std::move(file), Path("plain.vlm")));
  EXPECT_EQ(window.GetCaption(), "plain.vlm");
  for (const uint32_t id : {W::kSave, W::kSaveAs, W::kFind, W::kExport, W::kRetrieveSession}) {
    EXPECT_FALSE(Enabled(id)) << id;
  }
  window.Grid().SetLayoutModified(true);
  // Even a modified layout raises no question here, because the save commands are disabled and Yes
  // could not be carried out.
  EXPECT_TRUE(window.CanClose());
  window.Destroy();
  application->PumpWaitingMessages();
  EXPECT_TRUE(std::filesystem::exists(Path("plain.vlm"))) << "deletes nothing";
}

// The "&Show" sub-menu of the column pop-up: its texts.
std::vector<std::string> ShowItems(TMenu& menu) {
  // The list stays empty when the menu has no "&Show" entry, which is how the case without hidden
  // fields is recognised.
  std::vector<std::string> items;
  for (int position = 0; position < menu.GetMenuItemCount(); ++position) {
    if (menu.GetMenuString(position) == "&Show") {
      TMenu show = menu.GetSubMenu(position);
      for (int item = 0; item < show.GetMenuItemCount(); ++item) {
        items.push_back(show.IsSeparator(item) ? "-" : show.GetMenuString(item));
      }
    }
  }
  return items;
}

TEST_F(TableWindowTest, TheColumnPopupListsTheHiddenFields) {
  struct Case {
    int32_t hidden;
    std::vector<std::string> head;
    size_t names;
  };
  // One hidden field is listed alone. From two on, two commands and a separator come first. At
  // most 20 names are listed, and beyond that "&Select..." becomes "&More...". With 25 hidden
  // there are 3 + 20 = 23 items.
  const std::vector<Case> cases = {{0, {}, 0},
                                   {1, {"F29"}, 1},
                                   {2, {"Show &All", "&Select...", "-", "F28", "F29"}, 2},
                                   {20, {"Show &All", "&Select...", "-", "F10"}, 20},
                                   {25, {"Show &All", "&More...", "-", "F5"}, 20}};
  for (const Case& c : cases) {
    std::vector<int32_t> shown;
    // The last fields are the hidden ones, which gives the first name in the menu: with 20 hidden,
    // fields 0 to 9 are shown and the list starts at F10.
    for (int32_t field = 0; field < 30 - c.hidden; ++field) {
      shown.push_back(field);
    }
    TMDITable& window = WideWindow(30, shown);
    ui.ExpectPopupMenu().InspectMenu([&](TMenu& menu, const TPoint&) {
      EXPECT_EQ(menu.GetMenuString(0), "&Copy");
      const std::vector<std::string> items = ShowItems(menu);
      ASSERT_GE(items.size(), c.head.size()) << c.hidden;
      EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + static_cast<long>(c.head.size())), c.head)
          << c.hidden;
      const size_t extra = c.hidden > 1 ? 3 : 0;
      EXPECT_EQ(items.size(), extra + c.names) << c.hidden;
    });
    window.ShowColumnMenu(0);
    EXPECT_TRUE(window.Grid().IsColumnSelected(0)) << "the column under the click is selected";
    window.Destroy();
    application->PumpWaitingMessages();
  }
}

TEST_F(TableWindowTest, TheShowItemsInsertTheNthHiddenFieldAtThePendingColumn) {
  TMDITable& window = WideWindow(6, {0, 2, 4});
  // The ids of the Show items count up from kFirstHiddenField in the order of the hidden fields: +
  // 0 is field 1, + 1 is field 3 and + 2 is field 5.
  ui.ExpectPopupMenu().ChooseCommand(W::kFirstHiddenField + 1);
  window.ShowColumnMenu(0);
  const std::vector<int32_t> order = window.Grid().GetColumnOrder();
  EXPECT_EQ(order.size(), 4u);
  EXPECT_NE(std::find(order.begin(), order.end(), 3), order.end()) << "hidden 1, 3, 5: the second is 3";
  ui.ExpectPopupMenu().ChooseCommand(W::kShowAll);
  window.ShowColumnMenu(0);
  EXPECT_EQ(window.Grid().GetColumnCount(), 6);
}

TEST_F(TableWindowTest, TheRowPopupSelectsTheRowUnderTheClick) {
  TMDITable& window = OpenedWindow(Path("LISTING.vlm"));
  ui.ExpectPopupMenu().InspectMenu([](TMenu& menu, const TPoint&) {
    ASSERT_EQ(menu.GetMenuItemCount(), 3);
    EXPECT_EQ(menu.GetMenuString(0), "&Copy");
    EXPECT_TRUE(menu.IsSeparator(1));
    EXPECT_EQ(menu.GetMenuString(2), "&Display Row Numbers");
    EXPECT_TRUE(menu.IsChecked(2));
  });
  window.ShowRowMenu(3);
  EXPECT_TRUE(window.Grid().IsRowSelected(3));
  // Row 5 is selected before the menu opens on row 7, which is outside the selection, so the old
  // selection is dropped. Choosing the checked row-number item then switches the numbers off.
  window.Grid().SelectRow(5, true);
  ui.ExpectPopupMenu().ChooseCommand(W::kRowNumbers);
  window.ShowRowMenu(7);
  EXPECT_FALSE(window.Grid().IsRowSelected(3)) << "a row outside the selection replaces it";
  EXPECT_TRUE(window.Grid().IsRowSelected(7));
  EXPECT_FALSE(window.Grid().IsShowRowNumbers());
}

}  // namespace
}  // namespace table_window_test
