// The resident memory of this process, as Linux reports it in /proc/self/status, for the benchmarks that measure the
// memory a step takes inside the benchmark's own process.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace bench_memory {

// A line's number of KiB in this process's status ("VmRSS:" what it holds now, "VmHWM:" its peak), -1 when it has
// none.
inline int64_t StatusKib(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key, 0) == 0) {
      return std::stoll(line.substr(key.size()));
    }
  }
  return -1;
}

// The peak ("VmHWM:") starts again from what the process holds now.
inline void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace bench_memory
