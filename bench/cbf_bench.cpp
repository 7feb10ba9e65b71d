// The record walk of every calculation over a CBF data file of 10^7 records of 100 bytes and 20 fields (Number
// fields with divisors, packed bit strings, Alpha fields), generated once into $TMPDIR:
//   BM_PlainRead       the file read start to end with read(2) in 1 MiB blocks: the bound any walk works against;
//   BM_StreamRead      the file read start to end through the driver's stream (QmIO) in 64000-byte pieces;
//   BM_RecordWalk      GotoRecord of every record in turn, nothing taken from the records;
//   BM_GetFieldsWalk   the calculation's walk: every record in turn, 10 fields taken with one GetFields each;
//   BM_SelectionWalk   the same walk through the file's navigation over its selection (all records selected);
//   BM_ColumnWalk      the record loop's walk: the selection read in batches of runs of selected records and the same
//                      10 fields decoded column by column (CBFBatchReader, CBFColumnDecoder).
// Each reports bytes and records per second. The file stays in the page cache between runs (a first walk warms it).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_size.h"
#include "bench/scratch_folder.h"
#include "library/drivers/cbf_batch_reader.h"
#include "library/drivers/cbf_column_decoder.h"
#include "library/drivers/cbf_file.h"
#include "library/drivers/cbf_rec.h"
#include "library/io/qm_io.h"
#include "library/startup/qm_library.h"

namespace {

const int32_t kRecords = bench_size::Scaled(10'000'000, 10'000);

struct BenchField {
  const char* name;
  char type;
  int16_t length;
  int16_t numberOfBits;
  int32_t divisor;
};

// 8 Number fields, 8 bit strings in 4 words, 4 Alpha fields: 32 + 8 + 60 = 100 bytes.
constexpr BenchField kFields[] = {
    {"AGE", 'N', 4, 0, 1},   {"WEIGHT", 'N', 4, 0, 10}, {"DOSE", 'N', 4, 0, 100},   {"YEAR", 'N', 4, 0, 1},
    {"COUNT", 'N', 4, 0, 0}, {"RATE", 'N', 4, 0, 1000}, {"INCOME", 'N', 4, 0, 100}, {"SCORE", 'N', 4, 0, 10},
    {"SEX", 'U', 2, 1, 0},   {"RACE", 'U', 2, 4, 0},    {"STAGE", 'S', 2, 3, 0},    {"GRADE", 'S', 2, 3, 0},
    {"SITE", 'U', 2, 10, 0}, {"HIST", 'U', 2, 14, 0},   {"LATERAL", 'S', 2, 2, 0},  {"BEHAV", 'U', 2, 3, 0},
    {"NAME", 'A', 30, 0, 0}, {"CITY", 'A', 16, 0, 0},   {"CASEID", 'A', 10, 0, 0},  {"NOTE", 'A', 4, 0, 0},
};
// The fields a calculation takes from every record.
constexpr uint16_t kWalkFields[] = {0, 1, 2, 3, 5, 8, 9, 10, 12, 13, CBFRec::kEndOfFields};

// The generated file, made on first use and removed at exit.
class BenchFile {
 public:
  BenchFile() {
    QmInitializeLibrary();
    folder_ = bench_scratch::MakeFolder("cbf");
    Generate();
  }
  ~BenchFile() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::string DataPath() const { return folder_ + "/cases.cbf"; }
  int64_t Bytes() const { return static_cast<int64_t>(std::filesystem::file_size(DataPath())); }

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
      fields.push_back(field.release());
    }
    CBFFile creator;
    creator.PackFields(fields);
    // Number fields keep their divisor, COUNT none.
    dynamic_cast<CBFField&>(*fields[4]).SetDivisor(0);
    creator.Create((folder_ + "/cases").c_str(), fields, 0, false);

    CBFFile file(DataPath().c_str(), QM_IO_READ | QM_IO_WRITE);
    std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
    uint32_t state = 12345;
    const auto next = [&state](uint32_t range) {
      state = state * 1103515245u + 12345u;
      return (state >> 8) % range;
    };
    for (int32_t n = 1; n <= kRecords; ++n) {
      record->PutNumber(0, next(100));
      record->PutNumber(1, next(15000) / 10.0);
      record->PutNumber(2, next(100000) / 100.0 - 500);
      record->PutNumber(3, 1975 + next(50));
      record->PutNumber(4, n);
      record->PutNumber(5, next(1000000) / 1000.0);
      record->PutNumber(6, next(10000000) / 100.0);
      record->PutNumber(7, next(1000) / 10.0);
      record->PutUnsignedShort(8, static_cast<uint16_t>(next(2)));
      record->PutUnsignedShort(9, static_cast<uint16_t>(next(16)));
      record->PutShort(10, static_cast<int16_t>(next(8)));
      record->PutShort(11, static_cast<int16_t>(next(8)));
      record->PutUnsignedShort(12, static_cast<uint16_t>(next(1024)));
      record->PutUnsignedShort(13, static_cast<uint16_t>(next(16384)));
      record->PutShort(14, static_cast<int16_t>(next(4)));
      record->PutUnsignedShort(15, static_cast<uint16_t>(next(8)));
      record->PutAlpha(16, "SURNAME, GIVEN NAME");
      record->PutAlpha(17, "SOMEWHERE");
      record->PutAlpha(18, std::to_string(n).c_str());
      record->PutAlpha(19, "NOTE");
      file.DataAppend(*record);
    }
    file.Close();
  }

  std::string folder_;
};

BenchFile& TheFile() {
  static BenchFile file;
  return file;
}

void Report(benchmark::State& state, int64_t bytes) {
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
}

