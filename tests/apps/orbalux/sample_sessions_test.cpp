// A working day with each kind's sample session, spent as a user would: the session opened from the command line,
// each of its pages looked at and its window maximised and restored, the session executed, the result paged through,
// copied, exported and printed to PDF, the result closed without saving and the session closed, then the program
// left. At each step the windows are arranged so that the user sees them whole; the session, only opened and run,
// closes without asking; every command that asked something leaves its window active.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "client/results/mdi_matrix.h"
#include "client/results/mdi_table.h"
#include "client/sessionui/common/mdi_session.h"
#include "client/shell/export_dialog.h"
#include "client/shell/shell_ids.h"
#include "platform/ui/clipboard.h"
#include "tests/apps/orbalux/program_scenario.h"
#include "tests/support/ui/window_driver.h"

namespace scenario {
namespace {

// What a copy holds at least: more than a title.
constexpr size_t kLeastCopy = 40;

// Pairs a sample file with the class name of the result window its run opens. The same name is
// handed to Execute and Find, so a wrong one fails the test even when the session itself runs
// well.
struct TSampleDay {
  const char* sample;
  const char* resultClass;
};

// Googletest finds this through the namespace of TSampleDay, so it must stay beside the type.
// Without it a failing case would be shown as the raw bytes of the two pointers.
void PrintTo(const TSampleDay& day, std::ostream* out) {
  *out << day.sample;
}

// The answers to the dialogs that the menu commands bring up are registered in the constructor, so
// they stand ready before the test body starts the program. UseMatrix and UseTable each handle one
// family of result window, and both end in ExportAndPrint.
class SampleSessionTest : public ProgramScenario, public ::testing::WithParamInterface<TSampleDay> {
 protected:
  SampleSessionTest() {
    ui.AnswerBox("Do you want to include variable definitions?", IDNO);
    // The notices some sessions show before they run are read and closed.
    ui.OnDialog("WarningRepeatBox", [](TDialogDriver& d) { d.Click(IDOK); });
    // ExportAndPrint looks for export.txt under this same Path, so the two names must change
    // together.
    ui.OnDialog("ExportBox", [this](TDialogDriver& d) {
      d.SetText(TExportDialog::kDataFileId, Path("export.txt"));
      d.SetText(TExportDialog::kDictionaryFileId, Path("export.dic"));
      d.Click(IDOK);
    });
    // The first two pages: a long listing would ask before printing all of them.
    ui.OnPrint([this](TPrintDialogData& d) {
      // The page range counts only with this flag set; without it the print dialog's data means
      // all pages.
      d.Flags = PD_PAGENUMS;
      d.FromPage = 1;
      d.ToPage = 2;
      d.OutputFile = Path("result.pdf");
    });
  }

  // Exports the result as text and prints it to PDF through the menu commands of its window.
  TScenarioTask ExportAndPrint(const std::string& name, uint32_t exportCommand, uint32_t printCommand) {
    Command(exportCommand);
    co_await Settled();
    // The order matters: file_size throws for a missing file, so exists has to answer first.
    EXPECT_TRUE(std::filesystem::exists(Path("export.txt")) && std::filesystem::file_size(Path("export.txt")) > 0)
        << name << " exported nothing";
    co_await Shot(name + " exported");
    Command(printCommand);
    // The margins are read from the file itself, so the body goes on to that check only once the
    // PDF is there.
    co_await Until("the PDF of " + name, [this] { return std::filesystem::exists(Path("result.pdf")); });
    ExpectPrintedWithinMargins(Path("result.pdf"), "the printed " + name);
    co_await Shot(name + " printed");
  }

  // Pages count from 0, so Next leads to page 1 and First back to page 0. A result of a single
  // page offers no Next and goes straight on to copying.
  TScenarioTask UseMatrix(TMDIMatrix& window) {
    const std::string name = Describe(&window);
    if (Enabled(TMDIMatrix::kNextPage)) {
      Command(TMDIMatrix::kNextPage);
      co_await Settled();
      EXPECT_EQ(window.GetCurrentPage(), 1) << name;
      co_await Shot(window.GetCaption() + " next page");
      // With two pages the window already stands on its last one here, so the command is tried
      // only while the menu offers it.
      if (Enabled(TMDIMatrix::kLastPage)) {
        Command(TMDIMatrix::kLastPage);
        co_await Settled();
        // The last page is known by Next being off, so the test needs no page count for each
        // sample.
        EXPECT_FALSE(Enabled(TMDIMatrix::kNextPage)) << name << " is not on its last page";
      }
      Command(TMDIMatrix::kFirstPage);
      co_await Settled();
      EXPECT_EQ(window.GetCurrentPage(), 0) << name;
      ExpectArrangement(name + " paged");
    }
    // Emptied first, so that text found afterwards can only have come from the command under test.
    TClipboard::SetText("");
    Command(TMDIMatrix::kCopyPage);
    co_await Settled();
    EXPECT_GT(TClipboard::GetText().size(), kLeastCopy) << name << " copied no page";
    if (Enabled(TMDIMatrix::kCopyAllPages)) {
      // Emptied again, or the single page copied above would satisfy the check by itself.
      TClipboard::SetText("");
      Command(TMDIMatrix::kCopyAllPages);
      co_await Settled();
      EXPECT_GT(TClipboard::GetText().size(), kLeastCopy) << name << " copied no pages";
    }
    co_await ExportAndPrint(name, TMDIMatrix::kExportText, TMDIMatrix::kPrint);
  }

