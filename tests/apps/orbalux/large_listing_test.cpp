// A large listing opens without stopping the program. The case-listing sample, made over a database of 220,000 cases
// (more than 200,000 people), is executed: from Execute until the listing's window shows, the program's message loop
// goes on handling the ticks of a timer of its own; the listing then shows every case and pages with the keys (Page
// Down, End, Home), and the program ends, the listing closed unsaved. How long opening the window holds the loop is
// case_list_window_bench's to measure. Its last case, selected by a click on its row header and printed as the
// selection, shows its six-digit number whole inside the number column.
#include <gtest/gtest.h>

#include <QObject>
#include <QTest>
#include <QTimer>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <string>

#include "apps/make_database/database_generator.h"
#include "apps/make_samples/sample_sessions.h"
#include "client/results/mdi_table.h"
#include "client/results/record_grid.h"
#include "client/results/record_grid_model.h"
#include "client/shell/shell_ids.h"
#include "engine/prefs/preferences.h"
#include "library/startup/qm_library.h"
#include "platform/ui/print_dialog.h"
#include "tests/apps/orbalux/program_scenario.h"
#include "tests/support/ui/recording_device.h"
#include "tests/support/ui/window_driver.h"

namespace scenario {
namespace {

// Cases of the database: some 207,000 people.
constexpr int32_t kCases = 220000;
constexpr int32_t kLeastPeople = 200000;
constexpr uint64_t kSeed = 7;
constexpr const char* kListingSample = "case-listing.vl";
// The interval of the timer whose ticks show the message loop running.
constexpr std::chrono::milliseconds kTick(20);
// How long the listing may take to be made and shown under the sanitizers.
constexpr int kListingWaitMs = 240000;

// The ticks of a timer of the program's message loop since the watch began.
class TLoopTicks {
 public:
  TLoopTicks() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { ++ticks_; });
    timer_.start(kTick);
  }

  int32_t Ticks() const noexcept { return ticks_; }

 private:
  QTimer timer_;
  int32_t ticks_ = 0;
};

// A key pressed on the grid as the keyboard gives it.
void PressKey(TDataTable& grid, int key) {
  QTest::keyClick(grid.GetWidget(), static_cast<Qt::Key>(key));
}

// The number of people the listing's footnotes give ("Number of people: 207,123"); -1 without one.
int32_t PeopleListed(const std::string& footnotes) {
  const std::string label = "Number of people: ";
  const size_t at = footnotes.find(label);
  if (at == std::string::npos) {
    return -1;
  }
  std::string digits;
  for (size_t c = at + label.size(); c < footnotes.size() && (std::isdigit(footnotes[c]) != 0 || footnotes[c] == ',');
       ++c) {
    if (footnotes[c] != ',') {
      digits += footnotes[c];
    }
  }
  return digits.empty() ? -1 : std::stoi(digits);
}

// The cell drawn under the end of a text run: the filled rectangle of the page, more than a line thick, that holds
// the run's last pixel on its baseline; null when none does.
const ui_test::TRecordedRect* CellUnder(const ui_test::TRecordedPage& page, const ui_test::TRecordedText& run) {
  const double x = run.x + run.advance - 1;
  const double y = run.y - 1;
  for (const ui_test::TRecordedRect& rect : page.rects) {
    if (rect.right - rect.left > 1 && rect.bottom - rect.top > 1 && rect.left <= x && x < rect.right && rect.top <= y &&
        y < rect.bottom) {
      return &rect;
    }
  }
  return nullptr;
}

class LargeListingTest : public ProgramScenario {
 protected:
  // The database and the session are made with the library started for them, as the program starts it itself.
  LargeListingTest() {
    QmInitializeLibrary();
    synthetic_registry::RegistryDatabaseOptions options;
    options.folder = Path("large");
    options.cases = kCases;
    options.seed = kSeed;
    synthetic_registry::WriteRegistryDatabase(options);
    TPreferences().SetDataLocation((options.folder + "/").c_str(), 1, true);
    for (const sample_sessions::SampleSession& sample : sample_sessions::MakeSampleSessions(options.folder)) {
      if (sample.fileName == kListingSample) {
        EXPECT_TRUE(sample.session.WriteFile(Path(kListingSample).c_str()));
      }
    }
    QmShutdownLibrary();
  }
};

