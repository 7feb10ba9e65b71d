// Writing a case-listing table file from an open listing: the container ReadCaseListMatrixHeader reads, with the
// listing's session and its structure as the descriptor, and its records copied as raw bytes. The bytes go to a
// file beside the target, which replaces the target only on Commit; the target may be the very file the listing is
// open on, whose records stay readable until then, and an uncommitted writer leaves the target as it was.
#pragma once

#include <cstdint>

#include "library/io/qm_file_replacement.h"

class CBFFile;
class QmProgressInterface;
class TSession;

class TCaseListWriter {
 public:
  // Pieces of the records' copy, one percentage a piece.
  static constexpr uint32_t kCopyPiece = 32648;

  explicit TCaseListWriter(const char* target);

  // Writes the signature, the version, the session, the listing's structure and then its records. Each piece
  // copied sets the percentage total x 100 / the size of the listing's file (header included), truncated; false
  // from the progress raises QmOperationCanceled. The percentage is 100 at the end, and the new file is closed.
  void Write(CBFFile& listing, const TSession& session, QmProgressInterface& progress);
  // The new file, complete after Write, for reading it back before it replaces the target.
  const char* GetNewFileName() const noexcept { return replacement_.GetTemporaryName(); }
  // Puts the new file in the target's place.
  void Commit();

 private:
  QmFileReplacement replacement_;
};
