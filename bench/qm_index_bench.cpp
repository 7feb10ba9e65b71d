// Secondary-index builds over CBF data files of 10^6 and 10^7 records (16 bytes each), generated once into $TMPDIR:
//   BM_FieldWalk      the baseline: every record read (GotoRecord) and the indexed field's raw value taken out, the
//                     access any build needs;
//   BM_ChunkedBuild   the index built chunk by chunk (32,768 records), as the library builds large files;
//   BM_StraightBuild  the same index built record by record (the straight build, forced through the test hook).
//   BM_IndexBytes     the baseline of reading: the bytes of the field's index file read into memory;
//   BM_IndexRead      the same index file read into an index (keys, their records, the record-to-key map and the
//                     checks that they agree).
// The fields: AGE (unsigned short, 100 values), SITE (unsigned short, 1,024 values), NAME (alpha 8, 2,000 values).
// Each build reports "x_walk", its time over the walk's time for the same file in the same run; each index read
// "x_bytes", its time over the time of reading the same file's bytes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "bench/scratch_folder.h"
#include "library/core/qm_progress.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_file_record.h"
#include "library/files/qm_index.h"
#include "library/io/qm_io.h"
#include "library/io/qm_io_interface.h"
#include "library/startup/qm_library.h"

namespace {

const int32_t kSmall = bench_size::Scaled(1'000'000, 5'000);
const int32_t kLarge = bench_size::Scaled(10'000'000, 10'000);
enum Field : uint16_t { kAge, kSite, kName };

// The generated files, made on first use and removed at exit.
class BenchFiles {
 public:
  BenchFiles() {
    QmInitializeLibrary();
    folder_ = bench_scratch::MakeFolder("index");
    for (const int32_t records : {kSmall, kLarge}) {
      Generate(records);
    }
  }
  ~BenchFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::string DataPath(int32_t records) const { return folder_ + "/cases" + std::to_string(records) + ".cbf"; }
  std::string IndexPath(int32_t records, uint16_t field) const {
    return folder_ + "/index" + std::to_string(records) + "_" + std::to_string(field);
  }

 private:
  void Generate(int32_t records) {
    QmFieldList fields;
    for (const auto& [name, type, length] : {std::tuple{"AGE", 'U', 2}, std::tuple{"SITE", 'U', 2},
                                             std::tuple{"NAME", 'A', 8}, std::tuple{"AMOUNT", 'N', 4}}) {
      auto field = std::make_unique<CBFField>();
      field->SetName(name, nullptr, nullptr, -1);
      field->SetType(type);
      field->SetLength(static_cast<int16_t>(length));
      field->SetIndexCount(1);
      if (type == 'U') {
        field->SetNumberOfBits(16);
      }
      fields.push_back(field.release());
    }
    const std::string name = folder_ + "/cases" + std::to_string(records);
    CBFFile creator;
    creator.PackFields(fields);
    creator.Create(name.c_str(), fields, 0, false);
    CBFFile file(DataPath(records).c_str(), QM_IO_READ | QM_IO_WRITE);
    std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
    uint32_t state = 12345;
    const auto next = [&state](uint32_t range) {
      state = state * 1103515245u + 12345u;
      return (state >> 8) % range;
    };
    for (int32_t n = 1; n <= records; ++n) {
      record->PutUnsignedShort(kAge, static_cast<uint16_t>(next(100)));
      record->PutUnsignedShort(kSite, static_cast<uint16_t>(next(1024)));
      record->PutAlpha(kName, ("N" + std::to_string(next(2000))).c_str());
      record->PutNumber(3, n);
      file.DataAppend(*record);
    }
    for (const uint16_t field : {kAge, kSite, kName}) {
      QmIndex index(file, field, QmDefaultProgress);
      QmIO out(IndexPath(records, field).c_str(), QM_IO_READ | QM_IO_WRITE | QM_IO_CREATE | QM_IO_TRUNCATE);
      index.Write(out, QmIndex::kVersion);
    }
  }

  std::string folder_;
};

BenchFiles& TheFiles() {
  static BenchFiles files;
  return files;
}

// The walk's seconds per iteration, by file size and field.
std::map<std::pair<int64_t, int64_t>, double>& WalkSeconds() {
  static std::map<std::pair<int64_t, int64_t>, double> seconds;
  return seconds;
}

void BM_FieldWalk(benchmark::State& state) {
  const auto records = static_cast<int32_t>(state.range(0));
  const auto field = static_cast<uint16_t>(state.range(1));
  CBFFile file(TheFiles().DataPath(records).c_str(), QM_IO_READ);
  const std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
  std::vector<char> value(static_cast<size_t>(QmRawValueSize(file.FieldGetInfo(field))));
  WalkSeconds()[{state.range(0), state.range(1)}] = bench_timing::TimeIterations(state, state.range(0), [&] {
    for (int32_t r = 1; r <= records; ++r) {
      file.GotoRecord(r, record.get());
      record->GetField(field, value.data(), static_cast<uint32_t>(value.size()));
    }
    benchmark::DoNotOptimize(value.data());
  });
}

void Build(benchmark::State& state, int32_t chunk) {
  const auto records = static_cast<int32_t>(state.range(0));
  const auto field = static_cast<uint16_t>(state.range(1));
  CBFFile file(TheFiles().DataPath(records).c_str(), QM_IO_READ);
  QmIndex::SetBuildChunkForTesting(chunk);
  const double seconds = bench_timing::TimeIterations(state, state.range(0), [&] {
    QmIndex index(file, field, QmDefaultProgress);
    benchmark::DoNotOptimize(index.GetNumKeys());
  });
  QmIndex::SetBuildChunkForTesting(QmIndex::kBuildChunk);
  state.counters["x_walk"] = seconds / WalkSeconds()[{state.range(0), state.range(1)}];
}

void BM_ChunkedBuild(benchmark::State& state) {
  Build(state, QmIndex::kBuildChunk);
}

void BM_StraightBuild(benchmark::State& state) {
  Build(state, 0);
}

// The bytes-read baseline's seconds per iteration, by file size and field.
std::map<std::pair<int64_t, int64_t>, double>& BytesSeconds() {
  static std::map<std::pair<int64_t, int64_t>, double> seconds;
  return seconds;
}

void BM_IndexBytes(benchmark::State& state) {
  const std::string path =
      TheFiles().IndexPath(static_cast<int32_t>(state.range(0)), static_cast<uint16_t>(state.range(1)));
  std::vector<char> bytes;
  BytesSeconds()[{state.range(0), state.range(1)}] = bench_timing::TimeIterations(state, state.range(0), [&] {
    QmIO in(path.c_str(), QM_IO_READ);
    bytes.resize(static_cast<size_t>(in.GetFileSize64()));
    in.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
    benchmark::DoNotOptimize(bytes.data());
  });
}

void BM_IndexRead(benchmark::State& state) {
  const auto records = static_cast<int32_t>(state.range(0));
  const auto field = static_cast<uint16_t>(state.range(1));
  CBFFile file(TheFiles().DataPath(records).c_str(), QM_IO_READ);
  const QmField& info = file.FieldGetInfo(field);
  const double seconds = bench_timing::TimeIterations(state, state.range(0), [&] {
    QmIO in(TheFiles().IndexPath(records, field).c_str(), QM_IO_READ);
    QmIndex index(info.GetType(), static_cast<uint16_t>(info.GetLength()), records);
    index.Read(in, false);
    benchmark::DoNotOptimize(index.GetNumKeys());
  });
  state.counters["x_bytes"] = seconds / BytesSeconds()[{state.range(0), state.range(1)}];
}

void Arguments(benchmark::internal::Benchmark* benchmark) {
  for (const int64_t records : {kSmall, kLarge}) {
    for (const int64_t field : {kAge, kSite, kName}) {
      benchmark->Args({records, field});
    }
  }
  benchmark->ArgNames({"records", "field"})->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));
}

BENCHMARK(BM_FieldWalk)->Apply(Arguments);
BENCHMARK(BM_ChunkedBuild)->Apply(Arguments);
BENCHMARK(BM_StraightBuild)->Apply(Arguments);
BENCHMARK(BM_IndexBytes)->Apply(Arguments);
BENCHMARK(BM_IndexRead)->Apply(Arguments);

}  // namespace