void BM_PlainRead(benchmark::State& state) {
  const BenchFile& file = TheFile();
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    const int descriptor = ::open(file.DataPath().c_str(), O_RDONLY);
    int64_t total = 0;
    for (ssize_t got; (got = ::read(descriptor, buffer.data(), buffer.size())) > 0;) {
      total += got;
    }
    ::close(descriptor);
    benchmark::DoNotOptimize(total);
  }
  Report(state, file.Bytes());
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinWarmUpTime(bench_size::Seconds(1.0));

void BM_StreamRead(benchmark::State& state) {
  const BenchFile& file = TheFile();
  std::vector<char> buffer(CBFFile::kStreamBufferSize);
  for (auto _ : state) {
    QmIO stream;
    stream.SetBufferSize(CBFFile::kStreamBufferSize);
    stream.Open(file.DataPath().c_str(), QM_IO_READ);
    int64_t total = 0;
    for (uint32_t got; (got = stream.ReadFrom(total, buffer.data(), CBFFile::kStreamBufferSize, false)) > 0;) {
      total += got;
    }
    benchmark::DoNotOptimize(total);
  }
  Report(state, file.Bytes());
}
BENCHMARK(BM_StreamRead)->Unit(benchmark::kMillisecond);

void BM_RecordWalk(benchmark::State& state) {
  const BenchFile& file = TheFile();
  CBFFile cbf(file.DataPath().c_str(), QM_IO_READ);
  for (auto _ : state) {
    for (int32_t n = 1; n <= kRecords; ++n) {
      cbf.GotoRecord(n);
    }
    benchmark::ClobberMemory();
  }
  Report(state, file.Bytes());
}
BENCHMARK(BM_RecordWalk)->Unit(benchmark::kMillisecond);

// The calculation's targets: numbers into 32-bit integers and doubles, bit strings into 16- and 32-bit integers.
struct WalkTargets {
  int32_t integers[10] = {};
  double doubles[10] = {};
  int16_t shorts[10] = {};
  CBFFieldTarget targets[10];

  WalkTargets() {
    for (int i = 0; i < 10; ++i) {
      if (i == 1 || i == 2 || i == 4) {
        targets[i].number = &doubles[i];
      } else if (i == 6 || i == 7) {
        targets[i].shortValue = &shorts[i];
      } else {
        targets[i].longValue = &integers[i];
      }
    }
  }
  int64_t Sum() const { return integers[0] + integers[9] + shorts[6]; }
};

void BM_GetFieldsWalk(benchmark::State& state) {
  const BenchFile& file = TheFile();
  CBFFile cbf(file.DataPath().c_str(), QM_IO_READ);
  const auto& record = dynamic_cast<const CBFRec&>(*cbf.GetCurrentRecord());
  WalkTargets walk;
  int64_t checksum = 0;
  for (auto _ : state) {
    for (int32_t n = 1; n <= kRecords; ++n) {
      cbf.GotoRecord(n);
      record.GetFields(walk.targets, kWalkFields);
      checksum += walk.Sum();
    }
    benchmark::DoNotOptimize(checksum);
    benchmark::DoNotOptimize(walk.doubles);
  }
  Report(state, file.Bytes());
}
BENCHMARK(BM_GetFieldsWalk)->Unit(benchmark::kMillisecond);

void BM_SelectionWalk(benchmark::State& state) {
  const BenchFile& file = TheFile();
  CBFFile cbf(file.DataPath().c_str(), QM_IO_READ);
  const auto& record = dynamic_cast<const CBFRec&>(*cbf.GetCurrentRecord());
  WalkTargets walk;
  int64_t checksum = 0;
  for (auto _ : state) {
    for (int32_t n = cbf.GotoFirstRecord(); n != 0; n = cbf.NextRecord()) {
      record.GetFields(walk.targets, kWalkFields);
      checksum += walk.Sum();
    }
    benchmark::DoNotOptimize(checksum);
    benchmark::DoNotOptimize(walk.doubles);
  }
  Report(state, file.Bytes());
}
BENCHMARK(BM_SelectionWalk)->Unit(benchmark::kMillisecond);

void BM_ColumnWalk(benchmark::State& state) {
  const BenchFile& file = TheFile();
  CBFFile cbf(file.DataPath().c_str(), QM_IO_READ);
  // The walk's targets by type: numbers 1, 2 and 4 into doubles, bit strings 6 and 7 into 16 bits, the rest 32 bits.
  std::vector<CBFColumn> columns;
  for (size_t i = 0; kWalkFields[i] != CBFRec::kEndOfFields; ++i) {
    const CBFColumnType type = i == 1 || i == 2 || i == 4 ? CBFColumnType::kDouble
                               : i == 6 || i == 7         ? CBFColumnType::kInt16
                                                          : CBFColumnType::kInt32;
    columns.push_back({kWalkFields[i], type});
  }
  const CBFColumnDecoder decoder(cbf, columns);
  CBFBatchReader reader(cbf);
  std::vector<std::vector<double>> storage(columns.size(), std::vector<double>(reader.GetCapacity()));
  std::vector<void*> outputs;
  for (std::vector<double>& column : storage) {
    outputs.push_back(column.data());
  }
  int64_t checksum = 0;
  for (auto _ : state) {
    reader.Rewind();
    for (int32_t count; (count = reader.Next()) > 0;) {
      decoder.Decode(reader.GetRecords(), count, outputs.data());
      checksum += static_cast<const int32_t*>(outputs[0])[count - 1];
    }
    benchmark::DoNotOptimize(checksum);
  }
  Report(state, file.Bytes());
}
BENCHMARK(BM_ColumnWalk)->Unit(benchmark::kMillisecond);

}  // namespace
