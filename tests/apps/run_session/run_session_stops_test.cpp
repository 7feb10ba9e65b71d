// run-session stopped by Ctrl-C or SIGTERM, as a child process on the samples the build made: at its very start, in
// its calculation (a long survival pass among them), while it waits for a reader of its output or its standard
// error, while its outputs are put in place, and while it waits for a server. A stopped run ends with 55 soon after
// the signal, leaves every output as it was and no temporary file behind; a run that ends with 0 has replaced them
// all. The signals come at points the tests find through /proc (a write to a full pipe, a poll), not after a guessed
// time; the bound on the time a run takes after its signal is a generous one.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/apps/run_session/run_session_child.h"
#include "tests/apps/run_session/server_databases.h"
#include "tests/apps/run_session/session_edit.h"
#include "tests/support/io_test_support.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_server_peer.h"

namespace {

using io_test::ReadAll;
using io_test::TempDir;
using io_test::WriteAll;
using namespace run_session_test;

const std::string kSamples = ORBALUX_SAMPLES;
const std::string kFrequency = kSamples + "/frequency.vf";
// The bound on the time a stopped run may take to end.
constexpr std::chrono::seconds kEndsSoon{10};

// The outputs of a run of the frequency sample (its cells, result file and export) in a folder, with old contents
// until the run replaces them.
class Outputs {
 public:
  Outputs() {
    for (const char* name : kNames) {
      WriteAll(folder_.Path(name), std::string("old ") + name);
    }
  }
  // The frequency sample run writing them.
  std::vector<std::string> Run() const {
    return {kFrequency,           "--cells", folder_.Path("c.tsv"), "--out", folder_.Path("result.vf"), "--export",
            folder_.Path("e.txt")};
  }
  // The folder holds the old files and nothing else.
  void ExpectOld() const {
    for (const char* name : kNames) {
      EXPECT_EQ(ReadAll(folder_.Path(name)), std::string("old ") + name);
    }
    ExpectNothingElse();
  }
  // The contents of the files by name, the folder's path in them (the dictionary names the data file) as "$OUT".
  std::map<std::string, std::string> Contents() const {
    std::map<std::string, std::string> contents;
    for (const char* name : kNames) {
      std::string text = ReadAll(folder_.Path(name));
      for (size_t at = text.find(folder_.Path()); at != std::string::npos; at = text.find(folder_.Path(), at)) {
        text.replace(at, folder_.Path().size(), "$OUT");
      }
      contents[name] = text;
    }
    return contents;
  }
  void ExpectNothingElse() const {
    EXPECT_EQ(folder_.Names(), std::vector<std::string>(std::begin(kNames), std::end(kNames)));
  }

