// The result-matrix window: captions and their counters, the tool-bar gadgets and the page selector, Close All from
// its own menu, paging and the command enablers, a matrix file changed by another process, and the copies of pages.
#include "client/results/mdi_matrix.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "client/jobs/progress_dialog.h"
#include "client/results/incidence_matrix.h"
#include "client/results/matrix_grid_defaults.h"
#include "client/shell/combo_box_gadget.h"
#include "client/shell/shell_ids.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/session/statistic_codes.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/gadgets.h"
#include "tests/client/results/matrix_window_fixture.h"
#include "tests/support/ui/ui_test_support.h"

namespace matrix_window_test {
namespace {

using W = TMDIMatrix;

// The sessions of the kinds, by their statistic.
const TSession kFrequency(statistic_codes::kFrequency);
const TSession kRate(statistic_codes::kCrudeRates);
const TSession kSurvival(statistic_codes::kRelativeSurvival);
const TSession kMpSir(statistic_codes::kMpSir);
const TSession kPrevalence(statistic_codes::kCrudePrevalence);

class MatrixWindowTest : public MatrixWindowFixture {
 protected:
  // The IDs in the order the gadgets stand in the bar, so comparing two lists checks positions as
  // well as presence.
  std::vector<int> ToolBarIds() const {
    std::vector<int> ids;
    for (TGadget* gadget : application->ToolBar->GetGadgets()) {
      ids.push_back(gadget->GetId());
    }
    return ids;
  }
  // Names the pages "P0", "P1", ...
  void NamePages() {
    // Has to be called before the window is opened, because the names must be in the matrix when
    // the page selector is filled.
    prepare = [](VellMatrix3& matrix) {
      for (int32_t page = 0; page < matrix.GetNumPages(); ++page) {
        matrix.GetPage(page)->GetNameLabel()->AddLabel(-1, ("P" + std::to_string(page)).c_str(), page, 0);
      }
    };
  }
};

TEST_F(MatrixWindowTest, ResultsAreCaptionedByKindAndCountedPerKindAndFilesByTheirName) {
  TMDIMatrix& rate = JobWindow(Path("r1.tmp"), kRate);
  // The numbering may have been used by earlier tests in the same process, so the start is read
  // from the window and not taken to be 1.
  const int first = rate.GetWindowNumber();
  EXPECT_EQ(rate.GetCaption(), "Rate Matrix-" + std::to_string(first));
  EXPECT_STREQ(rate.GetClassName(), "TMDIIncidenceMatrix");
  TMDIMatrix& frequency = JobWindow(Path("f1.tmp"), kFrequency);
  // Made after a frequency window on purpose: the number still rises by just one from the first
  // rate window, so the kinds do not share a counter.
  TMDIMatrix& second = JobWindow(Path("r2.tmp"), kRate);
  EXPECT_EQ(second.GetCaption(), "Rate Matrix-" + std::to_string(first + 1));
  EXPECT_EQ(frequency.GetCaption().rfind("Frequency Matrix-", 0), 0u);
  const struct {
    // Held by reference, which is fine because the sessions are constants of the whole file and
    // outlive the table.
    const TSession& session;
    const char* className;
    const char* file;
  } kinds[] = {{kSurvival, "TMDISurvivalMatrix", "s.vsm"},
               {kMpSir, "TMDISIRMatrix", "m.vmm"},
               {kPrevalence, "TMDIPrevMatrix", "p.vpm"}};
  for (const auto& k : kinds) {
    TMDIMatrix& window = OpenedWindow(Path(k.file), k.session);
    EXPECT_STREQ(window.GetClassName(), k.className);
    EXPECT_EQ(window.GetCaption(), k.file);
  }
  // The matrix is made read-only before the window exists, so the caption is already formed with
  // its suffix. That is why the window is made through the shell directly, with the matrix handed
  // over by move.
  auto matrix = SavedMatrix(Path("locked.vim"), kRate, {0});
  matrix->SetReadOnly(true);
  TMDIMatrix& readOnly =
      Made(GetShellWindows().MakeMatrixWindow(Client(), kRate, std::move(matrix), Path("locked.vim")));
  EXPECT_EQ(readOnly.GetCaption(), "locked.vim (Read-only)");
}

TEST_F(MatrixWindowTest, TheActiveWindowsGadgetsStandBeforeHelpAndTheSelectorListsThePages) {
  NamePages();
  // Taken while no result window is open. It serves twice: as the base of the expected list and as
  // the state the bar must return to at the end.
  const std::vector<int> before = ToolBarIds();
  TMDIMatrix& window = OpenedWindow(Path("paged.vim"), kRate, {0, 0, 0});
  ASSERT_TRUE(window.GadgetsShown());
  std::vector<int> expected;
  for (const int id : before) {
    if (id == static_cast<int>(W::kContextHelp)) {
      // The window's gadgets are expected as one run directly before Help, with the rest of the
      // bar unmoved around them.
      expected.insert(expected.end(), {24333, 0, 5205, 0, 5201, 5202, 0, 5203, 5204, 0, 24337, 0});
    }
    expected.push_back(id);
  }
  std::vector<int> shown = ToolBarIds();
  for (int& id : shown) {
    // The selector's own ID is turned into 0 for the comparison, so a zero in the expected run can
    // stand for it as well as for a gadget without an ID.
    id = id == W::kPageSelector ? 0 : id;
  }
  EXPECT_EQ(shown, expected);
  TComboBoxAsGadget& selector = window.PageSelector();
  ASSERT_EQ(selector.GetCount(), 3);
  EXPECT_EQ(selector.GetString(2), "P2");
  EXPECT_EQ(selector.GetSelIndex(), 0);
  EXPECT_TRUE(selector.IsWindowEnabled());

  // Opening a second window activates it, which takes the first window's gadgets off the bar and
  // puts its own there. With one page there is nothing to choose, so the selector lists it but is
  // disabled.
  TMDIMatrix& single = OpenedWindow(Path("single.vim"), kRate, {0});
  EXPECT_FALSE(window.GadgetsShown());
  EXPECT_TRUE(single.GadgetsShown());
  EXPECT_EQ(single.PageSelector().GetCount(), 1);
  EXPECT_FALSE(single.PageSelector().IsWindowEnabled());
  single.Destroy();
  // Activation of the remaining window may wait for pending messages, so they are handled before
  // its gadgets are looked for.
  application->PumpWaitingMessages();
  EXPECT_TRUE(window.GadgetsShown()) << "the other window is active again";
  // Showing the gadgets a second time must not append the pages again, which would give 6.
  EXPECT_EQ(window.PageSelector().GetCount(), 3) << "filled once";
  window.Destroy();
  application->PumpWaitingMessages();
  EXPECT_EQ(ToolBarIds(), before);
}

// Window > Close All chosen in the active result window's own menu, the user answering No for each changed window:
// the menu that delivers the command outlives it, and the windows' gadgets leave the bar.
TEST_F(MatrixWindowTest, CloseAllChosenInTheWindowsOwnMenuAndAnsweredNoClosesEveryWindow) {
  const std::vector<int> before = ToolBarIds();
  // Two windows, so that closing the active one passes activation, and with it the menu and
  // gadgets, to another in the middle of the command.
  for (const char* output : {"s1.tmp", "s2.tmp"}) {
    const TMDIMatrix& window = JobWindow(Path(output), kSurvival);
    ui.ExpectBox("Matrix \"" + window.GetCaption() + "\" has been modified. Would you like to save the changes?",
                 "Orbalux")
        .Answer(IDNO);
  }
  // Goes through the menu bar instead of sending the command, because the menu belongs to the
  // window being closed and has to stay alive until its own call returns.
  ASSERT_TRUE(ui_test::ChooseMenuItem(Frame().GetMenuBar(), "&Window", CM_CLOSEALL));
  // Checked before any messages are handled, so the windows and gadgets must be gone when the
  // command returns. Handling messages afterwards lets deferred work run, which must not reach for
  // anything already destroyed.
  EXPECT_TRUE(Windows().empty());
  EXPECT_EQ(ToolBarIds(), before);
  application->PumpWaitingMessages();
  EXPECT_TRUE(ui.Done());
}

TEST_F(MatrixWindowTest, ThePagingCommandsAndTheirEnablers) {
  NamePages();
  TMDIMatrix& window = OpenedWindow(Path("paged.vim"), kRate, {0, 0, 0});
  const auto enabled = [this](uint32_t id) { return Enabled(id); };
  // One step of a walk through three pages: the command to send, the page expected after it and
  // the state of the four paging commands there. A command of 0 sends nothing and checks the state
  // just after opening.
  struct Step {
    uint32_t command;
    int32_t page;
    bool first, previous, next, last;
  };
  // The pages go 0, 1, 2, 1, 0, so each command is used once and both ends are reached. At an end
  // the two commands leading further that way are off.
  const Step steps[] = {{0, 0, false, false, true, true},
                        {W::kNextPage, 1, true, true, true, true},
                        {W::kLastPage, 2, true, true, false, false},
                        {W::kPreviousPage, 1, true, true, true, true},
                        {W::kFirstPage, 0, false, false, true, true}};
  for (const Step& s : steps) {
    if (s.command != 0) {
      Command(s.command);
    }
    EXPECT_EQ(window.GetCurrentPage(), s.page) << s.command;
    // The window, the grid and the selector each hold a page index, and the three must agree after
    // every step.
    EXPECT_EQ(window.Grid().GetPageIndex(), s.page) << s.command;
    EXPECT_EQ(window.PageSelector().GetSelIndex(), s.page) << s.command;
    EXPECT_EQ(window.Client().TitleStatic().GetText(), "Page: P" + std::to_string(s.page) + "\nRates");
    EXPECT_EQ(enabled(W::kFirstPage), s.first) << s.command;
    EXPECT_EQ(enabled(W::kPreviousPage), s.previous) << s.command;
    EXPECT_EQ(enabled(W::kNextPage), s.next) << s.command;
    EXPECT_EQ(enabled(W::kLastPage), s.last) << s.command;
  }
  // Setting the index and sending the selector's command stand together for a user's choice in the
  // list. The page changes in answer to the command.
  window.PageSelector().SetSelIndex(2);
  window.HandleMessage(WM_COMMAND, W::kPageSelector);
  EXPECT_EQ(window.GetCurrentPage(), 2);
}

TEST_F(MatrixWindowTest, TheCommandEnablers) {
  TMDIMatrix& single = OpenedWindow(Path("single.vim"), kRate, {0});
  // The state of a one-page matrix with nothing selected: paging and copying all pages are off
  // because there is no other page, and Filter is off because no column is selected.
  const struct {
    uint32_t id;
    bool enabled;
  } singlePage[] = {{W::kCopyAllPages, false}, {W::kFirstPage, false}, {W::kPageSelector, false},
                    {W::kCopyPage, true},      {W::kSave, true},       {W::kSaveAs, true},
                    {W::kFilter, false},       {W::kLock, false},      {W::kRetrieveSession, true},
                    {W::kExportText, true},    {W::kProperties, true}, {W::kSelectAllColumns, true}};
  for (const auto& c : singlePage) {
    EXPECT_EQ(Enabled(c.id), c.enabled) << c.id;
  }
  // Takes the focus off the grid, which leaves Copy Cell without a cell. Focusing row 0 and column
  // 0 gives it one again.
  single.Grid().ChangeFocus(TMtxSlot::kNone, TMtxSlot::kNone, false);
  EXPECT_FALSE(Enabled(W::kCopyCell));
  single.Grid().ChangeFocus(0, 0, false);
  EXPECT_TRUE(Enabled(W::kCopyCell));

  QmTableDesc& page = single.Grid().Layout().GetPage();
  // The selected flag is added to the flags already there, so the label keeps its other
  // properties. Filter follows the number of selected columns: off with none, on with one and off
  // again with two.
  page.GetColLabel(3)->SetFlags(page.GetColLabel(3)->GetFlags() | kLabelSelected);
  EXPECT_TRUE(Enabled(W::kFilter));
  EXPECT_TRUE(Enabled(W::kPopupFilter));
  page.GetColLabel(4)->SetFlags(page.GetColLabel(4)->GetFlags() | kLabelSelected);
  EXPECT_FALSE(Enabled(W::kFilter)) << "two columns";

  // Set on the matrix while the window is open, so the enabler has to ask for it each time. Save
  // As remains because it writes to another file.
  single.Matrix().SetReadOnly(true);
  EXPECT_FALSE(Enabled(W::kSave));
  EXPECT_TRUE(Enabled(W::kSaveAs));
}

TEST_F(MatrixWindowTest, PagingAMatrixFileChangedElsewhereIsRefusedAndMakesItReadOnly) {
  const std::string file = Path("shared.vim");
  TMDIMatrix& window = OpenedWindow(file, kRate, {0, 0});
  // Only the write time changes, and that is enough for the window to treat the file as another's.
  // It is moved after opening, so that the window holds the earlier time.
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
  ui.ExpectBox("ALERT:\n\nMatrix file has been modified by another person or process.\n\nPlease close this matrix now.",
               "Unable To Change Page")
      .WithType(MB_OK | MB_ICONEXCLAMATION);
  Command(W::kNextPage);
  // The page stays where it was, and the matrix turns read-only as a result of the refusal, which
  // in turn switches Save off so that the other process's changes cannot be written over.
  EXPECT_EQ(window.GetCurrentPage(), 0);
  EXPECT_TRUE(window.Matrix().IsReadOnly());
  EXPECT_FALSE(Enabled(W::kSave));
}

TEST_F(MatrixWindowTest, ManyPagesFillTheSelectorUnderAProgressWithoutCancel) {
  // One entry for each page, so this makes a matrix of 101 pages.
  std::vector<uint16_t> flags(101, 0);
  std::vector<std::string> seen;
  // Queued before the window is opened, since the selector is filled within that call. If no
  // progress dialog is up when the timer fires, the list stays empty and the last comparison
  // fails.
  QTimer::singleShot(0, [&seen] {
    if (TProgressDialog* dialog = TProgressDialog::GetCurrent()) {
      seen.push_back(dialog->GetCaption());
      seen.push_back(dialog->ChildWithId(IDCANCEL)->IsWindowEnabled() ? "cancel" : "no cancel");
    }
  });
  TMDIMatrix& window = OpenedWindow(Path("many.vim"), kRate, flags);
  EXPECT_EQ(window.PageSelector().GetCount(), 101);
  // Exactly one caption and one button state are expected, in that order, as the timer fires once.
  EXPECT_EQ(seen, (std::vector<std::string>{"Reading matrix", "no cancel"}));
}

TEST_F(MatrixWindowTest, TheGridDefaultsComeFromTheShell) {
  // All three values differ from those set at the end of the test, so reading them back shows that
  // the shell really passed them on to the grids.
  GetShellWindows().SetGridDefaults("Courier New", 10, false);
  EXPECT_STREQ(MatrixGetDefaultFont(), "Courier New");
  EXPECT_EQ(MatrixGetDefaultPointSize(), 10);
  EXPECT_FALSE(MatrixGetPrintGrayHeaders());
  GetShellWindows().SetGridDefaults("", 0, true);
  EXPECT_STREQ(MatrixGetDefaultFont(), "Courier New") << "no font given keeps the face";
  EXPECT_TRUE(MatrixGetPrintGrayHeaders());
  // The defaults are kept outside any window and outlive the test, so a usual set is put in place
  // for tests that run later in the same process.
  GetShellWindows().SetGridDefaults("Arial", 8, true);
}

}  // namespace
}  // namespace matrix_window_test
