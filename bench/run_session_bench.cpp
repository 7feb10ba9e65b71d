// run-session's calculations of the sample sessions over a synthetic registry database of 10^7 cases, generated
// once into $TMPDIR, beside the scan of the same case files:
//   BM_CaseFileScan        both case files walked record by record through the CBF driver (GotoRecord), the
//                          fields the sessions count (year, age, sex, race) taken from every record: the baseline;
//   BM_AgeAdjustedTrends   the age-adjusted trend sample (19 age groups by year and sex, the populations, the 2000
//                          standard, weighted APCs of two ranges) as run-session runs it, from the session to its
//                          first page as text;
//   BM_TrendsWithoutRanges the same session with the single years only: its records each fall in one year group,
//                          so "x_trends" (the trend sample's time over this one's) is what the ranges cost;
//   BM_CaseListing         the case-listing sample likewise (every case listed with person shading, sorted by
//                          patient and record number);
//   BM_SummaryFrequency    the frequency sample (counted from the summary files) calculated alone;
//   BM_CheckedSummaryFrequency  the same as run-session runs it: first checked for its run against the data files it
//                          reads (its calculation's set-up and its statements parsed over the files that set-up
//                          opened, PrepareSessionCalc), then calculated; "x_unchecked" is its time over the run alone,
//                          what the check costs;
//   BM_RunCopySummaryFrequency the same made into the copy that runs from its database first, as every road to a run
//                          makes it (MakeRunCopy: its values checked against the database, the run's variables added,
//                          the checks before a run), then set up and calculated: "x_unchecked" likewise;
//   BM_CaseListingMemory   the run-session program on the case-listing sample, once printing its first page alone
//                          and once also writing every cell with --cells: each run's peak resident memory (of
//                          run-session alone, measured by child-peak-memory), "cells_extra_MB" the difference,
//                          "cells_MB" the size of what --cells wrote;
//   BM_FrequencyByNarrowField the frequency sample (summary files off) by one grouping of its 30 diagnosis years
//                          (MaxValue 221) and sex: the time of the calculation as run-session runs it, and the peak
//                          resident memory of run-session on it (measured by child-peak-memory);
//   BM_FrequencyByWideField the same by one grouping of Patient ID, 1-83935328 (MaxValue 83935328, 1.7 GB and 9-11 s
//                          over 20,000 cases before its value rows followed the groupings), and 1-2147483647 (the
//                          format's top): "x_narrow" its time over the narrow field's, "x_narrow_rss" its peak
//                          memory over the narrow field's.
//   BM_PrevalenceForms     the run-session program on the prevalence sample (age-adjusted 10-year prevalence by sex,
//                          its survival cohorts by year of diagnosis), the session saved in its binary and in its text
//                          form as make-samples saves it, each run on 1 and on 4 worker threads (ORBALUX_THREADS), the
//                          runs of an iteration one after another: the median seconds of each ("binary_1w_s", ...),
//                          "x_text_binary_4w" the text form's over the binary form's on 4 workers (target at most
//                          1.15), "x_1w_4w_binary" and "x_1w_4w_text" 1 worker's over 4 workers' (target at least 2.5),
//                          "spread_4w" the largest over the smallest time of a form's runs on 4 workers.
// "x_scan" is a calculation's time over the baseline's in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "apps/make_samples/sample_sessions.h"
#include "apps/run_session/local_run_copy.h"
#include "apps/run_session/session_calculation.h"
#include "apps/run_session/session_result.h"
#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "bench/generated_registry.h"
#include "bench/program_peak.h"
#include "engine/prerun/pre_run_checks.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"
#include "library/files/qm_file_type.h"
#include "library/io/qm_io.h"

