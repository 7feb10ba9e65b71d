// The count loop of every rate and frequency calculation over a synthetic registry database of 10^7 cases (two case
// files), generated once into $TMPDIR:
//   BM_PlainRead   the baseline: both case files read start to end with read(2) in 1 MiB blocks;
//   BM_CountLoop   the record source and the calculation base counting every case into a table of 5 variables (sex,
//                  race, registry, 19 age groups, 30 years), through the batch walk; with related:1 race gives way to
//                  the patients' marital status, joined from the related patient file.
//   BM_CountThreads the count loop's record pass (related:0) on 1, 2, 4 and 8 worker threads, each counting its runs
//                  of records into cells of its own; "x_one_thread" is the time on one thread over the time on these
//                  (target at least 3 on 4 threads, where the machine has them).
// "rate_vs_plain_read" is the loop's records per second over the plain read's in the same run (the plain read's time
// over the loop's); the target is at least 0.5 (0.25 with the related file).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "bench/bench_timing.h"
#include "bench/count_loop.h"
#include "bench/generated_registry.h"
#include "engine/calc/calc.h"
#include "engine/catalog/ob_calc_database.h"
#include "engine/session/session.h"

namespace {

using count_loop::Database;
using count_loop::kCases;

namespace registry = synthetic_registry;

double thePlainReadSeconds = 0;

void BM_PlainRead(benchmark::State& state) {
  const std::vector<std::string> files = Database().CaseFiles();
  std::vector<char> buffer(1 << 20);
  int64_t bytes = 0;
  thePlainReadSeconds = bench_timing::TimeIterations(state, kCases, [&] {
    bytes = 0;
    for (const std::string& file : files) {
      const int descriptor = ::open(file.c_str(), O_RDONLY);
      for (ssize_t got; (got = ::read(descriptor, buffer.data(), buffer.size())) > 0;) {
        bytes += got;
      }
      ::close(descriptor);
    }
    benchmark::DoNotOptimize(bytes);
  });
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0)->MinTime(2.0);

void BM_CountLoop(benchmark::State& state) {
  const TSession session = count_loop::CountSession(Database(), state.range(0) != 0);
  int64_t counted = 0;
  const double seconds = bench_timing::TimeIterations(state, kCases, [&] {
    count_loop::CountCalc calc(session);
    const std::vector<int64_t> counts = calc.Count();
    counted = std::accumulate(counts.begin(), counts.end(), int64_t{0});
    benchmark::DoNotOptimize(counted);
  });
  state.counters["counted"] = static_cast<double>(counted);
  state.counters["rate_vs_plain_read"] = thePlainReadSeconds / seconds;
}
BENCHMARK(BM_CountLoop)->Arg(0)->Arg(1)->ArgName("related")->Unit(benchmark::kMillisecond)->MinTime(2.0);

double theOneThreadSeconds = 0;

void BM_CountThreads(benchmark::State& state) {
  const TSession session = count_loop::CountSession(Database(), false);
  const auto workers = static_cast<int32_t>(state.range(0));
  int64_t counted = 0;
  const double seconds = bench_timing::TimeIterations(state, kCases, [&] {
    count_loop::CountCalc calc(session);
    const std::vector<int64_t> counts = calc.Count(workers);
    counted = std::accumulate(counts.begin(), counts.end(), int64_t{0});
    benchmark::DoNotOptimize(counted);
  });
  if (workers == 1) {
    theOneThreadSeconds = seconds;
  }
  state.counters["counted"] = static_cast<double>(counted);
  state.counters["x_one_thread"] = theOneThreadSeconds / seconds;
  state.counters["rate_vs_plain_read"] = thePlainReadSeconds / seconds;
}
BENCHMARK(BM_CountThreads)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace
