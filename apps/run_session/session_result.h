// What a calculation left behind, or a saved result, as run-session shows, saves and exports it: the result matrix
// of a rate or frequency session, or the case-listing table of a case listing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QmFileReplacements;
class QmOutputStreamInterface;
class QmProgressInterface;
class TExportSettings;
class TSession;

namespace run_session {

// The files and settings of an export, and the result's own file name for the dictionary.
struct ExportRequest {
  const TExportSettings* settings = nullptr;
  std::string data;
  std::string dictionary;
  std::string sas;
  std::string resultFile;
};

class TemporaryFile;

class SessionResult {
 public:
  SessionResult();
  virtual ~SessionResult();
  // The first page as a text table, as the result window shows it over the session.
  virtual std::string FirstPageText(const TSession& session) = 0;
  // One line per cell: page, row, column, value ("." when missing) and flag word, separated by tabs, written to the
  // stream as they are made.
  virtual void WriteCellLines(QmOutputStreamInterface& stream) = 0;
  // The bytes of the result file with the session in front (a matrix file, or a case-listing table file) into the
  // stream of a new file; a stop signal raises RunStopped.
  virtual void WriteResultStream(QmOutputStreamInterface& stream, const TSession& session) = 0;
  // The result file written whole.
  void WriteResultFile(const char* fileName, const TSession& session);
  // Exports the result as the result window does (flags shown as the matrix shows them; with column variables the
  // proposed column names); false when the progress cancelled it. With together, the export's new files are left in
  // that set for the caller to put in place.
  virtual bool Export(const ExportRequest& request, const TSession& session, QmProgressInterface& progress,
                      QmFileReplacements* together) = 0;
  // Writes a rate result as an MP-SIR referent-rate table into the new folder of tableFile, as the rate result
  // window's command does; the message of invalid rates goes to the standard error. False when the progress
  // cancelled it or invalid rates stopped it. Any other result is refused ("Rate Session not MP-SIR compatible.").
  virtual bool ExportReferentRates(const char* tableFile, const TSession& session, QmProgressInterface& progress);

  // The file the result reads, which goes with it: the private copy of a saved result.
  void Own(std::unique_ptr<TemporaryFile> file);

 private:
  std::unique_ptr<TemporaryFile> file_;
};

// The matrix stream a rate or frequency calculation wrote into outputFile (from its first byte); the matrix deletes
// the file with itself.
std::unique_ptr<SessionResult> ReadMatrixResult(const char* outputFile);
// The case-listing table a case listing wrote into outputFile (without a session), opened in place; the result
// deletes the file with itself.
std::unique_ptr<SessionResult> ReadCaseListingResult(const char* outputFile);
// The output of the session's calculation: a case-listing table or a matrix, as the session's result is.
std::unique_ptr<SessionResult> ReadSessionResult(const char* outputFile, const TSession& session);

// The matrix and session of a matrix file (the reader's exceptions pass on).
std::unique_ptr<SessionResult> OpenMatrixFile(const char* fileName, TSession& session);
// The table and session of a case-listing table file; null when the file is not one.
std::unique_ptr<SessionResult> OpenTableFile(const char* fileName, TSession& session);
// A saved result: a matrix file or a case-listing table file, its session read into session. The file is opened
// once and copied whole into the run's private folder, where the result reads it: a run that replaces the file
// meanwhile changes nothing of what is read. Null when the file is neither (a session file, or no file); a file of
// the kind that cannot be used raises "<file>: Unable to read matrix." or the reader's exception, its message naming
// the file (never its copy).
std::unique_ptr<SessionResult> OpenSavedResult(const char* fileName, TSession& session);

}  // namespace run_session
