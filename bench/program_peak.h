// The peak resident memory of a program run alone. A benchmark program that starts a program itself cannot measure
// it (child_peak_memory.cpp says why), so the program is started through child-peak-memory, which writes its peak.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace bench_peak {

// Runs the command (the program, then its arguments) through the meter (child-peak-memory), which writes the peak
// into peakFile, with the settings (NAME=VALUE) in the environment in place of the process's own of those names:
// the program's peak resident memory in MB, or a negative number when it could not run or failed.
inline double PeakMegabytesOfRun(const std::string& meter, const std::string& peakFile,
                                 std::vector<std::string> command, const std::vector<std::string>& settings = {}) {
  command.insert(command.begin(), {meter, peakFile});
  std::vector<char*> argv;
  for (std::string& word : command) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  std::vector<std::string> variables = settings;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    bool replaced = false;
    for (const std::string& setting : settings) {
      replaced = replaced || variable.substr(0, variable.find('=') + 1) == setting.substr(0, setting.find('=') + 1);
    }
    if (!replaced) {
      variables.push_back(variable);
    }
  }
  std::vector<char*> envp;
  for (std::string& variable : variables) {
    envp.push_back(variable.data());
  }
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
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
