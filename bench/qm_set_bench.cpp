// Record-number sets of 10^7 records: the set algebra, the member count and a walk over the selected records,
// each of which runs once per selection in a calculation.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "bench/bench_size.h"
#include "library/core/qm_set.h"

namespace {

const int32_t kRecords = bench_size::Scaled(10'000'000, 10'000);

// A set of kRecords records, each selected with the given probability.
QmSet RandomSet(double density, uint32_t seed) {
  std::mt19937 random(seed);
  std::bernoulli_distribution pick(density);
  QmSet set(kRecords, false);
  for (int32_t record = 1; record <= kRecords; ++record) {
    if (pick(random)) {
      set.SelectRecord(record, true);
    }
  }
  return set;
}

void SetBitmapBytes(benchmark::State& state, int64_t setsTouched) {
  state.SetBytesProcessed(state.iterations() * setsTouched * (kRecords / 8));
}

void BM_AndSet(benchmark::State& state) {
  QmSet set = RandomSet(0.5, 1);
  const QmSet other = RandomSet(0.5, 2);
  for (auto _ : state) {
    set.AndSet(other);
    benchmark::ClobberMemory();
  }
  SetBitmapBytes(state, 2);
}
BENCHMARK(BM_AndSet)->Unit(benchmark::kMicrosecond);

void BM_OrSet(benchmark::State& state) {
  QmSet set = RandomSet(0.5, 1);
  const QmSet other = RandomSet(0.5, 2);
  for (auto _ : state) {
    set.OrSet(other);
    benchmark::ClobberMemory();
  }
  SetBitmapBytes(state, 2);
}
BENCHMARK(BM_OrSet)->Unit(benchmark::kMicrosecond);

void BM_NotSet(benchmark::State& state) {
  QmSet set = RandomSet(0.5, 1);
  for (auto _ : state) {
    set.NotSet();
    benchmark::ClobberMemory();
  }
  SetBitmapBytes(state, 1);
}
BENCHMARK(BM_NotSet)->Unit(benchmark::kMicrosecond);

// The member count from the bitmap: the cached count is dropped (AND with itself) outside the timed part.
void BM_GetNumInSet(benchmark::State& state) {
  QmSet set = RandomSet(0.5, 1);
  for (auto _ : state) {
    state.PauseTiming();
    set.AndSet(set);
    state.ResumeTiming();
    benchmark::DoNotOptimize(set.GetNumInSet());
  }
  SetBitmapBytes(state, 1);
}
BENCHMARK(BM_GetNumInSet)->Unit(benchmark::kMicrosecond);

// Visits every selected record with GetNextInSet; the argument is the share of selected records in percent.
void BM_NextInSetWalk(benchmark::State& state) {
  QmSet set = RandomSet(static_cast<double>(state.range(0)) / 100.0, 1);
  int64_t visited = 0;
  for (auto _ : state) {
    for (int32_t record = set.GetNextInSet(0); record != 0; record = set.GetNextInSet(record)) {
      ++visited;
    }
  }
  benchmark::DoNotOptimize(visited);
  state.SetItemsProcessed(visited);
  SetBitmapBytes(state, 1);
}
BENCHMARK(BM_NextInSetWalk)->Arg(1)->Arg(50)->Arg(99)->Unit(benchmark::kMillisecond);

}  // namespace
