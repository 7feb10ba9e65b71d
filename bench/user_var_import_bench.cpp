// The checks of a variable-definition file of 1,000 grouped variables whose groupings are 8-digit code ranges of
// the patient identifier (codes 1 to 2147483647): each range must cost what a narrow one does, not one look-up per
// code. Timed as a ratio to reading the same file's formats (QmFormatDict::LoadAllFormats), measured in the same
// run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "apps/make_database/database_generator.h"
#include "apps/make_database/registry_layout.h"
#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "bench/scratch_folder.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/user_var_import.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "library/formats/qm_format_dict.h"
#include "library/io/qm_ini_file.h"
#include "library/startup/qm_library.h"

namespace {

const int32_t kVariables = bench_size::Scaled(1'000, 20);
constexpr int32_t kGroupings = 8;

// The database is built from the catalogue, so it is declared after it: members are destroyed in
// reverse order, and the database goes first.
struct TBenchWorld {
  std::string folder;
  std::string file;
  TObData catalogue;
  std::unique_ptr<TObDatabase> database;
};

// Google Benchmark passes a function nothing but its State, so main hands its world over through
// this pointer. It is set only while the benchmarks run.
TBenchWorld* world = nullptr;
// Seconds taken by BM_LoadAllFormats, the divisor of x_load. It stays 0 until that benchmark has
// run, which is why that one is registered before BM_CheckImportedVariables.
double theLoadSeconds = 0;

// Every variable groups the patient identifier into eight blocks of 8-digit codes.
void WriteDefinitions(const std::string& file) {
  const char* base = synthetic_registry::CaseFieldName(synthetic_registry::kPatientId);
  std::ofstream out(file, std::ios::binary);
  out << "[Field Links]\r\n";
  for (int32_t v = 0; v < kVariables; ++v) {
    // The name on the left must match the "Format=" section written below for the same v.
    out << "Blocks " << v << "=" << base << "\r\n";
  }
  out << "\r\n";
  for (int32_t v = 0; v < kVariables; ++v) {
    out << "[Format=Blocks " << v << "]\r\n";
    for (int32_t g = 0; g < kGroupings; ++g) {
      // The step between groupings equals the width of a range, so the ranges of one variable
      // adjoin without overlapping. Variable 0 starts with 10000000-19999999; variable 999 ends
      // with 80000999-90000998, still below 2147483647. Adding v gives each variable ranges of its
      // own.
      const int64_t low = 10'000'000 + (g * 10'000'000LL) + v;
      out << low << "-" << low + 9'999'999 << "=Block " << g << "\r\n";
    }
    out << "\r\n";
  }
}

void BM_LoadAllFormats(benchmark::State& state) {
  theLoadSeconds = bench_timing::TimeIterations(state, kVariables, [&] {
    // Built inside the timed body, so that each iteration starts from a new dictionary and pays
    // for the whole load.
    QmFormatDict formats(world->file.c_str(), false, 'I');
    formats.LoadAllFormats(true);
    benchmark::DoNotOptimize(formats.GetNumLoadedFormats());
  });
}
BENCHMARK(BM_LoadAllFormats)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));

void BM_CheckImportedVariables(benchmark::State& state) {
  // The dictionary and the document are opened outside the timed body, so x_load sets the checks
  // alone against the load.
  QmFormatDict formats(world->file.c_str(), true, 'I');
  QmIniFile document(world->file.c_str(), true, false, kCatalogIniOpenMode);
  size_t accepted = 0;
  const double seconds = bench_timing::TimeIterations(state, kVariables, [&] {
    accepted = CheckImportedVariables(document, formats, *world->database, TSession::kRate).accepted.size();
  });
  state.counters["accepted"] = static_cast<double>(accepted);
  state.counters["x_load"] = seconds / theLoadSeconds;
}
BENCHMARK(BM_CheckImportedVariables)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));

}  // namespace

int main(int argc, char** argv) {
  TBenchWorld bench;
  bench.folder = bench_scratch::MakeFolder("user-var-import");
  // Both variables are set before the library starts and preferences are written, so that anything
  // looked up through them lands in the scratch folder.
  setenv("HOME", bench.folder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (bench.folder + "/config").c_str(), 1);
  QmInitializeLibrary();
  TPreferences().SetDataUser((bench.folder + "/").c_str());
  synthetic_registry::RegistryDatabaseOptions options;
  options.folder = bench.folder + "/registry";
  options.cases = 20;
  options.seed = 7;
  std::filesystem::create_directories(options.folder);
  synthetic_registry::WriteRegistryDatabase(options);
  bench.file = bench.folder + "/blocks.fmx";
  WriteDefinitions(bench.file);
  bench.catalogue.AddLocation(options.folder.c_str());
  bench.catalogue.VerifyDataLocations(nullptr, false);
  bench.database = std::make_unique<TObDatabase>(bench.catalogue);
  if (!bench.database->Open(*bench.catalogue.GetSectionByID(1, kDatabaseList), 0)) {
    return 1;
  }
  world = &bench;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Teardown runs against the order of setup: the database is closed and released before the
  // catalogue it was built from is cleared, and the library shuts down after both.
  world = nullptr;
  bench.database->Close();
  bench.database.reset();
  bench.catalogue.Clear();
  QmShutdownLibrary();
  std::error_code ignored;
  // With an error code passed in, a failed removal is ignored instead of throwing, and the run
  // still returns 0.
  std::filesystem::remove_all(bench.folder, ignored);
  return 0;
}
