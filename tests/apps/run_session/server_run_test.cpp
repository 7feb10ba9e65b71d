// run-session --server end to end against the test server peer acting as the computation server: the peer first
// serves the program's verification of the server location (the sample database as the server's databases), then
// runs the uploaded session with the engine's calculation of its kind on the sample database, sends the calculation's
// progress as the server's progress integers and returns the result gzip-compressed; the program prints and writes
// it as a local run does. The session the server receives is the copy that runs as the program's server Execute makes
// it. Execute Offline, a result left on the server and the refusals of the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "apps/run_session/session_file.h"
#include "engine/calc/calc.h"
#include "engine/calc/calc_progress.h"
#include "engine/calculations/session_calculations.h"
#include "engine/prerun/pre_run_checks.h"
#include "engine/prerun/run_copy.h"
#include "engine/session/session.h"
#include "engine/session/vell_file.h"
#include "engine/subset/session_database_setup.h"
#include "library/io/qm_io.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/apps/run_session/server_databases.h"
#include "tests/apps/run_session/session_edit.h"
#include "tests/support/io_test_support.h"
#include "tests/support/peer_gzip.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_server_peer.h"

namespace {

using run_session_test::ProgramRun;
using run_session_test::RunProgram;
using server_peer::PeerConnection;
using test_support::ScopedEnvironment;

const std::string kSamples = ORBALUX_SAMPLES;
const std::string kDatabase = kSamples + "/database";
// The connections of the verification before the job's.
const int kVerification = run_session_test::ServerDatabaseConnections(false);
constexpr const char* kPassword = "pw-of-ann";

// The calculation's progress, sent as the server's progress integers.
class ProgressToClient : public TCalcProgressSink {
 public:
  explicit ProgressToClient(PeerConnection& connection) : connection_(connection) {}
  void ShowProgress(const TJobProgress& progress) override {
    connection_.WriteProgress(progress.stepPercent, progress.overallPercent, progress.text);
  }

 private:
  PeerConnection& connection_;
};

std::string TextOf(const TSession& session, const std::string& file) {
  session.ExportAsText(file.c_str());
  return io_test::ReadAll(file);
}

// Request 13 up to the session's upload; the session's bytes.
std::string TakeJob(PeerConnection& c) {
  c.AcceptRequest();
  c.ReadInt();
  c.WriteInt(501);
  c.ReadString();
  c.ReadString();
  return c.ReceiveFile();
}

// The computation server: runs the uploaded session in the folder and returns its result. It reads the data files the
// job names, each named as its database names it, in the folder of its databases: the sample database's.
void ServeJob(PeerConnection& c, const std::string& folder) {
  const std::string sessionFile = folder + "/uploaded.session";
  io_test::WriteAll(sessionFile, TakeJob(c));
  TSession session;
  {
    QmIO stream(sessionFile.c_str(), QM_IO_READ);
    session.Read(stream);
  }
  for (int32_t i = 0; i < session.GetNumFiles(TVellFile::kAny); ++i) {
    const std::string name = session.GetFileName(TVellFile::kAny, i);
    EXPECT_FALSE(name.starts_with("/")) << "the job names the server's file " << name << " as the server does";
    if (!name.empty()) {
      session.SetFileName(TVellFile::kAny, i, (kDatabase + "/" + name).c_str());
    }
  }
  ProgressToClient progress(c);
  const std::unique_ptr<TCalc> calculation = CreateSessionCalc(session, &progress);
  const std::string output = folder + "/result";
  const int32_t code = calculation->Calculate(output.c_str());
  c.WriteInt(0);
  c.WriteStatus(0);
  c.WriteInt(code);
  if (code == 0) {
    const std::string result = io_test::ReadAll(output);
    c.SendFile(server_peer::GzipOf(result), static_cast<int32_t>(result.size()));
  }
}

// The session file's copy that runs as the program's server Execute makes it from the server's copy of the sample
// database (every question answered Yes), in its text form: its data files named as the server's database names them,
// in the server's own folder.
std::string RunCopyText(const std::string& file, const std::string& folder) {
  TSession session;
  run_session::ReadSessionFile(file.c_str(), session);
  OpenStoredDatabase(session, [&session](TObDatabase& database) {
    TUnwatchedAnswers answers;
    MakeRunCopyOrRaise(session, database, answers, TRunPlace::kServer, TSessionForm::kSaved);
  });
  std::string text = TextOf(session, folder + "/expected.txt");
  const std::string local = kDatabase + "/";
  const size_t files = text.find("[Files]\r\n");
  for (size_t at = text.find(local, files); at < text.find("\r\n\r\n", files); at = text.find(local, at)) {
    text.erase(at, local.size());
  }
  return text;
}

// The text form of the session the server received.
std::string ReceivedText(const std::string& bytes, const std::string& folder) {
  const std::string file = folder + "/received.session";
  io_test::WriteAll(file, bytes);
  TSession session;
  QmIO stream(file.c_str(), QM_IO_READ);
  session.Read(stream);
  return TextOf(session, folder + "/received.txt");
}

// The program starts slowly in the sanitizer build: the peer waits a minute for each value.
server_peer::PeerOptions PeerOptions() {
  server_peer::PeerOptions options;
  options.receiveTimeoutMs = 60000;
  return options;
}

class ServerRunTest : public ::testing::Test {
 protected:
  // The program's verification of the server location, before the job.
  void ExpectVerification(bool rates = false) { run_session_test::ExpectServerDatabases(peer_, kDatabase, rates); }

