// The number filter formatting 10^6 values: every result cell and every exported value goes through one call, so a
// results table or an export of a large database makes millions of them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/bench_size.h"
#include "library/formats/qm_number_filter.h"

namespace {

const int32_t kValues = bench_size::Scaled(1'000'000, 1'000);

// Rates, counts and proportions as a results table holds them, with a few missing values.
std::vector<double> Values() {
  std::mt19937 random(2117);
  std::lognormal_distribution<double> magnitude(2.0, 2.5);
  std::bernoulli_distribution missing(0.02);
  std::vector<double> values(kValues);
  for (double& value : values) {
    value = missing(random) ? -1e30 : magnitude(random);
  }
  return values;
}

void FormatAll(benchmark::State& state, const QmNumberFilter& filter) {
  const std::vector<double> values = Values();
  char buffer[64];
  for (auto _ : state) {
    for (const double value : values) {
      filter.FilterValue(buffer, sizeof buffer, value);
      benchmark::DoNotOptimize(buffer);
    }
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

// A result cell: two decimals rounded at the second, thousands separators.
void BM_ResultCell(benchmark::State& state) {
  QmNumberFilter filter;
  filter.SetDecimalPlaces(2);
  filter.SetRoundingVars(-2);
  filter.SetThousandSeparator(true);
  filter.SetLeadingZero(true);
  FormatAll(state, filter);
}
BENCHMARK(BM_ResultCell)->Unit(benchmark::kMillisecond);

// An exported value: four decimals, fixed width with fill, missing values shown as a text.
void BM_ExportValue(benchmark::State& state) {
  QmNumberFilter filter;
  filter.SetDecimalPlaces(4);
  filter.SetRoundingVars(-4);
  filter.SetFixWidthVars(true, 16, QmNumberFilter::kFillLeft, ' ');
  filter.SetMissingString(".");
  FormatAll(state, filter);
}
BENCHMARK(BM_ExportValue)->Unit(benchmark::kMillisecond);

// Whole counts as 32-bit integers.
void BM_Count(benchmark::State& state) {
  QmNumberFilter filter;
  filter.SetDecimalPlaces(0);
  std::vector<int32_t> counts(kValues);
  std::mt19937 random(2118);
  std::uniform_int_distribution<int32_t> count(0, 5'000'000);
  for (int32_t& value : counts) {
    value = count(random);
  }
  char buffer[32];
  for (auto _ : state) {
    for (const int32_t value : counts) {
      filter.FilterValue(buffer, sizeof buffer, value);
      benchmark::DoNotOptimize(buffer);
    }
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_Count)->Unit(benchmark::kMillisecond);

}  // namespace