namespace {

const int32_t kCases = bench_size::Scaled(10'000'000, 20'000);

namespace registry = synthetic_registry;

const bench_registry::GeneratedDatabase& Database() {
  static const bench_registry::GeneratedDatabase database(kCases, 20261212);
  return database;
}

double theScanSeconds = 0;

void BM_CaseFileScan(benchmark::State& state) {
  const bench_registry::GeneratedDatabase& database = Database();
  int64_t sum = 0;
  theScanSeconds = bench_timing::TimeIterations(state, kCases, [&] {
    for (const std::string& path : database.CaseFiles()) {
      std::unique_ptr<QmFile> file =
          QmOpenFile(path.c_str(), QM_IO_READ, nullptr, database.File(registry::kCaseHeader).c_str());
      std::unique_ptr<QmFileRecord> record = file->GetNewRecord();
      const int32_t records = file->GetNumRecords();
      for (int32_t n = 1; n <= records; ++n) {
        file->GotoRecord(n, record.get());
        for (const registry::CaseField field :
             {registry::kYearOfDiagnosis, registry::kAgeAtDiagnosis, registry::kSex, registry::kRace}) {
          sum += record->GetShort(static_cast<uint16_t>(field));
        }
      }
    }
  });
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_CaseFileScan)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));

// The sample session of that file name over the generated database.
TSession SampleSession(const char* fileName) {
  const bench_registry::GeneratedDatabase& database = Database();
  TSession session;
  for (const sample_sessions::SampleSession& sample : sample_sessions::MakeSampleSessions(
           std::filesystem::path(database.File(registry::kDatabaseIni)).parent_path().string())) {
    if (sample.fileName == fileName) {
      session = sample.session;
    }
  }
  return session;
}

// How much of run-session's road a run takes before its calculation.
enum class Road { kCalculation, kSetUp, kRunCopy };

// The session run as run-session runs it (made into the copy that runs, and checked for its run, first when asked);
// the time of one run in seconds, 0 when it failed.
double RunSession(benchmark::State& state, const TSession& stored, Road road = Road::kCalculation) {
  const bench_registry::GeneratedDatabase& database = Database();
  const std::string output = database.Scratch("result.tmp");
  std::string failure;
  const double seconds = bench_timing::TimeIterations(state, kCases, [&] {
    try {
      TSession session(stored);
      if (road == Road::kRunCopy) {
        TUnwatchedAnswers answers;
        run_session::MakeLocalRunCopy(session, "", answers);
      }
      const std::unique_ptr<run_session::SessionCalculation> calculation =
          run_session::MakeSessionCalculation(session, false);
      if (road != Road::kCalculation) {
        calculation->Prepare();
      }
      if (const int32_t code = calculation->Calculate(output.c_str()); code != 0) {
        failure = calculation->ErrorText();
      } else {
        benchmark::DoNotOptimize(run_session::ReadSessionResult(output.c_str(), session)->FirstPageText(session));
      }
    } catch (const QmException& error) {
      failure = error.GetErrorMessage();
    }
  });
  if (!failure.empty()) {
    state.SkipWithError(failure.c_str());
    return 0;
  }
  if (theScanSeconds > 0) {
    state.counters["x_scan"] = seconds / theScanSeconds;
  }
  return seconds;
}

// The trend sample as a session of age-adjusted rates (statistic 2): the year ranges taken out of its year
// variable, which is then a plain population variable.
TSession WithoutTrendRanges(TSession session) {
  session.SetParameter(rate_parameters::kStatistic, statistic_codes::kAgeAdjustedRates);
  TSessionVar* years = session.GetVariable(registry::CaseFieldName(registry::kYearOfDiagnosis));
  const TSessionVar all(*years);
  years->SetType(TSessionVar::kPopulation);
  years->ClearFormats();
  for (int32_t i = 0; i < all.GetNumFormats(); ++i) {
    if (std::strchr(all.GetFormat(i)->GetLabel(), '-') == nullptr) {
      years->AddFormatCopy(*all.GetFormat(i));
    }
  }
  return session;
}

double theTrendsSeconds = 0;

void BM_AgeAdjustedTrends(benchmark::State& state) {
  theTrendsSeconds = RunSession(state, SampleSession("age-adjusted-trends.vi"));
}
BENCHMARK(BM_AgeAdjustedTrends)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(20));