 private:
  static constexpr const char* kNames[] = {"c.tsv", "e.dic", "e.txt", "result.vf"};
  TempDir folder_;
};

// A signal as soon as the program holds the stop signals back, before its main() runs: the run ends with 55 before
// it prints anything.
TEST(RunSessionStopsTest, AStopSignalAtTheStartEndsTheRunWith55) {
  for (const int signal : {SIGINT, SIGTERM}) {
    const TempDir temporary;
    const Outputs outputs;
    Pipe output;
    Pipe errors;
    const pid_t pid = Start(outputs.Run(), temporary.Path(), output, errors);
    WaitUntilStopSignalsHeld(pid);
    ASSERT_EQ(kill(pid, signal), 0);
    std::future<std::string> printed = std::async(std::launch::async, [&] { return output.Drain(); });
    const std::string messages = errors.Drain();
    EXPECT_EQ(ExitStatus(pid), 55) << messages;
    EXPECT_EQ(messages, "run-session: Job cancelled\n");
    EXPECT_EQ(printed.get(), "");
    outputs.ExpectOld();
    EXPECT_TRUE(temporary.Names().empty());
  }
}

// A stop signal while the run looks for the session's database, up the 1,500 folders of its case file or past a name
// of 50,000 folders, ends the run with 55 as a stop anywhere else does.
TEST(RunSessionStopsTest, AStopSignalWhileTheDatabaseIsSoughtEndsTheRunWith55) {
  const TempDir temporary;
  const TempDir folder;
  std::string deep = folder.Path("deep");
  ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  std::string far = "/orbalux-deep";
  for (int level = 0; level < 50000; ++level) {
    if (level < 1500) {
      deep += "/a";
      ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    far += "/a";
  }
  for (const std::string& caseFile : {deep + "/cases1.cbf", far + "/cases1.cbf"}) {
    const std::string session = session_edit::TextForm({"frequency.vf", "Files", "1", caseFile.c_str()}, folder.Path());
    Pipe output;
    Pipe errors;
    const pid_t pid = Start({session}, temporary.Path(), output, errors);
    WaitUntilStopSignalsHeld(pid);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    std::future<std::string> printed = std::async(std::launch::async, [&] { return output.Drain(); });
    const std::string messages = errors.Drain();
    EXPECT_EQ(ExitStatus(pid), 55) << messages;
    EXPECT_EQ(messages, "run-session: Job cancelled\n");
    EXPECT_EQ(printed.get(), "");
    EXPECT_TRUE(temporary.Names().empty());
  }
}

// A stop signal sent to a run of the frequency sample once the run waits for its standard error (at its first
// progress line, in the calculation) or its standard output (at the first page, once every output is written beside
// its target and just before they all replace their targets).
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
  const Outputs outputs;
  Pipe output;
  Pipe errors;
  (stop.writing ? output : errors).Fill();
  const pid_t pid = Start(outputs.Run(), temporary.Path(), output, errors);
  WaitForWriteTo(pid, stop.writing ? STDOUT_FILENO : STDERR_FILENO);
  ASSERT_EQ(kill(pid, stop.signal), 0);
  WaitUntilStopTaken(pid);
  std::future<std::string> printed = std::async(std::launch::async, [&] { return output.Drain(); });
  const std::string messages = errors.Drain();
  printed.get();
  EXPECT_EQ(ExitStatus(pid), 55) << messages;
  EXPECT_TRUE(messages.ends_with("run-session: Job cancelled\n")) << messages;
  outputs.ExpectOld();
  EXPECT_TRUE(temporary.Names().empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, RunSessionStopTest,
                         ::testing::Values(Stop{"InterruptInTheCalculation", false, SIGINT},
                                           Stop{"TerminateInTheCalculation", false, SIGTERM},
                                           Stop{"InterruptBeforeTheOutputsAreReplaced", true, SIGINT},
                                           Stop{"TerminateBeforeTheOutputsAreReplaced", true, SIGTERM}),
                         [](const ::testing::TestParamInfo<Stop>& info) { return std::string(info.param.name); });

// A run whose standard error is a full pipe that nobody reads (until the run has ended) ends at a stop signal: its
// progress and its last words wait for no reader.
TEST(RunSessionStopsTest, AFullStandardErrorThatNobodyReadsKeepsNoStoppedRunWaiting) {
  const TempDir temporary;
  const Outputs outputs;
  Pipe output;
  Pipe errors;
  errors.Fill();
  const pid_t pid = Start(outputs.Run(), temporary.Path(), output, errors);
  std::future<std::string> printed = std::async(std::launch::async, [&] { return output.Drain(); });
  WaitForWriteTo(pid, STDERR_FILENO);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(ExitStatusWithin(pid, kEndsSoon), 55) << "ends within 10 s";
  EXPECT_EQ(printed.get(), "");
  outputs.ExpectOld();
  EXPECT_TRUE(temporary.Names().empty());
}

// The outputs are put in place together: a stop while that waits for the reader of one of them (a FIFO nobody
// opens) leaves the others as they were.
TEST(RunSessionStopsTest, AStopWhileTheOutputsArePutInPlaceLeavesTheOldOnes) {
  const TempDir temporary;
  const TempDir folder;
  const std::string fifo = folder.Path("cells.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  WriteAll(folder.Path("result.vf"), "old result");
  WriteAll(folder.Path("e.txt"), "old data");
  Pipe output;
  Pipe errors;
  const pid_t pid =
      Start({kFrequency, "--out", folder.Path("result.vf"), "--export", folder.Path("e.txt"), "--cells", fifo},
            temporary.Path(), output, errors);
  std::future<std::string> printed = std::async(std::launch::async, [&] { return output.Drain(); });
  std::future<std::string> messages = std::async(std::launch::async, [&] { return errors.Drain(); });
  WaitForPoll(pid);
  ASSERT_EQ(kill(pid, SIGINT), 0);
  EXPECT_EQ(ExitStatusWithin(pid, kEndsSoon), 55) << "ends within 10 s";
  EXPECT_NE(printed.get(), "") << "the page came first";
  const std::string shown = messages.get();
  EXPECT_NE(shown.find("run-session: Job cancelled"), std::string::npos) << shown;
  EXPECT_EQ(ReadAll(folder.Path("result.vf")), "old result");
  EXPECT_EQ(ReadAll(folder.Path("e.txt")), "old data");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"cells.fifo", "e.txt", "result.vf"}));
  EXPECT_TRUE(temporary.Names().empty());
}

