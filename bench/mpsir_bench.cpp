// The referent-rate table of the MP-SIR calculation: a table of 10^5 records (100 ages x 100 years x 10 sexes x 10
// event labels), beside reading the same records in the same run:
//   BM_ReadRecords      the table's records read in blocks through CBFFile::ReadRecords (the baseline);
//   BM_LoadRates        MPSIRRates built from the table (session, calculation variables, every record loaded);
//                       reports x_baseline;
//   BM_GetRate          rate look-ups of value vectors that walk the table's cells; reports look-ups per second.
// The table is made once into $TMPDIR. And the cohort selection over the count loop's database of 10^7 cases:
//   BM_PlainCaseRead    the baseline of bench/calc_count_bench: both case files read with read(2) in 1 MiB blocks;
//   BM_CreateSubsets    an MP-SIR calculation under the first-primary rule (each person's first record): its set-up,
//                       subsetting and the observed/expected pass over the people (whose dates the session leaves
//                       unread, so that each is inspected and left out), and the result written into $TMPDIR;
//                       reports x_plain_read, its time over the plain read's.
// And the observed/expected pass of the MP-SIR sample's session (first primaries, single outcome, all sites
// selected) over a generated database of 10^6 cases, its table Attained Age (5-year groups) by Attained Calendar
// Year (single years) by sex, against a referent table of sex by primary site:
//   BM_PlainOERead      the baseline: that database's case files read with read(2) in 1 MiB blocks;
//   BM_OECountLoop      the second baseline: the rate count loop of bench/calc_count_bench over the same case files
//                       (related:0 and related:1, the patients' marital status joined from the related file);
//   BM_ObservedExpected the whole calculation (set-up, subsetting, the pass, the result file) on one worker thread and
//                       on four, by turns first in each iteration; reports persons per second, x_plain_read and
//                       x_count_loop (x_count_loop_related), one worker's time over the baselines', pass_x_count_loop
//                       the pass's alone ("Processing selected cases"), and x_one_worker (pass_x_one_worker) one
//                       worker's time over four workers'.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "apps/make_database/registry_model.h"
#include "apps/make_samples/mpsir_sample.h"
#include "apps/make_samples/sample_sessions.h"
#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "bench/count_loop.h"
#include "bench/progress_clock.h"
#include "bench/scratch_folder.h"
#include "engine/calc/case_list_header.h"
#include "engine/calc/case_list_table.h"
#include "engine/catalog/referent_rate_registration.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/vell_file.h"
#include "engine/sir/mpsir_rates.h"
#include "engine/sir/sir_calc.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_file.h"
#include "library/startup/qm_library.h"