void BM_TrendsWithoutRanges(benchmark::State& state) {
  const double seconds = RunSession(state, WithoutTrendRanges(SampleSession("age-adjusted-trends.vi")));
  if (seconds > 0 && theTrendsSeconds > 0) {
    state.counters["x_trends"] = theTrendsSeconds / seconds;
  }
}
BENCHMARK(BM_TrendsWithoutRanges)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(20));

void BM_CaseListing(benchmark::State& state) {
  RunSession(state, SampleSession("case-listing.vl"));
}
BENCHMARK(BM_CaseListing)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(1));

double theFrequencySeconds = 0;

void BM_SummaryFrequency(benchmark::State& state) {
  theFrequencySeconds = RunSession(state, SampleSession("frequency.vf"));
}
BENCHMARK(BM_SummaryFrequency)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(50));

// Each road's time over the calculation's alone.
void RunFrequencyRoad(benchmark::State& state, Road road) {
  const double seconds = RunSession(state, SampleSession("frequency.vf"), road);
  if (seconds > 0 && theFrequencySeconds > 0) {
    state.counters["x_unchecked"] = seconds / theFrequencySeconds;
  }
}

void BM_CheckedSummaryFrequency(benchmark::State& state) {
  RunFrequencyRoad(state, Road::kSetUp);
}
BENCHMARK(BM_CheckedSummaryFrequency)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(50));

void BM_RunCopySummaryFrequency(benchmark::State& state) {
  RunFrequencyRoad(state, Road::kRunCopy);
}
BENCHMARK(BM_RunCopySummaryFrequency)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(50));

// Runs run-session with the arguments, its standard output going nowhere, through child-peak-memory (which measures
// run-session alone); its peak resident memory in MB, or a negative number when it could not run or failed.
double PeakMegabytesOfRun(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), ORBALUX_RUN_SESSION);
  return bench_peak::PeakMegabytesOfRun(ORBALUX_CHILD_PEAK_MEMORY, Database().Scratch("peak.txt"), arguments);
}

void BM_CaseListingMemory(benchmark::State& state) {
  const bench_registry::GeneratedDatabase& database = Database();
  const std::string session = database.Scratch("listing.vl");
  const std::string cells = database.Scratch("listing-cells.tsv");
  if (!SampleSession("case-listing.vl").WriteFile(session.c_str())) {
    state.SkipWithError("The session could not be written");
    return;
  }
  double plain = 0;
  double withCells = 0;
  for (auto _ : state) {
    plain = PeakMegabytesOfRun({session});
    withCells = PeakMegabytesOfRun({session, "--cells", cells});
  }
  std::error_code missing;
  const auto written = std::filesystem::file_size(cells, missing);
  std::filesystem::remove(cells, missing);
  if (plain < 0 || withCells < 0) {
    state.SkipWithError("run-session failed");
    return;
  }
  state.counters["rss_MB"] = plain;
  state.counters["rss_cells_MB"] = withCells;
  state.counters["cells_extra_MB"] = withCells - plain;
  state.counters["cells_MB"] = static_cast<double>(written) / (1024.0 * 1024.0);
}
BENCHMARK(BM_CaseListingMemory)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(1));

// The frequency sample, summary files off, by one grouping of the field (values, at most maxValue) and sex.
TSession FrequencyByOneGrouping(registry::CaseField field, int32_t maxValue, const char* values) {
  TSession session = SampleSession("frequency.vf");
  const TSessionVar rows = *session.GetVariables()[0];
  TSessionVar variable(registry::CaseFieldName(field), rows.GetDimension(), maxValue, rows.GetType());
  variable.SetName(registry::CaseFieldName(field));
  variable.SetDimensionLevel(rows.GetDimensionLevel());
  variable.AddFormat("All", values, nullptr);
  session.RemoveVariable(0);
  session.AddVariable(variable);
  session.SetParameter(session_parameters::kUseSummaryFiles, 0);
  return session;
}

