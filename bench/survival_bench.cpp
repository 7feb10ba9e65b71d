// The survival record pass over a synthetic registry database of 10^7 cases (two case files), generated once into
// $TMPDIR, against two baselines run in the same binary:
//   BM_CountLoop       the rate calculation's count loop (5 variables, no related file; count_loop.h);
//   BM_CbfRead         every record of both case files read through the CBF driver's record navigation;
//   BM_RecordPass      the survival record loops into the foundation matrix, rows by sex ("record_loop_s": each case
//                      file's loop over its selected cases; set-up, subsets and the searches of the dead cases that
//                      precede each loop, "dead_searches_s", excluded): observed survival
//                      (statistic 6, 20 annual intervals), relative survival (statistic 5, 20 annual intervals),
//                      relative survival over 120 one-month intervals, Hakulinen's exact method (20 annual) and
//                      relative survival with the special interval 1-5 (20 annual), the last two through the pass that
//                      adds each case in record order. "rate_vs_count_loop" is its records per second over the count
//                      loop's (target at least 0.5 for statistic 6); "x_observed" its time over the observed pass's
//                      (Hakulinen: target at most 4); "x_without_special" the special interval's time over the same
//                      session's without it (target at most 1.3). The loops run on "threads" worker threads (the
//                      machine's cores, or ORBALUX_THREADS), the count loop on one;
//   BM_WorkerScaling   the record loops of statistic 6, statistic 5, statistic 5 over one-month intervals, Hakulinen's
//                      exact method and statistic 5 with the special interval 1-5 on one worker and on four in the
//                      same iteration, by turns first, so that both meet the machine alike: "x_one_worker" is the one
//                      worker's time over the four's (target at least 3; at least 2.5 for the last two, which add the
//                      cases in record order);
//   BM_LongScaling     the same over 120 and 600 one-month intervals of relative survival without a special interval,
//                      its cases counted by start (the Ederer II sums by start) and, "outgrown", with the counts by
//                      start given no budget, so that the pass adds each case in record order: "x_one_worker" as
//                      above (the record order's must come near the counted pass's), and "x_counted" the record
//                      order's time on four workers over the counted pass's. The counted pass runs by turns with the
//                      same pass keeping every start's counts whole, without a budget: "x_whole_one" and
//                      "x_whole_workers" are its time over the whole counts' on one worker and on four (target at most
//                      1.15 over 120 intervals), and "peak_mib_one" and "peak_mib_workers" (the whole counts':
//                      "whole_peak_mib_...") the peak memory of the pass in a child process as BM_PassMemory measures
//                      it;
//   BM_PassMemory      the peak memory of the record pass of relative survival (20 annual intervals), without and
//                      with the special interval 1-5 (the pass that adds each case in record order), over databases of
//                      10^5, 10^6 and 10^7 cases on one worker and on four: a child process runs set-up, subsets and
//                      pass, and "peak_mib" is its peak resident memory over what it held when it began (its free heap
//                      given back first); it must not grow with the cases;
//   BM_RunMemory       the peak resident memory of run-session (alone, through child-peak-memory) running the
//                      relative-survival sample session with 10 annual, 120, 600 and 9,999 monthly intervals, with its
//                      special interval 1-5 (the pass that adds each case in record order) and without (the Ederer II
//                      sums by start, unless their counts outgrow their budget), over databases of 10^5 and 10^6 cases,
//                      on one worker and on four (ORBALUX_THREADS): "peak_MB"; "x_one_worker" the four workers' peak
//                      over the one worker's (it must stay near 1) and "x_fewest_cases" the peak over the same run's on
//                      10^5 cases (it must not grow with the cases);
//   BM_LongFollowUp    run-session (alone, through child-peak-memory) running the relative-survival sample session
//                      over 600 monthly intervals without its special interval (the Ederer II sums by start, each
//                      start's counts sparse) against the same with it (each case in record order), over databases
//                      of 10^6 and 10^7 cases on one worker and on four: the run's seconds and peak resident memory,
//                      and "x_time_with_special" and "x_peak_with_special", the run's over that with the special
//                      interval over as many cases on as many workers, measured just before it;
//   BM_RateTableLoad   loading the expected-rate table (annual rates);
//   BM_MatrixRun       a whole run from the session to the written result matrix: observed survival (statistic 6),
//                      20 annual intervals, a page variable of 40 age groups, one life page each; "rate_vs_cbf_read" is
//                      its records per second over BM_CbfRead's;
//   BM_LifePages       10^4 life pages (20 intervals, relative survival, a special interval) computed from a
//                      foundation matrix and written through the result matrix, against BM_PrefilledPages, the same
//                      pages filled once and only written ("x_prefilled": target at most 3);
//   BM_PeriodRun       the period sample's settings (statistic 7 by sex, estimate year 2021 over 5 years of monthly
//                      follow-up, period life pages and a summary table at 1, 3 and 5 years) as a whole run, against a
//                      whole cohort run of observed survival by sex (statistic 6, 20 annual intervals) in the same
//                      benchmark ("x_cohort_observed");
//   BM_SummaryPage     a summary page of 500 cells (cohorts of 200 cases) at the last of 300 or 600 monthly
//                      intervals, observed survival (statistic 6) and the crude probabilities of statistics 7 and
//                      10: "ms_per_cell", "x_statistic_6" (over statistic 6 at the same intervals) and "x_300" (600
//                      intervals over 300: at most 4, the crude probabilities' covariance sums must not grow with
//                      the cube of the intervals).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "apps/make_samples/sample_sessions.h"
#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "bench/count_loop.h"
#include "bench/generated_registry.h"
#include "bench/program_peak.h"
#include "bench/progress_clock.h"
#include "bench/resident_memory.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/prerun/survival_page_variables.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "engine/subset/session_database_setup.h"
#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_exp_rates.h"
#include "engine/survival/surv_life_page.h"
#include "engine/survival/surv_sum_rates.h"
#include "library/core/qm_parallel_runs.h"
#include "library/drivers/cbf_file.h"
#include "library/io/qm_io.h"

