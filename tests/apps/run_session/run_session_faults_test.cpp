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

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// A copy of the sample database to damage.
void CopyDatabase(const std::string& folder) {
  std::filesystem::copy(kSamples + "/database", folder, std::filesystem::copy_options::recursive);
}

// Stops a run of the frequency sample, writing its cells and result file, once it waits for its standard error (at
// its first progress line, in the calculation) or its standard output (at the first page, after it); each stop signal
// ends it with 55, the old outputs as they were, no temporary file left beside them or in $TMPDIR.
void ExpectStopped(bool writing) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    const TempDir temporary;
    const TempDir outputs;
    WriteAll(outputs.Path("c.tsv"), "old cells");
    WriteAll(outputs.Path("result.vf"), "old result");
    Pipe output;
    Pipe errors;
    (writing ? output : errors).Fill();
    const pid_t pid =
        Start({kSamples + "/frequency.vf", "--cells", outputs.Path("c.tsv"), "--out", outputs.Path("result.vf")},
              temporary.Path(), output.WriteEnd(), errors.WriteEnd());
    output.CloseWrite();
    errors.CloseWrite();
    WaitForWriteTo(pid, writing ? STDOUT_FILENO : STDERR_FILENO);
    ASSERT_EQ(kill(pid, signal), 0);
    std::future<std::string> printed = std::async(std::launch::async, [&] { return output.Drain(); });
    const std::string messages = errors.Drain();
    printed.get();
    EXPECT_EQ(ExitStatus(pid), 55) << messages;
    EXPECT_NE(messages.find(writing ? "run-session: Job cancelled" : "run-session: ERROR:  User cancel"),
              std::string::npos)
        << messages;
    EXPECT_EQ(ReadAll(outputs.Path("c.tsv")), "old cells");
    EXPECT_EQ(ReadAll(outputs.Path("result.vf")), "old result");
    EXPECT_EQ(outputs.Names(), (std::vector<std::string>{"c.tsv", "result.vf"}));
    EXPECT_TRUE(temporary.Names().empty());
  }
}

TEST(RunSessionFaultsTest, AStopSignalDuringTheCalculationEndsTheRunWith55) {
  ExpectStopped(false);
}

TEST(RunSessionFaultsTest, AStopSignalWhileTheResultIsWrittenEndsTheRunWith55) {
  ExpectStopped(true);
}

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

TEST(RunSessionFaultsTest, TemporaryFilesLieInAPrivateFolderThatGoesWithTheRun) {
  const TempDir temporary;
  const TempDir outputs;
  const std::string victim = outputs.Path("victim");
  WriteAll(victim, "precious");
  std::map<std::string, mode_t> folders;
  std::set<std::string> planted;
  {
    const HostileWatcher watcher(temporary.Path(), victim);
    const Finished listing =
        RunToEnd({kSamples + "/case-listing.vl", "--cells", outputs.Path("c.tsv"), "--out", outputs.Path("result.vlm")},
                 temporary.Path());
    EXPECT_EQ(listing.status, 0) << listing.errors;
    // A run that fails after its calculation removes its temporary files as well.
    const Finished failed =
        RunToEnd({kSamples + "/frequency.vf", "--out", outputs.Path("missing/result.vf")}, temporary.Path());
    EXPECT_EQ(failed.status, 1) << failed.errors;
    folders = watcher.Folders();
    planted = watcher.Planted();
  }
  EXPECT_EQ(ReadAll(victim), "precious");
  EXPECT_EQ(folders.size(), 2u) << "one private folder per run";
  for (const auto& [name, mode] : folders) {
    EXPECT_EQ(mode, 0700u) << name;
  }
  for (const std::string& name : Names(temporary.Path())) {
    EXPECT_EQ(planted.count(name), 1u) << name << " was left behind";
  }
}

