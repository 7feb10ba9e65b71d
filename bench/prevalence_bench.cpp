// The limited-duration prevalence record passes over a synthetic registry database of 10^7 cases (two case files),
// generated once into $TMPDIR, against the rate calculation's count loop run in the same binary:
//   BM_CountLoop        the baseline: every case counted into a table of 5 variables, no related file (count_loop.h);
//   BM_PrevalencePasses crude prevalence at January 2021 by sex, Observed survival in cohorts by year of diagnosis,
//                       D = 10 years: the survival-cohort pass ("survival_s"), the prevalence pass ("prevalence_s")
//                       and the population pass ("populations_s"), each timed from its first progress report to the
//                       next pass's. "survival_vs_count_loop" and "prevalence_vs_count_loop" are each pass's cases per
//                       second (the cases of the duration window) over the count loop's records per second (target at
//                       least 0.5 each). The passes run on "threads" worker threads (the machine's cores, or
//                       ORBALUX_THREADS), the count loop on one;
//   BM_ProfilePasses    the Profile method over a database of 10^6 cases with D = 5, 10 and 35: "per_case_us" is the
//                       time of both case passes per case of the window, "x_d5" its ratio to D = 5's (Profile's
//                       start-year loop grows per case at most with D^2: D = 10 at most 4, D = 35 at most 49).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "apps/make_database/registry_layout.h"
#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "bench/count_loop.h"
#include "bench/generated_registry.h"
#include "bench/progress_clock.h"
#include "engine/prevalence/prev_calc.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/statistic_codes.h"
#include "engine/subset/session_database_setup.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_parallel_runs.h"

