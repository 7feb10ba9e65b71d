// The case-listing window's find box over a listing of 10^6 records whose "Id" field holds the record number, so
// that only the last record holds the value sought, in the same run:
//   BM_WalkField  the baseline: the field read from every record through QmFile (GotoFirstRecord, then NextRecord)
//                 and compared with the value;
//   BM_FindLast   Find in the find box (offscreen, over the listing's grid) of the value typed into its value edit,
//                 from the first row down to the last, which becomes the grid's current cell; "x_walk" is its time
//                 over the baseline's and should stay within 1.5.
// The case-listing window as the end of a job opens it, in the MDI client of the program's frame (the listing's
// window made by the result windows, created, shown and painted), then closed:
//   BM_OpenSmallListingWindow  the baseline: over a listing of 10^3 records;
//   BM_OpenListingWindow       over the listing of 10^6 records; "x_small" its time over the baseline's (it must not
//                              grow with the records). Both give "peak_MB", the most the process's peak resident memory
//                              grew by while the window opened, and "held_MB", what the open window then holds: the
//                              peak must stay near what is held, and "x_small_peak" (the peak over the baseline's,
//                              each at least 1 MB) near 1.
// The window system is made by the program's own main() before the benchmarks run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/answering_host.h"
#include "bench/bench_frame_app.h"
#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "bench/resident_memory.h"
#include "bench/scratch_folder.h"
#include "client/results/ob_find_dialog.h"
#include "client/results/record_grid.h"
#include "client/results/result_windows.h"
#include "client/shell/qel_app.h"
#include "client/shell/shell_templates.h"
#include "client/shell/shell_windows.h"
#include "engine/calc/case_list_header.h"
#include "engine/calc/case_list_writer.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_progress.h"
#include "library/drivers/cbf_field.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_file_record.h"
#include "library/startup/qm_library.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/mdi.h"
#include "platform/ui/modal_host.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/ui_environment.h"
#include "platform/ui/win_values.h"