  TScenarioTask UseTable(TMDITable& window) {
    const std::string name = Describe(&window);
    {
      // The block ends the driver before the first co_await. Declared outside it, the driver would
      // stay in the coroutine's frame while the message loop runs.
      TWindowDriver grid(window.Grid());
      // A listing that fits its window has no vertical bar and nothing to page, so it is only
      // copied, exported and printed.
      if (grid.BarShown(SB_VERT)) {
        const int before = grid.BarPosition(SB_VERT);
        grid.ScrollBar(SB_VERT, SB_PAGEDOWN);
        EXPECT_GT(grid.BarPosition(SB_VERT), before) << name << " did not page down";
      }
    }
    co_await Settled();
    co_await Shot(window.GetCaption() + " paged down");
    ExpectArrangement(name + " paged");
    TClipboard::SetText("");
    Command(TMDITable::kSelectAllColumns);
    Command(TMDITable::kCopy);
    co_await Settled();
    EXPECT_GT(TClipboard::GetText().size(), kLeastCopy) << name << " copied nothing";
    co_await ExportAndPrint(name, TMDITable::kExport, TMDITable::kPrint);
  }
};

// The body captures by reference, which holds because day outlives the RunProgram call that drives
// it. The expected 0 is the program's exit code after CM_EXIT.
TEST_P(SampleSessionTest, OpenWalkExecutePageCopyExportPrintAndClose) {
  const TSampleDay& day = GetParam();
  const std::string session = Sample(day.sample);
  EXPECT_EQ(RunProgram({session},
                       [&]() -> TScenarioTask {
                         co_await Until("the session window", [&] { return Find("TMDISession") != nullptr; });
                         // The cast to a reference throws if the window is of another class, and
                         // the task keeps that exception as its failure.
                         auto& window = dynamic_cast<TMDISession&>(*Find("TMDISession"));
                         ExpectArrangement("the session window opened");
                         co_await Shot(std::string(day.sample) + " opened");
                         co_await WalkPages(window);

                         co_await Execute(window, day.resultClass);
                         TMDIChild& result = *Find(day.resultClass);
                         EXPECT_EQ(Active(), &result) << "the new result window is not the active window";
                         ExpectArrangement("the result window opened");
                         co_await Shot(result.GetCaption() + " opened");
                         // The branch goes by the window's class, not by the sample: whatever is
                         // no TMDIMatrix has to be a TMDITable, or the reference cast throws.
                         if (auto* matrix = dynamic_cast<TMDIMatrix*>(&result)) {
                           co_await UseMatrix(*matrix);
                         } else {
                           co_await UseTable(dynamic_cast<TMDITable&>(result));
                         }

                         // Drops the questions recorded so far, so that the count after the close
                         // covers this close alone.
                         ui.TakeAsked();
                         ui.AnswerBox("Matrix \"", IDNO);
                         Activate(result);
                         Command(CM_CLOSECHILD);
                         // Looked up by class name on every turn, because the reference result
                         // must not be used once its window is deleted.
                         co_await Until("the result window to close", [&] { return Find(day.resultClass) == nullptr; });
                         EXPECT_EQ(ui.TakeAsked().size(), 1u) << "the fresh result asks once whether to save it";
                         ExpectArrangement("the result window closed");
                         co_await Shot(std::string(day.sample) + " result closed");

                         // No question is expected here, yet an answer is registered: a box that
                         // does come up is answered and then reported by the loop below.
                         ui.AnswerBox("Session \"", IDNO);
                         EXPECT_EQ(Active(), &window) << "the session window is not active once its result closed";
                         Activate(window);
                         Command(CM_CLOSECHILD);
                         co_await Until("the session window to close", [&] { return Children().empty(); });
                         // Each question becomes a failure of its own with its text, and the body
                         // still goes on to leave the program.
                         for (const TScenarioHost::TAsked& asked : ui.TakeAsked()) {
                           ADD_FAILURE() << "closing a session that was only opened and run asked \"" << asked.text
                                         << "\"";
                         }
                         co_await Shot(std::string(day.sample) + " closed");
                         Command(CM_EXIT);
                         EXPECT_TRUE(ui.TakeAsked().empty()) << "Exit with no window open asked something";
                       }),
            0);
}

// Another sample gets its whole day from one more row here, provided its result window is a
// TMDIMatrix or a TMDITable.
INSTANTIATE_TEST_SUITE_P(Samples, SampleSessionTest,
                         ::testing::Values(TSampleDay{"frequency.vf", "TMDIIncidenceMatrix"},
                                           TSampleDay{"crude-rates.vi", "TMDIIncidenceMatrix"},
                                           TSampleDay{"survival-relative.vs", "TMDISurvivalMatrix"},
                                           TSampleDay{"prevalence.vp", "TMDIPrevMatrix"},
                                           TSampleDay{"mpsir.vm", "TMDISIRMatrix"},
                                           TSampleDay{"case-listing.vl", "TMDITable"}),
                         [](const ::testing::TestParamInfo<TSampleDay>& info) {
                           // Test names may hold only letters, digits and underscores, so
                           // "crude-rates.vi" becomes "crude_rates_vi". Two samples that differ
                           // only in punctuation would clash.
                           std::string name;
                           // The cast keeps isalnum defined for characters outside ASCII, which
                           // may be negative as plain char.
                           for (const char c : std::string(info.param.sample)) {
                             name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace scenario
