// The end of a job on the server, as a client follows it once the session is sent: the input is what the server
// sends on the open request 13 (integers 4 bytes little-endian; a string its byte count and bytes, cut at a zero
// byte, none for a count of 0 or below; a status 0, or its code and the server's text as a string). From the layout:
//   - while an integer v has v mod 100 = 1, a step text follows and v carries the step's percentage v / 1000000
//     and the job's (v mod 1000000) / 100: the client shows them with the text (the last text when it is empty, at
//     most 99 characters), and refuses a percentage beyond 100 as a damaged reply (code -6);
//   - then a status (not 0: raised with its code and text, or the client's sentence that the server gave no message
//     when the text is empty) and the result code: 1 is refused naming it (code 1),
//     any other but 0 is the job's result;
//   - with 0 the client tells the job it receives the result, shows "Receiving matrix" (0, 100) and receives the
//     file that follows as the transfer's layout says (transfer_layout.h, 1 GiB free): a file received is the
//     result (0), anything else is a result left on the server (1), with the message that says so;
//   - a value cut short or a string over its limit is refused (codes -6 and -8).
// The job runs and is never cancelled, so no job control is sent; a refused job leaves no file behind.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/server/pc_sock.h"
#include "client/server/serv_comm_progress.h"
#include "client/server/server_comm.h"
#include "client/server/server_job_sink.h"
#include "fuzz/catalog_profile.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/loopback_server.h"
#include "fuzz/reply_layout.h"
#include "fuzz/transfer_layout.h"
#include "library/core/qm_orbalux_exception.h"

namespace {

using orbalux_fuzz::Check;

constexpr size_t kShownText = 99;
constexpr const char* kLeftOnServer =
    "message Job Finished On Server: Matrix could not be downloaded.\n\nInstructions for viewing this matrix will be "
    "sent by Email.";

// What the job was told, one line each, as the client tells it.
class RecordingJob : public TServerJobSink {
 public:
  void ShowProgress(const TJobProgress& progress) override {
    events.push_back(Progress(progress.text, progress.stepPercent, progress.overallPercent));
  }
  void ReceivingMatrix() override { events.push_back("receiving"); }
  void ShowMessage(const char* text, const char* caption) override {
    events.push_back("message " + std::string(caption) + ": " + text);
  }
  static std::string Progress(const std::string& text, int32_t step, int32_t job) {
    return "progress " + text + " " + std::to_string(step) + " " + std::to_string(job);
  }

  std::vector<std::string> events;
};

// How the job ended: its result, or the refusal's code and message ("*": the client's own words for a value cut
// short or too long); what the job was told up to the result; the transfer's outcome when a result was sent.
struct Ending {
  std::vector<std::string> events;
  int32_t result = 0;
  bool refused = false;
  int32_t code = 0;
  std::string message;
  std::optional<orbalux_fuzz::TransferOutcome> transfer;
};

// The conversation read from its layout.
class Layout {
 public:
  explicit Layout(std::string_view bytes) : reply_(bytes) {}

  Ending Read() {
    Ending ending;
    ending.events.push_back(RecordingJob::Progress("", 0, 0));
    std::string text;
    for (;;) {
      int32_t value = 0;
      if (!Int(value, ending)) {
        return ending;
      }
      if (value % 100 != 1) {
        break;
      }
      std::string step;
      if (!String(step, ending)) {
        return ending;
      }
      if (!step.empty()) {
        text = step.substr(0, kShownText);
      }
      const int32_t stepPercent = value / 1000000;
      const int32_t jobPercent = value % 1000000 / 100;
      if (stepPercent > 100 || jobPercent > 100) {
        Refuse(ending, -6, "The server's reply is damaged: *");
        return ending;
      }
      ending.events.push_back(RecordingJob::Progress(text, stepPercent, jobPercent));
    }
    int32_t status = 0;
    if (!Int(status, ending)) {
      return ending;
    }
    if (status != 0) {
      std::string serverText;
      if (String(serverText, ending)) {
        Refuse(ending, status, orbalux_fuzz::ReplyLayout::StatusMessage(status, serverText));
      }
      return ending;
    }
    if (!Int(ending.result, ending)) {
      return ending;
    }
    if (ending.result == ServerComm::kResultLeftOnServer) {
      Refuse(ending, 1, "The server ended the job with the result code 1");
      return ending;
    }
    if (ending.result == 0) {
      ending.events.push_back("receiving");
      ending.events.push_back(RecordingJob::Progress("Receiving matrix", 0, 100));
      ending.transfer = orbalux_fuzz::ExpectedTransfer(reply_.Rest(), orbalux_fuzz::kTransferFreeSpace,
                                                       orbalux_fuzz::ScratchFolder());
      if (!ending.transfer->file) {
        ending.result = ServerComm::kResultLeftOnServer;
      }
    }
    return ending;
  }