  ProgramRun RunSession(std::vector<std::string> arguments) {
    return RunProgram(RUN_SESSION_PROGRAM, arguments, folder_.Path());
  }
  std::string Address() const { return "obp://127.0.0.1:" + std::to_string(peer_.Port()); }

  io_test::TempDir folder_;
  io_test::TempDir serverFolder_;
  ScopedEnvironment home_{"HOME", folder_.Path().c_str()};
  ScopedEnvironment config_{"XDG_CONFIG_HOME", folder_.Path("config").c_str()};
  ScopedEnvironment password_{"ORBALUX_SERVER_PASSWORD", kPassword};
  server_peer::TestServerPeer peer_{PeerOptions()};
};

class ServerSampleTest : public ServerRunTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ServerSampleTest, TheServersResultPrintsAndWritesAsALocalRunDoes) {
  const std::string session = kSamples + "/" + GetParam();
  const std::string localCells = folder_.Path("local.tsv");
  const ProgramRun local = RunSession({session, "--cells", localCells});
  ASSERT_EQ(local.status, 0) << local.errors;

  ExpectVerification();
  peer_.Expect([folder = serverFolder_.Path()](PeerConnection& c) { ServeJob(c, folder); });
  const std::string serverCells = folder_.Path("server.tsv");
  const std::string result = folder_.Path("result");
  const ProgramRun remote =
      RunSession({session, "--server", Address(), "--user", "ann", "--cells", serverCells, "--out", result});
  ASSERT_EQ(remote.status, 0) << remote.errors;
  EXPECT_EQ(remote.output, local.output);
  EXPECT_EQ(io_test::ReadAll(serverCells), io_test::ReadAll(localCells));
  EXPECT_GT(io_test::ReadAll(result).size(), 0u);
  EXPECT_NE(remote.errors.find("Matrix creation ended"), std::string::npos) << "the server's progress is shown";