namespace {

using count_loop::Database;
using count_loop::kCases;

namespace registry = synthetic_registry;

constexpr int32_t kScalingWorkers = 4;

double theCountLoopSeconds = 0;
double theObservedSeconds = 0;
double theRelativeSeconds = 0;
double theCbfReadSeconds = 0;
double thePrefilledSeconds = 0;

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

void BM_CbfRead(benchmark::State& state) {
  const bench_registry::GeneratedDatabase& database = Database();
  theCbfReadSeconds = bench_timing::TimeIterations(state, kCases, [&] {
    int64_t records = 0;
    for (const std::string& path : database.CaseFiles()) {
      CBFFile file(path.c_str(), QM_IO_READ, nullptr, database.File(registry::kCaseHeader).c_str());
      for (int32_t r = file.GotoFirstRecord(); r != 0; r = file.NextRecord()) {
        ++records;
      }
    }
    benchmark::DoNotOptimize(records);
  });
}
BENCHMARK(BM_CbfRead)->Unit(benchmark::kMillisecond)->MinTime(bench_size::Seconds(2.0));

// The special interval of the sessions that ask for one.
constexpr const char* kSpecialInterval = "1-5";

TSession SurvivalSession(int32_t statistic, int32_t intervals, int32_t months, int32_t heterogeneity,
                         bool special = false, const bench_registry::GeneratedDatabase& database = Database()) {
  TSession session(statistic);
  session.SetParameter(survival_parameters::kDatabaseId, registry::kCaseDatabaseId);
  session.SetParameter(survival_parameters::kRateTableId, registry::kExpectedRateTableId);
  SetSessionFromDataFolder(session, database.File("").c_str());
  session.SetInterval(special ? kSpecialInterval : "");
  sample_sessions::SetSurvivalDates(session, registry::kStudyCutoffMonth, registry::kStudyCutoffYear);
  session.SetParameter(survival_parameters::kIntervalCount, intervals);
  session.SetParameter(survival_parameters::kMonthsPerInterval, months);
  session.SetParameter(survival_parameters::kStandardLifeTable, 1);
  session.SetParameter(survival_parameters::kHeterogeneity, heterogeneity);
  session.SetParameter(survival_parameters::kConfidenceLevel, 95);
  TSessionVar sex(registry::CaseFieldName(registry::kSex), TSessionVar::kRow, 3, TSessionVar::kNotSpecial);
  sex.SetName(registry::CaseFieldName(registry::kSex));
  sex.AddFormat("Male", "1", nullptr);
  sex.AddFormat("Female", "2", nullptr);
  session.AddVariable(sex);
  return session;
}

// The sessions of the record-pass benchmarks: statistic, intervals, months per interval, heterogeneity, special.
void PassSessions(benchmark::internal::Benchmark* benchmark) {
  benchmark->Args({statistic_codes::kObservedSurvival, 20, 12, 0, 0})
      ->Args({statistic_codes::kRelativeSurvival, 20, 12, 0, 0})
      ->Args({statistic_codes::kRelativeSurvival, 120, 1, 0, 0})
      ->Args({statistic_codes::kRelativeSurvival, 20, 12, 1, 0})
      ->Args({statistic_codes::kRelativeSurvival, 20, 12, 0, 1})
      ->ArgNames({"statistic", "intervals", "months", "heterogeneity", "special"});
}

void BM_RecordPass(benchmark::State& state) {
  const auto statistic = static_cast<int32_t>(state.range(0));
  const auto intervals = static_cast<int32_t>(state.range(1));
  const auto months = static_cast<int32_t>(state.range(2));
  const auto heterogeneity = static_cast<int32_t>(state.range(3));
  const bool special = state.range(4) != 0;
  const TSession session = SurvivalSession(statistic, intervals, months, heterogeneity, special);
  double total = 0;
  double searches = 0;
  int32_t entered = 0;
  for (auto _ : state) {
    bench_timing::ProgressClock clock;
    SurvCalc calc(&session, &clock);
    if (calc.BuildFoundationMatrix() != TCalc::kNoError) {
      state.SkipWithError("the record pass did not complete");
      return;
    }
    clock.Close();
    total += clock.SecondsOf("Processing selected cases");
    searches += clock.SecondsOf("Dead Cases");
    entered = calc.GetFoundationRow(0, 1).nEntered + calc.GetFoundationRow(1, 1).nEntered;
  }
  const double seconds = total / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kCases);
  state.counters["record_loop_s"] = seconds;
  state.counters["dead_searches_s"] = searches / static_cast<double>(state.iterations());
  state.counters["cases_entered"] = entered;
  state.counters["threads"] = QmGetWorkerThreads();
  state.counters["rate_vs_count_loop"] = theCountLoopSeconds / seconds;
  if (statistic == statistic_codes::kObservedSurvival) {
    theObservedSeconds = seconds;
  } else if (theObservedSeconds > 0) {
    state.counters["x_observed"] = seconds / theObservedSeconds;
  }
  const bool relative = statistic == statistic_codes::kRelativeSurvival && intervals == 20 && heterogeneity == 0;
  if (relative && !special) {
    theRelativeSeconds = seconds;
  } else if (relative && theRelativeSeconds > 0) {
    state.counters["x_without_special"] = seconds / theRelativeSeconds;
  }
}
BENCHMARK(BM_RecordPass)->Apply(PassSessions)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(2));

