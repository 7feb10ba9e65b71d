// The record grid's work over a case listing of 10^6 cases (the case-listing calculation over a synthetic registry
// generated once into $TMPDIR), each beside a baseline measured in the same run:
//   BM_PlainCopy      the baseline of saving: the listing's file copied with read(2) and write(2) in pieces of
//                     32,648 bytes;
//   BM_SaveListing    the listing saved as a case-listing table file (session, structure, records copied) into a
//                     file beside the target that then replaces it; "x_plain_copy" is its time over the baseline's.
// The grid itself, offscreen, in a window of 1000 x 600 pixels (about 35 rows):
//   BM_ReadVisibleRows     the baseline: the rows a page shows read straight (GotoSelectedRecord, then each shown
//                          column's GetValueText);
//   BM_SetUpAndFirstPaint  the grid made over the listing of 10^6 rows (fonts, columns sized from 151 rows) and
//                          painted; "x_visible_rows" over the baseline;
//   BM_SetUpSmallListing   the same over a listing of 10^3 rows: set-up must not grow with the rows;
//   BM_PaintAfterEnd       End (the last row current), then a paint of the last page;
//   BM_JumpAndPageDown     a jump to the middle row, a paint, Page Down and a paint;
//   BM_TextFromConverters  the baseline of copying: the text of every row built from the converters;
//   BM_CopyEveryRow        every row selected and copied (the text built and put on the clipboard);
//                          "x_converters" over that baseline.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "bench/generated_registry.h"
#include "client/results/record_grid.h"
#include "client/results/table_scroller.h"
#include "engine/calc/case_calc.h"
#include "engine/calc/case_list_columns.h"
#include "engine/calc/case_list_header.h"
#include "engine/calc/case_list_writer.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_progress.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file_record.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/dc.h"
#include "platform/ui/scroller.h"
#include "platform/ui/ui_environment.h"
#include "platform/ui/win_values.h"