namespace {

constexpr int32_t kAges = 100;
constexpr int32_t kYears = 100;
constexpr int32_t kSexes = 10;
constexpr int32_t kEvents = 10;
constexpr int32_t kRecords = kAges * kYears * kSexes * kEvents;
const int32_t kLookUps = bench_size::Scaled(1000000, 1000);

// A variable of groups formats, values 0 to groups - 1; a statistic has none.
TSessionVar Variable(const char* name, int32_t dimension, int32_t groups, int32_t type) {
  TSessionVar variable(name, dimension, std::max(groups - 1, 0), type);
  variable.SetName(name);
  for (int32_t g = 0; g < groups; ++g) {
    variable.AddFormat((std::string(name) + " " + std::to_string(g)).c_str(), std::to_string(g).c_str(), nullptr);
  }
  return variable;
}

struct ReferentTable {
  ReferentTable() : folder(bench_scratch::MakeFolder("mpsir")), path(folder + "/referent.vlm"), rates(1), mpsir(12) {
    QmInitializeLibrary();
    rates.SetParameter(rate_parameters::kMpSirReferentRates, 1);
    rates.SetSpecialString(special_strings::kMpSirEventVar, "Site");
    rates.AddVariable(Variable("Age", TSessionVar::kRow, kAges, TSessionVar::kNotSpecial));
    rates.AddVariable(Variable("Year", TSessionVar::kRow, kYears, TSessionVar::kNotSpecial));
    rates.AddVariable(Variable("Sex", TSessionVar::kRow, kSexes, TSessionVar::kNotSpecial));
    rates.AddVariable(Variable("Site", TSessionVar::kColumn, kEvents, TSessionVar::kMpSirEventBase));
    for (const char* stat : {"Stat/Rate", "Stat/Count", "Stat/Population"}) {
      rates.AddVariable(Variable(stat, TSessionVar::kNotApplicable, 0, TSessionVar::kNotSpecial));
    }
    TCaseListTable table(path.c_str());
    for (const char* name : {"Age", "Year", "Sex", "Site"})
      table.AddField(*rates.GetVariable(name), true, false, false);
    table.AddField("Stat/Rate", 3, 1000, false);
    table.AddField("Stat/Count", 0, 0, false);
    table.AddField("Stat/Population", 0, 0, false);
    table.CreateTableFile("Rates<|Rates are per 100,000", kRecords, true, &rates);
    table.OpenForWriting();
    int32_t n = 0;
    for (int32_t a = 0; a < kAges; ++a) {
      for (int32_t y = 0; y < kYears; ++y) {
        for (int32_t s = 0; s < kSexes; ++s) {
          for (int32_t e = 0; e < kEvents; ++e, ++n) {
            const double values[] = {double(a), double(y), double(s), 100.0 * (n % 97) / 1000, double(n % 97), 100000};
            for (int16_t f = 0; f < 6; ++f)
              table.PutField(f, values[f], false);
            table.WriteRecord(false, false);
          }
        }
      }
    }
    table.CloseForWriting();
    table.Close();

    TSessionVar event = Variable("Site", TSessionVar::kNotApplicable, kEvents, TSessionVar::kMpSirEvent);
    QmSet selected(kEvents, true);
    event.SetEvents(&selected);
    mpsir.AddVariable(event);
    mpsir.SetSpecialString(special_strings::kMpSirEventVar, "Site");
    mpsir.AddFile(TVellFile::kRate, path.c_str());
  }

