// ServerComm: the client side of the conversation with one remote computation server. It holds the server's address,
// host and port and the user's credentials, and opens one connection per request: OpenRequest connects (with one
// retry against an alternate domain), sends the request code, awaits the server's acceptance, switches to the
// encrypted channel and logs in, as the request table demands. Addresses read "obp://" host [":" port] or
// "obp:\\" host [":" port]; the default port is 2038.
//
// The requests (server_requests.cpp): the state, files and checksums of the server's databases and referent rates,
// the program's update file and version, the login message, the user's information, e-mail address, password and
// password token. A job (server_submission.cpp) sends its session and local rate files on request 13, follows the
// server's progress, and receives the result; cancel and finish offline go as request 17 on a connection of their
// own. A file travels on an open request (server_transfer.cpp) as:
//   sender:   integer size of the bytes that follow; integer size after expansion, -1 when not compressed
//   receiver: integer 0 ready, 1 not enough disk space (the transfer then ends)
//   sender:   the bytes, raw, in pieces of at most 8192
// Received files are new private temporary files (mkstemp, only the user may read them); nothing received is run.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/catalog/cache_checksum.h"
#include "engine/catalog/server_comm_interface.h"
#include "library/core/qm_string.h"

class PCSock;
class QmSocketNegotiator;
class ServCommProgress;
class TObDataLocation;
class TServerJobSink;
class TSession;

// What every request of the process shares: deployment values set once at start-up (the preferences hold them),
// and the protocol's time-outs and the free-space query, which only tests change.
struct ServerChannelSettings {
  ServerChannelSettings();

  // The process-wide negotiator of encrypted requests (never null); by default one with the default modulus.
  std::shared_ptr<QmSocketNegotiator> negotiator;
  // A host that contains the primary domain is retried once with its first occurrence replaced by the alternate
  // domain; an empty primary domain means no retry.
  std::string primaryDomain;
  std::string alternateDomain;
  // Milliseconds the server's acceptance status is awaited, and every later value.
  int32_t acceptanceTimeout = 5000;
  int32_t valueTimeout = 180000;
  // The bytes free for the user in a folder; false when the system cannot tell. Empty: the file system's answer.
  std::function<bool(const char* folder, uint64_t& freeBytes)> freeDiskSpace;
};

class ServerComm : public ServerCommInterface {
 public:
  static constexpr uint16_t kDefaultPort = 2038;
  // Submission flags: always set; the standard population, the expected-rate table and the MP-SIR referent-rate
  // table come from another data location than the server's (their files are sent with the session).
  static constexpr uint32_t kSubmitFlag = 1;
  static constexpr uint32_t kLocalStandardPopulation = 8;
  static constexpr uint32_t kLocalExpectedRates = 16;
  static constexpr uint32_t kLocalReferentRates = 32;
  // Results of a submission besides 0 and the server's own codes: the job was left on the server, or cancelled.
  static constexpr int32_t kResultLeftOnServer = 1;
  static constexpr int32_t kResultCancelled = 55;
  // Job-control actions of request 17.
  static constexpr int32_t kCancelJob = 0;
  static constexpr int32_t kFinishJobOffline = 2;

  // Empty settings, port 0, flags 0; SetAddress when an address is given.
  explicit ServerComm(const char* address = nullptr, TObDataLocation* dataLocation = nullptr);
  ServerComm(const ServerComm&) = delete;
  ServerComm& operator=(const ServerComm&) = delete;

  // Every request of the process uses the settings current when it opens.
  static void SetChannelSettings(const ServerChannelSettings& settings);
  static std::shared_ptr<const ServerChannelSettings> GetChannelSettings();

  // Parses the other's address, then takes its host and port (so an alternate host found by a retry is kept), its
  // credentials, data location and flags.
  ServerComm& CopyFrom(const ServerComm& other);
  // A copy for a job whose submission runs on a worker thread: as CopyFrom, but without the data location (which
  // only the GUI thread uses); in its stead the copy keeps the files of the cache checksums the session needs, taken
  // now from the other's location. Called on the GUI thread before the job starts.
  ServerComm& CopyForJob(const ServerComm& other, const TSession& session);

