// The server cache's costs against their plain baselines in the same run: BuildCRC32 over a 256 MB file next to a
// plain read loop of the same file in the same 256 KB blocks, and ReadBlock over a gzip bundle of 64 files of 1 MB
// next to a plain gzread of the same bundle. The files are made in $TMPDIR (or /tmp) on first use and removed at
// the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_size.h"
#include "engine/fileutil/block_stream.h"
#include "engine/fileutil/file_crc.h"

namespace {

constexpr int64_t kDataSize = int64_t{256} << 20;
const int32_t kBundleFiles = bench_size::Scaled(64, 2);
constexpr int32_t kBundleFileSize = 1 << 20;
constexpr size_t kReadBlock = 262144;

std::string TemporaryName(const char* stem) {
  const char* folder = std::getenv("TMPDIR");
  std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/" + stem + "XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd == -1) {
    std::perror("mkstemp");
    std::abort();
  }
  close(fd);
  return pattern;
}

// Bytes that compress about as well as registry data files do.
std::vector<char> Pattern(size_t size) {
  std::vector<char> bytes(size);
  uint32_t state = 12345;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245 + 12345;
    bytes[i] = static_cast<char>((state >> 16) % 16 + (i % 64 < 32 ? '0' : 'a'));
  }
  return bytes;
}

class Files {
 public:
  static const Files& Get() {
    static const Files files;
    return files;
  }
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  std::string data;
  std::string bundle;

 private:
  Files() : data(TemporaryName("orbalux-crc-")), bundle(TemporaryName("orbalux-bundle-")) {
    const std::vector<char> block = Pattern(1 << 20);
    FILE* out = std::fopen(data.c_str(), "wb");
    for (int64_t written = 0; written < kDataSize; written += static_cast<int64_t>(block.size())) {
      std::fwrite(block.data(), 1, block.size(), out);
    }
    std::fclose(out);
    gzFile gz = gzopen(bundle.c_str(), "wb");
    for (int32_t i = 0; i < kBundleFiles; ++i) {
      const std::string name = "data\\file" + std::to_string(i) + ".cbf";
      WriteBlock(gz, name.data(), static_cast<int32_t>(name.size()));
      WriteBlock(gz, block.data(), kBundleFileSize);
    }
    gzclose(gz);
  }
  ~Files() {
    unlink(data.c_str());
    unlink(bundle.c_str());
  }
};

void BM_PlainReadLoop(benchmark::State& state) {
  const Files& files = Files::Get();  // made before the timing starts
  std::vector<char> buffer(kReadBlock);
  for (auto _ : state) {
    const int fd = open(files.data.c_str(), O_RDONLY);
    int64_t total = 0;
    for (ssize_t count; (count = read(fd, buffer.data(), buffer.size())) > 0;) {
      total += count;
    }
    close(fd);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * kDataSize);
}
BENCHMARK(BM_PlainReadLoop)->Unit(benchmark::kMillisecond);

void BM_BuildCRC32(benchmark::State& state) {
  const Files& files = Files::Get();  // made before the timing starts
  for (auto _ : state) {
    benchmark::DoNotOptimize(BuildCRC32(0, files.data.c_str()));
  }
  state.SetBytesProcessed(state.iterations() * kDataSize);
}
BENCHMARK(BM_BuildCRC32)->Unit(benchmark::kMillisecond);

void BM_PlainGzread(benchmark::State& state) {
  const Files& files = Files::Get();  // made before the timing starts
  std::vector<char> buffer(kReadBlock);
  for (auto _ : state) {
    gzFile gz = gzopen(files.bundle.c_str(), "rb");
    int64_t total = 0;
    for (int count; (count = gzread(gz, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0;) {
      total += count;
    }
    gzclose(gz);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kBundleFiles} * kBundleFileSize);
}
BENCHMARK(BM_PlainGzread)->Unit(benchmark::kMillisecond);

void BM_ReadBlock(benchmark::State& state) {
  const Files& files = Files::Get();  // made before the timing starts
  std::vector<char> name;
  std::vector<char> contents;
  for (auto _ : state) {
    const QmGzipFile gz(gzopen(files.bundle.c_str(), "rb"));
    int64_t total = 0;
    while (ReadBlock(gz.get(), name) != 0) {
      total += ReadBlock(gz.get(), contents, true);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kBundleFiles} * kBundleFileSize);
}
BENCHMARK(BM_ReadBlock)->Unit(benchmark::kMillisecond);

}  // namespace