// The session's calculation timed as run-session runs it and run-session's peak resident memory on it (counter
// "rss_MB"); the seconds of one calculation and the peak in MB, 0 when either failed.
std::pair<double, double> TimeAndPeak(benchmark::State& state, const TSession& session) {
  const std::string path = Database().Scratch("frequency.vf");
  if (!session.WriteFile(path.c_str())) {
    state.SkipWithError("The session could not be written");
    return {0, 0};
  }
  const double seconds = RunSession(state, session);
  const double peak = PeakMegabytesOfRun({path});
  if (seconds <= 0 || peak < 0) {
    state.SkipWithError("run-session failed");
    return {0, 0};
  }
  state.counters["rss_MB"] = peak;
  return {seconds, peak};
}

std::pair<double, double> theNarrowField;

void BM_FrequencyByNarrowField(benchmark::State& state) {
  theNarrowField = TimeAndPeak(state, FrequencyByOneGrouping(registry::kYearOfDiagnosis, 221, "192-221"));
}
BENCHMARK(BM_FrequencyByNarrowField)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(5));

void BM_FrequencyByWideField(benchmark::State& state) {
  const int32_t largest = state.range(0) != 0 ? 2147483647 : 83935328;
  const std::string values = "1-" + std::to_string(largest);
  const auto [seconds, peak] =
      TimeAndPeak(state, FrequencyByOneGrouping(registry::kPatientId, largest, values.c_str()));
  if (seconds > 0 && theNarrowField.first > 0) {
    state.counters["x_narrow"] = seconds / theNarrowField.first;
    state.counters["x_narrow_rss"] = peak / theNarrowField.second;
  }
}
BENCHMARK(BM_FrequencyByWideField)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("top")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_size::Iterations(5));

// The seconds of one run of run-session on the session file on the worker threads (started through
// child-peak-memory, as PeakMegabytesOfRun), or a negative number when it could not run or failed.
double SecondsOfRun(const std::string& session, int32_t workers) {
  const auto start = std::chrono::steady_clock::now();
  const double peak =
      bench_peak::PeakMegabytesOfRun(ORBALUX_CHILD_PEAK_MEMORY, Database().Scratch("peak.txt"),
                                     {ORBALUX_RUN_SESSION, session}, {"ORBALUX_THREADS=" + std::to_string(workers)});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return peak < 0 ? -1 : seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void BM_PrevalenceForms(benchmark::State& state) {
  const std::string binary = Database().Scratch("prevalence.vp");
  const std::string text = binary + ".txt";
  try {
    const TSession session = SampleSession("prevalence.vp");
    if (!session.WriteFile(binary.c_str()) || !session.ExportAsText(text.c_str())) {
      state.SkipWithError("The session could not be written");
      return;
    }
  } catch (const QmException& error) {
    state.SkipWithError(error.GetErrorMessage());
    return;
  }
  struct Runs {
    const std::string& file;
    int32_t workers;
    const char* counter;
    std::vector<double> seconds;
  };
  std::array<Runs, 4> runs{{{binary, 1, "binary_1w_s", {}},
                            {binary, 4, "binary_4w_s", {}},
                            {text, 1, "text_1w_s", {}},
                            {text, 4, "text_4w_s", {}}}};
  bool failed = false;
  for (auto _ : state) {
    for (Runs& run : runs) {
      const double seconds = SecondsOfRun(run.file, run.workers);
      failed = failed || seconds < 0;
      run.seconds.push_back(seconds);
    }
    if (failed) {
      break;
    }
  }
  std::remove(binary.c_str());
  std::remove(text.c_str());
  if (failed) {
    state.SkipWithError("run-session failed");
    return;
  }
  std::array<double, 4> medians{};
  double spread = 1;
  for (size_t r = 0; r < runs.size(); ++r) {
    medians[r] = Median(runs[r].seconds);
    state.counters[runs[r].counter] = medians[r];
    if (runs[r].workers == 4) {
      const auto [fewest, most] = std::minmax_element(runs[r].seconds.begin(), runs[r].seconds.end());
      spread = std::max(spread, *most / *fewest);
    }
  }
  state.counters["x_text_binary_4w"] = medians[3] / medians[1];
  state.counters["x_1w_4w_binary"] = medians[0] / medians[1];
  state.counters["x_1w_4w_text"] = medians[2] / medians[3];
  state.counters["spread_4w"] = spread;
}
BENCHMARK(BM_PrevalenceForms)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(7));

}  // namespace