  // Failures are QmOrbaluxException: code 3 for a wrong prefix or a missing host, code 2 for a bad port. The address
  // text is kept as given, with ":2038" (or "2038" after a bare ":") appended when it names no port.
  void SetAddress(const char* address) override;
  const char* GetAddress() const override { return address_.GetCString(); }
  const char* GetHost() const override { return host_.GetCString(); }
  void SetHost(const char* host) { host_ = host; }
  uint16_t GetPort() const override { return port_; }
  void SetPort(uint16_t port) noexcept { port_ = port; }
  const char* GetUserName() const override { return userName_.GetCString(); }
  void SetUserName(const char* userName) override { userName_ = userName; }
  const char* GetPassword() const override { return password_.GetCString(); }
  void SetPassword(const char* password) override { password_ = password; }
  bool GetVersionRejected() const override { return versionRejected_; }
  void SetVersionRejected(bool rejected) override { versionRejected_ = rejected; }
  TObDataLocation* GetDataLocation() const noexcept { return dataLocation_; }
  // Submission flags sent with a job.
  uint32_t GetFlags() const noexcept { return flags_; }
  void SetFlags(uint32_t flags) noexcept { flags_ = flags; }

  // Connects the socket, with the alternate-domain retry; a failed connection is code -10 with the socket's message.
  void Connect(PCSock& socket);
  // The prologue of every request; on return the socket is ready for the request's own values. Failures: code -10
  // for a refused connection or request, 4 and 5 for a missing user name or password. A request whose login would
  // travel without encryption is refused before anything is sent.
  void OpenRequest(PCSock& socket, int32_t code);

  // The request table: whether the code is known, and whether it needs the encrypted channel and the login.
  static bool GetServerRequestInfo(int32_t code, bool& needsEncryption, bool& needsLogin) noexcept;

  // The requests. A non-zero status raises the server's code and text, and nothing is read after it.
  void CheckVersion(QmString& version) override;
  QmString& GetServerVersion(QmString& version) override;
  void GetDatabaseDate(int32_t& date, QmString& groups, QmString& checksum) override;
  void GetRatesDate(int32_t& date, QmString& groups, QmString& checksum) override;
  // The bundles come as they were sent (gzip), the update file too; a file of size 0 leaves fileName as it was.
  const char* GetDatabaseFile(ServCommProgressInterface& progress, QmString& fileName) override;
  const char* GetRatesFile(ServCommProgressInterface& progress, QmString& fileName) override;
  const char* GetUpdateFile(ServCommProgressInterface& progress, QmString& fileName) override;
  // Request 12: the object's password becomes the new one only once the server has accepted it.
  void ChangePassword(const char* password);
  // Request 15.
  void GetUserInfo(QmString& displayName, QmString& email);
  // Request 16.
  void SetEmail(const char* email);
  // Request 21: a message key (empty: no message), its text ("~" where a line breaks) and a link.
  void GetLoginMessage(QmString& key, QmString& text, QmString& link);
  // Request 22: a token the server takes in place of the password (it begins "****").
  void GetPasswordToken(QmString& token);

