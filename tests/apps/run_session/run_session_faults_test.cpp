// run-session under faults and hostile files, as a child process on the samples the build made: stop signals in each
// phase of a run, the private folder of its temporary files (against a hostile writer of $TMPDIR), devices and FIFOs
// as targets and as inputs, a damaged data file, session codes out of range, a text session cut short, and a
// standard output that loses what is printed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/session/session.h"
#include "library/io/qm_io.h"
#include "tests/support/io_test_support.h"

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

// The exit status of a child that ended normally; -1 when a signal ended it.
int ExitStatus(pid_t pid) {
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits until the child's main thread sits in a write to the descriptor (it waits for a full pipe); false when the
// system does not tell (the run then goes on as it may).
bool WaitForWriteTo(pid_t pid, int descriptor) {
  const std::string expected = std::to_string(SYS_write) + " 0x" + std::to_string(descriptor) + " ";
  for (int i = 0; i < 1000; ++i) {
    const std::string call = ReadAll("/proc/" + std::to_string(pid) + "/syscall");
    if (call.rfind(expected, 0) == 0) {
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
    const std::string status = ReadAll(process + "/status");
    const size_t shared = status.find("ShdPnd:");
    const bool pending = shared != std::string::npos &&
                         status.find_first_not_of("0\t ", shared + 7) != status.find('\n', shared);
    bool inSigwait = false;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(process + "/task", error)) {
      inSigwait = inSigwait || ReadAll(task.path().string() + "/syscall").rfind(waiting, 0) == 0;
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
  const Finished piped = RunToEnd({kSamples + "/frequency.vf", "--cells", fifo, "--out", "/dev/null"}, temporary.Path());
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

// The crude-rates sample's binary session with one parameter changed, as the record holds it.
std::string BinarySession(const TempDir& folder, int16_t parameter, double value) {
  TSession session;
  {
    QmIO stream((kSamples + "/crude-rates.vi").c_str(), QM_IO_READ);
    session.Read(stream);
  }
  session.SetParameter(parameter, value);
  const std::string path = folder.Path("session.vi");
  EXPECT_TRUE(session.WriteFile(path.c_str()));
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
  return {{kRates, "--data", database}, "Database 1 in the folder " + database +
                                            " cannot be used: Error in opening file '" + database +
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
  return {{BinarySession(folder, 0, 99)}, "The session's statistic 99 is unknown: the statistics are 0 to 14"};
}

Refused NegativeRateScale(const TempDir& folder) {
  return {{BinarySession(folder, 30, -5)}, "The session's rate scale (Rates As Cases Per) is -5"};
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

}  // namespace
