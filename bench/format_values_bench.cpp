// An expected-rate table's value list against a database's value format: a list may name a range as wide as
// "0-99999999", and each such range must cost what a narrow one does, not one look-up per whole number. The wide
// range is timed as a ratio to a range of five values, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "engine/catalog/format_values.h"
#include "library/formats/qm_format.h"

namespace {

const int32_t kLookUps = bench_size::Scaled(10'000, 100);
double theNarrowSeconds = 0;

// Five-year age groups 0-4 to 80-84, then 85 and over, as an age variable's format holds them.
QmFormat AgeGroups() {
  QmFormat format;
  format.SetName("Age Groups");
  format.SetDataType('I');
  for (int32_t low = 0; low < 85; low += 5) {
    format.AddLine((std::to_string(low) + "-" + std::to_string(low + 4)).c_str(), "group");
  }
  format.AddLine("85-120", "85+");
  return format;
}

double TimeRange(benchmark::State& state, int64_t low, int64_t high) {
  const QmFormat format = AgeGroups();
  return bench_timing::TimeIterations(state, kLookUps, [&] {
    for (int32_t n = 0; n < kLookUps; ++n) {
      benchmark::DoNotOptimize(FormatHoldsAnyValue(format, low + (n & 1), high));
    }
  });
}

void BM_NarrowRange(benchmark::State& state) {
  theNarrowSeconds = TimeRange(state, 500, 504);
}
BENCHMARK(BM_NarrowRange)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(5));

void BM_WideRange(benchmark::State& state) {
  const double seconds = TimeRange(state, 200, 99'999'999);
  state.counters["x_narrow"] = seconds / theNarrowSeconds;
}
BENCHMARK(BM_WideRange)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(5));

}  // namespace
