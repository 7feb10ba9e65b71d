// The generation time of a synthetic registry database of 10^7 cases, beside a plain write of the same number of
// bytes in the same run:
//   BM_GenerateDatabase  make-database's work into a new folder in $TMPDIR: the cases, patients, populations,
//                        summary set, rate tables, formats and database.ini (no CSV copies);
//   BM_PlainWrite        as many bytes as that folder holds, written with write(2) in 1 MiB blocks to one file.
// Each reports case records and bytes per second; their ratio is the cost of making the records through the
// library's writers against writing the bytes alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/make_database/database_generator.h"
#include "bench/bench_size.h"
#include "bench/scratch_folder.h"
#include "library/startup/qm_library.h"

namespace {

const int32_t kCases = bench_size::Scaled(10'000'000, 10'000);
constexpr uint64_t kSeed = 20240607;

std::string NewFolder() {
  return bench_scratch::MakeFolder("registry");
}

int64_t FolderBytes(const std::string& folder) {
  int64_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    bytes += static_cast<int64_t>(entry.file_size());
  }
  return bytes;
}

// The size of the generated database, measured by the first generation of the run.
int64_t databaseBytes = 0;

int64_t Generate() {
  static const bool started = [] {
    QmInitializeLibrary();
    return true;
  }();
  benchmark::DoNotOptimize(started);
  const std::string folder = NewFolder();
  synthetic_registry::RegistryDatabaseOptions options;
  options.folder = folder + "/db";
  options.cases = kCases;
  options.seed = kSeed;
  synthetic_registry::WriteRegistryDatabase(options);
  const int64_t bytes = FolderBytes(options.folder);
  std::filesystem::remove_all(folder);
  return bytes;
}

void Report(benchmark::State& state, int64_t bytes) {
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kCases, benchmark::Counter::kIsRate);
}

void BM_GenerateDatabase(benchmark::State& state) {
  for (auto _ : state) {
    databaseBytes = Generate();
  }
  Report(state, databaseBytes);
}
BENCHMARK(BM_GenerateDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainWrite(benchmark::State& state) {
  if (databaseBytes == 0) {
    databaseBytes = Generate();
  }
  const std::vector<char> block(1 << 20, 'x');
  for (auto _ : state) {
    const std::string folder = NewFolder();
    const std::string path = folder + "/plain.bin";
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (int64_t left = databaseBytes; left > 0;) {
      const ssize_t written =
          ::write(descriptor, block.data(), static_cast<size_t>(std::min<int64_t>(left, block.size())));
      if (written <= 0) {
        std::abort();
      }
      left -= written;
    }
    ::close(descriptor);
    state.PauseTiming();
    std::filesystem::remove_all(folder);
    state.ResumeTiming();
  }
  Report(state, databaseBytes);
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
