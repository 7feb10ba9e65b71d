// A selection statement of five conditions over a CBF data file of 10^7 records (generated once into $TMPDIR), next
// to the plain walk of the same file:
//   BM_RecordWalk  the baseline: GotoRecord of every record in turn, nothing taken from the records;
//   BM_Search      QmExecSimpleSearch of
//                    {SITE#} = 100-299 AND {AGE} >= 50 AND {SEX} = 1 AND {YEAR} = 1990-2000 AND {NAME} &> SMI
//                  with the site taken from SITE0 (no index; range(0) = 0) or SITE1 (indexed; 1), its record pass
//                  on range(1) worker threads (1 or 4).
// Every search reads the whole file once (the conditions other than the site's have every record pending), so the
// index saves only the site's tests. Each search reports records per second and "x_walk", its time over the walk's.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "bench/scratch_folder.h"
#include "library/core/qm_parallel_runs.h"
#include "library/core/qm_progress.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_file_record.h"
#include "library/io/qm_io_interface.h"
#include "library/search/qm_search.h"
#include "library/startup/qm_library.h"

namespace {

const int32_t kRecords = bench_size::Scaled(10'000'000, 10'000);

struct BenchField {
  const char* name;
  char type;
  int16_t length;
  int16_t numberOfBits;
  int32_t divisor;
  int16_t indexCount;
};

constexpr BenchField kFields[] = {
    {"AGE", 'N', 4, 0, 1, 0},    {"YEAR", 'N', 4, 0, 1, 0},   {"SEX", 'U', 2, 1, 0, 0},
    {"SITE1", 'U', 2, 10, 0, 1}, {"SITE0", 'U', 2, 10, 0, 0}, {"NAME", 'A', 10, 0, 0, 0},
};
enum Field : uint16_t { kAge, kYear, kSex, kSiteIndexed, kSite, kName };
const char* const kNames[] = {"SMITH", "JONES", "SMITHSON", "BAKER", "Smythe", "smith", "MILLER", "O'BRIEN"};

// The generated file, made on first use and removed at exit.
class BenchFile {
 public:
  BenchFile() {
    QmInitializeLibrary();
    folder_ = bench_scratch::MakeFolder("search");
    Generate();
  }
  ~BenchFile() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::string DataPath() const { return folder_ + "/cases.cbf"; }

 private:
  void Generate() {
    QmFieldList fields;
    for (const BenchField& wanted : kFields) {
      auto field = std::make_unique<CBFField>();
      field->SetName(wanted.name, nullptr, nullptr, -1);
      field->SetType(wanted.type);
      field->SetLength(wanted.length);
      field->SetNumberOfBits(wanted.numberOfBits);
      field->SetDivisor(wanted.divisor);
      field->SetIndexCount(wanted.indexCount);
      fields.push_back(field.release());
    }
    CBFFile creator;
    creator.PackFields(fields);
    creator.Create((folder_ + "/cases").c_str(), fields, 0, false);
    {
      CBFFile file(DataPath().c_str(), QM_IO_READ | QM_IO_WRITE);
      std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
      uint32_t state = 4242;
      const auto next = [&state](uint32_t range) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % range;
      };
      for (int32_t n = 1; n <= kRecords; ++n) {
        const auto site = static_cast<uint16_t>(next(1000));
        record->PutNumber(kAge, next(100));
        record->PutNumber(kYear, 1975 + next(45));
        record->PutUnsignedShort(kSex, static_cast<uint16_t>(next(2)));
        record->PutUnsignedShort(kSiteIndexed, site);
        record->PutUnsignedShort(kSite, site);
        record->PutAlpha(kName, kNames[next(std::size(kNames))]);
        file.DataAppend(*record);
      }
    }
    // Built once and written when the file closes.
    CBFFile file(DataPath().c_str(), QM_IO_READ);
    file.GetIndex(kSiteIndexed);
  }

  std::string folder_;
};

BenchFile& TheFile() {
  static BenchFile file;
  return file;
}

double& WalkSeconds() {
  static double seconds = 0;
  return seconds;
}

void BM_RecordWalk(benchmark::State& state) {
  CBFFile file(TheFile().DataPath().c_str(), QM_IO_READ);
  WalkSeconds() = bench_timing::TimeIterations(state, kRecords, [&] {
    for (int32_t n = 1; n <= kRecords; ++n) {
      file.GotoRecord(n);
    }
    benchmark::ClobberMemory();
  });
  state.counters["records/s"] = benchmark::Counter(
      static_cast<double>(kRecords) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Search(benchmark::State& state) {
  CBFFile file(TheFile().DataPath().c_str(), QM_IO_READ);
  const std::string statement = std::string("{SITE") + (state.range(0) != 0 ? "1" : "0") +
                                "} = 100-299 AND {AGE} >= 50 AND {SEX} = 1 AND {YEAR} = 1990-2000 AND {NAME} &> SMI";
  file.GetIndex(kSiteIndexed);
  QmSetWorkerThreads(static_cast<int32_t>(state.range(1)));
  int32_t selected = 0;
  const double seconds = bench_timing::TimeIterations(state, kRecords, [&] {
    file.AllRecords();
    QmExecSimpleSearch(file, statement.c_str(), false, QmDefaultProgress);
    selected = file.GetRecordsInSelection();
  });
  QmSetWorkerThreads(0);
  state.counters["selected"] = selected;
  state.counters["records/s"] = kRecords / seconds;
  state.counters["x_walk"] = seconds / WalkSeconds();
}

BENCHMARK(BM_RecordWalk)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));
BENCHMARK(BM_Search)
    ->ArgsProduct({{0, 1}, {1, 4}})
    ->ArgNames({"indexed", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_size::Iterations(3));

}  // namespace