TEST_F(LargeListingTest, TheProgramKeepsAnsweringWhileAListingOfMoreThan200000PeopleOpensAndThenPagesIt) {
  ui.AnswerBox("has been modified", IDNO);
  EXPECT_EQ(RunProgram({Path(kListingSample)},
                       [this]() -> TScenarioTask {
                         co_await Until("the session window", [this] { return Find("TMDISession") != nullptr; });
                         TLoopTicks loop;
                         Command(kExecute);
                         co_await Until(
                             "the listing's window", [this] { return Find("TMDITable") != nullptr; }, kListingWaitMs);
                         co_await Settled();
                         EXPECT_GT(loop.Ticks(), 1)
                             << "the program's message loop stood still while the listing was made and opened";
                         auto& listing = dynamic_cast<TMDITable&>(*Find("TMDITable"));
                         TDataTable& grid = listing.Grid();
                         EXPECT_EQ(grid.GetRowCount(), kCases);
                         EXPECT_GE(PeopleListed(listing.GetInformation(-1)), kLeastPeople)
                             << listing.GetInformation(-1);
                         ExpectArrangement("the listing opened");
                         co_await Shot("a listing of " + std::to_string(kCases) + " cases opened");
                         grid.SetCurrentCell(1, 0, true);
                         PressKey(grid, Qt::Key_PageDown);
                         PressKey(grid, Qt::Key_PageDown);
                         co_await Settled();
                         EXPECT_GT(grid.GetCurrentRow(), 2);
                         EXPECT_GT(grid.GetTopRow(), 0);
                         co_await Shot("the listing paged down twice");
                         PressKey(grid, Qt::Key_End);
                         co_await Settled();
                         EXPECT_EQ(grid.GetCurrentRow(), kCases);
                         co_await Shot("the listing at its last case");
                         PressKey(grid, Qt::Key_Home);
                         co_await Settled();
                         EXPECT_EQ(grid.GetCurrentRow(), 1);
                         EXPECT_EQ(grid.GetTopRow(), 0);
                         Command(CM_EXIT);
                       }),
            0);
}

TEST_F(LargeListingTest, TheLastCasePrintsItsNumberWholeInTheNumberColumn) {
  ui.AnswerBox("has been modified", IDNO);
  ui.OnPrint([](TPrintDialogData& d) { d.Flags = PD_SELECTION; });
  ui_test::TRecordingPrinter printer;
  const std::string number = std::to_string(kCases);
  const auto printedPage = [&printer, &number]() -> const ui_test::TRecordedPage* {
    for (const ui_test::TRecordedPage& page : printer.Pages()) {
      if (page.FindText(number) != nullptr) {
        return &page;
      }
    }
    return nullptr;
  };
  EXPECT_EQ(
      RunProgram({Path(kListingSample)},
                 [this, &printedPage]() -> TScenarioTask {
                   co_await Until("the session window", [this] { return Find("TMDISession") != nullptr; });
                   Command(kExecute);
                   co_await Until(
                       "the listing's window", [this] { return Find("TMDITable") != nullptr; }, kListingWaitMs);
                   co_await Settled();
                   auto& listing = dynamic_cast<TMDITable&>(*Find("TMDITable"));
                   TDataTable& grid = listing.Grid();
                   grid.SetCurrentCell(1, 0, true);
                   PressKey(grid, Qt::Key_End);
                   co_await Settled();
                   const record_grid::TRowGeometry rows{grid.GetHeaderHeight(), grid.GetRowHeight(), grid.GetTopRow()};
                   const TPoint header{grid.GetRowHeaderWidth() / 2, rows.RowTop(kCases) + grid.GetRowHeight() / 2};
                   {
                     TWindowDriver user(grid);
                     user.Move(header);
                     user.Press(header);
                     user.Release(header);
                   }
                   co_await Settled();
                   if (!grid.HasSelectedRows()) {
                     throw TScenarioStop("the click on the last case's row header selected no case");
                   }
                   co_await Shot("the last case selected");
                   Command(TMDITable::kPrint);
                   co_await Until("the printout of the last case", [&] { return printedPage() != nullptr; });
                   Command(CM_EXIT);
                 }),
      0);
  const ui_test::TRecordedPage* printed = printedPage();
  ASSERT_NE(printed, nullptr) << "no page shows the number " << number;
  const ui_test::TRecordedText& run = *printed->FindText(number);
  const ui_test::TRecordedRect* cell = CellUnder(*printed, run);
  ASSERT_NE(cell, nullptr) << "no cell under the number " << number;
  EXPECT_GE(run.x, cell->left) << "the number " << number << " begins left of its cell";
}

}  // namespace
}  // namespace scenario
