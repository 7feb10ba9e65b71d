// run-session under faults and hostile files, as a child process on the samples the build made: stop signals in each
// phase of a run, the private folder of its temporary files (against a hostile writer of $TMPDIR), devices and FIFOs
// as targets and as inputs, a damaged data file, session codes out of range, a text session cut short, and a
// standard output that loses what is printed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/session/rate_parameters.h"
#include "tests/support/io_test_support.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_server_peer.h"

extern char** environ;

namespace {

using io_test::ReadAll;
using io_test::TempDir;
using io_test::WriteAll;

const std::string kSamples = ORBALUX_SAMPLES;
constexpr int kPipeSize = 4096;

// A pipe whose ends close with it.
class Pipe {
 public:
  Pipe() {
    int ends[2];
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    read_ = ends[0];
    write_ = ends[1];
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    CloseWrite();
    close(read_);
  }
  int ReadEnd() const { return read_; }
  int WriteEnd() const { return write_; }
  void CloseWrite() {
    if (write_ != -1) {
      close(write_);
      write_ = -1;
    }
  }
  // Shrinks the pipe to one page and fills it, so that the next write of the child waits until it is read.
  void Fill() {
    ASSERT_GE(fcntl(write_, F_SETPIPE_SZ, kPipeSize), kPipeSize);
    const int flags = fcntl(write_, F_GETFL);
    fcntl(write_, F_SETFL, flags | O_NONBLOCK);
    const std::string filler(kPipeSize, '#');
    while (write(write_, filler.data(), filler.size()) > 0) {
    }
    fcntl(write_, F_SETFL, flags);
  }
  // Everything until every writer has closed its end.
  std::string Drain() const {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(read_, buffer, sizeof buffer)) != 0;) {
      if (got > 0) {
        text.append(buffer, static_cast<size_t>(got));
      } else if (errno != EINTR) {
        break;
      }
    }
    return text;
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

// run-session started with the arguments, $TMPDIR set, its standard output and error on the descriptors given.
pid_t Start(const std::vector<std::string>& arguments, const std::string& temporary, int output, int errors) {
  std::vector<std::string> words = {RUN_SESSION_PROGRAM};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  std::vector<std::string> variables = {"TMPDIR=" + temporary};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string(*entry).rfind("TMPDIR=", 0) != 0) {
      variables.emplace_back(*entry);
    }
  }
  std::vector<char*> envp;
  for (std::string& variable : variables) {
    envp.push_back(variable.data());
  }
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The text of a file under /proc; empty once the process or thread it describes has gone (its reads then fail).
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