  const auto records = peer_.WaitForRecords(kVerification + 1, 60000);
  ASSERT_EQ(records.size(), kVerification + 1u);
  const server_peer::PeerRecord& job = records.back();
  EXPECT_EQ(job.error, "");
  const auto user = std::find(job.arrived.begin(), job.arrived.end(), "string ann");
  ASSERT_LT(user + 1, job.arrived.end());
  EXPECT_EQ(user[1], std::string("string ") + kPassword);
  for (const server_peer::PeerRecord& record : records) {
    EXPECT_EQ(record.raw.find(kPassword), std::string::npos);
  }
  EXPECT_EQ(remote.errors.find(kPassword), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Samples, ServerSampleTest, ::testing::Values("crude-rates.vi", "case-listing.vl"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           name = name.substr(0, name.find('.'));
                           std::erase(name, '-');
                           return name;
                         });

// A failure never ends with 0: a calculation's result code from the server is the exit status as a run here gives
// it, any other code (256 would be read as 0, 311 as the 55 of a stop) ends with 1, and so does a damaged progress
// value; each is said in one sentence.
TEST_F(ServerRunTest, EveryFailureOfTheServerEndsWithAStatusOtherThan0) {
  struct Case {
    // The progress integer the server sends before the end, and its result code.
    int32_t progress;
    int32_t result;
    int status;
    const char* said;
  };
  const std::vector<Case> cases = {
      {1, 56, 56, "run-session: the server ended the job with the result code 56\n"},
      {1, 256, 1, "run-session: the server ended the job with the result code 256\n"},
      {1, 311, 1, "run-session: the server ended the job with the result code 311\n"},
      {1, -256, 1, "run-session: the server ended the job with the result code -256\n"},
      {1, 10, 1, "run-session: The server ended the job with the result code 10\n"},
      {1, 1, 1, "run-session: The server ended the job with the result code 1\n"},
      {101 * 1000000 + 1, 0, 1,
       "run-session: The server's reply is damaged: the progress value 101000001 gives the step 101% and the job 0%, "
       "but each must lie from 0 to 100\n"},
  };
  const std::string session = kSamples + "/crude-rates.vi";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    ExpectVerification();
    peer_.Expect([c](PeerConnection& connection) {
      TakeJob(connection);
      connection.WriteInt(c.progress);
      connection.WriteString("Counting");
      connection.WriteInt(0);
      connection.WriteStatus(0);
      connection.WriteInt(c.result);
    });
    const ProgramRun run = RunSession({session, "--server", Address(), "--user", "ann"});
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_TRUE(run.errors.ends_with(c.said)) << run.errors;
    EXPECT_EQ(run.output, "");
  }
}

// The server's step and status texts reach the terminal with their control characters shown as text, so that a
// carriage return or an escape sequence in a reply moves no cursor and changes no terminal; a status without a text
// is said in a sentence.
TEST_F(ServerRunTest, TheServersTextsShowTheirControlCharactersAsText) {
  struct Case {
    const char* status;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"Refused\x1B[2J\rby the server", "run-session: Refused\\x1b[2J\\rby the server\n"},
      {"", "run-session: The server answered with the error status 7 and no message\n"},
  };
  const std::string session = kSamples + "/crude-rates.vi";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    ExpectVerification();
    peer_.Expect([c](PeerConnection& connection) {
      TakeJob(connection);
      connection.WriteProgress(40, 20, "Counting\r\x1B]0;owned\x07 cases");
      connection.WriteInt(0);
      connection.WriteStatus(7, c.status);
    });
    const ProgramRun run = RunSession({session, "--server", Address(), "--user", "ann"});
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_NE(run.errors.find("] Counting\\r\\x1b]0;owned\\x07 cases\n"), std::string::npos) << run.errors;
    EXPECT_TRUE(run.errors.ends_with(c.said)) << run.errors;
    EXPECT_EQ(run.errors.find_first_of("\r\x1B\x07"), std::string::npos) << run.errors;
  }
}