// A way of setting up a calculation before its pass.
using Prepare = std::function<void(SurvCalc&)>;

// The record loops' mean seconds of the session on one worker and on kScalingWorkers for each way of setting up its
// calculation (seconds[w]: way w's on one worker, then on four), in each iteration by turns first, the ways and within
// each way the workers, so that all meet the machine alike; false when a pass did not complete. The counters are the
// first way's.
bool TimeWorkers(benchmark::State& state, const TSession& session, const std::vector<Prepare>& ways,
                 std::vector<std::array<double, 2>>& seconds) {
  seconds.assign(ways.size(), {0, 0});
  size_t turn = 0;
  for (auto _ : state) {
    for (size_t w = 0; w < ways.size(); ++w) {
      const size_t way = (turn + w) % ways.size();
      for (const size_t many : {turn % 2, 1 - turn % 2}) {
        bench_timing::ProgressClock clock;
        SurvCalc calc(&session, &clock);
        calc.SetWorkerCount(many != 0 ? kScalingWorkers : 1);
        ways[way](calc);
        if (calc.BuildFoundationMatrix() != TCalc::kNoError) {
          state.SkipWithError("the record pass did not complete");
          return false;
        }
        clock.Close();
        seconds[way][many] += clock.SecondsOf("Processing selected cases");
      }
    }
    ++turn;
  }
  for (std::array<double, 2>& way : seconds) {
    way[0] /= static_cast<double>(state.iterations());
    way[1] /= static_cast<double>(state.iterations());
  }
  state.counters["one_worker_s"] = seconds[0][0];
  state.counters["workers_s"] = seconds[0][1];
  state.counters["workers"] = kScalingWorkers;
  state.counters["x_one_worker"] = seconds[0][0] / seconds[0][1];
  return true;
}

void BM_WorkerScaling(benchmark::State& state) {
  const TSession session =
      SurvivalSession(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                      static_cast<int32_t>(state.range(2)), static_cast<int32_t>(state.range(3)), state.range(4) != 0);
  std::vector<std::array<double, 2>> seconds;
  TimeWorkers(state, session, {[](SurvCalc&) {}}, seconds);
}
BENCHMARK(BM_WorkerScaling)->Apply(PassSessions)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(2));

// Runs body in a child process that first gives its free heap back and resets its peak resident memory to what it
// holds: the MiB its peak then grows by, -1 when the body or the measure fails.
double ChildPeakMib(const std::function<bool()>& body) {
  int ends[2];
  if (pipe(ends) != 0) {
    return -1;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    malloc_trim(0);
    bench_memory::ResetPeak();
    const int64_t before = bench_memory::StatusKib("VmRSS:");
    const bool done = body();
    const int64_t peak = bench_memory::StatusKib("VmHWM:");
    const double mib = done && before >= 0 && peak >= 0 ? static_cast<double>(peak - before) / 1024 : -1;
    const bool written = write(ends[1], &mib, sizeof mib) == static_cast<ssize_t>(sizeof mib);
    _exit(written ? 0 : 1);
  }
  close(ends[1]);
  double mib = -1;
  if (child < 0 || read(ends[0], &mib, sizeof mib) != static_cast<ssize_t>(sizeof mib)) {
    mib = -1;
  }
  close(ends[0]);
  if (child > 0) {
    waitpid(child, nullptr, 0);
  }
  return mib;
}