namespace {

const int32_t kCases = bench_size::Scaled(1'000'000, 10'000);

namespace registry = synthetic_registry;

const bench_registry::GeneratedDatabase& Database() {
  static const bench_registry::GeneratedDatabase database(kCases, 20240612);
  return database;
}

TSessionVar Variable(registry::CaseField field) {
  TSessionVar variable(registry::CaseFieldName(field), TSessionVar::kColumn, 255, TSessionVar::kNotSpecial);
  variable.SetName(registry::CaseFieldName(field));
  variable.AddFormat("all", "0-255", nullptr);
  return variable;
}

// A listing of the first cases (every case for 0), made once for each count.
std::string MakeListing(int32_t cases) {
  {
    const bench_registry::GeneratedDatabase& database = Database();
    TSession session(statistic_codes::kCaseListing);
    for (const std::string& file : database.CaseFiles()) {
      session.AddFile(TVellFile::kCase, file.c_str());
    }
    session.AddFile(TVellFile::kCaseHeader, database.File(registry::kCaseHeader).c_str());
    for (const registry::CaseField field : {registry::kPatientId, registry::kYearOfDiagnosis, registry::kAgeAtDiagnosis,
                                            registry::kSex, registry::kPrimarySite, registry::kStage}) {
      session.AddVariable(Variable(field));
    }
    // The calculation writes the table without a session; the grid's file has one.
    const std::string table = database.Scratch("grid-listing.tmp");
    std::filesystem::remove(table);
    TCaseCalc calc(&session, nullptr);
    calc.Calculate(table.c_str());
    QmIO stream(table.c_str(), QM_IO_READ);
    QmIniFile descriptor;
    descriptor.ReadBinary(stream);
    CBFFile file;
    file.Open(stream.Tell(), table.c_str(), QM_IO_READ, &descriptor);
    if (cases > 0) {
      QmSet& selection = file.GetSystemSet();
      selection.ClearAllRecords();
      for (int32_t record = 1; record <= cases; ++record) {
        selection.SelectRecord(record, true);
      }
      file.CheckSystemSet();
    }
    const std::string listing = database.Scratch("grid-listing-" + std::to_string(cases) + ".vlm");
    TCaseListWriter writer(listing.c_str());
    writer.Write(file, session, QmDefaultProgress);
    writer.Commit();
    return listing;
  }
}

const std::string& Listing() {
  static const std::string path = MakeListing(0);
  return path;
}

double theCopySeconds = 0;

void BM_PlainCopy(benchmark::State& state) {
  const std::string& listing = Listing();
  const std::string target = Database().Scratch("grid-copy.vlm");
  std::vector<char> piece(TCaseListWriter::kCopyPiece);
  theCopySeconds = bench_timing::TimeIterations(state, kCases, [&] {
    const int source = ::open(listing.c_str(), O_RDONLY);
    const int copy = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (ssize_t got; (got = ::read(source, piece.data(), piece.size())) > 0;) {
      if (::write(copy, piece.data(), static_cast<size_t>(got)) != got) {
        state.SkipWithError("the copy could not be written");
      }
    }
    ::close(copy);
    ::close(source);
  });
}
BENCHMARK(BM_PlainCopy)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(bench_size::Seconds(0.5))
    ->MinTime(bench_size::Seconds(2.0));

void BM_SaveListing(benchmark::State& state) {
  TSession session;
  CBFFile file;
  if (ReadCaseListMatrixHeader(Listing().c_str(), session, file) != kCaseListOpened || file.GetNumRecords() != kCases) {
    state.SkipWithError("the listing does not hold every case");
    return;
  }
  const std::string target = Database().Scratch("grid-saved.vlm");
  const double seconds = bench_timing::TimeIterations(state, kCases, [&] {
    TCaseListWriter writer(target.c_str());
    writer.Write(file, session, QmDefaultProgress);
    writer.Commit();
  });
  state.counters["x_plain_copy"] = seconds / theCopySeconds;
}
BENCHMARK(BM_SaveListing)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(bench_size::Seconds(0.5))
    ->MinTime(bench_size::Seconds(2.0));

// The window system, offscreen, made once before the first window.
void StartWindowSystem() {
  static const bool started = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "record_grid_bench";
    static char* argv[] = {name, nullptr};
    static TUiEnvironment environment(argc, argv);
    return true;
  }();
  static_cast<void>(started);
}

// An open listing shown in a grid of 1000 x 600 pixels inside a host window.
class GridOnScreen {
 public:
  // A listing that does not open ends the benchmark with an error (Opened() is false).
  GridOnScreen(benchmark::State& state, const std::string& listing) {
    StartWindowSystem();
    if (ReadCaseListMatrixHeader(listing.c_str(), session_, file_) != kCaseListOpened) {
      state.SkipWithError("the listing does not open");
      return;
    }
    opened_ = true;
    host_.Attr.W = 1000;
    host_.Attr.H = 600;
  }
  ~GridOnScreen() {
    grid_.reset();
    if (host_.IsWindow()) {
      host_.Destroy();
    }
    file_.Close();
  }
  GridOnScreen(const GridOnScreen&) = delete;
  GridOnScreen& operator=(const GridOnScreen&) = delete;

  bool Opened() const { return opened_; }
  // Set-up and the first paint.
  TDataTable& Show() {
    grid_ = std::make_unique<TDataTable>(&host_, file_);
    grid_->SetSession(&session_);
    grid_->Attr.W = host_.Attr.W;
    grid_->Attr.H = host_.Attr.H;
    if (!host_.IsWindow()) {
      host_.Create();
      host_.ShowWindow(SW_SHOW);
    } else {
      grid_->Create();
    }
    grid_->MoveWindow(0, 0, host_.Attr.W, host_.Attr.H);
    Paint();
    return *grid_;
  }
  // A paint of the whole client area into a picture, as the screen would show it.
  void Paint() {
    TRect client = grid_->GetClientRect();
    TBitmap picture(client.Width(), client.Height());
    TMemoryDC dc(picture);
    static_cast<TWindow&>(*grid_).Paint(dc, false, client);
  }
  void Hide() {
    grid_->Destroy();
    grid_.reset();
  }
  TDataTable& Grid() { return *grid_; }
  CBFFile& File() { return file_; }
  TSession& Session() { return session_; }

