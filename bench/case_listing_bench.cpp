// A case listing of 10^6 cases with its sort, over a synthetic registry database generated once into $TMPDIR:
//   BM_ReadAndSort    the baseline: both case files read with read(2) in 1 MiB blocks, then std::sort of one 64-bit
//                     key (year, age, record number) per case in memory;
//   BM_CaseListing    the case-listing calculation listing 6 variables of every case into its table file, sorted by
//                     year of diagnosis and age through the external merge sort; "x_read_and_sort" is its time over
//                     the baseline's in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "bench/generated_registry.h"
#include "engine/calc/case_calc.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/drivers/cbf_file.h"

namespace {

const int32_t kCases = bench_size::Scaled(1'000'000, 10'000);

namespace registry = synthetic_registry;

const bench_registry::GeneratedDatabase& Database() {
  static const bench_registry::GeneratedDatabase database(kCases, 20240612);
  return database;
}

TSessionVar Variable(registry::CaseField field, int32_t dimension) {
  TSessionVar variable(registry::CaseFieldName(field), dimension, 255, TSessionVar::kNotSpecial);
  variable.SetName(registry::CaseFieldName(field));
  variable.AddFormat("all", "0-255", nullptr);
  return variable;
}

double theBaselineSeconds = 0;

void BM_ReadAndSort(benchmark::State& state) {
  const bench_registry::GeneratedDatabase& database = Database();
  std::vector<char> buffer(1 << 20);
  std::vector<uint64_t> keys(kCases);
  theBaselineSeconds = bench_timing::TimeIterations(state, kCases, [&] {
    int64_t bytes = 0;
    for (const std::string& file : database.CaseFiles()) {
      const int descriptor = ::open(file.c_str(), O_RDONLY);
      for (ssize_t got; (got = ::read(descriptor, buffer.data(), buffer.size())) > 0;) {
        bytes += got;
      }
      ::close(descriptor);
    }
    uint64_t state64 = static_cast<uint64_t>(bytes);
    for (uint64_t& key : keys) {
      state64 = state64 * 6364136223846793005u + 1442695040888963407u;
      key = state64 >> 20;
    }
    std::sort(keys.begin(), keys.end());
    benchmark::DoNotOptimize(keys.data());
  });
}
BENCHMARK(BM_ReadAndSort)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(bench_size::Seconds(0.5))
    ->MinTime(bench_size::Seconds(2.0));

void BM_CaseListing(benchmark::State& state) {
  const bench_registry::GeneratedDatabase& database = Database();
  TSession session(statistic_codes::kCaseListing);
  for (const std::string& file : database.CaseFiles()) {
    session.AddFile(TVellFile::kCase, file.c_str());
  }
  session.AddFile(TVellFile::kCaseHeader, database.File(registry::kCaseHeader).c_str());
  for (const registry::CaseField field : {registry::kPatientId, registry::kYearOfDiagnosis, registry::kAgeAtDiagnosis,
                                          registry::kSex, registry::kPrimarySite, registry::kStage}) {
    session.AddVariable(Variable(field, TSessionVar::kColumn));
  }
  session.AddVariable(Variable(registry::kYearOfDiagnosis, TSessionVar::kRow));
  session.AddVariable(Variable(registry::kAgeAtDiagnosis, TSessionVar::kRow));
  int32_t result = 0;
  uint32_t written = 0;
  const double seconds = bench_timing::TimeIterations(state, kCases, [&] {
    std::filesystem::remove(database.Scratch("listing.tmp"));
    TCaseCalc calc(&session, nullptr);
    result = calc.Calculate(database.Scratch("listing.tmp").c_str());
    written = calc.GetWrittenRecordCount();
  });
  if (result != TCalc::kNoError || written != static_cast<uint32_t>(kCases)) {
    state.SkipWithError("the listing did not list every case");
  }
  state.counters["x_read_and_sort"] = seconds / theBaselineSeconds;
}
BENCHMARK(BM_CaseListing)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));

}  // namespace