 private:
  static void Refuse(Ending& ending, int32_t code, std::string message) {
    ending.refused = true;
    ending.code = code;
    ending.message = std::move(message);
  }

  bool Int(int32_t& value, Ending& ending) { return Read(reply_.Int(value), ending); }
  bool String(std::string& text, Ending& ending) { return Read(reply_.String(text), ending); }

  // Whether the value read; the job is refused when it did not.
  static bool Read(int32_t refusal, Ending& ending) {
    if (refusal != 0) {
      Refuse(ending, refusal, "*");
    }
    return refusal == 0;
  }

  orbalux_fuzz::ReplyLayout reply_;
};

// Whether the message is the one expected, where a message ending in "*" stands for any that begins as it does.
bool SameMessage(const std::string& message, const std::string& expected) {
  if (!expected.empty() && expected.back() == '*') {
    return message.compare(0, expected.size() - 1, expected, 0, expected.size() - 1) == 0;
  }
  return message == expected;
}

}  // namespace

ORBALUX_FUZZ_TARGET(job_conversation) {
  const orbalux_fuzz::CatalogProfile profile;
  orbalux_fuzz::SetClientFreeSpace(orbalux_fuzz::kTransferFreeSpace);

  const std::string bytes(input.substr(0, 64 * 1024));
  RecordingJob job;
  Ending ending;
  QmString output;
  const std::string answered = orbalux_fuzz::ExchangeWithServer(bytes, [&](PCSock& client) {
    std::atomic<int32_t> state{ServCommProgress::kRun};
    ServCommProgress progress(job, state);
    ServerComm server;
    try {
      ending.result = server.FollowJob(client, 0, progress, output, job, state);
    } catch (const QmOrbaluxException& refusal) {
      ending.refused = true;
      ending.code = refusal.GetCode();
      ending.message = refusal.GetErrorMessage();
    }
  });
  const Ending expected = Layout(bytes).Read();

  Check(ending.refused == expected.refused, "the job is refused other than its layout says");
  if (expected.refused) {
    Check(ending.code == expected.code && SameMessage(ending.message, expected.message),
          "the job is refused with another code or message than its layout gives");
    Check(job.events == expected.events, "the job is told other progress than the layout gives");
    Check(output.IsEmpty(), "a refused job names a result");
  } else {
    Check(ending.result == expected.result, "the job ends with another result code than its layout gives");
    const size_t told = expected.events.size();
    Check(job.events.size() >= told && std::equal(expected.events.begin(), expected.events.end(), job.events.begin()),
          "the job is told other progress than the layout gives");
    const bool leftOnServer = expected.transfer && !expected.transfer->file;
    Check(leftOnServer == (job.events.back() == kLeftOnServer),
          "a result left on the server is not said, or one received is said to be left");
    if (expected.transfer && expected.transfer->file) {
      Check(orbalux_fuzz::ReadFile(output.GetCString()) == *expected.transfer->file,
            "the received result holds other bytes");
      std::filesystem::remove(output.GetCString());
    } else {
      Check(output.IsEmpty(), "a job without a result names one");
    }
  }
  Check(answered == (expected.transfer ? expected.transfer->answer : std::string()),
        "the client answers other than the layout says");
  Check(std::filesystem::is_empty(profile.Temp()), "the job leaves a file behind");
}