namespace {

using count_loop::Database;
using count_loop::kCases;

namespace registry = synthetic_registry;

const int32_t kProfileCases = bench_size::Scaled(1'000'000, 20'000);
constexpr const char* kSurvivalPass = "Processing selected cases for survival";
constexpr const char* kPrevalencePass = "Processing selected cases for prevalence";

double theCountLoopSeconds = 0;
double theProfileD5PerCase = 0;
std::string theError;

const bench_registry::GeneratedDatabase& ProfileDatabase() {
  static const bench_registry::GeneratedDatabase database(kProfileCases, 20261213);
  return database;
}

void BM_CountLoop(benchmark::State& state) {
  const TSession session = count_loop::CountSession(Database(), false);
  theCountLoopSeconds = bench_timing::TimeIterations(state, kCases, [&] {
    count_loop::CountCalc calc(session);
    benchmark::DoNotOptimize(calc.Count());
  });
}
BENCHMARK(BM_CountLoop)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(bench_size::Seconds(1.0))
    ->MinTime(bench_size::Seconds(2.0));

TSession PrevalenceSession(const std::string& folder, int32_t durationYears, bool profile) {
  TSession session(statistic_codes::kCrudePrevalence);
  session.SetParameter(prevalence_parameters::kDatabaseId, registry::kCaseDatabaseId);
  session.SetParameter(prevalence_parameters::kSurvivalMethod, profile ? 1 : 0);
  session.SetParameter(prevalence_parameters::kRateTableId, registry::kExpectedRateTableId);
  SetSessionFromDataFolder(session, folder.c_str());
  session.SetParameter(prevalence_parameters::kMultiplePrimaryType, 1);
  session.SetParameter(prevalence_parameters::kPrevalenceMonth, 1);
  session.SetParameter(prevalence_parameters::kPrevalenceYear, 2021);
  session.SetParameter(prevalence_parameters::kConfidenceLimit, 95);
  session.SetParameter(prevalence_parameters::kDurationYears, durationYears);
  session.SetParameter(prevalence_parameters::kMaxIntervals, 12 * durationYears + 1);
  session.SetParameter(prevalence_parameters::kStandardPrevalenceTable, 1);
  session.SetParameter(prevalence_parameters::kDecimalPlaces, 2);
  TSessionVar sex(registry::CaseFieldName(registry::kSex), TSessionVar::kRow, 3, TSessionVar::kPopulation);
  sex.AddFormat("Male", "1", nullptr);
  sex.AddFormat("Female", "2", nullptr);
  session.AddVariable(sex);
  TSessionVar years(registry::CaseFieldName(registry::kYearOfDiagnosis), TSessionVar::kNotApplicable, 255,
                    TSessionVar::kCohort);
  for (int32_t year = 2021 - durationYears; year < 2021; ++year) {
    years.AddFormat(std::to_string(year).c_str(), std::to_string(year - 1800).c_str(), nullptr);
  }
  session.AddVariable(years);
  return session;
}

// Runs the passes (the whole run without writing the matrix) and counts the cases of the window; false with the
// failure's message in theError.
bool RunPasses(const TSession& session, bench_timing::ProgressClock& clock, int64_t& cases) try {
  PrevCalc calc(&session, &clock);
  calc.Setup();
  {
    TObCalcDatabase source(&calc.GetSession(), TObCalcDatabase::kCases);
    calc.RegisterCaseFields(source);
    calc.CreateSubsets();
    calc.ProcessCaseFiles();
  }
  TObCalcDatabase populations(&calc.GetSession(), TObCalcDatabase::kPopulations);
  calc.RegisterPopulationFields(populations);
  calc.ProcessPopulationFiles();
  clock.Close();
  cases = 0;
  for (int32_t k = 0; k < calc.GetNumCohorts(); ++k) {
    cases += calc.GetCohorts()->GetCell(k * calc.GetNumIntervals()).atRisk;
  }
  return true;
} catch (const QmException& error) {
  theError = std::string(error.GetErrorMessage()) + " (" + error.GetCallpath() + ")";
  return false;
}

void BM_PrevalencePasses(benchmark::State& state) {
  const TSession session = PrevalenceSession(Database().File(""), 10, false);
  bench_timing::ProgressClock clock;
  int64_t cases = 0;
  for (auto _ : state) {
    if (!RunPasses(session, clock, cases)) {
      state.SkipWithError(theError.c_str());
      return;
    }
  }
  const auto runs = static_cast<double>(state.iterations());
  const double survival = clock.SecondsOf(kSurvivalPass) / runs;
  const double prevalence = clock.SecondsOf(kPrevalencePass) / runs;
  const double countRate = kCases / theCountLoopSeconds;
  state.counters["window_cases"] = static_cast<double>(cases);
  state.counters["threads"] = QmGetWorkerThreads();
  state.counters["survival_s"] = survival;
  state.counters["prevalence_s"] = prevalence;
  state.counters["populations_s"] = clock.SecondsOf("Processing populations") / runs;
  state.counters["survival_vs_count_loop"] = cases / survival / countRate;
  state.counters["prevalence_vs_count_loop"] = cases / prevalence / countRate;
}
BENCHMARK(BM_PrevalencePasses)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(2));

void BM_ProfilePasses(benchmark::State& state) {
  const auto duration = static_cast<int32_t>(state.range(0));
  const TSession session = PrevalenceSession(ProfileDatabase().File(""), duration, true);
  bench_timing::ProgressClock clock;
  int64_t cases = 0;
  for (auto _ : state) {
    if (!RunPasses(session, clock, cases)) {
      state.SkipWithError(theError.c_str());
      return;
    }
  }
  const double seconds = clock.SecondsOf(kSurvivalPass) + clock.SecondsOf(kPrevalencePass);
  const double perCase = seconds / static_cast<double>(state.iterations()) / static_cast<double>(cases);
  if (duration == 5) {
    theProfileD5PerCase = perCase;
  }
  state.counters["window_cases"] = static_cast<double>(cases);
  state.counters["per_case_us"] = perCase * 1e6;
  state.counters["x_d5"] = theProfileD5PerCase > 0 ? perCase / theProfileD5PerCase : 0;
}
BENCHMARK(BM_ProfilePasses)
    ->Arg(5)
    ->Arg(10)
    ->Arg(35)
    ->ArgName("duration")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_size::Iterations(1));

}  // namespace
