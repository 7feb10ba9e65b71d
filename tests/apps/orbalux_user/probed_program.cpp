/*
 * Starts the probed program with pipes on its standard input and output and turns method calls
 * into questions on one pipe and answers from the other. The public queries go through Ask, which
 * numbers each question and waits for the line with that number. A reader thread runs Read, which
 * stores the last activation and queues the other lines under the mutex, so Activation returns
 * without asking anything.
 */
#include "tests/apps/orbalux_user/probed_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tests/support/spawn_arguments.h"

namespace {

// How long the probe may take to answer a question.
constexpr std::chrono::seconds kAnswerWait(10);

}  // namespace

TProbedProgram::TProbedProgram(const std::string& program, const std::vector<std::string>& settings,
                               const std::string& folder) {
  int input[2];
  int output[2];
  // If a pipe fails, process_ and ask_ stay -1 and no reader starts: Runs is false, Ask returns
  // none at once and the destructor has nothing to end.
  if (pipe2(input, O_CLOEXEC) != 0) {
    return;
  }
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    return;
  }
  const test_support::SpawnArguments arguments({program}, settings);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // posix_spawn returns an error number and may leave the pid unspecified on failure, so it is
  // reset for Runs and the destructor.
  if (posix_spawn(&process_, arguments.Program(), &actions, nullptr, arguments.Argv(), arguments.Envp()) != 0) {
    process_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends are closed here, because the reader sees the end of the output only once no
  // process holds its writing end.
  close(input[0]);
  close(output[1]);
  ask_ = input[1];
  reader_ = std::thread([this, from = output[0]] { Read(from); });
}

// The process ends first, then the question pipe closes, and the join comes last, since Read
// returns only at the end of the output and uses members until then.
TProbedProgram::~TProbedProgram() {
  if (Runs()) {
    kill(process_, SIGTERM);
    waitpid(process_, nullptr, 0);
  }
  if (ask_ >= 0) {
    close(ask_);
  }
  if (reader_.joinable()) {
    reader_.join();
  }
}

bool TProbedProgram::Runs() {
  // waitpid also reaps the ended process, so its pid is forgotten at once: the system may give it
  // to another process, which the destructor must not signal.
  if (process_ > 0 && waitpid(process_, nullptr, WNOHANG) == process_) {
    process_ = -1;
  }
  return process_ > 0;
}

TProbedProgram::TActivation TProbedProgram::Activation() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return activation_;
}

std::optional<std::pair<int, int>> TProbedProgram::Where(const std::string& text) {
  return Point("where " + text);
}

std::optional<TProbedProgram::TButton> TProbedProgram::Button(const std::string& text) {
  const std::optional<std::string> answer = Ask("button " + text);
  int enabled = 0;
  int checked = 0;
  if (!answer || std::sscanf(answer->c_str(), "button %d %d", &enabled, &checked) != 2) {
    return std::nullopt;
  }
  return TButton{enabled != 0, checked != 0};
}

std::optional<std::pair<int, int>> TProbedProgram::Tool(int command) {
  return Point("tool " + std::to_string(command));
}

std::optional<std::pair<int, int>> TProbedProgram::TitleBar() {
  return Point("title");
}

std::string TProbedProgram::Place() {
  return Ask("place").value_or(std::string());
}

std::optional<std::string> TProbedProgram::Menu() {
  const std::optional<std::string> answer = Ask("menu");
  // An answer of "menu " with nothing after it gives an empty title, which differs from none.
  if (!answer || answer->rfind("menu ", 0) != 0) {
    return std::nullopt;
  }
  return answer->substr(5);
}

std::optional<bool> TProbedProgram::Splash() {
  const std::optional<std::string> answer = Ask("splash");
  if (answer == "splash 1" || answer == "splash 0") {
    return *answer == "splash 1";
  }
  return std::nullopt;
}

std::optional<int> TProbedProgram::ClipboardText() {
  const std::optional<std::string> answer = Ask("clipboard");
  int characters = 0;
  if (!answer || std::sscanf(answer->c_str(), "clipboard %d", &characters) != 1) {
    return std::nullopt;
  }
  return characters;
}

std::optional<std::string> TProbedProgram::Ask(const std::string& question) {
  const std::string number = std::to_string(++asked_);
  const std::string line = number + " " + question + "\n";
  if (ask_ < 0 || write(ask_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    return std::nullopt;
  }
  // The answer to this question; those to earlier questions, which came too late, are dropped.
  const std::string tag = "answer " + number + " ";
  std::unique_lock<std::mutex> lock(mutex_);
  std::optional<std::string> answer;
  answered_.wait_for(lock, kAnswerWait, [&] {
    // The step runs after a match too, so the matching line leaves the queue as well. For question
    // 3, "answer 2 at 1 1" is dropped and "answer 3 at 40 50" gives "at 40 50".
    for (; !answers_.empty() && !answer; answers_.pop_front()) {
      if (answers_.front().rfind(tag, 0) == 0) {
        answer = answers_.front().substr(tag.size());
      }
    }
    return answer.has_value();
  });
  return answer;
}

std::optional<std::pair<int, int>> TProbedProgram::Point(const std::string& question) {
  const std::optional<std::string> answer = Ask(question);
  int x = 0;
  int y = 0;
  if (!answer || std::sscanf(answer->c_str(), "at %d %d", &x, &y) != 2) {
    return std::nullopt;
  }
  return std::make_pair(x, y);
}

// Each line of the probe: an activation, or an answer.
void TProbedProgram::Read(int from) {
  // A read may end inside a line or hold several, so the unfinished rest waits here for the next
  // read.
  std::string pending;
  char buffer[512];
  for (ssize_t got = read(from, buffer, sizeof buffer); got > 0; got = read(from, buffer, sizeof buffer)) {
    pending.append(buffer, static_cast<size_t>(got));
    for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      const std::lock_guard<std::mutex> lock(mutex_);
      if (line.rfind("active ", 0) == 0) {
        const size_t bar = line.find('|');
        // "active Main|Child" has its bar at 11, so 4 characters from 7 give "Main"; without a bar
        // the count is huge and substr stops at the line's end.
        activation_ = {line.substr(7, bar - 7), bar == std::string::npos ? std::string() : line.substr(bar + 1)};
      } else {
        answers_.push_back(line);
        answered_.notify_all();
      }
    }
  }
  close(from);
}
