/*
 * Starts run-session with its output and errors on pipes and finds out where it waits by polling
 * files under /proc. A test makes the pipes, may fill one so that the child blocks on it, starts
 * the child, waits for a known point, and then drains the pipes and collects the exit status. The
 * waits that return nothing also return when their tries run out, so a return alone does not prove
 * that the point was reached. An exit status can be collected once per child, since waiting for it
 * reaps the process.
 */
#include "tests/apps/run_session/run_session_child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <future>
#include <sstream>
#include <thread>
#include <utility>

#include "tests/support/spawn_arguments.h"

namespace run_session_test {

Pipe::Pipe() {
  int ends[2];
  // Close-on-exec keeps these descriptors out of spawned programs; a stray copy of a write end
  // would hold back the end of file that Drain waits for.
  EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
  read_ = ends[0];
  write_ = ends[1];
}

Pipe::~Pipe() {
  CloseWrite();
  close(read_);
}

void Pipe::CloseWrite() {
  if (write_ != -1) {
    close(write_);
    write_ = -1;
  }
}

void Pipe::Fill() {
  ASSERT_GE(fcntl(write_, F_SETPIPE_SZ, kPipeSize), kPipeSize);
  const int flags = fcntl(write_, F_GETFL);
  // Without O_NONBLOCK the loop below would block on the full pipe instead of ending with an
  // error.
  fcntl(write_, F_SETFL, flags | O_NONBLOCK);
  const std::string filler(kPipeSize, '#');
  while (write(write_, filler.data(), filler.size()) > 0) {
  }
  // The flag belongs to the open pipe end, which a child's duplicate shares, so leaving it set
  // would make the child's writes fail rather than wait.
  fcntl(write_, F_SETFL, flags);
}

std::string Pipe::Drain() const {
  std::string text;
  char buffer[4096];
  // A read gives 0 only when no write end is open, the test's own included, so CloseWrite has to
  // come first.
  for (ssize_t got; (got = read(read_, buffer, sizeof buffer)) != 0;) {
    if (got > 0) {
      text.append(buffer, static_cast<size_t>(got));
    } else if (errno != EINTR) {
      break;
    }
  }
  return text;
}

std::string Pipe::TakeWaiting() const {
  const int flags = fcntl(read_, F_GETFL);
  fcntl(read_, F_SETFL, flags | O_NONBLOCK);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(read_, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(got));
  }
  fcntl(read_, F_SETFL, flags);
  return text;
}

pid_t Start(const std::vector<std::string>& arguments, const std::string& temporary, int output, int errors) {
  std::vector<std::string> words = {RUN_SESSION_PROGRAM};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const test_support::SpawnArguments spawned(std::move(words), {"TMPDIR=" + temporary});
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicates stay open across the exec, unlike the close-on-exec originals.
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, spawned.Program(), &actions, nullptr, spawned.Argv(), spawned.Envp()), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

pid_t Start(const std::vector<std::string>& arguments, const std::string& temporary, Pipe& output, Pipe& errors) {
  const pid_t pid = Start(arguments, temporary, output.WriteEnd(), errors.WriteEnd());
  output.CloseWrite();
  errors.CloseWrite();
  return pid;
}

std::string ProcText(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return {};
  }
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return got < 0 ? std::string() : text;
}

int ExitStatus(pid_t pid) {
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ExitStatusWithin(pid_t pid, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      // Reaps the killed child, so that no zombie is left.
      waitpid(pid, &status, 0);
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool IsPoll(const std::string& call) {
  return call.rfind(std::to_string(SYS_poll) + " ", 0) == 0 || call.rfind(std::to_string(SYS_ppoll) + " ", 0) == 0;
}

bool WaitForWriteTo(pid_t pid, int descriptor) {
  // The line starts with the call's number and its first argument in hexadecimal: on x86-64, a
  // write to descriptor 1 begins "1 0x1 ". The closing space keeps 0x1 from matching 0x10.
  const std::string expected = std::to_string(SYS_write) + " 0x" + std::to_string(descriptor) + " ";
  for (int i = 0; i < 1000; ++i) {
    const std::string call = ProcText("/proc/" + std::to_string(pid) + "/syscall");
    if (call.rfind(expected, 0) == 0 || IsPoll(call)) {
      return true;
    }
    if (call.empty()) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void WaitForPoll(pid_t pid) {
  const std::string process = "/proc/" + std::to_string(pid);
  for (int i = 0; i < 3000; ++i) {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(process + "/task", error)) {
      if (IsPoll(ProcText(task.path().string() + "/syscall"))) {
        return;
      }
    }
    if (error) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void WaitUntilStopSignalsHeld(pid_t pid) {
  // Signal n is bit n - 1 of the mask: SIGINT (2) gives 0x2 and SIGTERM (15) gives 0x4000, so both
  // bits of 0x4002 must be set.
  const uint64_t held = (uint64_t{1} << (SIGINT - 1)) | (uint64_t{1} << (SIGTERM - 1));
  const std::string status = "/proc/" + std::to_string(pid) + "/status";
  for (int i = 0; i < 100000; ++i) {
    const std::string text = ProcText(status);
    const size_t line = text.find("SigBlk:");
    if (line == std::string::npos) {
      return;
    }
    std::istringstream mask(text.substr(line + 7));
    uint64_t blocked = 0;
    mask >> std::hex >> blocked;
    if ((blocked & held) == held) {
      return;
    }
    std::this_thread::yield();
  }
}

void WaitUntilStopTaken(pid_t pid) {
  const std::string process = "/proc/" + std::to_string(pid);
  const std::string waiting = std::to_string(SYS_rt_sigtimedwait) + " ";
  for (int i = 0; i < 1000; ++i) {
    // Read before the threads are looked at: in the other order, a thread seen waiting before the
    // signal came could pass for one that had already handled it.
    const std::string status = ProcText(process + "/status");
    const size_t shared = status.find("ShdPnd:");
    // Skips zeros and blanks; reaching the line's end means an empty mask, while 0000000000004000
    // stops at the 4 and counts as pending.
    const bool pending =
        shared != std::string::npos && status.find_first_not_of("0\t ", shared + 7) != status.find('\n', shared);
    bool inSigwait = false;
    std::error_code error;
    for (std::filesystem::directory_iterator task(process + "/task", error);
         !error && task != std::filesystem::directory_iterator(); task.increment(error)) {
      inSigwait = inSigwait || ProcText(task->path().string() + "/syscall").rfind(waiting, 0) == 0;
    }
    if (status.empty() || (!pending && inSigwait)) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

Finished RunToEnd(const std::vector<std::string>& arguments, const std::string& temporary) {
  Pipe output;
  Pipe errors;
  const pid_t pid = Start(arguments, temporary, output, errors);
  // Both pipes are drained at once, because a child blocked on a full output pipe would never
  // close the errors pipe.
  std::future<std::string> printed = std::async(std::launch::async, [&] { return output.Drain(); });
  Finished finished;
  finished.errors = errors.Drain();
  finished.output = printed.get();
  finished.status = ExitStatus(pid);
  return finished;
}

}  // namespace run_session_test