TEST_F(ServerRunTest, OfflineJobsAndResultsLeftOnTheServer) {
  const std::string session = kSamples + "/crude-rates.vi";
  ExpectVerification();
  peer_.Expect([](PeerConnection& c) { TakeJob(c); });
  peer_.Expect([](PeerConnection& c) {
    c.AcceptRequest();
    c.ServeJobControl();
  });
  const ProgramRun offline = RunSession({session, "--server", Address(), "--user", "ann", "--offline"});
  EXPECT_EQ(offline.status, 0) << offline.errors;
  EXPECT_EQ(offline.output,
            "Execute Offline\n\nYour session has been submitted to run offline.\n\nYou will be notified by e-mail upon "
            "completion.\n");

  // A result that expands beyond its announced size is not received.
  ExpectVerification();
  peer_.Expect([](PeerConnection& c) {
    TakeJob(c);
    c.WriteInt(0);
    c.WriteStatus(0);
    c.WriteInt(0);
    c.SendFile(server_peer::GzipOf(std::string(100000, 'z')), 100);
  });
  const ProgramRun kept = RunSession({session, "--server", Address(), "--user", "ann"});
  EXPECT_EQ(kept.status, 1) << kept.errors;
  EXPECT_EQ(kept.output,
            "Job Finished On Server\n\nMatrix could not be downloaded.\n\nInstructions for viewing this matrix will be "
            "sent by Email.\n");

  const auto records = peer_.WaitForRecords(2 * kVerification + 3);
  ASSERT_EQ(records.size(), 2 * kVerification + 3u);
  EXPECT_EQ(records[kVerification + 1].arrived.back(), "control 501 2");

  ScopedEnvironment noPassword("ORBALUX_SERVER_PASSWORD", nullptr);
  const ProgramRun refused = RunSession({session, "--server", Address(), "--user", "ann"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.errors.find("Unknown password"), std::string::npos) << refused.errors;
  const ProgramRun wrongAddress = RunSession({session, "--server", "http://host"});
  EXPECT_EQ(wrongAddress.status, 1);
  EXPECT_NE(wrongAddress.errors.find("Unknown Address (Prefix)"), std::string::npos) << wrongAddress.errors;
}

// The session the server receives is the copy that runs, as the program's server Execute makes it: a saved MP-SIR case
// listing holds the columns a run adds (its person, record order and calculated columns), and a crude-rates session
// whose rate ratios have no row variable holds the mend of the question run-session answered Yes.
TEST_F(ServerRunTest, TheServerReceivesTheCopyThatRunsAsExecuteMakesIt) {
  std::string listing = io_test::ReadAll(kSamples + "/mpsir.vm.txt");
  const std::string standard = "Output Table Type=0 (Standard)";
  ASSERT_NE(listing.find(standard), std::string::npos);
  listing.replace(listing.find(standard), standard.size(), "Output Table Type=1 (Case Listing)");
  io_test::WriteAll(folder_.Path("listing.vm.txt"), listing);
  // Both variables of the crude rates on the columns; the first edit's text is the second's sample.
  const std::string crude = kSamples + "/crude-rates.vi";
  const std::string edited = folder_.Path("session");
  session_edit::TextForm({crude.c_str(), "Var1", "Dimension", "1 (Column)"}, folder_.Path());
  const std::string ratios =
      session_edit::TextForm({edited.c_str(), "Var2", "Dimension", "1 (Column)"}, folder_.Path());
  struct Case {
    std::string session;
    bool rates;
    std::string expected;
    std::string said;
  };
  const std::vector<Case> cases = {
      {folder_.Path("listing.vm.txt"), true, "Name=Sequence Number (Calculated)", ""},
      {ratios, false, "Include Rate Ratios=false",
       "run-session: answered Yes: You have requested: \"Include Rate Ratios on the Last Row Variable Groupings\". "
       "There are no row variables. Would you like to run anyway (without producing rate ratios)? (\"Include Rate "
       "Ratios\" in section [Flags])\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.session);
    const auto received = std::make_shared<std::string>();
    ExpectVerification(c.rates);
    peer_.Expect([received, folder = serverFolder_.Path()](PeerConnection& connection) {
      *received = TakeJob(connection);
      connection.WriteInt(0);
      connection.WriteStatus(0);
      connection.WriteInt(TCalc::kSizeLimit);
    });
    const ProgramRun run = RunSession({c.session, "--server", Address(), "--user", "ann"});
    EXPECT_EQ(run.status, TCalc::kSizeLimit) << run.errors;
    if (!c.said.empty()) {
      EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
    }
    const std::string text = ReceivedText(*received, serverFolder_.Path());
    EXPECT_NE(text.find(c.expected), std::string::npos);
    EXPECT_EQ(text, RunCopyText(c.session, serverFolder_.Path()));
  }
}

}  // namespace
