// Sequential reading of a 1 GB file through QmIO with the 64000-byte window of the CBF driver, next to a plain
// pread loop over the same file. The data file is made in $TMPDIR (or /tmp) on first use and removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_size.h"
#include "library/io/qm_io.h"

namespace {

const int64_t kFileSize = int64_t{bench_size::Scaled(1024, 4)} << 20;
constexpr int32_t kCbfWindow = 64000;

class DataFile {
 public:
  static const std::string& Path() {
    static const DataFile file;
    return file.path_;
  }

  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

 private:
  DataFile() {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/orbalux-io-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd == -1) {
      std::perror("mkstemp");
      std::abort();
    }
    path_ = pattern;
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) {
      block[i] = static_cast<char>(i * 31 + 7);
    }
    for (int64_t offset = 0; offset < kFileSize; offset += static_cast<int64_t>(block.size())) {
      if (pwrite(fd, block.data(), block.size(), offset) != static_cast<ssize_t>(block.size())) {
        std::perror("pwrite");
        std::abort();
      }
    }
    close(fd);
  }
  ~DataFile() { unlink(path_.c_str()); }

  std::string path_;
};

// The plain system loop: pread of 64000-byte pieces into the caller's buffer.
void BM_PreadLoop(benchmark::State& state) {
  const std::string& path = DataFile::Path();
  std::vector<char> buffer(static_cast<size_t>(state.range(0)));
  uint64_t checksum = 0;
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_RDONLY);
    int64_t offset = 0;
    ssize_t got = 0;
    while ((got = pread(fd, buffer.data(), buffer.size(), offset)) > 0) {
      offset += got;
      checksum += static_cast<unsigned char>(buffer[0]);
    }
    close(fd);
    benchmark::DoNotOptimize(checksum);
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_PreadLoop)->Arg(kCbfWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// QmIO with the CBF window, read sequentially in pieces of range(0) bytes (the window itself, or a record).
void BM_QmIORead(benchmark::State& state) {
  const std::string& path = DataFile::Path();
  std::vector<char> buffer(static_cast<size_t>(state.range(0)));
  uint64_t checksum = 0;
  for (auto _ : state) {
    // As the CBF driver does it: the window is set before the file is opened.
    QmIO file;
    file.SetBufferSize(kCbfWindow);
    file.Open(path.c_str(), QM_IO_READ);
    const auto count = static_cast<uint32_t>(buffer.size());
    while (file.Read(buffer.data(), count, false) > 0) {
      checksum += static_cast<unsigned char>(buffer[0]);
    }
    benchmark::DoNotOptimize(checksum);
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_QmIORead)->Arg(kCbfWindow)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