  // Runs a session as a job on the server (request 13) and receives its result into a new temporary file, whose
  // name outputName receives. The session is sent as a copy in which the local files sent with it carry their bare
  // names. The job's state word (ServCommProgress) is read between the server's messages: on cancel the server is
  // told once (request 17, action 0); on finish offline the job is left to the server (action 2). Returns 0 with the
  // result received; 1 when the job was left on the server (finish offline, or a download that failed, which the
  // job is told); 55 when cancelled; else the server's result code (never 1: FollowJob).
  int32_t SubmitSession(const TSession& session, QmString& outputName, TServerJobSink& job,
                        std::atomic<int32_t>& state);
  // The rest of request 13 once the job's files are sent, on its open socket: the server's progress, shown through
  // the submission's progress adapter, until the job ends or the state word asks to finish offline; then the
  // server's status and result code and, with 0, the result received into outputName. A job id of 0 sends no
  // cancel. Returns as SubmitSession. A progress integer whose percentages are not from 0 to 100 is a damaged reply
  // (QmOrbaluxException, code -6); a result code of 1, which would read as a result left on the server, raises
  // QmOrbaluxException with that code.
  int32_t FollowJob(PCSock& socket, int32_t jobId, ServCommProgress& progress, QmString& outputName,
                    TServerJobSink& job, std::atomic<int32_t>& state);
  // Request 17 through a copy of this object that has its address and credentials only.
  void ControlJob(int32_t jobId, int32_t action);
  void SendJobControl(int32_t jobId, int32_t action);

  // The file transfers on an open request. SendFile raises code -7 for a file it cannot read and when the receiver
  // refuses the file. ReceiveFile makes a new temporary file, refuses (answer 1, code -6) a file that would not fit
  // the free disk space, expands a compressed file when asked (UncompressFile), and on success only puts its name
  // into name; a failure deletes what it made. A file of size 0 leaves name as it was.
  void SendFile(PCSock& socket, const char* fileName, ServCommProgressInterface& progress);
  const char* ReceiveFile(PCSock& socket, QmString& name, ServCommProgressInterface& progress, bool uncompress);
  // Expands the gzip file into a new temporary file, deletes the gzip file and puts the new name into name. More
  // than expandedLimit bytes, or more than the disk has free, stop the expansion with code 1 "Uncompressing file",
  // as damaged data does; every failure deletes both files.
  static const char* UncompressFile(QmString& name, ServCommProgressInterface& progress, int64_t expandedLimit);
  // The local rate and standard-population files the session's flags ask for: each is named in the session by its
  // bare name instead, and bundleName receives a new bundle of them (GetGZipFilesFile). False when there are none.
  bool PrepareLocalFiles(TSession& session, QmString& bundleName) const;
  // A gzip bundle of a name block and a contents block for each file; a missing file raises "DB File not found".
  static void GetGZipFilesFile(const char* bundleName, const std::vector<std::string>& paths);
  // The bytes the user may still write in the folder's file system; false when the system cannot tell.
  static bool GetFreeDiskSpace(const char* folder, uint64_t& freeBytes);

 private:
  // When the state word asks to cancel and the job id is not 0: request 17 with action 0 (its failure dropped), and
  // the job id becomes 0, so that the cancel goes once.
  void CancelJobOnce(int32_t& jobId, const std::atomic<int32_t>& state);
  // Requests 11 and 24: status, date (below 1: code 7 "Invalid DBFF Date", nothing more read), groups, checksum.
  void GetFilesDate(int32_t code, int32_t& date, QmString& groups, QmString& checksum);
  // Requests 14, 23 (with a status) and 18 (without): a file, not expanded.
  const char* GetFile(int32_t code, bool withStatus, ServCommProgressInterface& progress, QmString& fileName);
  // The files of a submission's cache checksums: the databases', and for an MP-SIR session the referent rates'.
  struct ChecksumFiles {
    TCacheChecksumFiles databases;
    std::optional<TCacheChecksumFiles> rates;
  };
  // Those files of the location's cache (none without a location); GUI thread.
  static std::optional<ChecksumFiles> TakeChecksumFiles(TObDataLocation* location, const TSession& session);
  // The checksum texts of a submission: the cache's databases, and for an MP-SIR session its referent rates; from
  // the files a job's copy took, else from the data location.
  void BuildChecksums(const TSession& session, std::string& databases, std::string& rates) const;

  QmString host_;
  QmString address_;
  uint16_t port_ = 0;
  QmString password_;
  QmString userName_;
  TObDataLocation* dataLocation_ = nullptr;
  std::optional<ChecksumFiles> checksumFiles_;
  uint32_t flags_ = 0;
  bool versionRejected_ = false;
};
