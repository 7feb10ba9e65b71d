// The matrix file: one result kept with the session that produced it, under the extensions .vfm, .vim, .vsm, .vpm
// and .vmm. Three records follow each other without lengths or padding, integers little-endian:
//   "ZMx" and a zero byte; the version (16-bit: 106 written, 105 read as well); the session record (TSession::Write);
//   the result-matrix stream (VellMatrix3::Write), whose positions are absolute in the file.
// The session record delimits itself, so the matrix stream starts wherever reading the session ends.
#pragma once

#include <cstdint>

class QmProgressInterface;
class TSession;
class VellMatrix3;

// What the reader refuses: empty classes, caught by class. The file opener tells xInvalidFile (no matrix file: try
// the other kinds) from the others (a matrix file that cannot be used). xTempCreation is raised by the result
// windows and caught with the others.
struct TMatrixFile {
  static constexpr char kSignature[] = "ZMx";
  static constexpr int16_t kVersion = 106;
  static constexpr int16_t kOldVersion = 105;

  class xFileNotFound {};
  class xInvalidFile {};
  class xWrongVersion {};
  class xUnableToOpen {};
  class xTempCreation {};
};

// Reads the session and the matrix of a matrix file into the caller's objects; the matrix then reads its pages
// from the file, and is read-only when the file opens for reading only. Raises:
//   xFileNotFound  no file of that name;
//   xInvalidFile   shorter than 5 bytes, or another signature;
//   xWrongVersion  a version other than 105 or 106, a session record of a version TSession cannot read, or a
//                  version-105 file whose session has a matrix interval;
//   xUnableToOpen  the file does not open;
// and a QmException for damaged contents (a session record without its signature included), its message after the
// file's name. Returns true.
bool ReadMatrixFile(const char* fileName, TSession& session, VellMatrix3& matrix);

// Writes a matrix file from scratch: the signature, version 106, the session and the matrix stream. The file is
// replaced whole (a failure leaves the old one); afterwards the matrix reads its pages from it.
void WriteNewMatrixFile(const char* fileName, VellMatrix3& matrix, const TSession& session,
                        QmProgressInterface* progress = nullptr, int32_t step = 1);

// Saves a result window's matrix into target. The header in front of the matrix stream comes, byte for byte and with
// its own version, from the first of: source (the file the matrix lives in; null or empty for a result never saved)
// when that file exists, then target when it exists as a matrix file; when neither holds one, the header is written
// from scratch with session. Source and target are one file when they reach the same device and inode. Whatever the
// case, a new file beside target is written and renamed over it, so that a failure or a cancel leaves target, source
// and the matrix as they were; afterwards the matrix reads its pages from target. Raises what the writing raises.
// Without targetHeader a target that is not source is replaced as if it did not exist (a Save As over another file).
void WriteMatrixFile(const char* target, VellMatrix3& matrix, const TSession& session, const char* source,
                     QmProgressInterface* progress = nullptr, int32_t step = 1, bool targetHeader = true);