// The four workers' seconds of BM_LongScaling's counted pass, by intervals.
std::map<int64_t, double> theCountedSeconds;

void BM_LongScaling(benchmark::State& state) {
  const auto intervals = static_cast<int32_t>(state.range(0));
  const bool outgrown = state.range(1) != 0;
  const TSession session = SurvivalSession(statistic_codes::kRelativeSurvival, intervals, 1, 0);
  // A budget of one byte leaves the counts by start outgrown at the first case.
  const Prepare usual = [outgrown](SurvCalc& calc) { calc.SetMostCountedBytes(outgrown ? 1 : 0); };
  const Prepare whole = [](SurvCalc& calc) { calc.SetWholeCounts(true); };
  std::vector<Prepare> ways{usual};
  if (!outgrown) {
    ways.push_back(whole);
  }
  std::vector<std::array<double, 2>> seconds;
  if (!TimeWorkers(state, session, ways, seconds)) {
    return;
  }
  if (outgrown) {
    if (const auto counted = theCountedSeconds.find(intervals); counted != theCountedSeconds.end()) {
      state.counters["x_counted"] = seconds[0][1] / counted->second;
    }
    return;
  }
  theCountedSeconds[intervals] = seconds[0][1];
  state.counters["x_whole_one"] = seconds[0][0] / seconds[1][0];
  state.counters["x_whole_workers"] = seconds[0][1] / seconds[1][1];
  for (const bool wholeCounts : {false, true}) {
    for (const int32_t workers : {1, kScalingWorkers}) {
      const double mib = ChildPeakMib([&session, &ways, wholeCounts, workers] {
        SurvCalc calc(&session, nullptr);
        calc.SetWorkerCount(workers);
        ways[wholeCounts ? 1 : 0](calc);
        return calc.BuildFoundationMatrix() == TCalc::kNoError;
      });
      if (mib < 0) {
        state.SkipWithError("the pass or its measure failed");
        return;
      }
      state.counters[std::string(wholeCounts ? "whole_" : "") + (workers == 1 ? "peak_mib_one" : "peak_mib_workers")] =
          mib;
    }
  }
}
BENCHMARK(BM_LongScaling)
    ->ArgsProduct({{120, 600}, {0, 1}})
    ->ArgNames({"intervals", "outgrown"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_size::Iterations(2));

// The sizes of the memory runs; a small run has only the shared database's.
std::vector<int64_t> PassMemoryCases() {
  return bench_size::IsSmall() ? std::vector<int64_t>{kCases} : std::vector<int64_t>{100'000, 1'000'000, kCases};
}

const bench_registry::GeneratedDatabase& DatabaseOf(int64_t cases) {
  if (cases == kCases) {
    return Database();
  }
  static const bench_registry::GeneratedDatabase small(100'000, 20240612);
  static const bench_registry::GeneratedDatabase medium(1'000'000, 20240613);
  return cases <= 100'000 ? small : cases <= 1'000'000 ? medium : Database();
}

void BM_PassMemory(benchmark::State& state) {
  const bench_registry::GeneratedDatabase& database = DatabaseOf(state.range(0));
  const TSession session =
      SurvivalSession(statistic_codes::kRelativeSurvival, 20, 12, 0, state.range(2) != 0, database);
  const auto workers = static_cast<int32_t>(state.range(1));
  double mib = 0;
  for (auto _ : state) {
    mib = ChildPeakMib([&session, workers] {
      SurvCalc calc(&session, nullptr);
      calc.SetWorkerCount(workers);
      return calc.BuildFoundationMatrix() == TCalc::kNoError;
    });
    if (mib < 0) {
      state.SkipWithError("the pass or its measure failed");
      return;
    }
  }
  state.counters["peak_mib"] = mib;
}
BENCHMARK(BM_PassMemory)
    ->ArgsProduct({PassMemoryCases(), {1, kScalingWorkers}, {0, 1}})
    ->ArgNames({"cases", "workers", "special"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The relative-survival sample session over the database with its intervals set, its special interval kept or taken
// away (and its interval variables made again for them, as the session pages make them), written beside the database
// for run-session; empty when it could not be written.
std::string RelativeSampleFile(const bench_registry::GeneratedDatabase& database, int32_t intervals, int32_t months,
                               bool special) {
  const std::string folder = std::filesystem::path(database.File(registry::kDatabaseIni)).parent_path().string();
  for (sample_sessions::SampleSession& sample : sample_sessions::MakeSampleSessions(folder)) {
    if (sample.fileName != "survival-relative.vs") {
      continue;
    }
    TSession& session = sample.session;
    session.SetParameter(survival_parameters::kIntervalCount, intervals);
    session.SetParameter(survival_parameters::kMonthsPerInterval, months);
    if (!special) {
      session.SetInterval("");
    }
    for (const char* name : {"Interval", "Summary Interval"}) {
      const auto& variables = session.GetVariables();
      for (size_t i = 0; i < variables.size(); ++i) {
        if (variables[i]->GetName() == std::string(name)) {
          session.RemoveVariable(static_cast<int32_t>(i));
          break;
        }
      }
    }
    AddIntervalVariables(session);
    const std::string path =
        database.Scratch("relative-" + std::to_string(intervals) + (special ? "-special" : "") + ".vs");
    return session.WriteFile(path.c_str()) ? path : std::string();
  }
  return {};
}

// The sizes of the run-session memory runs; a small run has only the shared database's.
std::vector<int64_t> RunMemoryCases() {
  return bench_size::IsSmall() ? std::vector<int64_t>{kCases} : std::vector<int64_t>{100'000, 1'000'000};
}

// The runs of BM_RunMemory: intervals and months per interval, the special interval, cases, workers; the runs a ratio
// divides by come first. A small run has the annual intervals only.
void RunMemorySessions(benchmark::internal::Benchmark* benchmark) {
  std::vector<std::pair<int64_t, int64_t>> settings{{10, 12}, {120, 1}, {600, 1}, {9999, 1}};
  settings.resize(bench_size::IsSmall() ? 1 : settings.size());
  for (const auto& [intervals, months] : settings) {
    for (const int64_t special : {1, 0}) {
      for (const int64_t cases : RunMemoryCases()) {
        for (const int64_t workers : {1, kScalingWorkers}) {
          benchmark->Args({intervals, months, special, cases, workers});
        }
      }
    }
  }
  benchmark->ArgNames({"intervals", "months", "special", "cases", "workers"});
}

// The peaks of the runs so far in MB, by intervals, special interval, cases and workers.
std::map<std::array<int64_t, 4>, double> theRunPeaks;

void BM_RunMemory(benchmark::State& state) {
  const int64_t intervals = state.range(0);
  const int64_t special = state.range(2);
  const int64_t cases = state.range(3);
  const int64_t workers = state.range(4);
  const bench_registry::GeneratedDatabase& database = DatabaseOf(cases);
  const std::string session =
      RelativeSampleFile(database, static_cast<int32_t>(intervals), static_cast<int32_t>(state.range(1)), special != 0);
  if (session.empty()) {
    state.SkipWithError("the session could not be written");
    return;
  }
  double peak = -1;
  for (auto _ : state) {
    peak =
        bench_peak::PeakMegabytesOfRun(ORBALUX_CHILD_PEAK_MEMORY, database.Scratch("peak.txt"),
                                       {ORBALUX_RUN_SESSION, session}, {"ORBALUX_THREADS=" + std::to_string(workers)});
  }
  std::remove(session.c_str());
  if (peak < 0) {
    state.SkipWithError("run-session failed");
    return;
  }
  theRunPeaks[{intervals, special, cases, workers}] = peak;
  state.counters["peak_MB"] = peak;
  const auto one = theRunPeaks.find({intervals, special, cases, 1});
  if (workers != 1 && one != theRunPeaks.end()) {
    state.counters["x_one_worker"] = peak / one->second;
  }
  const auto fewest = theRunPeaks.find({intervals, special, RunMemoryCases().front(), workers});
  if (cases != RunMemoryCases().front() && fewest != theRunPeaks.end()) {
    state.counters["x_fewest_cases"] = peak / fewest->second;
  }
}
BENCHMARK(BM_RunMemory)->Apply(RunMemorySessions)->Unit(benchmark::kMillisecond)->Iterations(1);

// The sizes of the runs of BM_LongFollowUp; a small run has only the shared database's.
std::vector<int64_t> LongFollowUpCases() {
  return bench_size::IsSmall() ? std::vector<int64_t>{kCases} : std::vector<int64_t>{1'000'000, kCases};
}

// The seconds and peak MB of the runs of BM_LongFollowUp so far, by cases, special interval and workers.
std::map<std::array<int64_t, 3>, std::pair<double, double>> theLongRuns;

void BM_LongFollowUp(benchmark::State& state) {
  constexpr int32_t kIntervals = 600;
  const int64_t cases = state.range(0);
  const int64_t special = state.range(1);
  const int64_t workers = state.range(2);
  const bench_registry::GeneratedDatabase& database = DatabaseOf(cases);
  const std::string session = RelativeSampleFile(database, kIntervals, 1, special != 0);
  if (session.empty()) {
    state.SkipWithError("the session could not be written");
    return;
  }
  double seconds = 0;
  double peak = -1;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    peak =
        bench_peak::PeakMegabytesOfRun(ORBALUX_CHILD_PEAK_MEMORY, database.Scratch("peak.txt"),
                                       {ORBALUX_RUN_SESSION, session}, {"ORBALUX_THREADS=" + std::to_string(workers)});
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::remove(session.c_str());
  if (peak < 0) {
    state.SkipWithError("run-session failed");
    return;
  }
  theLongRuns[{cases, special, workers}] = {seconds, peak};
  state.counters["seconds"] = seconds;
  state.counters["peak_MB"] = peak;
  const auto with = theLongRuns.find({cases, 1, workers});
  if (special == 0 && with != theLongRuns.end()) {
    state.counters["x_time_with_special"] = seconds / with->second.first;
    state.counters["x_peak_with_special"] = peak / with->second.second;
  }
}
BENCHMARK(BM_LongFollowUp)
    ->ArgsProduct({LongFollowUpCases(), {1, 0}, {1, kScalingWorkers}})
    ->ArgNames({"cases", "special", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_RateTableLoad(benchmark::State& state) {
  const TSession session = SurvivalSession(statistic_codes::kRelativeSurvival, 20, 12, 0);
  for (auto _ : state) {
    const SurvExpRates rates(&session);
    benchmark::DoNotOptimize(rates.GetNumRates());
  }
}
BENCHMARK(BM_RateTableLoad)->Unit(benchmark::kMillisecond);

// Observed survival by 40 age groups (0-50, each year from 51 to 88, 89 and over) on the page, 20 annual intervals.
void BM_MatrixRun(benchmark::State& state) {
  TSession session = SurvivalSession(statistic_codes::kObservedSurvival, 20, 12, 0);
  session.RemoveVariable(session.GetNumVariables() - 1);
  TSessionVar age(registry::CaseFieldName(registry::kAgeAtDiagnosis), TSessionVar::kPage, registry::kMaxAge,
                  TSessionVar::kNotSpecial);
  age.SetName(registry::CaseFieldName(registry::kAgeAtDiagnosis));
  age.AddFormat("0-50", "0-50", nullptr);
  for (int32_t year = 51; year <= 88; ++year) {
    age.AddFormat(std::to_string(year).c_str(), std::to_string(year).c_str(), nullptr);
  }
  age.AddFormat("89+", ("89-" + std::to_string(registry::kMaxAge)).c_str(), nullptr);
  session.AddVariable(age);
  const std::string output = Database().File("survival.mx");
  const double seconds = bench_timing::TimeIterations(state, kCases, [&] {
    SurvCalc calc(&session, nullptr);
    if (calc.Calculate(output.c_str()) != TCalc::kNoError) {
      state.SkipWithError("the survival run did not complete");
    }
  });
  std::remove(output.c_str());
  state.counters["rate_vs_cbf_read"] = theCbfReadSeconds / seconds;
}
BENCHMARK(BM_MatrixRun)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(2));

const int32_t kLifePages = bench_size::Scaled(10000, 20);
constexpr int32_t kPageIntervals = 20;

TSession PageSession() {
  TSession session(statistic_codes::kRelativeSurvival);
  session.SetParameter(survival_parameters::kIntervalCount, kPageIntervals);
  session.SetParameter(survival_parameters::kMonthsPerInterval, 12);
  session.SetParameter(survival_parameters::kStandardLifeTable, 1);
  session.SetParameter(survival_parameters::kConfidenceLevel, 95);
  return session;
}

// The life pages of a foundation matrix of kLifePages cohorts, each lent to the result matrix and computed when it
// is written (or, prefilled, computed once before and only written).
class LifePageRun : public VellPageCalculation {
 public:
  explicit LifePageRun(bool prefilled) : prefilled_(prefilled), spInt_(&session_, "1-5", kPageIntervals) {
    const int32_t rows = kPageIntervals + 2;
    foundation_.assign(static_cast<size_t>(kLifePages) * rows, CohortIntervalRow{});
    cumulative_.assign(1, std::vector<double>(foundation_.size(), 0.0));
    for (int32_t block = 0; block < kLifePages; ++block) {
      CohortIntervalRow* cohort = &foundation_[static_cast<size_t>(block) * rows];
      int32_t alive = 200 + block % 50;
      cohort[1].nEntered = alive;
      cohort[kPageIntervals + 1].nEntered = alive;
      double expected = 1;
      for (int32_t k = 1; k <= kPageIntervals; ++k) {
        CohortIntervalRow& row = cohort[k];
        row.nDied = alive / 10;
        row.nLost = 1 + block % 3;
        row.nWithdrawn = 2;
        row.exp[0] = alive * 0.97;
        expected *= 0.97;
        row.exp[1] = cohort[1].nEntered * expected;
        if (k <= 5) {
          cumulative_[0][static_cast<size_t>(block) * rows + k] = cohort[1].nEntered * expected;
        }
        alive -= row.nDied + row.nLost + row.nWithdrawn;
      }
    }
  }

  void Write(const std::string& path) {
    VellMatrix3 matrix;
    page_ = std::make_unique<SurvLifePage>(&session_, &spInt_);
    page_->SetNumCells(kLifePages);
    page_->SetNumPages(kLifePages);
    page_->SetupLifePage(matrix, SurvNumberFilters{});
    if (prefilled_) {
      page_->CalcPage(*page_->GetPage(), 0, spInt_, foundation_.data(), cumulative_);
    }
    QmIO file(path.c_str(), QM_IO_READ | QM_IO_WRITE | QM_IO_CREATE | QM_IO_TRUNCATE);
    matrix.CalculateSurvivalStats(*this, file, kLifePages, nullptr);
  }
  VellMatrix2* GetFinalPage(uint32_t) override { return page_->GetPage(); }
  void GetExpandedPage(VellMatrix2& page, uint32_t pageNumber) override {
    if (!prefilled_) {
      page_->CalcPage(page, static_cast<int32_t>(pageNumber), spInt_, foundation_.data(), cumulative_);
    }
  }

 private:
  bool prefilled_;
  TSession session_ = PageSession();
  SurvSpInt spInt_;
  std::vector<CohortIntervalRow> foundation_;
  std::vector<std::vector<double>> cumulative_;
  std::unique_ptr<SurvLifePage> page_;
};

void BM_PrefilledPages(benchmark::State& state) {
  LifePageRun run(true);
  const std::string path = Database().File("pages.mx");
  thePrefilledSeconds = bench_timing::TimeIterations(state, kLifePages, [&] { run.Write(path); });
  std::remove(path.c_str());
}
BENCHMARK(BM_PrefilledPages)->Unit(benchmark::kMillisecond)->MinTime(bench_size::Seconds(1.0));

void BM_LifePages(benchmark::State& state) {
  LifePageRun run(false);
  const std::string path = Database().File("pages.mx");
  const double seconds = bench_timing::TimeIterations(state, kLifePages, [&] { run.Write(path); });
  std::remove(path.c_str());
  state.counters["x_prefilled"] = seconds / thePrefilledSeconds;
}
BENCHMARK(BM_LifePages)->Unit(benchmark::kMillisecond)->MinTime(bench_size::Seconds(1.0));

void BM_PeriodRun(benchmark::State& state) {
  TSession cohort = SurvivalSession(statistic_codes::kObservedSurvival, 20, 12, 0);
  TSession period = SurvivalSession(statistic_codes::kCrudeProbSurvival, 20, 12, 0);
  period.SetParameter(survival_parameters::kPeriodMethod, 1);
  period.SetParameter(survival_parameters::kPeriodMaxYears, 5);
  period.SetParameter(survival_parameters::kCumulativeSummary, 1);
  period.SetMatrixInterval("1,3,5");
  for (const int32_t statistic : {survival_parameters::kCumObserved, survival_parameters::kCumExpected,
                                  survival_parameters::kCumRelative, survival_parameters::kCumCrude}) {
    period.SetParameter(statistic, 1);
  }
  sample_sessions::AddSurvivalPeriodVariables(period, "2021", 5, 1);
  AddIntervalVariables(period);
  const std::string output = Database().File("period.mx");
  const auto run = [&output, &state](const TSession& session) {
    const auto start = std::chrono::steady_clock::now();
    SurvCalc calc(&session, nullptr);
    if (calc.Calculate(output.c_str()) != TCalc::kNoError) {
      state.SkipWithError("the survival run did not complete");
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double cohortSeconds = 0;
  double periodSeconds = 0;
  for (auto _ : state) {
    cohortSeconds += run(cohort);
    periodSeconds += run(period);
  }
  std::remove(output.c_str());
  state.counters["period_s"] = periodSeconds / static_cast<double>(state.iterations());
  state.counters["cohort_observed_s"] = cohortSeconds / static_cast<double>(state.iterations());
  state.counters["x_cohort_observed"] = periodSeconds / cohortSeconds;
}
BENCHMARK(BM_PeriodRun)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(2));

constexpr int32_t kSummaryCells = 500;
constexpr int32_t kCohortCases = 200;

// The summary page of statistic over kSummaryCells cohorts of intervals monthly intervals; seconds per page.
double SummaryPageSeconds(benchmark::State& state, int32_t statistic, int32_t intervals) {
  TSession session(statistic);
  session.SetParameter(survival_parameters::kIntervalCount, intervals);
  session.SetParameter(survival_parameters::kMonthsPerInterval, 1);
  session.SetParameter(survival_parameters::kConfidenceLevel, 95);
  session.SetParameter(survival_parameters::kCumulativeSummary, 1);
  session.SetParameter(survival_parameters::kCumObserved, 1);
  session.SetParameter(survival_parameters::kCumStandardErrors, 1);
  session.SetParameter(survival_parameters::kCumCrude, statistic == statistic_codes::kObservedSurvival ? 0 : 1);
  session.SetMatrixInterval(std::to_string(intervals).c_str());
  session.SetSpecialString(special_strings::kSurvivalSummaryInterval, "Summary Interval");
  TSessionVar interval("Interval", TSessionVar::kNotApplicable, intervals, TSessionVar::kNotSpecial);
  interval.SetName("Summary Interval");
  interval.AddFormat("last", std::to_string(intervals).c_str(), nullptr);
  session.AddVariable(interval);
  TSessionVar cells("Cell", TSessionVar::kRow, kSummaryCells, TSessionVar::kNotSpecial);
  cells.SetName("Cell");
  for (int32_t c = 0; c < kSummaryCells; ++c) {
    cells.AddFormat(std::to_string(c).c_str(), std::to_string(c).c_str(), nullptr);
  }
  session.AddVariable(cells);
  const auto rows = static_cast<size_t>(intervals) + 1;
  std::vector<CohortIntervalRow> foundation(static_cast<size_t>(kSummaryCells) * rows);
  for (size_t block = 0; block < static_cast<size_t>(kSummaryCells); ++block) {
    CohortIntervalRow* cohort = &foundation[block * rows];
    cohort[1].nEntered = kCohortCases;
    int32_t alive = kCohortCases;
    double expected = 1;
    for (int32_t k = 1; k <= intervals && alive > 0; ++k) {
      CohortIntervalRow& row = cohort[k];
      row.nDied = (k + static_cast<int32_t>(block)) % 3 == 0 ? 1 : 0;
      row.nDiedOther = k % 7 == 0 ? 1 : 0;
      row.nWithdrawn = k % 11 == 0 ? 1 : 0;
      row.exp[0] = alive * 0.998;
      expected *= 0.998;
      row.exp[1] = kCohortCases * expected;
      alive -= std::min(alive, row.nDied + row.nDiedOther + row.nWithdrawn);
    }
  }
  SurvSpInt spInt(&session, "", static_cast<int16_t>(intervals));
  SurvSumRates rates(&session, nullptr, &spInt, false);
  VellMatrix3 matrix;
  rates.SetupSumRatePage(matrix, SurvNumberFilters{});
  rates.SetNumPages(1);
  VellMatrix2& page = *rates.GetPage();
  return bench_timing::TimeIterations(state, kSummaryCells,
                                      [&] { rates.CalcSumRatePage(page, 0, foundation.data(), {}, 0); });
}

double theSummarySeconds[statistic_codes::kCauseSpecificProbSurvival + 1][2] = {};

void BM_SummaryPage(benchmark::State& state) {
  const auto statistic = static_cast<int32_t>(state.range(0));
  const auto intervals = static_cast<int32_t>(state.range(1));
  const double seconds = SummaryPageSeconds(state, statistic, intervals);
  const size_t longer = intervals == 600 ? 1 : 0;
  theSummarySeconds[statistic][longer] = seconds;
  state.counters["ms_per_cell"] = seconds * 1000 / kSummaryCells;
  if (theSummarySeconds[statistic_codes::kObservedSurvival][longer] > 0) {
    state.counters["x_statistic_6"] = seconds / theSummarySeconds[statistic_codes::kObservedSurvival][longer];
  }
  if (longer == 1 && theSummarySeconds[statistic][0] > 0) {
    state.counters["x_300"] = seconds / theSummarySeconds[statistic][0];
  }
}
BENCHMARK(BM_SummaryPage)
    ->Args({statistic_codes::kObservedSurvival, 300})
    ->Args({statistic_codes::kCrudeProbSurvival, 300})
    ->Args({statistic_codes::kCauseSpecificProbSurvival, 300})
    ->Args({statistic_codes::kObservedSurvival, 600})
    ->Args({statistic_codes::kCrudeProbSurvival, 600})
    ->Args({statistic_codes::kCauseSpecificProbSurvival, 600})
    ->ArgNames({"statistic", "intervals"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench_size::Seconds(0.5));

}  // namespace