  std::string folder;
  std::string path;
  TSession rates;
  TSession mpsir;
  double baseline = 0;
};

ReferentTable& Table() {
  static ReferentTable table;
  return table;
}

void BM_ReadRecords(benchmark::State& state) {
  ReferentTable& table = Table();
  int64_t checksum = 0;
  table.baseline = bench_timing::TimeIterations(state, kRecords, [&] {
    TSession session;
    CBFFile file;
    ReadCaseListMatrixHeader(table.path.c_str(), session, file);
    constexpr int32_t kBlock = 4096;
    std::vector<uint8_t> buffer(static_cast<size_t>(kBlock) * static_cast<size_t>(file.GetRecordLength()));
    for (int32_t first = 1; first <= file.GetNumRecords(); first += kBlock) {
      const int32_t count = std::min(kBlock, file.GetNumRecords() - first + 1);
      file.ReadRecords(first, count, buffer.data());
      checksum += buffer[0];
    }
    file.Close();
  });
  benchmark::DoNotOptimize(checksum);
}

void BM_LoadRates(benchmark::State& state) {
  ReferentTable& table = Table();
  const double seconds = bench_timing::TimeIterations(state, kRecords, [&] {
    MPSIRRates rates(table.mpsir);
    benchmark::DoNotOptimize(rates.GetNumRates());
  });
  state.counters["x_baseline"] = seconds / table.baseline;
}

void BM_GetRate(benchmark::State& state) {
  MPSIRRates rates(Table().mpsir);
  double sum = 0;
  bench_timing::TimeIterations(state, kLookUps, [&] {
    int32_t values[4] = {0, 0, 1, 0};
    for (int32_t i = 0; i < kLookUps; ++i) {
      values[0] = i % kAges;
      values[1] = (i / kAges) % kYears;
      values[2] = i % kSexes;
      double rate = 0;
      uint8_t flag = 0;
      rates.GetRate(values, rate, flag);
      sum += rate;
    }
  });
  benchmark::DoNotOptimize(sum);
}

double thePlainReadSeconds = 0;

void BM_PlainCaseRead(benchmark::State& state) {
  const std::vector<std::string> files = count_loop::Database().CaseFiles();
  std::vector<char> buffer(1 << 20);
  int64_t bytes = 0;
  thePlainReadSeconds = bench_timing::TimeIterations(state, count_loop::kCases, [&] {
    for (const std::string& file : files) {
      const int descriptor = ::open(file.c_str(), O_RDONLY);
      for (ssize_t got; (got = ::read(descriptor, buffer.data(), buffer.size())) > 0;)
        bytes += got;
      ::close(descriptor);
    }
  });
  benchmark::DoNotOptimize(bytes);
}

// An MP-SIR session over the database's case files under the first-primary rule, its referent table the one above
// (its rate table ID one the catalogue need not hold: the calculation reads the table as the session's rate file),
// the study the database's years.
TSession SubsetSession() {
  namespace registry = synthetic_registry;
  const bench_registry::GeneratedDatabase& database = count_loop::Database();
  TSession session(statistic_codes::kMpSir);
  for (const std::string& file : database.CaseFiles())
    session.AddFile(TVellFile::kCase, file.c_str());
  session.AddFile(TVellFile::kCaseHeader, database.File(registry::kCaseHeader).c_str());
  session.AddFile(TVellFile::kRate, Table().path.c_str());
  session.SetSpecialString(special_strings::kPersonIdVars, registry::CaseFieldName(registry::kPatientId));
  session.SetSpecialString(special_strings::kRecordOrderVar, registry::CaseFieldName(registry::kRecordNumber));
  session.SetSpecialString(special_strings::kVitalStatusVar,
                           (std::string(registry::CaseFieldName(registry::kVitalStatus)) + "~1~2").c_str());
  session.SetSpecialString(special_strings::kMpSirEventVar, "Site");
  session.SetParameter(mpsir_parameters::kIndexTumorRule, 1);
  session.SetParameter(mpsir_parameters::kRateTableId, 1);
  session.SetParameter(mpsir_parameters::kStudyStartMonth, 1);
  session.SetParameter(mpsir_parameters::kStudyStartYear, registry::kFirstDiagnosisYear);
  session.SetParameter(mpsir_parameters::kCutoffMonth, registry::kStudyCutoffMonth);
  session.SetParameter(mpsir_parameters::kCutoffYear, registry::kStudyCutoffYear);
  TSessionVar event = Variable("Site", TSessionVar::kNotApplicable, kEvents, TSessionVar::kMpSirEvent);
  event.SetBaseName(registry::CaseFieldName(registry::kPrimarySite));
  QmSet selected(kEvents + 1);
  selected.SelectRecord(1, true);
  event.SetEvents(&selected);
  session.AddVariable(event);
  return session;
}

// Runs the calculation of the session into the file on the workers given (0: the machine's), its progress going to
// the sink; answers selection count countIndex, or -1 (the benchmark skipped with the failure) when it failed.
int32_t Calculated(benchmark::State& state, const TSession& session, const std::string& output, int32_t countIndex,
                   int32_t workers = 0, TCalcProgressSink* sink = nullptr) {
  try {
    SIRCalc calc(&session, sink);
    calc.SetWorkerCount(workers);
    const int32_t result = calc.Calculate(output.c_str());
    if (result != TCalc::kNoError) {
      state.SkipWithError(("The MP-SIR calculation ended with " + std::to_string(result)).c_str());
      return -1;
    }
    return calc.GetSelectionCounts()[static_cast<size_t>(countIndex)];
  } catch (const QmException& failure) {
    state.SkipWithError(failure.GetErrorMessage());
    return -1;
  }
}

void BM_CreateSubsets(benchmark::State& state) {
  const TSession session = SubsetSession();
  int32_t people = 0;
  bool failed = false;
  const double seconds = bench_timing::TimeIterations(state, count_loop::kCases, [&] {
    people = failed ? -1 : Calculated(state, session, Table().folder + "/subsets.vm", 8);
    failed = people < 0;
  });
  if (failed) {
    return;
  }
  state.counters["people"] = people;
  state.counters["x_plain_read"] = seconds / thePlainReadSeconds;
}

const int32_t kOECases = bench_size::Scaled(1'000'000, 20'000);

// The generated database with a referent table of sex by primary site in its catalogue, as the sample's.
struct OEDatabase {
  OEDatabase() : database(kOECases, 20261213) {
    namespace registry = synthetic_registry;
    const std::string folder = database.File("");
    const std::string path = ReferentRateTablePath(folder, sample_sessions::kReferentRateTableId);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    TSession rates(statistic_codes::kCrudeRates);
    rates.SetParameter(rate_parameters::kMpSirReferentRates, 1);
    const char* site = registry::CaseFieldName(registry::kPrimarySite);
    rates.SetSpecialString(special_strings::kMpSirEventVar, site);
    TSessionVar sex(registry::CaseFieldName(registry::kSex), TSessionVar::kRow, 2, TSessionVar::kNotSpecial);
    sex.SetName(registry::CaseFieldName(registry::kSex));
    sex.AddFormat("Male", "1", nullptr);
    sex.AddFormat("Female", "2", nullptr);
    rates.AddVariable(sex);
    TSessionVar sites(site, TSessionVar::kColumn, 65535, TSessionVar::kMpSirEventBase);
    sites.SetName(site);
    for (const registry::CodeLabel& label : registry::SiteLabels()) {
      sites.AddFormat(label.label, std::to_string(label.code).c_str(), nullptr);
    }
    rates.AddVariable(sites);
    for (const char* stat : {"Stat/Rate", "Stat/Count", "Stat/Population"}) {
      rates.AddVariable(Variable(stat, TSessionVar::kNotApplicable, 0, TSessionVar::kNotSpecial));
    }
    TCaseListTable table(path.c_str());
    table.AddField(*rates.GetVariable(registry::CaseFieldName(registry::kSex)), true, false, false);
    table.AddField(*rates.GetVariable(site), true, false, false);
    table.AddField("Stat/Rate", 3, 1000, false);
    table.AddField("Stat/Count", 0, 0, false);
    table.AddField("Stat/Population", 0, 0, false);
    const auto labels = static_cast<int32_t>(registry::SiteLabels().size());
    table.CreateTableFile("Rates<|Rates are per 100,000", static_cast<uint32_t>(2 * labels), true, &rates);
    table.OpenForWriting();
    for (int32_t s = 0; s < 2; ++s) {
      for (int32_t e = 0; e < labels; ++e) {
        const double values[] = {double(s), double(e), 10.0 + e, double(10 + e), 100000};
        for (int16_t f = 0; f < 5; ++f)
          table.PutField(f, values[f], false);
        table.WriteRecord(false, false);
      }
    }
    table.CloseForWriting();
    table.Close();
    RegisterReferentRateTable(folder, "Bench rates", sample_sessions::kReferentRateTableId, rates);
    session = sample_sessions::MakeMPSIRSample(folder);
    // Attained Age in 5-year groups (rows), Attained Calendar Year in single years (columns), by sex (pages).
    std::string ages;
    for (int32_t age = 5; age <= 85; age += 5)
      ages += (ages.empty() ? "" : ",") + std::to_string(age);
    std::string years;
    for (int32_t year = registry::kFirstDiagnosisYear + 1; year <= registry::kLastContactYear; ++year) {
      years += (years.empty() ? "" : ",") + std::to_string(year);
    }
    const int32_t firstYear = registry::kFirstDiagnosisYear - registry::kYearBase;
    const int32_t lastYear = registry::kLastContactYear - registry::kYearBase;
    session.GetVariable("Latency")->SetDimension(TSessionVar::kNotApplicable);
    *session.GetVariable("Attained Age") = sample_sessions::MakeTimeVariable(
        "Attained Age", TSessionVar::kRow, ages, 0, (registry::kMaxAge + lastYear - firstYear) * 12, 0, false);
    *session.GetVariable("Attained Calendar Year") =
        sample_sessions::MakeTimeVariable("Attained Calendar Year", TSessionVar::kColumn, years, firstYear * 12,
                                          lastYear * 12 + 11, registry::kYearBase, false);
  }

  bench_registry::GeneratedDatabase database;
  TSession session;
};

OEDatabase& OE() {
  static OEDatabase database;
  return database;
}

double thePlainOEReadSeconds = 0;

void BM_PlainOERead(benchmark::State& state) {
  const std::vector<std::string> files = OE().database.CaseFiles();
  std::vector<char> buffer(1 << 20);
  int64_t bytes = 0;
  thePlainOEReadSeconds = bench_timing::TimeIterations(state, kOECases, [&] {
    for (const std::string& file : files) {
      const int descriptor = ::open(file.c_str(), O_RDONLY);
      for (ssize_t got; (got = ::read(descriptor, buffer.data(), buffer.size())) > 0;)
        bytes += got;
      ::close(descriptor);
    }
  });
  benchmark::DoNotOptimize(bytes);
}

double theOECountSeconds[2] = {0, 0};

void BM_OECountLoop(benchmark::State& state) {
  const bool related = state.range(0) != 0;
  const TSession session = count_loop::CountSession(OE().database, related);
  int64_t counted = 0;
  theOECountSeconds[related ? 1 : 0] = bench_timing::TimeIterations(state, kOECases, [&] {
    count_loop::CountCalc calc(session);
    const std::vector<int64_t> counts = calc.Count();
    counted = std::accumulate(counts.begin(), counts.end(), int64_t{0});
    benchmark::DoNotOptimize(counted);
  });
  state.counters["counted"] = static_cast<double>(counted);
}

constexpr int32_t kScalingWorkers = 4;

void BM_ObservedExpected(benchmark::State& state) {
  OEDatabase& oe = OE();
  int32_t persons = 0;
  // The whole calculation's seconds and the pass's, on one worker [0] and on four [1].
  double whole[2] = {0, 0};
  double pass[2] = {0, 0};
  bool oneFirst = true;
  for (auto _ : state) {
    for (const bool single : {oneFirst, !oneFirst}) {
      bench_timing::ProgressClock clock;
      const auto start = std::chrono::steady_clock::now();
      persons = Calculated(state, oe.session, oe.database.Scratch("oe.vm"), 10, single ? 1 : kScalingWorkers, &clock);
      if (persons < 0) {
        return;
      }
      clock.Close();
      whole[single ? 0 : 1] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      pass[single ? 0 : 1] += clock.SecondsOf("Processing selected cases");
    }
    oneFirst = !oneFirst;
  }
  const auto iterations = static_cast<double>(state.iterations());
  const double seconds = whole[0] / iterations;
  state.SetItemsProcessed(state.iterations() * kOECases);
  state.counters["persons"] = persons;
  state.counters["persons_per_second"] = persons / seconds;
  state.counters["x_plain_read"] = seconds / thePlainOEReadSeconds;
  state.counters["x_count_loop"] = seconds / theOECountSeconds[0];
  state.counters["x_count_loop_related"] = seconds / theOECountSeconds[1];
  state.counters["pass_x_count_loop"] = pass[0] / iterations / theOECountSeconds[0];
  state.counters["workers"] = kScalingWorkers;
  state.counters["x_one_worker"] = whole[0] / whole[1];
  state.counters["pass_x_one_worker"] = pass[0] / pass[1];
}

}  // namespace

BENCHMARK(BM_ReadRecords)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(5));
BENCHMARK(BM_LoadRates)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(5));
BENCHMARK(BM_GetRate)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(5));
BENCHMARK(BM_PlainCaseRead)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));
BENCHMARK(BM_CreateSubsets)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));
BENCHMARK(BM_PlainOERead)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));
BENCHMARK(BM_OECountLoop)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("related")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_size::Iterations(3));
BENCHMARK(BM_ObservedExpected)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(2));
