// The case-listing table file, as a result window or a referent-rate table opens it again: "Vlm" and a zero byte,
// the 16-bit version 100, the session record, the table's descriptor in the stream form of ini documents, then the
// table's fixed-length CBF records from the position after the descriptor to the end of the file.
#pragma once

#include <cstdint>

class CBFFile;
class QmIO;
class TSession;

// The container's signature (with its zero byte, 4 bytes) and version.
inline constexpr char kCaseListSignature[] = "Vlm";
inline constexpr int16_t kCaseListVersion = 100;

// What ReadCaseListMatrixHeader answers.
enum TCaseListHeaderResult : int16_t {
  kCaseListOpened = 0,
  kCaseListNoFile = 1,
  // Shorter than 5 bytes, or another signature (a table written without a session starts with its descriptor).
  kCaseListNotATable = 2,
  // Another container version, or a session record of a version the session cannot read.
  kCaseListWrongVersion = 3,
};

// Reads the session into session and opens file read-only over the records, its data offset the position after the
// descriptor. Missing, foreign and other-version files are told by the result; damaged contents (session record or
// descriptor) raise a QmException, a damaged session record's message after the file's name.
int16_t ReadCaseListMatrixHeader(const char* fileName, TSession& session, CBFFile& file);
// Reads a table's descriptor from the stream (over the named file) at its position and opens file read-only over the
// records after it: the tail of a table file, or the whole of a table as a calculation writes it (the descriptor
// first). A damaged descriptor raises a QmException.
void OpenCaseListTable(const char* fileName, QmIO& stream, CBFFile& file);
