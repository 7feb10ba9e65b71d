// The count loop of every rate and frequency calculation over a synthetic registry database of 10^7 cases (two case
// files), generated once into $TMPDIR:
//   BM_PlainRead   the baseline: both case files read start to end with read(2) in 1 MiB blocks;
//   BM_CountLoop   the record source and the calculation base counting every case into a table of 5 variables (sex,
//                  race, registry, 19 age groups, 30 years), through the batch walk; with related:1 race gives way to
//                  the patients' marital status, joined from the related patient file.
// "rate_vs_plain_read" is the loop's records per second over the plain read's in the same run (the plain read's time
// over the loop's); the target is at least 0.5.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "bench/bench_timing.h"
#include "bench/generated_registry.h"
#include "engine/calc/calc.h"
#include "engine/catalog/ob_calc_database.h"
#include "engine/session/session.h"

namespace {

constexpr int32_t kCases = 10'000'000;
constexpr int16_t kVariables = 5;

namespace registry = synthetic_registry;

const bench_registry::GeneratedDatabase& Database() {
  static const bench_registry::GeneratedDatabase database(kCases, 20240611);
  return database;
}

TSessionVar Variable(const char* name, int32_t maxValue, const std::vector<std::string>& values) {
  TSessionVar variable(name, TSessionVar::kRow, maxValue, TSessionVar::kNotSpecial);
  variable.SetName(name);
  for (const std::string& value : values) {
    variable.AddFormat(value.c_str(), value.c_str(), nullptr);
  }
  return variable;
}

std::vector<std::string> Codes(int32_t first, int32_t last) {
  std::vector<std::string> codes;
  for (int32_t code = first; code <= last; ++code) {
    codes.push_back(std::to_string(code));
  }
  return codes;
}

TSession CountSession(bool related) {
  const bench_registry::GeneratedDatabase& database = Database();
  TSession session(0);
  for (const std::string& file : database.CaseFiles()) {
    session.AddFile(TVellFile::kCase, file.c_str());
  }
  session.AddFile(TVellFile::kCaseHeader, database.File(registry::kCaseHeader).c_str());
  session.AddFile(TVellFile::kRelated, database.File(std::string(registry::kPatientName) + ".cbf").c_str());
  session.SetSpecialString(42, registry::CaseFieldName(registry::kPatientId));
  std::vector<std::string> ages;
  for (int32_t low = 0; low < 85; low += 5) {
    ages.push_back(std::to_string(low) + "-" + std::to_string(low + 4));
  }
  ages.push_back("85-110");
  session.AddVariable(Variable(registry::CaseFieldName(registry::kSex), 3, Codes(1, 2)));
  session.AddVariable(
      related ? Variable(registry::PatientFields()[registry::kPatientMaritalStatus].name, 15, {"1", "2", "3", "4", "9"})
              : Variable(registry::CaseFieldName(registry::kRace), 3, Codes(1, 3)));
  session.AddVariable(Variable(registry::CaseFieldName(registry::kRegistry), 7, Codes(1, 4)));
  session.AddVariable(Variable(registry::CaseFieldName(registry::kAgeAtDiagnosis), 255, ages));
  session.AddVariable(Variable(
      registry::CaseFieldName(registry::kYearOfDiagnosis), 255,
      Codes(registry::kFirstDiagnosisYear - registry::kYearBase, registry::kLastDiagnosisYear - registry::kYearBase)));
  return session;
}

// A calculation that counts the cases of every case file into the cells of its five variables.
class CountCalc : public TCalc {
 public:
  explicit CountCalc(const TSession& session) : TCalc(&session, nullptr) {}
  int32_t Calculate(const char*) override { return kNoError; }

  std::vector<int64_t> Count() {
    TObCalcDatabase source(&session_, TObCalcDatabase::kCases);
    recordSource_ = &source;
    currentValues_.assign(kVariables, 0);
    fieldSlots_.assign(kVariables, FldVal_Struct{});
    vars_.clear();
    for (int16_t i = 0; i < kVariables; ++i) {
      TSessionVar& variable = *session_.GetVariables()[static_cast<size_t>(i)];
      vars_.push_back(std::make_unique<TCalcVar>(variable));
      fieldSlots_[static_cast<size_t>(i)] = FldVal_Struct{'\0', 'I', &currentValues_[static_cast<size_t>(i)]};
      if (source.RegisterField(variable.GetBaseName(), &fieldSlots_[static_cast<size_t>(i)], true) < 0) {
        std::abort();
      }
    }
    int32_t cells = 1;
    for (int16_t i = kVariables; i-- > 0;) {
      vars_[static_cast<size_t>(i)]->SetMultiplier(cells);
      cells *= vars_[static_cast<size_t>(i)]->GetGroupCount();
    }
    ScaleVarOffsets();
    SetNumVars(kVariables);
    std::vector<int64_t> counts(static_cast<size_t>(cells), 0);
    for (int16_t file = 0; file < source.GetNumFiles(); ++file) {
      source.OpenFile(file);
      CountSelectedRecords(kVariables, [&counts](int32_t cell, int32_t) { ++counts[cell]; });
    }
    recordSource_ = nullptr;
    return counts;
  }
};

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
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0)->MinTime(2.0);

void BM_CountLoop(benchmark::State& state) {
  const TSession session = CountSession(state.range(0) != 0);
  int64_t counted = 0;
  const double seconds = bench_timing::TimeIterations(state, kCases, [&] {
    CountCalc calc(session);
    const std::vector<int64_t> counts = calc.Count();
    counted = std::accumulate(counts.begin(), counts.end(), int64_t{0});
    benchmark::DoNotOptimize(counted);
  });
  state.counters["counted"] = static_cast<double>(counted);
  state.counters["rate_vs_plain_read"] = thePlainReadSeconds / seconds;
}
BENCHMARK(BM_CountLoop)->Arg(0)->Arg(1)->ArgName("related")->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
