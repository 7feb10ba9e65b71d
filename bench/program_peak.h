// The peak resident memory of a program run alone. A benchmark program that starts a program itself cannot measure
// it (child_peak_memory.cpp says why), so the program is started through child-peak-memory, which writes its peak.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/spawn_arguments.h"

namespace bench_peak {

// Runs the command (the program, then its arguments) through the meter (child-peak-memory), which writes the peak
// into peakFile, with the settings (NAME=VALUE) in the environment in place of the process's own of those names:
// the program's peak resident memory in MB, or a negative number when it could not run or failed.
inline double PeakMegabytesOfRun(const std::string& meter, const std::string& peakFile,
                                 std::vector<std::string> command, const std::vector<std::string>& settings = {}) {
  command.insert(command.begin(), {meter, peakFile});
  const test_support::SpawnArguments arguments(std::move(command), settings);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, arguments.Program(), &actions, nullptr, arguments.Argv(), arguments.Envp());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return -1;
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  std::ifstream read(peakFile);
  double kilobytes = -1;
  if (!(read >> kilobytes)) {
    return -1;
  }
  return kilobytes / 1024.0;
}

}  // namespace bench_peak
