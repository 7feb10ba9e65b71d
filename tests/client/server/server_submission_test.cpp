// A session run as a job on the server (request 13) against the test server peer: the upload of the session and of
// the local files its flags ask for, the server's progress, cancel and finish offline (request 17), and the
// download of the result with its failures.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "client/server/serv_comm_progress.h"
#include "client/server/server_comm.h"
#include "engine/fileutil/block_stream.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/vell_file.h"
#include "library/core/qm_orbalux_exception.h"
#include "library/io/qm_io.h"
#include "tests/client/server/server_fixture.h"
#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using server_peer::GzipOf;
using server_peer::PeerConnection;
using server_peer::PeerRecord;
using server_test::ControlJob;
using server_test::EndJob;
using server_test::Files;
using server_test::kJobId;
using server_test::kMatrix;
using server_test::TakeJob;

// The job's last recorded event when result code 0 arrives but the file behind it cannot be
// fetched or expanded. The leading "message " is part of the recorded event, not of the text
// shown.
constexpr const char* kDownloadFailed =
    "message Job Finished On Server: Matrix could not be downloaded.\n\nInstructions for viewing this matrix will be "
    "sent by Email.";

// Compares whole events, so the numbers after a progress text count too; Position matches the
// beginning alone.
bool Contains(const std::vector<std::string>& values, const std::string& value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// The position of the first event that begins with the text; the events' count when none does.
size_t Position(const std::vector<std::string>& events, const std::string& text) {
  // rfind with start 0 can match at index 0 alone, which makes it a prefix test. A missing event
  // gives events.size(), the largest possible result, so an EXPECT_LT fails when its left-hand
  // event was not recorded.
  size_t i = 0;
  while (i < events.size() && events[i].rfind(text, 0) != 0) {
    ++i;
  }
  return i;
}

// Runs a whole submission against the scripted peer. A test queues one script per expected
// connection, calls Submit, then compares three views of the same run: the job's events, the
// peer's records and the files the peer received.
class SubmissionTest : public server_test::ServerFixture {
 protected:
  // Gives back the result code, or lets the exception of a failed submission through. output_
  // receives the path of the downloaded result and stays empty when none was kept.
  int32_t Submit(const TSession& session) { return server_.SubmitSession(session, output_, job_, state_); }
  // The blocks of a bundle, read back.
  std::vector<std::string> Blocks(const std::string& bundle) {
    // gzopen wants a path, so the received bytes go to a file first; each call overwrites the last
    // one.
    const std::string path = dir_.Path("bundle.gz");
    io_test::WriteAll(path, bundle);
    QmGzipFile file(gzopen(path.c_str(), "rb"));
    std::vector<std::string> blocks;
    std::vector<char> buffer;
    // A length of 0 ends the loop. The buffer is reused between blocks, so each is copied out with
    // its explicit length, which also keeps zero bytes inside a block.
    while (const int32_t length = ReadBlock(file.get(), buffer)) {
      blocks.emplace_back(buffer.data(), static_cast<size_t>(length));
    }
    return blocks;
  }
  // The session as the bytes its own WriteFile produces, so that two sessions, or a session and an
  // upload, can be compared exactly.
  std::string SessionRecord(const TSession& session) {
    const std::string path = dir_.Path("record");
    EXPECT_TRUE(session.WriteFile(path.c_str()));
    return io_test::ReadAll(path);
  }
  // The reverse of SessionRecord: turns uploaded bytes back into a session whose file names can be
  // checked.
  TSession SessionOf(const std::string& bytes) {
    const std::string path = dir_.Path("uploaded");
    io_test::WriteAll(path, bytes);
    QmIO stream(path.c_str(), QM_IO_READ);
    TSession session;
    session.Read(stream);
    return session;
  }

  // Shared with the running submission, which reacts to changes made from a progress callback. It
  // keeps its value after Submit returns, so a test with several submissions must set it back to
  // kRun itself.
  std::atomic<int32_t> state_{ServCommProgress::kRun};
  server_test::RecordingJob job_;
  QmString output_;
  // TakeJob appends what it receives: the session first, then the bundle if there is one. Peer
  // scripts capture a copy of the pointer, so they share one vector with the test. It grows over
  // several jobs unless cleared.
  Files files_ = std::make_shared<std::vector<std::string>>();
};

TEST_F(SubmissionTest, TheServersProgressIsShownAndTheResultReceivedAndExpanded) {
  peer_.Expect([files = files_](PeerConnection& c) {
    TakeJob(c, 1, files);
    c.WriteProgress(40, 25, "Counting cases");
    c.WriteProgress(100, 0, "Writing matrix");
    EndJob(c, 0);
  });
  TSession session(statistic_codes::kCrudeRates);
  // No flag is set here, so the path merely travels inside the session; the peer takes one file,
  // and the case file need not exist.
  session.AddFile(TVellFile::kCase, "/data/cases.qds");
  ASSERT_EQ(Submit(session), 0);
  EXPECT_EQ(io_test::ReadAll(output_.GetCString()), kMatrix);
  // The result itself is the one temporary file that may remain; those made for the upload and the
  // compressed download must be gone.
  EXPECT_EQ(TempFiles(), std::vector<std::string>{std::filesystem::path(output_.GetCString()).filename().string()});

  const std::vector<std::string>& events = job_.events;
  // The first progress has an empty text, hence the two spaces before the numbers.
  EXPECT_EQ(events.front(), "progress  0 0");
  EXPECT_LT(Position(events, "progress Calculating checksum 0 0"), Position(events, "progress Saving session 0 0"));
  EXPECT_LT(Position(events, "progress Connecting to the server 0 0"), Position(events, "progress Sending session"));
  EXPECT_TRUE(Contains(events, "progress Counting cases 40 25"));
  EXPECT_TRUE(Contains(events, "progress Writing matrix 100 0"));
  EXPECT_LT(Position(events, "receiving"), Position(events, "progress Receiving matrix 0 100"));
  EXPECT_TRUE(Contains(events, "progress Uncompressing file (3,018 bytes) 100 100"));

  const PeerRecord record = Record();
  EXPECT_EQ(record.error, "");
  ASSERT_EQ(files_->size(), 1u);
  EXPECT_EQ(files_->front(), SessionRecord(session));
  // In order: the integer read before the job id is sent, two empty strings, the session's size
  // with its transfer, and last the client's answer to the offered result, where 0 accepts it. The
  // size is computed from the received file, so the announced and the real length must agree.
  const std::vector<std::string> expected = {"int 1",   "string ",
                                             "string ", "int " + std::to_string(files_->front().size()),
                                             "int -1",  "file " + std::to_string(files_->front().size()) + " bytes",
                                             "int 0"};
  // The login exchange ends with the password, so the comparison starts just after it and does not
  // depend on the steps before.
  const auto login = std::find(record.arrived.begin(), record.arrived.end(), "string s3cret-pw");
  ASSERT_NE(login, record.arrived.end());
  EXPECT_EQ(std::vector<std::string>(login + 1, record.arrived.end()), expected);
  // record.arrived holds the strings as the peer decoded them, while record.raw holds the bytes of
  // the connection, where the password must not be readable.
  EXPECT_EQ(record.raw.find(kPassword), std::string::npos);
}

// Each percentage of a progress integer lies from 0 to 100; one beyond is a damaged reply, which ends the job
// without a cancel; a result code of 1 would read as a result left on the server and ends it naming the code.
TEST_F(SubmissionTest, ProgressBeyondItsRangeAndAResultCodeOf1AreRefused) {
  struct Case {
    const char* name;
    // The progress integer the server sends (then "Step"), and the result code.
    int32_t progress;
    int32_t result;
    // The refusal's code and message; empty: the job ends with the result code.
    int32_t code;
    const char* refusal;
    const char* shown;
  };
  // The integer packs step * 1000000 + job * 100 + 1. So 10101 gives step 10101 / 1000000 = 0 and
  // job 10101 / 100 = 101, and 2147483601 gives step 2147 and job 483601 / 100 = 4836. The final 1
  // keeps a progress of 0 and 0 apart from the plain 0 that ends the progress. Result 56 is
  // neither 0 nor 1, so it is returned unchanged and nothing is downloaded.
  const std::vector<Case> cases = {
      {"both at 0", 1, 56, 0, "", "progress Step 0 0"},
      {"both at 100", 100 * 1000000 + 100 * 100 + 1, 56, 0, "", "progress Step 100 100"},
      {"the step at 101", 101 * 1000000 + 1, 56, -6,
       "The server's reply is damaged: the progress value 101000001 gives the step 101% and the job 0%, but each must "
       "lie from 0 to 100",
       nullptr},
      {"the job at 101", 101 * 100 + 1, 56, -6,
       "The server's reply is damaged: the progress value 10101 gives the step 0% and the job 101%, but each must lie "
       "from 0 to 100",
       nullptr},
      {"the largest integer of a progress", 2147483601, 56, -6,
       "The server's reply is damaged: the progress value 2147483601 gives the step 2147% and the job 4836%, but each "
       "must lie from 0 to 100",
       nullptr},
      {"result code 1", 1, 1, 1, "The server ended the job with the result code 1", "progress Step 0 0"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    peer_.Expect([files = files_, c](PeerConnection& connection) {
      TakeJob(connection, 1, files);
      // A nonzero integer is followed by its text; the 0 after it ends the progress, then come the
      // status and the result code.
      connection.WriteInt(c.progress);
      connection.WriteString("Step");
      connection.WriteInt(0);
      connection.WriteStatus(0);
      connection.WriteInt(c.result);
    });
    // Without this, "progress Step 0 0" from the first case would still be found in the later
    // ones.
    job_.events.clear();
    if (c.code == 0) {
      EXPECT_EQ(Submit(TSession(statistic_codes::kCrudeRates)), c.result);
    } else {
      const auto refused = qm_test::Raised<QmOrbaluxException>([&] { Submit(TSession(statistic_codes::kCrudeRates)); });
      EXPECT_EQ(refused.GetCode(), c.code);
      EXPECT_STREQ(refused.GetErrorMessage(), c.refusal);
    }
    if (c.shown != nullptr) {
      EXPECT_TRUE(Contains(job_.events, c.shown));
    } else {
      EXPECT_EQ(Position(job_.events, "progress Step"), job_.events.size()) << "a damaged reply shows nothing";
    }
    // Asks for one connection more than is expected, so the call waits out its limit; a job
    // control sent late would then be counted.
    EXPECT_EQ(peer_.WaitForRecords(i + 2, 200).size(), i + 1) << "no job control";
    EXPECT_TRUE(output_.IsEmpty());
    EXPECT_TRUE(TempFiles().empty());
  }
}

TEST_F(SubmissionTest, ACancelIsSentOnceAndOnlyWithAJobId) {
  struct Case {
    const char* name;
    // The progress text at which the user presses Cancel.
    const char* cancelAt;
    // The server's side of request 13.
    server_peer::Script job;
    // Whether the cancel must reach the server as a job control on a second connection.
    bool controlled;
    int32_t result;
  };
  const Files files = files_;
  // With no script the cancel comes before the client connects, so no connection may appear. When
  // it comes while sending, the result is 55 without waiting for the job. During the wait the
  // client tells the server but goes on reading, and returns the server's own result, 7.
  const std::vector<Case> cases = {
      {"before the job id", "Saving session", nullptr, false, 55},
      {"while sending", "Sending session", [files](PeerConnection& c) { TakeJob(c, 1, files); }, true, 55},
      {"while waiting", "Step one",
       [files](PeerConnection& c) {
         TakeJob(c, 1, files);
         c.WriteProgress(10, 10, "Step one");
         // The state is still kCancel during these two further steps, so a client that sent the
         // cancel at every progress would open extra connections.
         c.WriteProgress(20, 20, "Step two");
         c.WriteProgress(30, 30, "Step three");
         EndJob(c, 7);
       },
       true, 7},
  };
  size_t connections = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case left the state at kCancel, which would stop this submission too early.
    state_ = ServCommProgress::kRun;
    job_.onProgress = [this, at = std::string(c.cancelAt)](const std::string& text) {
      if (text == at) {
        state_ = ServCommProgress::kCancel;
      }
    };
    if (c.job) {
      peer_.Expect(c.job);
      peer_.Expect(ControlJob);
    }
    EXPECT_EQ(Submit(TSession(statistic_codes::kCrudeRates)), c.result);
    if (c.controlled) {
      // One connection for the job and one for its control: the total is 0 after the first case,
      // then 2, then 4.
      connections += 2;
      const auto records = peer_.WaitForRecords(connections);
      ASSERT_EQ(records.size(), connections);
      // The last number is the action: 0 cancels, where finishing offline sends 2.
      EXPECT_EQ(records.back().arrived.back(), "control 77 0");
    }
    EXPECT_EQ(peer_.WaitForRecords(connections + 1, 200).size(), connections) << "no other request";
    EXPECT_TRUE(TempFiles().empty());
  }
}

TEST_F(SubmissionTest, FinishOfflineLeavesTheJobOnTheServer) {
  // Pressed during the wait: after the next integer the job control with action 2, and no status is read.
  peer_.Expect([files = files_](PeerConnection& c) {
    TakeJob(c, 1, files);
    c.WriteProgress(10, 10, "Step one");
    // The client sends nothing more on this connection. The read therefore fails when the client
    // closes it, which gives the error text checked in records[0].
    c.ReadInt();
  });
  peer_.Expect(ControlJob);
  job_.onProgress = [this](const std::string& text) {
    if (text == "Step one") {
      state_ = ServCommProgress::kFinishOffline;
    }
  };
  // Here 1 means that the job was left on the server, not that it failed.
  EXPECT_EQ(Submit(TSession(statistic_codes::kCrudeRates)), 1);
  // Execute Offline: the upload, then at once the job control.
  state_ = ServCommProgress::kFinishOffline;
  // The script sends no progress at all, so the client must leave right after the upload without
  // reading any.
  peer_.Expect([files = files_](PeerConnection& c) { TakeJob(c, 1, files); });
  peer_.Expect(ControlJob);
  EXPECT_EQ(Submit(TSession(statistic_codes::kCrudeRates)), 1);

  const auto records = peer_.WaitForRecords(4);
  // Each submission makes a pair, the job and then its control, so the controls are records 1 and
  // 3.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].error, "connection closed by the client");
  EXPECT_EQ(records[1].arrived.back(), "control 77 2");
  EXPECT_EQ(records[3].arrived.back(), "control 77 2");
  EXPECT_EQ(files_->size(), 2u);
  EXPECT_FALSE(Contains(job_.events, "receiving"));
  EXPECT_TRUE(TempFiles().empty());
}

// A result that cannot be received or expanded is left on the server: the job is told so and the result is 1.
TEST_F(SubmissionTest, AResultThatCannotBeReceivedIsLeftOnTheServer) {
  const std::string compressed = GzipOf(kMatrix);
  struct Case {
    const char* name;
    std::string bytes;
    int32_t expandedSize;
    uint64_t freeSpace;
    const char* answer;
  };
  // Too little space is found before the transfer, so the client declines with 1. The other three
  // are accepted with 0 and fail during expansion. Cutting 12 bytes removes the 8-byte gzip
  // trailer and the last 4 bytes of compressed data.
  const std::vector<Case> cases = {
      {"no disk space", compressed, static_cast<int32_t>(kMatrix.size()), 1000, "int 1"},
      {"expands beyond its announced size", compressed, 1000, 0, "int 0"},
      {"damaged", compressed.substr(0, compressed.size() - 12), static_cast<int32_t>(kMatrix.size()), 0, "int 0"},
      {"not gzip", kMatrix, static_cast<int32_t>(kMatrix.size()), 0, "int 0"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    if (c.freeSpace != 0) {
      SetFreeSpace(c.freeSpace);
    } else {
      // The settings belong to ServerComm and outlast a submission, so the 1000 bytes set by the
      // first case would otherwise make the later ones fail for lack of space.
      ServerChannelSettings settings = *ServerComm::GetChannelSettings();
      settings.freeDiskSpace = nullptr;
      ServerComm::SetChannelSettings(settings);
    }
    peer_.Expect([files = files_, c](PeerConnection& connection) {
      TakeJob(connection, 1, files);
      connection.WriteInt(0);
      connection.WriteStatus(0);
      connection.WriteInt(0);
      // Sends the case's own bytes and announced size, which may contradict each other.
      connection.SendFile(c.bytes, c.expandedSize);
    });
    job_.events.clear();
    output_ = "";
    EXPECT_EQ(Submit(TSession(statistic_codes::kCrudeRates)), 1);
    EXPECT_TRUE(output_.IsEmpty());
    EXPECT_EQ(job_.events.back(), kDownloadFailed);
    const auto records = peer_.WaitForRecords(i + 1);
    ASSERT_EQ(records.size(), i + 1);
    EXPECT_EQ(records[i].arrived.back(), c.answer);
    EXPECT_TRUE(TempFiles().empty());
  }
}

TEST_F(SubmissionTest, TheLocalFilesTheFlagsAskForTravelAsABundle) {
  const std::string header = dir_.Path("World.qdh");
  const std::string data = dir_.Path("World.qds");
  io_test::WriteAll(header, "standard population header");
  io_test::WriteAll(data, std::string(5000, 's'));
  struct Case {
    const char* name;
    int32_t statistic;
    uint32_t flags;
    bool withHeader;
    std::vector<std::string> blocks;
  };
  // Blocks alternate between a file's name and its contents, the header before the data. An empty
  // list means that the session travels alone.
  const std::vector<Case> cases = {
      {"rate, no header", 1, 8, false, {"World.qds", std::string(5000, 's')}},
      {"rate with header",
       statistic_codes::kCrudeRates,
       8,
       true,
       {"World.qdh", "standard population header", "World.qds", std::string(5000, 's')}},
      {"survival with flag 8 only", statistic_codes::kRelativeSurvival, 8, false, {}},
      {"rate without the flag", statistic_codes::kCrudeRates, 16, false, {}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    TSession session(c.statistic);
    if (c.withHeader) {
      session.AddFile(TVellFile::kStdPopHeader, header.c_str());
    }
    session.AddFile(TVellFile::kStdPop, data.c_str());
    const std::string before = SessionRecord(session);
    // TakeJob appends, so the files of the previous case must go before front() and back() are
    // read.
    files_->clear();
    const size_t fileCount = c.blocks.empty() ? 1 : 2;
    peer_.Expect([files = files_, fileCount](PeerConnection& connection) {
      TakeJob(connection, fileCount, files);
      EndJob(connection, 56);
    });
    server_.SetFlags(c.flags);
    EXPECT_EQ(Submit(session), 56);
    EXPECT_EQ(peer_.WaitForRecords(i + 1).size(), i + 1);
    EXPECT_EQ(SessionRecord(session), before) << "the job's own session is not changed";
    ASSERT_EQ(files_->size(), fileCount);
    const TSession uploaded = SessionOf(files_->front());
    if (!c.blocks.empty()) {
      EXPECT_EQ(Blocks(files_->back()), c.blocks);
      // The uploaded session names the file as its block in the bundle does, without the local
      // directory. The change is made on a copy, as the comparison with the earlier record shows.
      EXPECT_STREQ(uploaded.GetFileName(TVellFile::kStdPop, 0), "World.qds");
    } else {
      EXPECT_EQ(uploaded.GetFileName(TVellFile::kStdPop, 0), data);
    }
    EXPECT_TRUE(TempFiles().empty());
  }
}

TEST_F(SubmissionTest, AFileTheServerRefusesOrThatCannotBeReadFailsTheUpload) {
  peer_.Expect([](PeerConnection& c) {
    c.AcceptRequest();
    c.ReadInt();
    c.WriteInt(kJobId);
    c.ReadString();
    c.ReadString();
    // Answers the upload with 1, a refusal; the exchange is spelled out here because TakeJob
    // accepts its files.
    c.ReceiveFile(1);
  });
  const auto refused = qm_test::Raised<QmOrbaluxException>([&] { Submit(TSession(statistic_codes::kCrudeRates)); });
  EXPECT_EQ(refused.GetCode(), -7);
  EXPECT_STREQ(refused.GetErrorMessage(), "Error writing file");
  EXPECT_TRUE(TempFiles().empty());

  TSession session(statistic_codes::kCrudeRates);
  session.AddFile(TVellFile::kStdPop, dir_.Path("missing.qds").c_str());
  server_.SetFlags(8);
  EXPECT_STREQ(qm_test::RaisedMessage([&] { Submit(session); }).c_str(), "DB File not found");
  EXPECT_TRUE(TempFiles().empty());
  // The single record is the refused upload above; the missing file is noticed before a second
  // connection is made.
  EXPECT_EQ(peer_.WaitForRecords(2, 200).size(), 1u) << "nothing is sent without its files";
}

}  // namespace
