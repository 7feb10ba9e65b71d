// What a calculation left behind, as run-session shows and saves it: the result matrix of a rate or frequency
// session, or the case-listing table of a case listing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QmOutputStreamInterface;
class TSession;

namespace run_session {

class SessionResult {
 public:
  virtual ~SessionResult() = default;
  // The first page as a text table.
  virtual std::string FirstPageText() = 0;
  // One line per cell: page, row, column, value ("." when missing) and flag word, separated by tabs, written to the
  // stream as they are made.
  virtual void WriteCellLines(QmOutputStreamInterface& stream) = 0;
  // The result file with the session in front (a matrix file, or a case-listing table file), written whole.
  virtual void WriteResultFile(const char* fileName, const TSession& session) = 0;
};

// The matrix stream a rate or frequency calculation wrote into outputFile (from its first byte); the matrix deletes
// the file with itself.
std::unique_ptr<SessionResult> ReadMatrixResult(const char* outputFile);
// The case-listing table a case listing wrote into outputFile (without a session), put into a table file with the
// session; the result deletes both files with itself.
std::unique_ptr<SessionResult> ReadCaseListingResult(const char* outputFile, const TSession& session);
// The output of the session's calculation: a case-listing table or a matrix, as the session's result is.
std::unique_ptr<SessionResult> ReadSessionResult(const char* outputFile, const TSession& session);

}  // namespace run_session