// The exit status of a child that ended normally; -1 when a signal ended it.
int ExitStatus(pid_t pid) {
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether the system call a thread sits in is a poll (a wait of the program for a descriptor).
bool IsPoll(const std::string& call) {
  return call.rfind(std::to_string(SYS_poll) + " ", 0) == 0 || call.rfind(std::to_string(SYS_ppoll) + " ", 0) == 0;
}

// Waits until the child's main thread sits in a write to the descriptor (it waits for a full pipe), or for the
// standard output, which the program writes once it has room, in a poll; false when the system does not tell (the
// run then goes on as it may).
bool WaitForWriteTo(pid_t pid, int descriptor) {
  const std::string expected = std::to_string(SYS_write) + " 0x" + std::to_string(descriptor) + " ";
  for (int i = 0; i < 1000; ++i) {
    const std::string call = ProcText("/proc/" + std::to_string(pid) + "/syscall");
    if (call.rfind(expected, 0) == 0 || (descriptor == STDOUT_FILENO && IsPoll(call))) {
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

// Waits until the child's signals' thread has taken the stop signal and marked the run: nothing is pending for the
// process any more and a thread sits in its next sigwait. Until then a run that goes on could pass its last check
// for a stop before the mark is set.
void WaitUntilStopTaken(pid_t pid) {
  const std::string process = "/proc/" + std::to_string(pid);
  const std::string waiting = std::to_string(SYS_rt_sigtimedwait) + " ";
  for (int i = 0; i < 1000; ++i) {
    const std::string status = ProcText(process + "/status");
    const size_t shared = status.find("ShdPnd:");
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

struct Finished {
  int status = -1;
  std::string output;
  std::string errors;
};

// A whole run with its output and errors caught.
Finished RunToEnd(const std::vector<std::string>& arguments, const std::string& temporary) {
  Pipe output;
  Pipe errors;
  const pid_t pid = Start(arguments, temporary, output.WriteEnd(), errors.WriteEnd());
  output.CloseWrite();
  errors.CloseWrite();
  std::future<std::string> printed = std::async(std::launch::async, [&] { return output.Drain(); });
  Finished finished;
  finished.errors = errors.Drain();
  finished.output = printed.get();
  finished.status = ExitStatus(pid);
  return finished;
}

// A stop signal sent to a run of the frequency sample, writing its cells and result file, once the run waits for its
// standard error (at its first progress line, in the calculation) or its standard output (at the first page, after
// it).
struct Stop {
  const char* name;
  bool writing;
  int signal;
};

void PrintTo(const Stop& stop, std::ostream* out) {
  *out << stop.name;
}

class RunSessionStopTest : public ::testing::TestWithParam<Stop> {};

// Each stop signal ends the run with 55, the old outputs as they were, no temporary file left beside them or in
// $TMPDIR.
TEST_P(RunSessionStopTest, EndsTheRunWith55AndLeavesNothingBehind) {
  const Stop& stop = GetParam();
  const TempDir temporary;
  const TempDir outputs;
  WriteAll(outputs.Path("c.tsv"), "old cells");
  WriteAll(outputs.Path("result.vf"), "old result");
  Pipe output;
  Pipe errors;
  (stop.writing ? output : errors).Fill();
  const pid_t pid =
      Start({kSamples + "/frequency.vf", "--cells", outputs.Path("c.tsv"), "--out", outputs.Path("result.vf")},
            temporary.Path(), output.WriteEnd(), errors.WriteEnd());
  output.CloseWrite();
  errors.CloseWrite();
  WaitForWriteTo(pid, stop.writing ? STDOUT_FILENO : STDERR_FILENO);
  ASSERT_EQ(kill(pid, stop.signal), 0);
  WaitUntilStopTaken(pid);
  std::future<std::string> printed = std::async(std::launch::async, [&] { return output.Drain(); });
  const std::string messages = errors.Drain();
  printed.get();
  EXPECT_EQ(ExitStatus(pid), 55) << messages;
  EXPECT_NE(messages.find(stop.writing ? "run-session: Job cancelled" : "run-session: ERROR:  User cancel"),
            std::string::npos)
      << messages;
  EXPECT_EQ(ReadAll(outputs.Path("c.tsv")), "old cells");
  EXPECT_EQ(ReadAll(outputs.Path("result.vf")), "old result");
  EXPECT_EQ(outputs.Names(), (std::vector<std::string>{"c.tsv", "result.vf"}));
  EXPECT_TRUE(temporary.Names().empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, RunSessionStopTest,
                         ::testing::Values(Stop{"InterruptInTheCalculation", false, SIGINT},
                                           Stop{"TerminateInTheCalculation", false, SIGTERM},
                                           Stop{"InterruptWhileWriting", true, SIGINT},
                                           Stop{"TerminateWhileWriting", true, SIGTERM}),
                         [](const ::testing::TestParamInfo<Stop>& info) { return std::string(info.param.name); });

// Watches a folder as another local user could: for every name made in it, plants links under the names a run
// might derive from it, all pointing at a victim file, and notes the permissions of every folder made there.
class HostileWatcher {
 public:
  HostileWatcher(const std::string& folder, const std::string& victim) : folder_(folder), victim_(victim) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_NE(inotify_add_watch(fd_, folder.c_str(), IN_CREATE), -1);
    thread_ = std::thread([this] { Watch(); });
  }
  HostileWatcher(const HostileWatcher&) = delete;
  HostileWatcher& operator=(const HostileWatcher&) = delete;
  ~HostileWatcher() {
    stop_.store(true);
    thread_.join();
    close(fd_);
  }
  const std::map<std::string, mode_t>& Folders() const { return folders_; }
  const std::set<std::string>& Planted() const { return planted_; }

 private:
  void Watch() {
    alignas(inotify_event) char buffer[8192];
    while (!stop_.load()) {
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        const std::string name = event->len > 0 ? event->name : "";
        if (name.empty() || planted_.count(name) > 0) {
          continue;
        }
        struct stat status {};
        if ((event->mask & IN_ISDIR) != 0 && lstat((folder_ + "/" + name).c_str(), &status) == 0) {
          folders_[name] = status.st_mode & 07777;
        }
        for (const char* extension : {".vlm", ".qds", ".cbf", ".qlg"}) {
          const std::string link = name + extension;
          if (symlink(victim_.c_str(), (folder_ + "/" + link).c_str()) == 0) {
            planted_.insert(link);
          }
        }
      }
    }
  }

  std::string folder_;
  std::string victim_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::map<std::string, mode_t> folders_;
  std::set<std::string> planted_;
  std::thread thread_;
};

// A run under the watcher ends with the status; it made one private folder for its temporary files, wrote nothing
// through the links planted beside it and left nothing of its own behind.
void ExpectPrivateFolder(const std::vector<std::string>& arguments, int status) {
  const TempDir temporary;
  const TempDir outputs;
  const std::string victim = outputs.Path("victim");
  WriteAll(victim, "precious");
  std::map<std::string, mode_t> folders;
  std::set<std::string> planted;
  {
    const HostileWatcher watcher(temporary.Path(), victim);
    std::vector<std::string> words = arguments;
    for (std::string& word : words) {
      word = word.starts_with("$OUT/") ? outputs.Path(word.substr(5)) : word;
    }
    const Finished run = RunToEnd(words, temporary.Path());
    EXPECT_EQ(run.status, status) << run.errors;
    folders = watcher.Folders();
    planted = watcher.Planted();
  }
  EXPECT_EQ(ReadAll(victim), "precious");
  EXPECT_EQ(folders.size(), 1u) << "one private folder per run";
  for (const auto& [name, mode] : folders) {
    EXPECT_EQ(mode, 0700u) << name;
  }
  for (const std::string& name : temporary.Names()) {
    EXPECT_EQ(planted.count(name), 1u) << name << " was left behind";
  }
}

TEST(RunSessionFaultsTest, TemporaryFilesLieInAPrivateFolderThatGoesWithTheRun) {
  ExpectPrivateFolder({kSamples + "/case-listing.vl", "--cells", "$OUT/c.tsv", "--out", "$OUT/result.vlm"}, 0);
}

// A run that fails after its calculation removes its temporary files as well.
TEST(RunSessionFaultsTest, ARunThatFailsAfterItsCalculationRemovesItsTemporaryFolder) {
  ExpectPrivateFolder({kSamples + "/frequency.vf", "--out", "$OUT/missing/result.vf"}, 1);
}

TEST(RunSessionFaultsTest, DevicesAndFifosAreWrittenInPlace) {
  const TempDir temporary;
  const TempDir outputs;
  const std::string fifo = outputs.Path("cells.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::future<std::string> cells = std::async(std::launch::async, [&] { return ReadAll(fifo); });
  const Finished piped =
      RunToEnd({kSamples + "/frequency.vf", "--cells", fifo, "--out", "/dev/null"}, temporary.Path());
  EXPECT_EQ(piped.status, 0) << piped.errors;
  const std::string pipedCells = cells.get();
  EXPECT_NE(pipedCells, "");
  struct stat status {};
  ASSERT_EQ(stat("/dev/null", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
  ASSERT_EQ(stat(fifo.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));

  // The standard output named as the cells' file gets them after the first page.
  const Finished standard = RunToEnd({kSamples + "/frequency.vf", "--cells", "/dev/stdout"}, temporary.Path());
  EXPECT_EQ(standard.status, 0) << standard.errors;
  EXPECT_EQ(standard.output, piped.output + pipedCells);
  EXPECT_TRUE(temporary.Names().empty());
}

// A run that must end at once, the arguments naming what the case made in its folder, and the message it gives.
struct Refused {
  std::vector<std::string> arguments;
  std::string message;
};

struct Refusal {
  const char* name;
  Refused (*make)(const TempDir& folder);
};

// A copy of the sample database in the folder's "database", its file damaged by the change.
std::string DamagedDatabase(const TempDir& folder, const std::string& file,
                            const std::function<void(const std::string&)>& damage) {
  const std::string database = folder.Path("database");
  std::filesystem::copy(kSamples + "/database", database, std::filesystem::copy_options::recursive);
  damage(database + "/" + file);
  return database;
}

// The crude-rates sample's binary session with one parameter changed in its bytes (the record's writer refuses such
// values): the parameters follow the signature and the version.
std::string BinarySession(const TempDir& folder, int16_t parameter, double value) {
  constexpr size_t kFirstParameter = 8;
  std::string bytes = ReadAll(kSamples + "/crude-rates.vi");
  std::memcpy(bytes.data() + kFirstParameter + sizeof value * static_cast<size_t>(parameter), &value, sizeof value);
  const std::string path = folder.Path("session.vi");
  WriteAll(path, bytes);
  return path;
}

// A sample that reads the case files (the frequency sample counts from the summary set).
const std::string kRates = kSamples + "/crude-rates.vi";

Refused SessionFifo(const TempDir& folder) {
  const std::string fifo = folder.Path("session.fifo");
  EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  return {{fifo}, "Error in opening file '" + fifo + "'.  Not a regular file: a FIFO."};
}

Refused DataFifo(const TempDir& folder) {
  const std::string database = DamagedDatabase(folder, "cases1.cbf", [](const std::string& file) {
    std::filesystem::remove(file);
    EXPECT_EQ(mkfifo(file.c_str(), 0600), 0);
  });
  return {{kRates, "--data", database},
          "Error in opening file '" + database + "/cases1.cbf'.  Not a regular file: a FIFO."};
}

Refused TornDataFile(const TempDir& folder) {
  uintmax_t torn = 0;
  const std::string database = DamagedDatabase(folder, "cases1.cbf", [&](const std::string& file) {
    torn = std::filesystem::file_size(file) - 1;
    std::filesystem::resize_file(file, torn);
  });
  return {{kRates, "--data", database},
          "The data file \"" + database + "/cases1.cbf\" is damaged: its size, " + std::to_string(torn) +
              " bytes, is not a whole number of"};
}

Refused UnreadableHeader(const TempDir& folder) {
  const std::string database = DamagedDatabase(folder, "cases1.qds", [](const std::string& file) {
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
  });
  return {{kRates, "--data", database},
          "Database 1 in the folder " + database + " cannot be used: Error in opening file '" + database +
              "/cases1.qds'.  Not a regular file: a folder."};
}

// Text sessions: one code out of its list; one cut short.
Refused DimensionOutOfRange(const TempDir& folder) {
  std::string text = ReadAll(kSamples + "/crude-rates.vi.txt");
  const size_t row = text.find("Dimension=0 (Row)");
  EXPECT_NE(row, std::string::npos);
  text.replace(row, 17, "Dimension=9 ()");
  const std::string path = folder.Path("dimension.txt");
  WriteAll(path, text);
  return {{path}, path + ": Invalid File - \"Dimension\" in section [Var1] is not a code from 0 to 8: \"9 ()\""};
}

Refused CutTextSession(const TempDir& folder) {
  // Cut before the last two parameter lines, flags that would read as false.
  const std::string text = ReadAll(kSamples + "/crude-rates.vi.txt");
  const std::string path = folder.Path("cut.txt");
  WriteAll(path, text.substr(0, text.rfind("Modified Gamma")));
  return {{path}, path + ": Invalid File - \"Flags\" in section [Session] is not the number of parameter lines"};
}

// Binary sessions hold what their record holds: the calculation refuses it.
Refused UnknownStatistic(const TempDir& folder) {
  return {{BinarySession(folder, rate_parameters::kStatistic, 99)},
          "Invalid File - \"Statistic\" in section [Flags] is not a code from 0 to 14: \"99\""};
}

Refused NegativeRateScale(const TempDir& folder) {
  return {{BinarySession(folder, rate_parameters::kRatesAsCasesPer, -5)},
          "Invalid File - \"Rates As Cases Per\" in section [Flags] is not a whole number from -1 to 2147483647: "
          "\"-5\""};
}

void PrintTo(const Refusal& refusal, std::ostream* out) {
  *out << refusal.name;
}

class RunSessionRefusalTest : public ::testing::TestWithParam<Refusal> {};

// The run ends at once with status 1 and the message, prints nothing and leaves no temporary file.
TEST_P(RunSessionRefusalTest, EndsAtOnceNamingWhatIsWrong) {
  const TempDir folder;
  const TempDir temporary;
  const Refused refused = GetParam().make(folder);
  const auto start = std::chrono::steady_clock::now();
  const Finished run = RunToEnd(refused.arguments, temporary.Path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find(refused.message), std::string::npos) << run.errors;
  EXPECT_EQ(run.output, "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "nothing waits for a FIFO";
  EXPECT_TRUE(temporary.Names().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RunSessionRefusalTest,
    ::testing::Values(Refusal{"SessionFifo", SessionFifo}, Refusal{"DataFifo", DataFifo},
                      Refusal{"TornDataFile", TornDataFile}, Refusal{"UnreadableHeader", UnreadableHeader},
                      Refusal{"DimensionOutOfRange", DimensionOutOfRange}, Refusal{"CutTextSession", CutTextSession},
                      Refusal{"UnknownStatistic", UnknownStatistic}, Refusal{"NegativeRateScale", NegativeRateScale}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(RunSessionFaultsTest, AStandardOutputThatLosesThePageFailsTheRun) {
  if (access("/dev/full", W_OK) != 0) {
    GTEST_SKIP() << "no /dev/full";
  }
  const TempDir temporary;
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_NE(full, -1);
  Pipe errors;
  const pid_t pid = Start({kSamples + "/crude-rates.vi"}, temporary.Path(), full, errors.WriteEnd());
  close(full);
  errors.CloseWrite();
  const std::string messages = errors.Drain();
  EXPECT_EQ(ExitStatus(pid), 1);
  EXPECT_NE(messages.find("The result could not be written to the standard output -- No space left on device"),
            std::string::npos)
      << messages;
  EXPECT_TRUE(temporary.Names().empty());
}

// The exit status of a child that ends within the limit; -2, the child killed, when it does not.
int ExitStatusWithin(pid_t pid, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The system call a thread sits in; empty when the thread has gone.
std::string SystemCallOf(const std::string& task) {
  const int fd = open((task + "/syscall").c_str(), O_RDONLY | O_CLOEXEC);
  char text[256] = {};
  const ssize_t got = fd == -1 ? -1 : read(fd, text, sizeof text - 1);
  if (fd != -1) {
    close(fd);
  }
  return got > 0 ? std::string(text, static_cast<size_t>(got)) : std::string();
}

// Waits until a thread of the child sits in a poll: a wait of the program for a descriptor (a pipe, a FIFO's
// reader, the server).
void WaitForPoll(pid_t pid) {
  const std::string process = "/proc/" + std::to_string(pid);
  for (int i = 0; i < 3000; ++i) {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(process + "/task", error)) {
      if (IsPoll(SystemCallOf(task.path().string()))) {
        return;
      }
    }
    if (error) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A run whose output nobody takes: the arguments (naming what the case made in its folder) and what stands in for
// its standard output.
struct Stuck {
  std::vector<std::string> arguments;
  // The standard output: a pipe of one page, filled before the run (the first page waits) or not (the page fits,
  // the cells after it wait).
  bool fullOutput = false;
};

struct StuckCase {
  const char* name;
  Stuck (*make)(const TempDir& folder);
  int signal;
};

void PrintTo(const StuckCase& stuck, std::ostream* out) {
  *out << stuck.name;
}

const std::string kFrequency = kSamples + "/frequency.vf";

std::string Fifo(const TempDir& folder) {
  const std::string fifo = folder.Path("nobody.fifo");
  EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  return fifo;
}

Stuck PageIntoAFullPipe(const TempDir&) {
  return {{kSamples + "/crude-rates.vi"}, true};
}

Stuck CellsOnTheStandardOutput(const TempDir&) {
  return {{kFrequency, "--cells", "/dev/stdout"}, false};
}

Stuck CellsIntoAFifo(const TempDir& folder) {
  return {{kFrequency, "--cells", Fifo(folder)}};
}

Stuck ResultIntoAFifo(const TempDir& folder) {
  return {{kFrequency, "--out", Fifo(folder)}};
}

Stuck ExportIntoAFifo(const TempDir& folder) {
  return {{kFrequency, "--export", Fifo(folder)}};
}

class RunSessionStuckOutputTest : public ::testing::TestWithParam<StuckCase> {};

// A stop signal ends a run that waits for its output's reader: 55 at once, nothing left in $TMPDIR or beside the
// outputs.
TEST_P(RunSessionStuckOutputTest, AStopSignalEndsTheWait) {
  const TempDir folder;
  const TempDir temporary;
  const Stuck stuck = GetParam().make(folder);
  const std::vector<std::string> before = folder.Names();
  Pipe output;
  ASSERT_GE(fcntl(output.WriteEnd(), F_SETPIPE_SZ, kPipeSize), kPipeSize);
  if (stuck.fullOutput) {
    output.Fill();
  }
  Pipe errors;
  const pid_t pid = Start(stuck.arguments, temporary.Path(), output.WriteEnd(), errors.WriteEnd());
  output.CloseWrite();
  errors.CloseWrite();
  std::future<std::string> messages = std::async(std::launch::async, [&] { return errors.Drain(); });
  WaitForPoll(pid);
  ASSERT_EQ(kill(pid, GetParam().signal), 0);
  EXPECT_EQ(ExitStatusWithin(pid, std::chrono::seconds(10)), 55) << "ends within 10 s";
  const std::string printed = messages.get();
  EXPECT_NE(printed.find("run-session: Job cancelled"), std::string::npos) << printed;
  EXPECT_EQ(folder.Names(), before);
  EXPECT_TRUE(temporary.Names().empty());
}

INSTANTIATE_TEST_SUITE_P(Outputs, RunSessionStuckOutputTest,
                         ::testing::Values(StuckCase{"PageIntoAFullPipe", PageIntoAFullPipe, SIGINT},
                                           StuckCase{"CellsOnTheStandardOutput", CellsOnTheStandardOutput, SIGTERM},
                                           StuckCase{"CellsIntoAFifo", CellsIntoAFifo, SIGINT},
                                           StuckCase{"ResultIntoAFifo", ResultIntoAFifo, SIGINT},
                                           StuckCase{"ExportIntoAFifo", ExportIntoAFifo, SIGTERM}),
                         [](const ::testing::TestParamInfo<StuckCase>& info) { return std::string(info.param.name); });

// A survival session of the most intervals the Parameters tab takes, whose set-up alone runs for minutes, ends at a
// stop signal. The signal comes once the calculation has begun; whenever it lands, the run must end with 55 soon after
// it (a run that finished first ends with 0 and fails).
TEST(RunSessionFaultsTest, AStopSignalEndsALongSurvivalSetUp) {
  const TempDir folder;
  const TempDir temporary;
  std::string text = ReadAll(kSamples + "/survival-relative.vs.txt");
  const std::string sampleIntervals = "\nNumber of Intervals=10\r\n";
  const size_t intervals = text.find(sampleIntervals);
  ASSERT_NE(intervals, std::string::npos);
  text.replace(intervals, sampleIntervals.size(), "\nNumber of Intervals=9999\r\n");
  const std::string session = folder.Path("intervals.txt");
  WriteAll(session, text);
  Pipe output;
  Pipe errors;
  const pid_t pid = Start({session}, temporary.Path(), output.WriteEnd(), errors.WriteEnd());
  output.CloseWrite();
  errors.CloseWrite();
  // Once the calculation has begun.
  char first = 0;
  ASSERT_EQ(read(errors.ReadEnd(), &first, 1), 1);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  std::future<std::string> printed = std::async(std::launch::async, [&] { return output.Drain(); });
  std::future<std::string> messages = std::async(std::launch::async, [&] { return errors.Drain(); });
  EXPECT_EQ(ExitStatusWithin(pid, std::chrono::seconds(10)), 55) << "ends within 10 s";
  const std::string shown = messages.get();
  EXPECT_NE(shown.find("User cancel"), std::string::npos) << shown;
  printed.get();
  EXPECT_TRUE(temporary.Names().empty());
}

// What the pipe holds now, without waiting.
std::string TakeWaiting(const Pipe& pipe) {
  const int flags = fcntl(pipe.ReadEnd(), F_GETFL);
  fcntl(pipe.ReadEnd(), F_SETFL, flags | O_NONBLOCK);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(pipe.ReadEnd(), buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(got));
  }
  fcntl(pipe.ReadEnd(), F_SETFL, flags);
  return text;
}

// A stop signal while the referent-rate table is exported ends the run with 55 and leaves no table folder. The run
// is held at its first page (a full standard output) until its standard error is full as well; it then waits at the
// export's first line, where the signal comes.
TEST(RunSessionFaultsTest, AStopSignalDuringTheReferentRateExportLeavesNoTable) {
  const TempDir folder;
  const TempDir temporary;
  Pipe output;
  Pipe errors;
  output.Fill();
  const pid_t pid = Start({kSamples + "/referent-rates.vi", "--referent-rates", folder.Path("rates/referent.vlm")},
                          temporary.Path(), output.WriteEnd(), errors.WriteEnd());
  output.CloseWrite();
  WaitForPoll(pid);
  std::string messages = TakeWaiting(errors);
  errors.Fill();
  errors.CloseWrite();
  std::future<std::string> printed = std::async(std::launch::async, [&] { return output.Drain(); });
  WaitForWriteTo(pid, STDERR_FILENO);
  ASSERT_EQ(kill(pid, SIGINT), 0);
  WaitUntilStopTaken(pid);
  std::future<std::string> rest = std::async(std::launch::async, [&] { return errors.Drain(); });
  EXPECT_EQ(ExitStatusWithin(pid, std::chrono::seconds(10)), 55) << "ends within 10 s";
  messages += rest.get();
  printed.get();
  EXPECT_NE(messages.find("[export] Retrieving matrix information"), std::string::npos) << messages;
  EXPECT_TRUE(folder.Names().empty());
  EXPECT_TRUE(temporary.Names().empty());
}

// run-session --server stopped while it waits for the server: a peer that takes the job and says nothing more (the
// cancel still reaches the server), and a listener whose queue is full, which never takes the connection.
class RunSessionServerStopTest : public ::testing::Test {
 protected:
  // Runs the session on the server at the address and stops the run once it waits (by default, once a thread of it
  // polls); the run's status.
  int RunAndStop(const std::string& address, const std::function<void(pid_t)>& waiting = WaitForPoll) {
    const pid_t pid = Start({kSamples + "/crude-rates.vi", "--server", address, "--user", "ann"}, temporary_.Path(),
                            output_.WriteEnd(), errors_.WriteEnd());
    output_.CloseWrite();
    errors_.CloseWrite();
    std::future<std::string> printed = std::async(std::launch::async, [&] { return output_.Drain(); });
    std::future<std::string> shown = std::async(std::launch::async, [&] { return errors_.Drain(); });
    waiting(pid);
    EXPECT_EQ(kill(pid, SIGINT), 0);
    const int status = ExitStatusWithin(pid, std::chrono::seconds(10));
    printed.get();
    messages_ = shown.get();
    EXPECT_TRUE(temporary_.Names().empty());
    return status;
  }

  TempDir home_;
  TempDir temporary_;
  test_support::ScopedEnvironment homeVariable_{"HOME", home_.Path().c_str()};
  test_support::ScopedEnvironment config_{"XDG_CONFIG_HOME", home_.Path("config").c_str()};
  test_support::ScopedEnvironment password_{"ORBALUX_SERVER_PASSWORD", "pw-of-ann"};
  Pipe output_;
  Pipe errors_;
  std::string messages_;
};

TEST_F(RunSessionServerStopTest, ASilentServer) {
  server_peer::PeerOptions options;
  options.receiveTimeoutMs = 60000;
  server_peer::TestServerPeer peer(options);
  const auto submitted = std::make_shared<std::promise<void>>();
  peer.Expect([submitted](server_peer::PeerConnection& c) {
    c.AcceptRequest();
    c.ReadInt();
    c.WriteInt(501);
    c.ReadString();
    c.ReadString();
    c.ReceiveFile();
    submitted->set_value();
    // Nothing more is sent: the job runs for ever. The read ends when the client goes.
    c.ReadInt();
  });
  peer.Expect([](server_peer::PeerConnection& c) {
    c.AcceptRequest();
    c.ServeJobControl();
  });
  const auto waiting = [&](pid_t) {
    EXPECT_EQ(submitted->get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  };
  EXPECT_EQ(RunAndStop("obp://127.0.0.1:" + std::to_string(peer.Port()), waiting), 55) << "ends within 10 s";
  EXPECT_NE(messages_.find("run-session: Job cancelled"), std::string::npos) << messages_;
  const auto records = peer.WaitForRecords(2);
  ASSERT_EQ(records.size(), 2u) << messages_;
  EXPECT_EQ(records[1].arrived.back(), "control 501 0");
}

TEST_F(RunSessionServerStopTest, AConnectionThatIsNeverTaken) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_NE(listener, -1);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 0), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  // Connections that fill the queue and are never accepted: the next one waits for ever.
  std::vector<int> fillers;
  for (int i = 0; i < 3; ++i) {
    fillers.push_back(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    connect(fillers.back(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }
  EXPECT_EQ(RunAndStop("obp://127.0.0.1:" + std::to_string(ntohs(address.sin_port))), 55) << "ends within 10 s";
  EXPECT_NE(messages_.find("run-session: Job cancelled"), std::string::npos) << messages_;
  for (const int filler : fillers) {
    close(filler);
  }
  close(listener);
}

}  // namespace
