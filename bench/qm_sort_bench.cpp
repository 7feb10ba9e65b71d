// The external merge sort of 10^7 fixed-length records of 16 bytes (an 8-byte key, most significant byte first, and an
// 8-byte payload) from memory to memory through run files in $TMPDIR, with 8 run files and the heap sizes of the case
// listing (1,024 records) and of a larger table sort (65,536 records):
//   BM_StdSort  the baseline: std::sort of the same records in memory;
//   BM_QmSort   the external sort; "x_std_sort" is its time over std::sort's in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "library/core/qm_progress.h"
#include "library/files/qm_sort.h"

namespace {

const int32_t kRecords = bench_size::Scaled(10'000'000, 10'000);
constexpr int32_t kRecordLength = 16;

struct Record {
  unsigned char bytes[kRecordLength];
  bool operator<(const Record& other) const { return std::memcmp(bytes, other.bytes, 8) < 0; }
};

const std::vector<Record>& Input() {
  static const std::vector<Record> records = [] {
    std::vector<Record> made(kRecords);
    std::mt19937_64 random(42);
    for (Record& record : made) {
      const uint64_t key = random();
      const uint64_t payload = random();
      std::memcpy(record.bytes, &key, 8);
      std::memcpy(record.bytes + 8, &payload, 8);
    }
    return made;
  }();
  return records;
}

double theStdSortSeconds = 0;

class KeyCriterion : public QmSortCriterion {
 public:
  bool IsEqual(const void* a, const void* b) const override { return std::memcmp(a, b, 8) == 0; }
  bool IsLess(const void* a, const void* b) const override { return std::memcmp(a, b, 8) < 0; }
  bool IsGreater(const void* a, const void* b) const override { return std::memcmp(a, b, 8) > 0; }
  std::unique_ptr<QmSortCriterion> Clone() const override { return std::make_unique<KeyCriterion>(); }
};

class MemoryInput : public QmSortInput {
 public:
  explicit MemoryInput(const std::vector<Record>& records) : records_(records) {}
  bool IsAtEnd() override { return next_ == records_.size(); }
  void GetNextRecord(void* buffer) override { std::memcpy(buffer, records_[next_++].bytes, kRecordLength); }
  int32_t GetNumRecords() override { return static_cast<int32_t>(records_.size()); }
  int32_t GetRecordLength() override { return kRecordLength; }
  void Rewind() override { next_ = 0; }

 private:
  const std::vector<Record>& records_;
  size_t next_ = 0;
};

class MemoryOutput : public QmSortOutput {
 public:
  explicit MemoryOutput(std::vector<Record>& records) : records_(records) {}
  void PutNextRecord(int32_t, const void* buffer) override {
    std::memcpy(records_[next_++].bytes, buffer, kRecordLength);
  }
  void Finish() override {}

 private:
  std::vector<Record>& records_;
  size_t next_ = 0;
};

void BM_StdSort(benchmark::State& state) {
  std::vector<Record> records;
  theStdSortSeconds = bench_timing::TimeIterations(state, kRecords, [&] {
    records = Input();
    std::sort(records.begin(), records.end());
    benchmark::DoNotOptimize(records.data());
  });
}
BENCHMARK(BM_StdSort)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));

void BM_QmSort(benchmark::State& state) {
  std::vector<Record> sorted(kRecords);
  KeyCriterion criterion;
  const double seconds = bench_timing::TimeIterations(state, kRecords, [&] {
    QmSort sort(criterion, nullptr, 8, static_cast<int32_t>(state.range(0)), 8 * 1024000);
    MemoryInput input(Input());
    MemoryOutput output(sorted);
    sort.Sort(input, output, QmDefaultProgress);
    benchmark::DoNotOptimize(sorted.data());
  });
  if (!std::is_sorted(sorted.begin(), sorted.end())) {
    state.SkipWithError("the output is not sorted");
  }
  state.counters["x_std_sort"] = seconds / theStdSortSeconds;
}
BENCHMARK(BM_QmSort)
    ->Arg(1024)
    ->Arg(65536)
    ->ArgName("heap")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_size::Iterations(2));

}  // namespace
