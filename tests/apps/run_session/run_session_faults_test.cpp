// run-session under faults and hostile files, as a child process on the samples the build made: the private folder
// of its temporary files (against a hostile writer of $TMPDIR), devices and FIFOs as targets and as inputs, damaged
// data files and saved results, session codes out of range, a text session cut short, and a standard output that
// loses what is printed. A refusal is one sentence on the standard error; the calls under it go to the run's log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/session/rate_parameters.h"
#include "library/io/qm_io.h"
#include "tests/apps/run_session/run_session_child.h"
#include "tests/support/io_test_support.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/wide_event_table.h"

namespace {

using io_test::ReadAll;
using io_test::TempDir;
using io_test::WriteAll;
using rate_table_test::WriteWideEventTable;
using namespace run_session_test;

const std::string kSamples = ORBALUX_SAMPLES;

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
          "Invalid File - \"1\" in section [Files] is not a Case file the run can open with the session's Case Header "
          "file (Error in opening file '" +
              database + "/cases1.cbf'.  Not a regular file: a FIFO): \"" + database + "/cases1.cbf\""};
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
          "Invalid File - \"Database ID\" in section [Flags] is not the ID of a database of the folder " + database +
              " that can be used (Error in opening file '" + database +
              "/cases1.qds'.  Not a regular file: a folder.): \"1\""};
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
          "Invalid File - \"Rates As Cases Per\" in section [Flags] is not a whole number from 0 to 2147483647: "
          "\"-5\""};
}

// Saved results whose session record is damaged (tests/fixtures/fuzz/saved_result/), copied into the folder.
std::string SavedResult(const TempDir& folder, const std::string& fixture) {
  const std::string path = folder.Path(fixture);
  std::filesystem::copy_file(std::string(ORBALUX_FIXTURES) + "/fuzz/saved_result/" + fixture, path);
  return path;
}

constexpr const char* kNoSessionSignature = ": Damaged session record: it does not begin with the session signature";

Refused MatrixWithoutSessionSignature(const TempDir& folder) {
  const std::string path = SavedResult(folder, "session-signature-damaged.vim");
  return {{path}, path + kNoSessionSignature};
}

Refused TableWithoutSessionSignature(const TempDir& folder) {
  const std::string path = SavedResult(folder, "table-header-only.vlm");
  return {{path}, path + kNoSessionSignature};
}

Refused MpSirResultWithoutReferentSessionSignature(const TempDir& folder) {
  const std::string path = SavedResult(folder, "referent-session-signature-damaged.vmm");
  return {{path},
          path + ": Damaged session record: the referent-rate session does not begin with the session signature"};
}

// An MP-SIR run whose referent-rate table has one byte of its session's signature changed.
Refused DamagedReferentRateTable(const TempDir& folder) {
  const std::string table = "DB1000/DBID.1000.rrb";
  const std::string database = DamagedDatabase(folder, table, [](const std::string& file) {
    QmIO stream(file.c_str(), QM_IO_READ | QM_IO_WRITE);
    stream.Seek(8, 0);
    stream.Write("Q", 1);
  });
  return {{kSamples + "/mpsir.vm", "--data", database}, database + "/" + table + kNoSessionSignature};
}

constexpr const char* kWideEvent =
    ": Invalid File - \"MaxValue\" in section [Var2] is not a whole number from 0 to 31, the largest code field "
    "\"Primary Site\" holds (5 bits) or its format gives: \"83935328\"";

// The run set up from the database folder (--data) reads the catalogue's table.
Refused WideEventInTheCataloguesTable(const TempDir& folder) {
  const std::string table = "DB1000/DBID.1000.rrb";
  const std::string database =
      DamagedDatabase(folder, table, [](const std::string& file) { WriteWideEventTable(file, file); });
  return {{kSamples + "/mpsir.vm", "--data", database}, database + "/" + table + kWideEvent};
}

// The session's own run reads the catalogue's table of the database its case files came from, whatever table its
// files name.
Refused WideEventInTheSessionsTable(const TempDir& folder) {
  const std::string table = "DB1000/DBID.1000.rrb";
  const std::string database =
      DamagedDatabase(folder, table, [](const std::string& file) { WriteWideEventTable(file, file); });
  std::string text = ReadAll(kSamples + "/mpsir.vm.txt");
  const std::string samples = kSamples + "/database/";
  for (size_t at = text.find(samples); at != std::string::npos; at = text.find(samples, at)) {
    text.replace(at, samples.size(), database + "/");
  }
  const std::string path = folder.Path("mpsir.txt");
  WriteAll(path, text);
  return {{path}, database + "/" + table + kWideEvent};
}

void PrintTo(const Refusal& refusal, std::ostream* out) {
  *out << refusal.name;
}

class RunSessionRefusalTest : public ::testing::TestWithParam<Refusal> {
 protected:
  TempDir profile_;
  test_support::ScopedEnvironment config_{"XDG_CONFIG_HOME", profile_.Path().c_str()};
};

// The run ends at once with status 1 and the message, prints nothing and leaves no temporary file. The message
// stands alone after the run's progress; the calls under it are in the run's log, after the message.
TEST_P(RunSessionRefusalTest, EndsAtOnceNamingWhatIsWrong) {
  const TempDir folder;
  const TempDir temporary;
  const Refused refused = GetParam().make(folder);
  const auto start = std::chrono::steady_clock::now();
  const Finished run = RunToEnd(refused.arguments, temporary.Path());
  EXPECT_EQ(run.status, 1);
  const size_t message = run.errors.find("run-session: ");
  ASSERT_NE(message, std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find(refused.message, message), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find(") of ", message), std::string::npos) << "no calls under the message: " << run.errors;
  EXPECT_EQ(run.errors.back(), '\n');
  EXPECT_EQ(run.errors.find('\n', message), run.errors.size() - 1) << "one line: " << run.errors;
  EXPECT_EQ(run.output, "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "nothing waits for a FIFO";
  EXPECT_TRUE(temporary.Names().empty());
  const std::string log = ReadAll(profile_.Path("orbalux/run-session.log"));
  EXPECT_EQ(log.rfind(run.errors.substr(message + 13, run.errors.size() - message - 14) + "\r\n", 0), 0u) << log;
  EXPECT_NE(log.find("RunSession() of RunSession"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RunSessionRefusalTest,
    ::testing::Values(Refusal{"SessionFifo", SessionFifo}, Refusal{"DataFifo", DataFifo},
                      Refusal{"TornDataFile", TornDataFile}, Refusal{"UnreadableHeader", UnreadableHeader},
                      Refusal{"DimensionOutOfRange", DimensionOutOfRange}, Refusal{"CutTextSession", CutTextSession},
                      Refusal{"UnknownStatistic", UnknownStatistic}, Refusal{"NegativeRateScale", NegativeRateScale},
                      Refusal{"MatrixWithoutSessionSignature", MatrixWithoutSessionSignature},
                      Refusal{"TableWithoutSessionSignature", TableWithoutSessionSignature},
                      Refusal{"MpSirResultWithoutReferentSessionSignature", MpSirResultWithoutReferentSessionSignature},
                      Refusal{"DamagedReferentRateTable", DamagedReferentRateTable},
                      Refusal{"WideEventInTheCataloguesTable", WideEventInTheCataloguesTable},
                      Refusal{"WideEventInTheSessionsTable", WideEventInTheSessionsTable}),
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
