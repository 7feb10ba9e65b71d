#include "tests/support/ui/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

namespace {

// How long the server and the window manager may take to come up.
constexpr std::chrono::seconds kStartWait(20);
constexpr auto kPollStep = std::chrono::milliseconds(20);

// Starts the program with the arguments (searched for in PATH) and the environment variables added, its output
// discarded and keepOpen left open in it; it is killed when this process ends. -1 when no process could be made.
pid_t Spawn(const std::vector<std::string>& arguments, int keepOpen = -1,
            const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child != 0) {
    return child;
  }
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) {
    _exit(1);
  }
  const int null = open("/dev/null", O_RDWR);
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    dup2(null, stream);
  }
  for (int fd = STDERR_FILENO + 1; fd < 256; ++fd) {
    if (fd != keepOpen) {
      close(fd);
    }
  }
  for (const auto& [name, value] : environment) {
    setenv(name.c_str(), value.c_str(), 1);
  }
  execvp(argv[0], argv.data());
  _exit(127);
}

void End(pid_t& process) {
  if (process > 0) {
    kill(process, SIGTERM);
    waitpid(process, nullptr, 0);
    process = -1;
  }
}

// Whether the process has ended (and then it is reaped).
bool Ended(pid_t& process) {
  if (process > 0 && waitpid(process, nullptr, WNOHANG) == process) {
    process = -1;
  }
  return process <= 0;
}

}  // namespace

TVirtualDisplay::TVirtualDisplay(const std::string& folder) {
  StartServer();
  if (failure_.empty()) {
    StartWindowManager(folder);
  }
  if (!failure_.empty()) {
    End(windowManager_);
    End(server_);
    name_.clear();
  }
}

TVirtualDisplay::~TVirtualDisplay() {
  End(windowManager_);
  End(server_);
}

// The server picks the first free display and writes its number, once it takes connections, into a pipe.
void TVirtualDisplay::StartServer() {
  int pipe[2];
  if (pipe2(pipe, O_CLOEXEC) != 0) {
    failure_ = "no pipe for the X server's display number";
    return;
  }
  fcntl(pipe[1], F_SETFD, 0);
  server_ = Spawn({"Xvfb", "-displayfd", std::to_string(pipe[1]), "-screen", "0", "1600x1000x24", "-dpi", "96",
                   "-nolisten", "tcp", "-noreset"},
                  pipe[1]);
  close(pipe[1]);
  std::string number;
  pollfd readable{pipe[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + kStartWait;
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline &&
         poll(&readable, 1, static_cast<int>(kPollStep.count())) >= 0) {
    char buffer[16];
    if ((readable.revents & (POLLIN | POLLHUP)) == 0) {
      continue;
    }
    const ssize_t got = read(pipe[0], buffer, sizeof buffer);
    if (got <= 0) {
      break;
    }
    number.append(buffer, static_cast<size_t>(got));
  }
  close(pipe[0]);
  if (server_ <= 0 || number.find('\n') == std::string::npos) {
    failure_ = "the X server Xvfb did not start (scripts/install-deps installs it)";
    return;
  }
  name_ = ":" + number.substr(0, number.find('\n'));
}

// The window manager runs a command once it manages the screen: it leaves a file behind.
void TVirtualDisplay::StartWindowManager(const std::string& folder) {
  const std::filesystem::path ready = std::filesystem::path(folder) / "window-manager-ready";
  std::error_code ignored;
  std::filesystem::remove(ready, ignored);
  setenv("DISPLAY", name_.c_str(), 1);
  windowManager_ = Spawn({"openbox", "--sm-disable", "--startup", "touch " + ready.string()}, -1,
                         {{"XDG_CONFIG_HOME", folder}, {"XDG_CACHE_HOME", folder}, {"XDG_DATA_HOME", folder}});
  const auto deadline = std::chrono::steady_clock::now() + kStartWait;
  while (!std::filesystem::exists(ready, ignored) && !Ended(windowManager_) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPollStep);
  }
  if (!std::filesystem::exists(ready, ignored)) {
    failure_ = "the window manager openbox did not start on the X server (scripts/install-deps installs it)";
  }
}
