// A job on the server: request 13 carries the session and the local files it needs, then the server's progress
// until the job ends, then its result; request 17 tells the server to cancel a job or to finish it offline.
//
// Request 13 after the login: client -> flags; server -> job id; client -> the databases' checksum text and the
// referent rates' (empty but for MP-SIR); client -> the session file, then the bundle of local files when there is
// one (file transfers). Then the server sends integers v while the job runs: v mod 100 = 1 carries a step text and
// two percentages, the current step's v / 1000000 and the whole job's (v mod 1000000) / 100, each from 0 to 100;
// any other v ends the wait. A status and the result code follow, and with result 0 the result matrix as a gzip
// file.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "client/server/pc_sock.h"
#include "client/server/serv_comm_progress.h"
#include "client/server/server_comm.h"
#include "client/server/server_job_sink.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/fileutil/block_stream.h"
#include "engine/fileutil/temporary_files.h"
#include "engine/session/session.h"
#include "engine/session/vell_file.h"
#include "library/core/qm_orbalux_exception.h"
#include "library/io/qm_file_name.h"
#include "library/io/qm_io_unbuffered.h"
#include "library/io/qm_stop_wait.h"

namespace {

constexpr const char* kClass = "ServerComm";
// How long a job control may take once a stop of the process has come.
constexpr std::chrono::milliseconds kControlGrace{500};
constexpr const char* kDownloadFailed =
    "Matrix could not be downloaded.\n\nInstructions for viewing this matrix will be sent by Email.";

void DeleteQuietly(QmString& fileName) {
  if (!fileName.IsEmpty()) {
    std::error_code ignored;
    std::filesystem::remove(fileName.GetCString(), ignored);
    fileName.Clear();
  }
}

// The temporary files of one submission, deleted on every way out that has not handed them on.
struct SubmissionFiles {
  SubmissionFiles() = default;
  SubmissionFiles(const SubmissionFiles&) = delete;
  SubmissionFiles& operator=(const SubmissionFiles&) = delete;
  ~SubmissionFiles() {
    DeleteQuietly(session);
    DeleteQuietly(bundle);
  }

  QmString session;
  QmString bundle;
};

// A progress integer carries a step text.
bool IsProgress(int32_t value) {
  return value % 100 == 1;
}

// The step's and the whole job's percentages of a progress integer; each lies from 0 to 100, else the reply is
// damaged.
struct JobPercentages {
  int32_t step;
  int32_t job;
};
JobPercentages PercentagesOf(int32_t value) {
  constexpr int32_t kWhole = 100;
  const JobPercentages percentages{value / 1000000, value % 1000000 / 100};
  if (percentages.step < 0 || percentages.step > kWhole || percentages.job < 0 || percentages.job > kWhole) {
    QmOrbaluxException::ThrowFormatted(
        "The server's reply is damaged: the progress value %d gives the step %d%% and the job %d%%, but each must lie "
        "from 0 to 100",
        kClass, -6, value, percentages.step, percentages.job);
  }
  return percentages;
}

}  // namespace

int32_t ServerComm::SubmitSession(const TSession& session, QmString& outputName, TServerJobSink& job,
                                  std::atomic<int32_t>& state) {
  int32_t jobId = 0;
  try {
    ServCommProgress progress(job, state);
    SubmissionFiles files;
    PCSock socket;
    try {
      flags_ |= kSubmitFlag;
      progress.SetProgress("Calculating checksum", 0, 0);
      std::string databasesChecksum;
      std::string ratesChecksum;
      BuildChecksums(session, databasesChecksum, ratesChecksum);
      TSession sent(session);
      PrepareLocalFiles(sent, files.bundle);
      progress.SetProgress("Saving session", 0, 0);
      GetTemporaryFileName(files.session, nullptr, "ses");
      if (!sent.WriteFile(files.session)) {
        QmException::Throw("The session could not be saved for the server", kClass);
      }
      progress.SetProgress("Connecting to the server", 0, 0);
      OpenRequest(socket, 13);
      socket.WriteInt(static_cast<int32_t>(flags_));
      jobId = socket.ReadInt();
      socket.WriteString(databasesChecksum.c_str());
      socket.WriteString(ratesChecksum.c_str());
      progress.SetProgress("Sending session", 0, 0);
      SendFile(socket, files.session, progress);
      DeleteQuietly(files.session);
      if (!files.bundle.IsEmpty()) {
        progress.SetProgress("Sending local rate files", 0, 0);
        SendFile(socket, files.bundle, progress);
        DeleteQuietly(files.bundle);
      }
    } catch (...) {
      CancelJobOnce(jobId, state);
      throw;
    }
    return FollowJob(socket, jobId, progress, outputName, job, state);
  } catch (const QmOperationCanceled&) {
    return kResultCancelled;
  }
}