 private:
  TSession session_;
  CBFFile file_;
  TWindow host_{nullptr};
  std::unique_ptr<TDataTable> grid_;
  bool opened_ = false;
};

constexpr int32_t kPageRows = 35;
double theVisibleRowsSeconds = 0;

void BM_ReadVisibleRows(benchmark::State& state) {
  GridOnScreen screen(state, Listing());
  if (!screen.Opened()) {
    return;
  }
  const TCaseListColumns columns = GetCaseListColumns(screen.File(), screen.Session());
  QmString text;
  int64_t length = 0;
  theVisibleRowsSeconds = bench_timing::TimeIterations(state, kPageRows, [&] {
    screen.File().GotoSelectedRecord(kCases / 2);
    for (int32_t row = 0; row < kPageRows; ++row) {
      if (row > 0) {
        screen.File().NextRecord();
      }
      for (const int32_t field : columns.fields) {
        length += static_cast<int64_t>(std::string(columns.variables[static_cast<size_t>(field)].GetValueText(
                                                       *screen.File().GetCurrentRecord(), text))
                                           .size());
      }
    }
  });
  benchmark::DoNotOptimize(length);
}
BENCHMARK(BM_ReadVisibleRows)->Unit(benchmark::kMicrosecond);

void SetUpAndPaint(benchmark::State& state, const std::string& listing) {
  GridOnScreen screen(state, listing);
  if (!screen.Opened()) {
    return;
  }
  const double seconds = bench_timing::TimeIterations(state, kPageRows, [&] {
    screen.Show();
    state.PauseTiming();
    screen.Hide();
    state.ResumeTiming();
  });
  state.counters["x_visible_rows"] = seconds / theVisibleRowsSeconds;
}

void BM_SetUpAndFirstPaint(benchmark::State& state) {
  SetUpAndPaint(state, Listing());
}
BENCHMARK(BM_SetUpAndFirstPaint)->Unit(benchmark::kMillisecond);

void BM_SetUpSmallListing(benchmark::State& state) {
  static const std::string small = MakeListing(1000);
  SetUpAndPaint(state, small);
}
BENCHMARK(BM_SetUpSmallListing)->Unit(benchmark::kMillisecond);

void BM_PaintAfterEnd(benchmark::State& state) {
  GridOnScreen screen(state, Listing());
  if (!screen.Opened()) {
    return;
  }
  TDataTable& grid = screen.Show();
  const double seconds = bench_timing::TimeIterations(state, kPageRows, [&] {
    grid.SetCurrentCell(1, 0, false);
    grid.GetTableScroller().ScrollToRow(0);
    grid.SetCurrentCell(grid.GetRowCount(), 0, false);
    grid.GetTableScroller().VScroll(SB_BOTTOM, 0);
    screen.Paint();
  });
  state.counters["x_visible_rows"] = seconds / theVisibleRowsSeconds;
}
BENCHMARK(BM_PaintAfterEnd)->Unit(benchmark::kMillisecond);

void BM_JumpAndPageDown(benchmark::State& state) {
  GridOnScreen screen(state, Listing());
  if (!screen.Opened()) {
    return;
  }
  TDataTable& grid = screen.Show();
  const double seconds = bench_timing::TimeIterations(state, kPageRows, [&] {
    grid.GetTableScroller().ScrollToRow(0);
    grid.GetTableScroller().ScrollToRow(grid.GetRowCount() / 2);
    screen.Paint();
    grid.GetTableScroller().VScroll(SB_PAGEDOWN, 0);
    screen.Paint();
  });
  state.counters["x_visible_rows"] = seconds / theVisibleRowsSeconds;
}
BENCHMARK(BM_JumpAndPageDown)->Unit(benchmark::kMillisecond);

double theConvertersSeconds = 0;

void BM_TextFromConverters(benchmark::State& state) {
  GridOnScreen screen(state, Listing());
  if (!screen.Opened()) {
    return;
  }
  const TCaseListColumns columns = GetCaseListColumns(screen.File(), screen.Session());
  QmString value;
  theConvertersSeconds = bench_timing::TimeIterations(state, kCases, [&] {
    std::string text;
    for (int32_t n = screen.File().GotoSelectedRecord(1); n != 0; n = screen.File().NextRecord()) {
      for (size_t c = 0; c < columns.fields.size(); ++c) {
        if (c > 0) {
          text += '\t';
        }
        text += columns.variables[static_cast<size_t>(columns.fields[c])].GetValueText(
            *screen.File().GetCurrentRecord(), value);
      }
      text += "\r\n";
    }
    benchmark::DoNotOptimize(text.data());
  });
}
BENCHMARK(BM_TextFromConverters)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(2));

void BM_CopyEveryRow(benchmark::State& state) {
  GridOnScreen screen(state, Listing());
  if (!screen.Opened()) {
    return;
  }
  TDataTable& grid = screen.Show();
  grid.SelectAllRows();
  const double seconds = bench_timing::TimeIterations(state, kCases, [&] {
    if (!grid.CopySelection(QmDefaultProgress)) {
      state.SkipWithError("the copy failed");
    }
  });
  state.counters["x_converters"] = seconds / theConvertersSeconds;
}
BENCHMARK(BM_CopyEveryRow)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(2));

}  // namespace
