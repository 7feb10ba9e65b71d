// The count loop of every rate and frequency calculation over a synthetic registry database of 10^7 cases (two case
// files), generated once into $TMPDIR:
//   BM_PlainRead   the baseline: both case files read start to end with read(2) in 1 MiB blocks;
//   BM_CountLoop   the record source and the calculation base counting every case into a table of 5 variables (sex,
//                  race, registry, 19 age groups, 30 years), through the batch walk; with related:1 race gives way to
//                  the patients' marital status, joined from the related patient file.
//   BM_CountThreads the count loop's record pass (related:0) on 1, 2, 4 and 8 worker threads, each counting its runs
//                  of records into cells of its own; "x_one_thread" is the time on one thread over the time on these
//                  (target at least 3 on 4 threads, where the machine has them).
//   BM_StandardSelections the crude-rates sample (make-samples) over the database, from its files to the written
//                  matrix, with the four standard selections of the rate dialog (malignant behaviour, known age, male
//                  or female, the limited-use database) and the same session without them, by turns in the same
//                  iterations, on 1 and 4 worker threads: "x_without" is the time with them over the time without
//                  (target at most 1.3); "counted" the cases with them and "all_counted" without, which the matrices
//                  hold.
// "rate_vs_plain_read" is the loop's records per second over the plain read's in the same run (the plain read's time
// over the loop's); the target is at least 0.5 (0.25 with the related file).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "apps/make_samples/sample_sessions.h"
#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "bench/count_loop.h"
#include "bench/generated_registry.h"
#include "engine/calc/calc.h"
#include "engine/calc/inc_calc.h"
#include "engine/catalog/ob_calc_database.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "library/io/qm_io.h"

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
BENCHMARK(BM_PlainRead)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(bench_size::Seconds(1.0))
    ->MinTime(bench_size::Seconds(2.0));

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
BENCHMARK(BM_CountLoop)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("related")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench_size::Seconds(2.0));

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
    ->MinTime(bench_size::Seconds(2.0));

// The crude-rates sample over the database; without the standard selections when asked.
TSession CrudeRates(bool selections) {
  for (sample_sessions::SampleSession& sample : sample_sessions::MakeSampleSessions(Database().File(""))) {
    if (sample.fileName == "crude-rates.vi") {
      if (!selections) {
        sample.session.SetParameter(session_parameters::kGeneralStandardSelections, 0);
        sample.session.SetParameter(rate_parameters::kStdSelectionMalignant, 0);
      }
      return sample.session;
    }
  }
  std::abort();
}

// The cases the matrix file counts: the count column (the fifth) of each sex on every row of the first page.
double CountedCases(const std::string& output) {
  VellMatrix3 matrix;
  QmIO file(output.c_str(), QM_IO_READ);
  matrix.Read(file);
  VellMatrix2& page = *matrix.GetPage(0);
  double counted = 0;
  for (int32_t row = 0; row < page.GetNumRowLabels(); ++row) {
    counted += page.GetNumber(row, 4);
  }
  return counted;
}

void BM_StandardSelections(benchmark::State& state) {
  const TSession sessions[] = {CrudeRates(true), CrudeRates(false)};
  const auto workers = static_cast<int32_t>(state.range(0));
  const std::string output = Database().Scratch("selections.tmp");
  double seconds[2] = {0, 0};
  double counted[2] = {0, 0};
  size_t first = 0;
  for (auto _ : state) {
    // The first to run changes from iteration to iteration.
    first = 1 - first;
    for (const size_t which : {first, 1 - first}) {
      std::remove(output.c_str());
      TIncCalc calc(&sessions[which], nullptr);
      calc.SetWorkerCount(workers);
      const auto start = std::chrono::steady_clock::now();
      const int32_t result = calc.Calculate(output.c_str());
      seconds[which] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (result != TCalc::kNoError) {
        state.SkipWithError("the calculation failed");
        return;
      }
      counted[which] = CountedCases(output);
    }
  }
  state.counters["counted"] = counted[0];
  state.counters["all_counted"] = counted[1];
  state.counters["x_without"] = seconds[0] / seconds[1];
}
BENCHMARK(BM_StandardSelections)
    ->Arg(1)
    ->Arg(4)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench_size::Seconds(3.0));

}  // namespace