int32_t ServerComm::FollowJob(PCSock& socket, int32_t jobId, ServCommProgress& progress, QmString& outputName,
                              TServerJobSink& job, std::atomic<int32_t>& state) try {
  try {
    for (bool waiting = true; waiting && state.load() != ServCommProgress::kFinishOffline;) {
      CancelJobOnce(jobId, state);
      const int32_t value = socket.ReadInt();
      waiting = IsProgress(value);
      if (waiting) {
        QmString text;
        socket.ReadString(text);
        const JobPercentages percentages = PercentagesOf(value);
        try {
          progress.SetProgress(text, percentages.step, percentages.job);
        } catch (const QmOperationCanceled&) {
          // The cancel goes to the server at the top of the next pass.
        }
      }
    }
  } catch (...) {
    // A wait for the server that a stop of the process ended still tells the server.
    CancelJobOnce(jobId, state);
    throw;
  }
  if (state.load() == ServCommProgress::kFinishOffline) {
    ControlJob(jobId, kFinishJobOffline);
    return kResultLeftOnServer;
  }

  try {
    socket.ReadStatus();
    const int32_t result = socket.ReadInt();
    if (result == kResultLeftOnServer) {
      // The code the submission itself gives a result left on the server: the job would end with nothing said.
      QmOrbaluxException::ThrowFormatted("The server ended the job with the result code %d", kClass, result, result);
    }
    if (result != 0) {
      return result;
    }
    job.ReceivingMatrix();
    progress.SetProgress("Receiving matrix", 0, 100);
    try {
      // A result of no bytes is no result.
      QmString received;
      if (*ReceiveFile(socket, received, progress, true) == '\0') {
        QmOrbaluxException::Throw("Error reading file", kClass, -6);
      }
      outputName = received;
      return 0;
    } catch (const QmOrbaluxException&) {
      job.ShowMessage(kDownloadFailed, "Job Finished On Server");
      return kResultLeftOnServer;
    }
  } catch (...) {
    CancelJobOnce(jobId, state);
    throw;
  }
} catch (const QmOperationCanceled&) {
  return kResultCancelled;
}

void ServerComm::CancelJobOnce(int32_t& jobId, const std::atomic<int32_t>& state) {
  if (state.load() != ServCommProgress::kCancel || jobId == 0) {
    return;
  }
  try {
    ControlJob(jobId, kCancelJob);
  } catch (const QmException&) {
    // The job then ends on the server by itself.
  }
  jobId = 0;
}

std::optional<ServerComm::ChecksumFiles> ServerComm::TakeChecksumFiles(TObDataLocation* location,
                                                                       const TSession& session) {
  if (location == nullptr) {
    return std::nullopt;
  }
  ChecksumFiles files{location->GetCacheChecksumFiles(false), std::nullopt};
  if (session.GetSessionType() == TSession::kMpSir) {
    files.rates = location->GetCacheChecksumFiles(true);
  }
  return files;
}

