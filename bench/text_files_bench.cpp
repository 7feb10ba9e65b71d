// The record walk over text data files: a fixed-column .txd file of 10^6 lines of 72 bytes and its gzip-compressed
// copy, generated once into $TMPDIR, each walked record by record with 10 fields taken from every record, beside
// a plain read of the same bytes in the same run:
//   BM_PlainTxdRead   the .txd read start to end with read(2) in 1 MiB blocks (the baseline of BM_TxdWalk);
//   BM_TxdWalk        TXDFile opened, GotoRecord of every record, 10 fields each; reports x_plain_read;
//   BM_PlainGzRead    the .gz decompressed start to end with zlib's gzread in 64 KiB blocks (the baseline of
//                     BM_GzipWalk);
//   BM_GzipWalk       GZipFile opened (which decompresses the data once to count the records) and every record
//                     read in order, 10 fields each; reports x_gzread.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "bench/scratch_folder.h"
#include "library/drivers/gzip_file.h"
#include "library/drivers/txd_file.h"
#include "library/files/qm_file_record.h"
#include "library/files/qm_flag_type.h"
#include "library/formats/qm_filter.h"
#include "library/io/qm_io_interface.h"

namespace {

const int32_t kRecords = bench_size::Scaled(1'000'000, 5'000);
constexpr int32_t kRecordLength = 70;

// ID I 8, AGE S 3, SEX L 1, SITE A 4, STAGE U 2, YEAR I 4, WEIGHT N 7.1, DOSE N 8.2, NAME A 20, COUNTY W 5; then
// 8 columns of no field.
const char* const kDescriptorFields =
    "[Field1]\nFieldName=ID\nType=I\nLength=8\nByteOffset=0\n\n"
    "[Field2]\nFieldName=AGE\nType=S\nLength=3\nByteOffset=8\n\n"
    "[Field3]\nFieldName=SEX\nType=L\nLength=1\nByteOffset=11\n\n"
    "[Field4]\nFieldName=SITE\nType=A\nLength=4\nByteOffset=12\n\n"
    "[Field5]\nFieldName=STAGE\nType=U\nLength=2\nByteOffset=16\n\n"
    "[Field6]\nFieldName=YEAR\nType=I\nLength=4\nByteOffset=18\n\n"
    "[Field7]\nFieldName=WEIGHT\nType=N\nLength=7\nByteOffset=22\nPrecision=1\n\n"
    "[Field8]\nFieldName=DOSE\nType=N\nLength=8\nByteOffset=29\nPrecision=2\n\n"
    "[Field9]\nFieldName=NAME\nType=A\nLength=20\nByteOffset=37\n\n"
    "[Field10]\nFieldName=COUNTY\nType=W\nLength=5\nByteOffset=57\n\n";

class BenchFiles {
 public:
  BenchFiles() {
    QmInitializeFlagTypeRegistry();
    QmFilter::InitializeRegistry();
    folder_ = bench_scratch::MakeFolder("text");
    Generate();
  }
  ~BenchFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::string TxdPath() const { return folder_ + "/cases.txd"; }
  std::string GzPath() const { return folder_ + "/packed.gz"; }

 private:
  void Generate() {
    std::string lines;
    lines.reserve(static_cast<size_t>(kRecords) * (kRecordLength + 2));
    uint32_t state = 12345;
    const auto next = [&state](uint32_t range) {
      state = state * 1103515245u + 12345u;
      return (state >> 8) % range;
    };
    char line[kRecordLength + 3];
    // The record number fills its 8 columns.
    for (int32_t n = 1; n <= kRecords && n < 100'000'000; ++n) {
      std::snprintf(line, sizeof line, "%-8d%-3u%-1u%-4s%-2u%-4u%-7.1f%-8.2f%-20s%-5u        \r\n", n, next(100),
                    next(2), "C509", next(5), 1975 + next(50), next(15000) / 10.0, next(100000) / 100.0,
                    "SURNAME, GIVEN", next(99999));
      lines.append(line, kRecordLength + 2);
    }
    std::ofstream(TxdPath(), std::ios::binary).write(lines.data(), static_cast<std::streamsize>(lines.size()));
    gzFile packed = gzopen(GzPath().c_str(), "wb");
    gzwrite(packed, lines.data(), static_cast<unsigned>(lines.size()));
    gzclose(packed);
    for (const char* name : {"/cases.qds", "/packed.qds"}) {
      std::ofstream(folder_ + name) << "[FileInfo]\nRecordLength=" << kRecordLength << "\nNumberOfFields=10\n\n"
                                    << kDescriptorFields;
    }
  }

  std::string folder_;
};

BenchFiles& TheFiles() {
  static BenchFiles files;
  return files;
}

double thePlainTxdSeconds = 0;
double thePlainGzSeconds = 0;

// The 10 fields of a record, folded into a checksum.
double TakeFields(const QmFileRecord& record) {
  char site[5];
  char name[21];
  double sum = record.GetLong(0) + record.GetShort(1) + (record.GetBoolean(2) ? 1 : 0) + record.GetUnsignedShort(4) +
               record.GetLong(5) + record.GetNumber(6) + record.GetNumber(7) + record.GetUnsignedLong(9);
  sum += record.GetAlpha(3, site, sizeof site, true)[0] + record.GetAlpha(8, name, sizeof name, true)[0];
  return sum;
}

void BM_PlainTxdRead(benchmark::State& state) {
  const std::string path = TheFiles().TxdPath();
  std::vector<char> buffer(1 << 20);
  thePlainTxdSeconds = bench_timing::TimeIterations(state, kRecords, [&] {
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    int64_t total = 0;
    for (ssize_t got; (got = ::read(descriptor, buffer.data(), buffer.size())) > 0;) {
      total += got;
    }
    ::close(descriptor);
    benchmark::DoNotOptimize(total);
  });
}
BENCHMARK(BM_PlainTxdRead)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(5));

void BM_TxdWalk(benchmark::State& state) {
  const std::string path = TheFiles().TxdPath();
  const double seconds = bench_timing::TimeIterations(state, kRecords, [&] {
    TXDFile file(path.c_str(), QM_IO_READ);
    double sum = 0;
    for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
      file.GotoRecord(n);
      sum += TakeFields(*file.GetCurrentRecord());
    }
    benchmark::DoNotOptimize(sum);
  });
  state.counters["x_plain_read"] = seconds / thePlainTxdSeconds;
}
BENCHMARK(BM_TxdWalk)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));

void BM_PlainGzRead(benchmark::State& state) {
  const std::string path = TheFiles().GzPath();
  std::vector<char> buffer(1 << 16);
  thePlainGzSeconds = bench_timing::TimeIterations(state, kRecords, [&] {
    gzFile packed = gzopen(path.c_str(), "rb");
    int64_t total = 0;
    for (int got; (got = gzread(packed, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0;) {
      total += got;
    }
    gzclose(packed);
    benchmark::DoNotOptimize(total);
  });
}
BENCHMARK(BM_PlainGzRead)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));

void BM_GzipWalk(benchmark::State& state) {
  const std::string path = TheFiles().GzPath();
  const double seconds = bench_timing::TimeIterations(state, kRecords, [&] {
    GZipFile file(path.c_str(), QM_IO_READ);
    double sum = 0;
    for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
      file.GotoRecord(n);
      sum += TakeFields(*file.GetCurrentRecord());
    }
    benchmark::DoNotOptimize(sum);
  });
  state.counters["x_gzread"] = seconds / thePlainGzSeconds;
}
BENCHMARK(BM_GzipWalk)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));

}  // namespace