// Whenever a stop signal comes, the status says what the run left: 55 with every old output, or 0 with every new
// one. The signals come at moments spread over the time a whole run takes here.
TEST(RunSessionStopsTest, TheStatusTellsWhichOutputsAStoppedRunLeft) {
  const TempDir temporary;
  std::map<std::string, std::string> fresh;
  std::chrono::steady_clock::duration whole{};
  {
    const Outputs outputs;
    const auto start = std::chrono::steady_clock::now();
    const Finished run = RunToEnd(outputs.Run(), temporary.Path());
    whole = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(run.status, 0) << run.errors;
    fresh = outputs.Contents();
  }
  std::mt19937 random(93);
  std::uniform_real_distribution<double> moment(0.0, 1.1);
  for (int attempt = 0; attempt < 12; ++attempt) {
    const Outputs outputs;
    Pipe output;
    Pipe errors;
    const pid_t pid = Start(outputs.Run(), temporary.Path(), output, errors);
    std::future<std::string> printed = std::async(std::launch::async, [&] { return output.Drain(); });
    std::future<std::string> messages = std::async(std::launch::async, [&] { return errors.Drain(); });
    // The loading of the program's libraries, before any code of its own, is no part of a run.
    WaitUntilStopSignalsHeld(pid);
    std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(whole * moment(random)));
    kill(pid, attempt % 2 == 0 ? SIGTERM : SIGINT);
    const int status = ExitStatusWithin(pid, kEndsSoon);
    printed.get();
    const std::string shown = messages.get();
    if (status == 0) {
      EXPECT_EQ(outputs.Contents(), fresh) << "a run that ended with 0 replaced every output";
      outputs.ExpectNothingElse();
    } else {
      EXPECT_EQ(status, 55) << shown;
      outputs.ExpectOld();
    }
    EXPECT_TRUE(temporary.Names().empty());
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
  const pid_t pid = Start(stuck.arguments, temporary.Path(), output, errors);
  std::future<std::string> messages = std::async(std::launch::async, [&] { return errors.Drain(); });
  WaitForPoll(pid);
  ASSERT_EQ(kill(pid, GetParam().signal), 0);
  EXPECT_EQ(ExitStatusWithin(pid, kEndsSoon), 55) << "ends within 10 s";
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

// A long survival session stopped in the part of its calculation that takes long: the intervals it has, the months
// each, and the progress text after which the signal comes (none: a second after the start, within the set-up that
// checks the session for its run, which shows its progress only once it has not refused the session).
struct LongSurvival {
  const char* name;
  const char* intervals;
  const char* months;
  const char* stopAfter;
};

void PrintTo(const LongSurvival& survival, std::ostream* out) {
  *out << survival.name;
}

class RunSessionLongSurvivalTest : public ::testing::TestWithParam<LongSurvival> {};

// The run ends with 55 soon after the signal, its cancel tested in the set-up of its interval tables and before each
// case its record pass counts (a case adds to every interval it lives through), in the words every kind ends with.
TEST_P(RunSessionLongSurvivalTest, EndsSoonAfterAStopSignal) {
  const LongSurvival& survival = GetParam();
  const TempDir folder;
  const TempDir temporary;
  std::string text = ReadAll(kSamples + "/survival-relative.vs.txt");
  for (const auto& [sample, changed] :
       {std::pair<std::string, std::string>{"\nNumber of Intervals=10\r\n",
                                            std::string("\nNumber of Intervals=") + survival.intervals + "\r\n"},
        {"\nMonths per Interval=12\r\n", std::string("\nMonths per Interval=") + survival.months + "\r\n"}}) {
    const size_t at = text.find(sample);
    ASSERT_NE(at, std::string::npos) << sample;
    text.replace(at, sample.size(), changed);
  }
  const std::string session = folder.Path("intervals.txt");
  WriteAll(session, text);
  Pipe output;
  Pipe errors;
  const pid_t pid = Start({session}, temporary.Path(), output, errors);
  std::future<std::string> printed = std::async(std::launch::async, [&] { return output.Drain(); });
  std::string shown;
  char next = 0;
  if (*survival.stopAfter == '\0') {
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  while (shown.find(survival.stopAfter) == std::string::npos && read(errors.ReadEnd(), &next, 1) == 1) {
    shown += next;
  }
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  std::future<std::string> messages = std::async(std::launch::async, [&] { return errors.Drain(); });
  EXPECT_EQ(ExitStatusWithin(pid, kEndsSoon), 55) << "ends within 10 s";
  shown += messages.get();
  EXPECT_TRUE(shown.ends_with("run-session: Job cancelled\n")) << shown;
  printed.get();
  EXPECT_TRUE(temporary.Names().empty());
}

// The Parameters tab takes up to 9,999 intervals, but the set-up of as many monthly ones alone runs for minutes
// under the sanitizers: the record pass is stopped in a run of 1,000.
INSTANTIATE_TEST_SUITE_P(
    Parts, RunSessionLongSurvivalTest,
    ::testing::Values(LongSurvival{"SetUpOf9999YearlyIntervals", "9999", "12", ""},
                      LongSurvival{"RecordPassOf1000MonthlyIntervals", "1000", "1", "Processing selected cases"}),
    [](const ::testing::TestParamInfo<LongSurvival>& info) { return std::string(info.param.name); });

// A stop signal once the referent-rate table is written, while the first page waits for a full standard output,
// ends the run with 55 and leaves no table folder: the table is kept only with the other outputs.
TEST(RunSessionStopsTest, AStopSignalAfterTheReferentRateExportLeavesNoTable) {
  const TempDir folder;
  const TempDir temporary;
  Pipe output;
  Pipe errors;
  output.Fill();
  const pid_t pid = Start({kSamples + "/referent-rates.vi", "--referent-rates", folder.Path("rates/referent.vlm")},
                          temporary.Path(), output, errors);
  std::future<std::string> messages = std::async(std::launch::async, [&] { return errors.Drain(); });
  WaitForPoll(pid);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"rates"}) << "the table is written before the page";
  ASSERT_EQ(kill(pid, SIGINT), 0);
  WaitUntilStopTaken(pid);
  std::future<std::string> printed = std::async(std::launch::async, [&] { return output.Drain(); });
  EXPECT_EQ(ExitStatusWithin(pid, kEndsSoon), 55) << "ends within 10 s";
  const std::string shown = messages.get();
  printed.get();
  EXPECT_NE(shown.find("[export] Retrieving matrix information"), std::string::npos) << shown;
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
                            output_, errors_);
    std::future<std::string> printed = std::async(std::launch::async, [&] { return output_.Drain(); });
    std::future<std::string> shown = std::async(std::launch::async, [&] { return errors_.Drain(); });
    waiting(pid);
    EXPECT_EQ(kill(pid, SIGINT), 0);
    const int status = ExitStatusWithin(pid, kEndsSoon);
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
  run_session_test::ExpectServerDatabases(peer, kSamples + "/database", false);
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
  const int verification = run_session_test::ServerDatabaseConnections(false);
  const auto records = peer.WaitForRecords(verification + 2);
  ASSERT_EQ(records.size(), verification + 2u) << messages_;
  EXPECT_EQ(records.back().arrived.back(), "control 501 0");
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
