// The case-listing window's find box over a listing of 10^6 records whose "Id" field holds the record number, so
// that only the last record holds the value sought, in the same run:
//   BM_WalkField  the baseline: the field read from every record through QmFile (GotoFirstRecord, then NextRecord)
//                 and compared with the value;
//   BM_FindLast   Find in the find box (offscreen, over the listing's grid) of the value typed into its value edit,
//                 from the first row down to the last, which becomes the grid's current cell; "x_walk" is its time
//                 over the baseline's and should stay within 1.5.
// The window system is made by the program's own main() before the benchmarks run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/answering_host.h"
#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "bench/scratch_folder.h"
#include "client/results/ob_find_dialog.h"
#include "client/results/record_grid.h"
#include "client/results/table_templates.h"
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

// A case-listing table file of kRecords records (Id, Age), made once.
std::string MakeListing() {
  const std::string& folder = theFolder;
  const std::string table = folder + "/table";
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
    for (int32_t id = 1; id <= kRecords; ++id) {
      record->Clear();
      record->PutField(0, std::to_string(id).c_str(), QmFileRecord::kPlain);
      record->PutField(1, std::to_string(id % 100).c_str(), QmFileRecord::kPlain);
      file.DataAppend(*record);
    }
  }
  CBFFile file((table + ".cbf").c_str(), QM_IO_READ);
  const std::string listing = folder + "/listing.vlm";
  TCaseListWriter writer(listing.c_str());
  writer.Write(file, ListingSession(), QmDefaultProgress);
  writer.Commit();
  return listing;
}

const std::string& Listing() {
  static const std::string path = MakeListing();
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

}  // namespace

// The window system, offscreen, lives around the benchmarks.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int uiArgc = 1;
  TUiEnvironment environment(uiArgc, argv);
  QmInitializeLibrary();
  RegisterTableTemplates();
  theFolder = bench_scratch::MakeFolder("case-list-window");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(theFolder);
  QmShutdownLibrary();
  return 0;
}
