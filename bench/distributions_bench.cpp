// The distribution functions as the rate calculation uses them: an age-adjusted rate interval calls
// InverseChiSquare once or twice per table cell with fractional degrees of freedom, so a large table costs
// about 10^6 calls. Each call is one locked root search.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "bench/bench_size.h"
#include "engine/calc/distributions.h"

namespace {

const int kCalls = bench_size::Scaled(1'000'000, 1'000);

struct Argument {
  double p;
  double df;
};

// Gamma-interval arguments: the lower and upper 2.5% points, degrees of freedom spread from 0.05 to 5000.
std::vector<Argument> CellArguments() {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> exponent(-1.3, 3.7);
  std::vector<Argument> arguments;
  for (int i = 0; i < 4096; ++i) {
    const double df = std::pow(10.0, exponent(random));
    arguments.push_back({i % 2 == 0 ? 0.025 : 0.975, df});
  }
  return arguments;
}

// 10^6 InverseChiSquare calls per iteration.
void BM_InverseChiSquareMillionCalls(benchmark::State& state) {
  const std::vector<Argument> arguments = CellArguments();
  for (auto _ : state) {
    double sum = 0.0;
    for (int i = 0; i < kCalls; ++i) {
      const Argument& argument = arguments[static_cast<size_t>(i) % arguments.size()];
      sum += InverseChiSquare(argument.p, argument.df);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_InverseChiSquareMillionCalls)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(1));

void BM_InverseFUpperTail(benchmark::State& state) {
  const std::vector<Argument> arguments = CellArguments();
  size_t i = 0;
  for (auto _ : state) {
    const Argument& argument = arguments[i++ % arguments.size()];
    benchmark::DoNotOptimize(InverseFUpperTail(argument.p, argument.df, 40.0));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InverseFUpperTail);

void BM_InverseTTwoSided(benchmark::State& state) {
  std::vector<double> degrees;
  for (int df = 1; df <= 60; ++df) {
    degrees.push_back(df);
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(InverseTTwoSided(0.05, degrees[i++ % degrees.size()]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InverseTTwoSided);

}  // namespace
