/*
 * Turns each action or question into one run of xdotool and waits for it to exit, so calls take
 * effect in the order they are made. Actions report success as exit status 0, while the two window
 * questions go through Line, which captures standard output. Nothing is kept between calls.
 */
#include "tests/apps/orbalux_user/x_user.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tests/support/spawn_arguments.h"

namespace x_user {
namespace {

constexpr const char* kTool = "xdotool";

// Runs xdotool with the words; its exit status, or -1 when it could not start. Its output goes to output when given.
int Run(const std::vector<std::string>& words, std::string* output = nullptr) {
  std::vector<std::string> command{kTool};
  command.insert(command.end(), words.begin(), words.end());
  const test_support::SpawnArguments arguments(command, {});
  // Both ends stay -1 when no output is wanted or pipe2 fails, which skips the closes and the
  // reading below.
  int pipe[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output != nullptr && pipe2(pipe, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
  }
  pid_t process = -1;
  const int spawned = posix_spawnp(&process, kTool, &actions, nullptr, arguments.Argv(), arguments.Envp());
  posix_spawn_file_actions_destroy(&actions);
  // While this copy of the write end is open, the read loop would never see the end of the output.
  if (pipe[1] >= 0) {
    close(pipe[1]);
  }
  if (pipe[0] >= 0) {
    char buffer[256];
    // Reads to the end before waiting: a child blocked on a full pipe would never exit.
    for (ssize_t got = read(pipe[0], buffer, sizeof buffer); got > 0; got = read(pipe[0], buffer, sizeof buffer)) {
      output->append(buffer, static_cast<size_t>(got));
    }
    close(pipe[0]);
  }
  int status = 0;
  // After a failed spawn there is no child to wait for, and waitpid with -1 would take any other
  // child.
  if (spawned != 0 || waitpid(process, &status, 0) != process) {
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The one line xdotool answers, without its line end; empty when it failed.
std::string Line(const std::vector<std::string>& words) {
  std::string line;
  if (Run(words, &line) != 0) {
    return {};
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.pop_back();
  }
  return line;
}

}  // namespace

std::string Unavailable() {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    std::error_code ignored;
    if (!folder.empty() && std::filesystem::exists(std::filesystem::path(folder) / kTool, ignored)) {
      return {};
    }
  }
  return "xdotool, which types and clicks at the X server, is missing (scripts/install-deps installs it)";
}

bool Keys(const std::vector<std::string>& chords) {
  std::vector<std::string> words{"key", "--delay", "80"};
  words.insert(words.end(), chords.begin(), chords.end());
  return Run(words) == 0;
}

bool Click(int x, int y) {
  // With --sync the click waits until the pointer has moved.
  return Run({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"}) == 0;
}

bool DoubleClick(int x, int y) {
  return Run({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "--repeat", "2", "1"}) == 0;
}

bool Text(const std::string& text) {
  return Run({"type", "--delay", "20", text}) == 0;
}

std::string ActiveWindowTitle() {
  // Chained in one run, getwindowname takes the window getactivewindow found, and only the name is
  // printed.
  return Line({"getactivewindow", "getwindowname"});
}

std::string ActiveWindowId() {
  return Line({"getactivewindow"});
}

}  // namespace x_user