void ServerComm::BuildChecksums(const TSession& session, std::string& databases, std::string& rates) const {
  databases.clear();
  rates.clear();
  const std::optional<ChecksumFiles> files =
      checksumFiles_ ? checksumFiles_ : TakeChecksumFiles(dataLocation_, session);
  if (!files) {
    return;
  }
  databases = std::to_string(BuildCacheChecksum(files->databases, nullptr));
  if (files->rates) {
    rates = std::to_string(BuildCacheChecksum(*files->rates, nullptr));
  }
}

void ServerComm::ControlJob(int32_t jobId, int32_t action) {
  // Sent after a stop of the process as well, for a moment.
  const QmStopGrace grace(kControlGrace);
  ServerComm control;
  control.host_ = host_;
  control.address_ = address_;
  control.port_ = port_;
  control.password_ = password_;
  control.userName_ = userName_;
  control.SendJobControl(jobId, action);
}

void ServerComm::SendJobControl(int32_t jobId, int32_t action) {
  PCSock socket;
  OpenRequest(socket, 17);
  socket.WriteInt(jobId);
  socket.WriteInt(action);
  socket.ReadStatus();
}

bool ServerComm::PrepareLocalFiles(TSession& session, QmString& bundleName) const {
  struct LocalFile {
    int32_t type;
    bool needed;
  };
  const int32_t kind = session.GetSessionType();
  const bool standardPopulation = kind == TSession::kRate && (flags_ & kLocalStandardPopulation) != 0;
  const bool rateTable =
      ((kind == TSession::kSurvival || kind == TSession::kPrevalence) && (flags_ & kLocalExpectedRates) != 0) ||
      (kind == TSession::kMpSir && (flags_ & kLocalReferentRates) != 0);
  const LocalFile candidates[] = {
      {TVellFile::kStdPopHeader, standardPopulation},
      {TVellFile::kStdPop, standardPopulation},
      {TVellFile::kRateHeader, rateTable},
      {TVellFile::kRate, rateTable},
  };
  std::vector<std::string> paths;
  for (const LocalFile& candidate : candidates) {
    const char* path = candidate.needed ? session.GetFileName(candidate.type, 0) : nullptr;
    if (path != nullptr && *path != '\0') {
      paths.emplace_back(path);
      session.SetFileName(candidate.type, 0, QmFileName(path).GetCompleteFileName());
    }
  }
  if (paths.empty()) {
    return false;
  }
  GetTemporaryFileName(bundleName, nullptr, "lcl");
  GetGZipFilesFile(bundleName, paths);
  return true;
}

void ServerComm::GetGZipFilesFile(const char* bundleName, const std::vector<std::string>& paths) try {
  QmGzipFile bundle(gzopen(bundleName, "wb"));
  if (bundle == nullptr) {
    QmFileException::ThrowFormatted("Could not create \"%s\".", kClass, bundleName, bundleName);
  }
  std::vector<char> contents(1024);
  for (const std::string& path : paths) {
    if (!QmIOInterface::Exists(path.c_str())) {
      QmException::Throw("DB File not found", kClass);
    }
    const QmString name(QmFileName(path.c_str()).GetCompleteFileName());
    WriteBlock(bundle.get(), name.GetCString(), static_cast<int32_t>(name.GetLength()));
    QmIOUnbuffered file(path.c_str(), QM_IO_READ);
    const int64_t size = file.GetFileSize64();
    if (size >= std::numeric_limits<int32_t>::max()) {
      QmFileException::ThrowFormatted("\"%s\" is too large to be sent.", kClass, path.c_str(), path.c_str());
    }
    contents.resize(std::max(contents.size(), static_cast<size_t>(size)));
    file.Read(contents.data(), static_cast<uint32_t>(size), true);
    WriteBlock(bundle.get(), contents.data(), static_cast<int32_t>(size));
  }
  if (gzclose(bundle.release()) != Z_OK) {
    QmFileException::ThrowFormatted("Could not write \"%s\".", kClass, bundleName, bundleName);
  }
}
QM_TRAIL("GetGZipFilesFile", kClass)
