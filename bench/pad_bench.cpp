// A PAD clustered file of 10^6 records (a Long key and a Number, 13 bytes each) beside a std::map of the same keys,
// in the same run:
//   BM_MapInsert / BM_PadInsert            the keys inserted in random order (into a new, empty file);
//   BM_MapWalk / BM_PadReadInOrder         every record read in key order (the map walked, the file by number);
//   BM_MapFind / BM_PadReadByKey           every key looked up in another random order;
//                BM_PadReadByNumber        every record read by number in that random order (against BM_MapFind,
//                                          as a map cannot find a record by its rank);
//   BM_PlainRead / BM_PadRebuild, BM_PadPack   the data file read with read(2) in 1 MiB blocks, the primary index
//                                          rebuilt from the leaves, and the file packed.
// Each PAD benchmark reports its time over its baseline's ("x_map" or "x_read"). The file is generated once into
// $TMPDIR and removed at exit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "bench/scratch_folder.h"
#include "library/core/qm_progress.h"
#include "library/drivers/pad_file.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file_record.h"
#include "library/io/qm_io_interface.h"
#include "library/startup/qm_library.h"

namespace {

const int32_t kRecords = bench_size::Scaled(1'000'000, 5'000);

// The keys in the order they are inserted and in the order they are looked up, the file made from the first,
// and the baselines' seconds.
class BenchData {
 public:
  BenchData() : insertOrder_(kRecords), lookupOrder_(kRecords) {
    QmInitializeLibrary();
    folder_ = bench_scratch::MakeFolder("pad");
    std::iota(insertOrder_.begin(), insertOrder_.end(), 0);
    std::shuffle(insertOrder_.begin(), insertOrder_.end(), std::mt19937(2024));
    std::iota(lookupOrder_.begin(), lookupOrder_.end(), 0);
    std::shuffle(lookupOrder_.begin(), lookupOrder_.end(), std::mt19937(4202));
    Fill(*Create("cases"));
  }
  ~BenchData() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Creates an empty table of that name and opens it.
  std::unique_ptr<PADFileClustered> Create(const std::string& name) const {
    const std::string path = folder_ + "/" + name;
    std::error_code ignored;
    for (const char* extension : {".qds", ".qdf", ".qdx"}) {
      std::filesystem::remove(path + extension, ignored);
    }
    QmFieldList fields;
    for (const auto& [fieldName, type] : {std::pair{"KEY", 'I'}, std::pair{"AMOUNT", 'N'}}) {
      auto field = std::make_unique<QmField>();
      field->SetName(fieldName, nullptr, nullptr, -1);
      field->SetType(type);
      fields.push_back(field.release());
    }
    PADFileClustered creator;
    creator.PackFields(fields);
    creator.Create(path.c_str(), fields, 1, false);
    auto file = std::make_unique<PADFileClustered>();
    file->Open((path + ".qdf").c_str(), QM_IO_READ | QM_IO_WRITE, nullptr, nullptr, nullptr);
    return file;
  }
  // Inserts every key in insert order.
  void Fill(PADFileClustered& file) const {
    const std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
    for (const int32_t key : insertOrder_) {
      record->PutLong(0, key);
      record->PutNumber(1, key * 0.5);
      file.DataAdd(*record);
    }
  }

  std::unique_ptr<PADFileClustered> Open() const {
    auto file = std::make_unique<PADFileClustered>();
    file->Open((folder_ + "/cases.qdf").c_str(), QM_IO_READ | QM_IO_WRITE, nullptr, nullptr, nullptr);
    return file;
  }
  std::string DataPath() const { return folder_ + "/cases.qdf"; }
  const std::vector<int32_t>& InsertOrder() const { return insertOrder_; }
  const std::vector<int32_t>& LookupOrder() const { return lookupOrder_; }
  std::map<std::string, double>& Baselines() { return baselines_; }

 private:
  std::string folder_;
  std::vector<int32_t> insertOrder_;
  std::vector<int32_t> lookupOrder_;
  std::map<std::string, double> baselines_;
};

BenchData& TheData() {
  static BenchData data;
  return data;
}

std::map<int32_t, double> MakeMap() {
  std::map<int32_t, double> map;
  for (const int32_t key : TheData().InsertOrder()) {
    map.emplace(key, key * 0.5);
  }
  return map;
}

void Report(benchmark::State& state, const char* counter, const char* baseline, double seconds) {
  state.counters[counter] = seconds / TheData().Baselines()[baseline];
}

void BM_MapInsert(benchmark::State& state) {
  TheData();  // the file is made before anything is timed
  TheData().Baselines()["insert"] = bench_timing::TimeIterations(state, kRecords, [] {
    const std::map<int32_t, double> map = MakeMap();
    benchmark::DoNotOptimize(map.size());
  });
}

void BM_MapWalk(benchmark::State& state) {
  const std::map<int32_t, double> map = MakeMap();
  TheData().Baselines()["walk"] = bench_timing::TimeIterations(state, kRecords, [&] {
    double sum = 0;
    for (const auto& [key, value] : map) {
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
  });
}

void BM_MapFind(benchmark::State& state) {
  const std::map<int32_t, double> map = MakeMap();
  TheData().Baselines()["find"] = bench_timing::TimeIterations(state, kRecords, [&] {
    double sum = 0;
    for (const int32_t key : TheData().LookupOrder()) {
      sum += map.find(key)->second;
    }
    benchmark::DoNotOptimize(sum);
  });
}

void BM_PlainRead(benchmark::State& state) {
  std::vector<char> block(1 << 20);
  TheData().Baselines()["read"] = bench_timing::TimeIterations(state, kRecords, [&] {
    const int fd = ::open(TheData().DataPath().c_str(), O_RDONLY);
    while (::read(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
    benchmark::DoNotOptimize(block.data());
  });
}

void BM_PadInsert(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<PADFileClustered> file = TheData().Create("insert");
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    TheData().Fill(*file);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    file.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  Report(state, "x_map", "insert", total / static_cast<double>(state.iterations()));
}

void BM_PadReadInOrder(benchmark::State& state) {
  const std::unique_ptr<PADFileClustered> file = TheData().Open();
  const std::unique_ptr<QmFileRecord> record = file->GetNewRecord();
  Report(state, "x_map", "walk", bench_timing::TimeIterations(state, kRecords, [&] {
           double sum = 0;
           for (int32_t n = 1; n <= kRecords; ++n) {
             file->GotoRecord(n, record.get());
             sum += record->GetNumber(1);
           }
           benchmark::DoNotOptimize(sum);
         }));
}

void BM_PadReadByNumber(benchmark::State& state) {
  const std::unique_ptr<PADFileClustered> file = TheData().Open();
  const std::unique_ptr<QmFileRecord> record = file->GetNewRecord();
  Report(state, "x_map", "find", bench_timing::TimeIterations(state, kRecords, [&] {
           double sum = 0;
           for (const int32_t key : TheData().LookupOrder()) {
             file->GotoRecord(key + 1, record.get());
             sum += record->GetNumber(1);
           }
           benchmark::DoNotOptimize(sum);
         }));
}

void BM_PadReadByKey(benchmark::State& state) {
  const std::unique_ptr<PADFileClustered> file = TheData().Open();
  const std::unique_ptr<QmFileRecord> key = file->GetNewRecord();
  const std::unique_ptr<QmFileRecord> record = file->GetNewRecord();
  Report(state, "x_map", "find", bench_timing::TimeIterations(state, kRecords, [&] {
           double sum = 0;
           for (const int32_t value : TheData().LookupOrder()) {
             key->PutLong(0, value);
             file->GotoRecordByPrimaryKeys(*key, record.get());
             sum += record->GetNumber(1);
           }
           benchmark::DoNotOptimize(sum);
         }));
}

void BM_PadRebuild(benchmark::State& state) {
  const std::unique_ptr<PADFileClustered> file = TheData().Open();
  Report(state, "x_read", "read",
         bench_timing::TimeIterations(state, kRecords, [&] { file->RebuildPrimaryIndex(QmDefaultProgress); }));
}

void BM_PadPack(benchmark::State& state) {
  const std::unique_ptr<PADFileClustered> file = TheData().Open();
  Report(state, "x_read", "read",
         bench_timing::TimeIterations(state, kRecords, [&] { file->PackData(QmDefaultProgress); }));
}

BENCHMARK(BM_MapInsert)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));
BENCHMARK(BM_MapWalk)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));
BENCHMARK(BM_MapFind)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));
BENCHMARK(BM_PadInsert)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(1));
BENCHMARK(BM_PadReadInOrder)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));
BENCHMARK(BM_PadReadByNumber)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));
BENCHMARK(BM_PadReadByKey)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));
BENCHMARK(BM_PadRebuild)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));
BENCHMARK(BM_PadPack)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(1));

}  // namespace
