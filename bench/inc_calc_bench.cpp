// An age-adjusted rate session over a synthetic registry database of 10^7 cases (two case files), generated once into
// $TMPDIR:
//   BM_CbfRead      the baseline: every record of both case files read through the CBF driver's record navigation;
//   BM_AgeAdjusted  the rate calculation from opening the files to the written matrix: rates by 30 years of diagnosis
//                   and 2 sexes, adjusted over 19 age groups to the 2000 standard population, with standard errors
//                   and limits. "x_cbf_read" is its time over the baseline's in the same run; "passes_s" the time of
//                   the count and population passes and the standard population, "statistics_s" the time from the
//                   empty matrix to the closed matrix file. The library's search selects the populations of all
//                   registries together (the geographic level 0) and the standard population's year and ages.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "bench/generated_registry.h"
#include "engine/calc/inc_calc.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "library/drivers/cbf_file.h"
#include "library/io/qm_io.h"

namespace {

const int32_t kCases = bench_size::Scaled(10'000'000, 20'000);

namespace registry = synthetic_registry;

const bench_registry::GeneratedDatabase& Database() {
  static const bench_registry::GeneratedDatabase database(kCases, 20240619);
  return database;
}

TSessionVar Variable(const char* name, int32_t dimension, int32_t type, const std::vector<std::string>& values) {
  TSessionVar variable(name, dimension, 255, type);
  variable.SetName(name);
  for (const std::string& value : values) {
    variable.AddFormat(value.c_str(), value.c_str(), nullptr);
  }
  return variable;
}

TSession AgeAdjustedSession() {
  const bench_registry::GeneratedDatabase& database = Database();
  TSession session(statistic_codes::kAgeAdjustedRates);
  session.SetParameter(rate_parameters::kUseSummaryFiles, 0);
  session.SetParameter(rate_parameters::kPLevelRate, 0.05);
  session.SetParameter(rate_parameters::kStdErrorsAndIntervals, 1);
  session.SetParameter(rate_parameters::kDefaultDecimalPlaces, 2);
  session.SetParameter(rate_parameters::kMaximumAge, registry::kMaxAge);
  session.SetParameter(rate_parameters::kStandardPopulationYear, registry::kStandardPopulationYear);
  for (const std::string& file : database.CaseFiles()) {
    session.AddFile(TVellFile::kCase, file.c_str());
  }
  session.AddFile(TVellFile::kCaseHeader, database.File(registry::kCaseHeader).c_str());
  session.AddFile(TVellFile::kPopulation, database.File(std::string(registry::kPopulationName) + ".cbf").c_str());
  session.AddFile(TVellFile::kStdPop, database.File(std::string(registry::kStandardPopulationName) + ".cbf").c_str());
  const char* age = registry::CaseFieldName(registry::kAgeAtDiagnosis);
  session.SetSpecialString(special_strings::kAgeVar, age);
  session.SetSpecialString(special_strings::kGeographicVar,
                           registry::PopulationFields()[registry::kPopulationLevel].name);
  session.SetSpecialString(special_strings::kCountVar, registry::PopulationFields()[registry::kPopulationCount].name);
  std::vector<std::string> years;
  for (int32_t year = registry::kFirstDiagnosisYear; year <= registry::kLastDiagnosisYear; ++year) {
    years.push_back(std::to_string(year - registry::kYearBase));
  }
  std::vector<std::string> ages;
  for (int32_t low = 0; low < 85; low += 5) {
    ages.push_back(std::to_string(low) + "-" + std::to_string(low + 4));
  }
  ages.push_back("85-110");
  session.AddVariable(Variable(registry::CaseFieldName(registry::kYearOfDiagnosis), TSessionVar::kRow,
                               TSessionVar::kPopulation, years));
  session.AddVariable(
      Variable(registry::CaseFieldName(registry::kSex), TSessionVar::kColumn, TSessionVar::kPopulation, {"1", "2"}));
  session.AddVariable(Variable(age, TSessionVar::kNotApplicable, TSessionVar::kPopulation, ages));
  return session;
}

// Remembers when the passes ended.
class PassClock : public TCalcProgressSink {
 public:
  void ShowProgress(const TJobProgress& progress) override {
    if (!matrixStarted && std::string(progress.text) == "Setting up matrix") {
      matrixStarted = true;
      passesEnded = std::chrono::steady_clock::now();
    }
  }
  bool matrixStarted = false;
  std::chrono::steady_clock::time_point passesEnded;
};

double theCbfReadSeconds = 0;

void BM_CbfRead(benchmark::State& state) {
  const bench_registry::GeneratedDatabase& database = Database();
  int64_t records = 0;
  theCbfReadSeconds = bench_timing::TimeIterations(state, kCases, [&] {
    records = 0;
    for (const std::string& path : database.CaseFiles()) {
      CBFFile file(path.c_str(), QM_IO_READ, nullptr, database.File(registry::kCaseHeader).c_str());
      for (int32_t r = file.GotoFirstRecord(); r != 0; r = file.NextRecord()) {
        ++records;
      }
    }
    benchmark::DoNotOptimize(records);
  });
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_CbfRead)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(bench_size::Seconds(1.0))
    ->MinTime(bench_size::Seconds(2.0));

void BM_AgeAdjusted(benchmark::State& state) {
  const TSession session = AgeAdjustedSession();
  const std::string output = Database().Scratch("rates.tmp");
  int32_t result = 0;
  double passes = 0;
  double statistics = 0;
  const double seconds = bench_timing::TimeIterations(state, kCases, [&] {
    std::filesystem::remove(output);
    PassClock clock;
    TIncCalc calc(&session, &clock);
    const auto start = std::chrono::steady_clock::now();
    result = calc.Calculate(output.c_str());
    const auto end = std::chrono::steady_clock::now();
    passes += std::chrono::duration<double>(clock.passesEnded - start).count();
    statistics += std::chrono::duration<double>(end - clock.passesEnded).count();
  });
  if (result != TCalc::kNoError) {
    state.SkipWithError("the calculation failed");
    return;
  }
  // The cases counted into the matrix: the count column (the fifth) of both sexes on every row.
  VellMatrix3 matrix;
  QmIO file(output.c_str(), QM_IO_READ);
  matrix.Read(file);
  double counted = 0;
  VellMatrix2& page = *matrix.GetPage(0);
  for (int32_t row = 0; row < page.GetNumRowLabels(); ++row) {
    counted += page.GetNumber(row, 4) + page.GetNumber(row, 10);
  }
  state.counters["counted"] = counted;
  state.counters["x_cbf_read"] = seconds / theCbfReadSeconds;
  state.counters["passes_s"] = passes / static_cast<double>(state.iterations());
  state.counters["statistics_s"] = statistics / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AgeAdjusted)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));

}  // namespace