namespace {

const int32_t kRecords = bench_size::Scaled(1'000'000, 10'000);

// The listing's session: "Id" free entry from 1 to the record count.
TSession ListingSession() {
  TSession session(statistic_codes::kCaseListing);
  TSessionVar id("Id");
  id.SetName("Id");
  id.AddFormat("* 1-1000000", "1-1000000", nullptr);
  session.AddVariable(id);
  return session;
}

std::string theFolder;

// A case-listing table file of records records (Id, Age).
std::string MakeListing(int32_t records) {
  const std::string& folder = theFolder;
  const std::string table = folder + "/table" + std::to_string(records);
  {
    QmFieldList fields;
    for (const auto& [name, type] : {std::pair{"Id", 'N'}, std::pair{"Age", 'S'}}) {
      auto field = std::make_unique<CBFField>();
      field->SetName(name, nullptr, nullptr, -1);
      field->SetType(type);
      if (type == 'S') {
        field->SetNumberOfBits(16);
      }
      fields.push_back(field.release());
    }
    CBFFile creator;
    creator.PackFields(fields);
    creator.Create(table.c_str(), fields, 0, false);
  }
  {
    CBFFile file((table + ".cbf").c_str(), QM_IO_READ | QM_IO_WRITE);
    std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
    for (int32_t id = 1; id <= records; ++id) {
      record->Clear();
      record->PutField(0, std::to_string(id).c_str(), QmFileRecord::kPlain);
      record->PutField(1, std::to_string(id % 100).c_str(), QmFileRecord::kPlain);
      file.DataAppend(*record);
    }
  }
  CBFFile file((table + ".cbf").c_str(), QM_IO_READ);
  const std::string listing = folder + "/listing" + std::to_string(records) + ".vlm";
  TCaseListWriter writer(listing.c_str());
  writer.Write(file, ListingSession(), QmDefaultProgress);
  writer.Commit();
  return listing;
}

const std::string& Listing() {
  static const std::string path = MakeListing(kRecords);
  return path;
}

double theWalkSeconds = 0;

void BM_WalkField(benchmark::State& state) {
  TSession session;
  CBFFile file;
  if (ReadCaseListMatrixHeader(Listing().c_str(), session, file) != kCaseListOpened) {
    state.SkipWithError("the listing does not open");
    return;
  }
  int32_t found = 0;
  theWalkSeconds = bench_timing::TimeIterations(state, kRecords, [&] {
    found = 0;
    int32_t row = 1;
    for (int32_t at = file.GotoFirstRecord(); at != 0; at = file.NextRecord(), ++row) {
      if (file.GetCurrentRecord()->GetLong(0) == kRecords) {
        found = row;
        break;
      }
    }
    benchmark::DoNotOptimize(found);
  });
  if (found != kRecords) {
    state.SkipWithError("the last record was not found");
  }
}
BENCHMARK(BM_WalkField)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(bench_size::Seconds(0.2))
    ->MinTime(bench_size::Seconds(1.0));

void BM_FindLast(benchmark::State& state) {
  TSession session;
  CBFFile file;
  if (ReadCaseListMatrixHeader(Listing().c_str(), session, file) != kCaseListOpened) {
    state.SkipWithError("the listing does not open");
    return;
  }
  TWindow host(nullptr);
  host.Attr.W = 1000;
  host.Attr.H = 600;
  auto grid = std::make_unique<TDataTable>(&host, file);
  grid->SetSession(&session);
  host.Create();
  host.ShowWindow(SW_SHOW);
  grid->MoveWindow(0, 0, 1000, 600);
  // A search that shows a box has failed.
  bench_ui::TAnsweringHost answering;
  TModalHost* previous = SetModalHost(&answering);
  TObFindDialog dialog(&host, *grid, file, session, 0);
  dialog.Create();
  dialog.SetDlgItemText(TObFindDialog::kValueEditId, std::to_string(kRecords));
  const double seconds = bench_timing::TimeIterations(state, kRecords, [&] { dialog.FindValue(0, 0, 1); });
  SetModalHost(previous);
  if (grid->GetCurrentRow() != kRecords || !answering.shown.empty()) {
    state.SkipWithError(("the last record was not found: " + answering.shown).c_str());
  }
  state.counters["x_walk"] = seconds / theWalkSeconds;
  // The windows go before their objects.
  dialog.Destroy();
  ui_runtime::PumpWaitingMessages();
  grid.reset();
  host.Destroy();
  ui_runtime::PumpWaitingMessages();
}
BENCHMARK(BM_FindLast)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(bench_size::Seconds(0.2))
    ->MinTime(bench_size::Seconds(1.0));

struct TOpenedWindow {
  double peakMb = 0;
  double heldMb = 0;
};

// Opens the listing's window as the end of a job does, in the frame of a program started for the benchmark, the
// listing's session and records read first (outside the timing), and closes it afterwards; the mean seconds of an
// open, and the largest peak and held memory of one.
double OpenListingWindow(benchmark::State& state, const std::string& listing, int32_t records, TOpenedWindow& memory) {
  bench_frame::TBenchApp app;
  app.InitInstance();
  TMDIClient& client = *static_cast<TDecoratedMDIFrame&>(*app.GetMainWindow()).GetMDIClient();
  return bench_timing::TimeIterations(state, records, [&] {
    state.PauseTiming();
    TSession session;
    auto file = std::make_unique<CBFFile>();
    if (ReadCaseListMatrixHeader(listing.c_str(), session, *file) != kCaseListOpened) {
      state.SkipWithError("the listing does not open");
      state.ResumeTiming();
      return;
    }
    bench_memory::ResetPeak();
    const int64_t before = bench_memory::StatusKib("VmRSS:");
    state.ResumeTiming();
    TMDIChild& window = GetShellWindows().MakeTableWindow(client, &session, std::move(file), listing);
    window.Create();
    window.ShowWindow(SW_SHOW);
    app.PumpWaitingMessages();
    state.PauseTiming();
    memory.peakMb = std::max(memory.peakMb, static_cast<double>(bench_memory::StatusKib("VmHWM:") - before) / 1024);
    memory.heldMb = std::max(memory.heldMb, static_cast<double>(bench_memory::StatusKib("VmRSS:") - before) / 1024);
    window.Destroy();
    app.PumpWaitingMessages();
    state.ResumeTiming();
  });
}

double theSmallWindowSeconds = 0;
double theSmallWindowPeakMb = 0;

void BM_OpenSmallListingWindow(benchmark::State& state) {
  constexpr int32_t kSmall = 1000;
  static const std::string small = MakeListing(kSmall);
  TOpenedWindow memory;
  theSmallWindowSeconds = OpenListingWindow(state, small, kSmall, memory);
  theSmallWindowPeakMb = memory.peakMb;
  state.counters["peak_MB"] = memory.peakMb;
  state.counters["held_MB"] = memory.heldMb;
}
BENCHMARK(BM_OpenSmallListingWindow)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(5));

void BM_OpenListingWindow(benchmark::State& state) {
  TOpenedWindow memory;
  const double seconds = OpenListingWindow(state, Listing(), kRecords, memory);
  state.counters["x_small"] = seconds / theSmallWindowSeconds;
  state.counters["peak_MB"] = memory.peakMb;
  state.counters["held_MB"] = memory.heldMb;
  state.counters["x_small_peak"] = std::max(memory.peakMb, 1.0) / std::max(theSmallWindowPeakMb, 1.0);
}
BENCHMARK(BM_OpenListingWindow)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(5));

}  // namespace

// The window system, offscreen, lives around the benchmarks.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int uiArgc = 1;
  TUiEnvironment environment(uiArgc, argv);
  QmInitializeLibrary();
  RegisterShellTemplates();
  InstallResultWindows();
  theFolder = bench_scratch::MakeFolder("case-list-window");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(theFolder);
  QmShutdownLibrary();
  return 0;
}