TEST(RunSessionFaultsTest, DevicesAndFifosAreWrittenInPlace) {
  const TempDir temporary;
  const TempDir outputs;
  const Finished regular = RunToEnd({kSamples + "/frequency.vf", "--cells", outputs.Path("c.tsv")}, temporary.Path());
  ASSERT_EQ(regular.status, 0) << regular.errors;

  const Finished discarded =
      RunToEnd({kSamples + "/frequency.vf", "--cells", "/dev/null", "--out", "/dev/null"}, temporary.Path());
  EXPECT_EQ(discarded.status, 0) << discarded.errors;
  struct stat status {};
  ASSERT_EQ(stat("/dev/null", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));

  const std::string fifo = outputs.Path("cells.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::future<std::string> cells = std::async(std::launch::async, [&] { return ReadAll(fifo); });
  const Finished piped = RunToEnd({kSamples + "/frequency.vf", "--cells", fifo}, temporary.Path());
  EXPECT_EQ(piped.status, 0) << piped.errors;
  EXPECT_EQ(cells.get(), ReadAll(outputs.Path("c.tsv")));

  // The standard output named as the cells' file gets them after the first page.
  const Finished standard = RunToEnd({kSamples + "/frequency.vf", "--cells", "/dev/stdout"}, temporary.Path());
  EXPECT_EQ(standard.status, 0) << standard.errors;
  EXPECT_EQ(standard.output, regular.output + ReadAll(outputs.Path("c.tsv")));
  EXPECT_TRUE(temporary.Names().empty());
}

struct Refused {
  std::vector<std::string> arguments;
  std::string message;
};

// Each run ends at once with status 1 and the message, prints nothing and leaves no temporary file.
void ExpectRefused(const std::vector<Refused>& cases) {
  const TempDir temporary;
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.message);
    const auto start = std::chrono::steady_clock::now();
    const Finished run = RunToEnd(c.arguments, temporary.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_EQ(run.output, "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "nothing waits for a FIFO";
  }
  EXPECT_TRUE(temporary.Names().empty());
}

TEST(RunSessionFaultsTest, AFifoADamagedDataFileOrAnUnreadableHeaderIsNamedWithWhatIsWrong) {
  const TempDir folder;
  CopyDatabase(folder.Path("fifo"));
  std::filesystem::remove(folder.Path("fifo/cases1.cbf"));
  ASSERT_EQ(mkfifo(folder.Path("fifo/cases1.cbf").c_str(), 0600), 0);
  CopyDatabase(folder.Path("torn"));
  const auto torn = std::filesystem::file_size(folder.Path("torn/cases1.cbf")) - 1;
  std::filesystem::resize_file(folder.Path("torn/cases1.cbf"), torn);
  CopyDatabase(folder.Path("header"));
  std::filesystem::remove(folder.Path("header/cases1.qds"));
  std::filesystem::create_directory(folder.Path("header/cases1.qds"));
  ASSERT_EQ(mkfifo(folder.Path("session.fifo").c_str(), 0600), 0);
  const std::string rates = kSamples + "/frequency.vf";
  ExpectRefused({
      {{folder.Path("session.fifo")},
       "Error in opening file '" + folder.Path("session.fifo") + "'.  Not a regular file: a FIFO."},
      {{rates, "--data", folder.Path("fifo")},
       "Error in opening file '" + folder.Path("fifo/cases1.cbf") + "'.  Not a regular file: a FIFO."},
      {{rates, "--data", folder.Path("torn")},
       "The data file \"" + folder.Path("torn/cases1.cbf") + "\" is damaged: its size, " + std::to_string(torn) +
           " bytes, is not a whole number of"},
      {{rates, "--data", folder.Path("header")},
       "Database 1 in the folder " + folder.Path("header") + " cannot be used: Error in opening file '" +
           folder.Path("header/cases1.qds") + "'.  Not a regular file: a folder."},
  });
}

TEST(RunSessionFaultsTest, ASessionThatHoldsWhatNoCalculationRunsIsRefused) {
  const TempDir folder;
  // Text sessions: one code out of its list; one cut short.
  const std::string text = ReadAll(kSamples + "/crude-rates.vi.txt");
  std::string dimension = text;
  const size_t row = dimension.find("Dimension=0 (Row)");
  ASSERT_NE(row, std::string::npos);
  dimension.replace(row, 17, "Dimension=9 ()");
  WriteAll(folder.Path("dimension.txt"), dimension);
  // Cut before the last two parameter lines, flags that would read as false.
  WriteAll(folder.Path("cut.txt"), text.substr(0, text.rfind("Modified Gamma")));
  // Binary sessions hold what their record holds: the calculation refuses it.
  TSession session;
  {
    QmIO stream((kSamples + "/crude-rates.vi").c_str(), QM_IO_READ);
    session.Read(stream);
  }
  TSession statistic = session;
  statistic.SetParameter(0, 99);
  ASSERT_TRUE(statistic.WriteFile(folder.Path("statistic.vi").c_str()));
  TSession scale = session;
  scale.SetParameter(30, -5);
  ASSERT_TRUE(scale.WriteFile(folder.Path("scale.vi").c_str()));
  ExpectRefused({
      {{folder.Path("dimension.txt")},
       folder.Path("dimension.txt") + ": Invalid File - \"Dimension\" in section [Var1] is not a code from 0 "
                                      "to 8: \"9 ()\""},
      {{folder.Path("cut.txt")},
       folder.Path("cut.txt") + ": Invalid File - \"Flags\" in section [Session] is not the number of parameter "
                                "lines"},
      {{folder.Path("statistic.vi")}, "The session's statistic 99 is unknown: the statistics are 0 to 14"},
      {{folder.Path("scale.vi")}, "The session's rate scale (Rates As Cases Per) is -5"},
  });
}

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
