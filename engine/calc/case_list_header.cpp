/*
 * Opens a saved listing by reading its parts in file order from one stream, each starting where
 * the one before ended. ReadCaseListMatrixHeader checks and reads up to the session, then hands
 * the stream on to OpenCaseListTable for the descriptor and the records.
 */
#include "engine/calc/case_list_header.h"

#include <cstring>
#include <string>

#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/drivers/cbf_file.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"

namespace {

// The signature's three letters and two more bytes.
constexpr int32_t kShortestFile = 5;

}  // namespace

int16_t ReadCaseListMatrixHeader(const char* fileName, TSession& session, CBFFile& file) try {
  if (!QmIOInterface::Exists(fileName)) {
    return kCaseListNoFile;
  }
  if (QmIOInterface::GetFileSizeByName(fileName) < kShortestFile) {
    return kCaseListNotATable;
  }
  QmIO stream(fileName, QM_IO_READ);
  // Zero-filled and longer than the 4 bytes read, so strcmp finds an end even when the fourth byte
  // is not zero.
  char signature[10] = {};
  stream.Read(signature, 4, false);
  if (std::strcmp(signature, kCaseListSignature) != 0) {
    return kCaseListNotATable;
  }
  if (stream.ReadShort() != kCaseListVersion) {
    return kCaseListWrongVersion;
  }
  try {
    session.ReadEmbedded(stream);
  } catch (const TSession::xWrongVersion&) {
    return kCaseListWrongVersion;
  } catch (QmException& damaged) {
    damaged.AddErrorMessage((std::string(fileName) + ": ").c_str(), true);
    throw;
  }
  OpenCaseListTable(fileName, stream, file);
  return kCaseListOpened;
}
QM_TRAIL("ReadCaseListMatrixHeader()", "ReadCaseListMatrixHeader")

void OpenCaseListTable(const char* fileName, QmIO& stream, CBFFile& file) try {
  QmIniFile descriptor;
  descriptor.ReadBinary(stream);
  // Taken after the descriptor is read and before the stream closes; the records are then opened
  // by file name.
  const int32_t dataOffset = stream.Tell();
  stream.Close();
  file.Open(dataOffset, fileName, QM_IO_READ, &descriptor);
}
QM_TRAIL("OpenCaseListTable()", "OpenCaseListTable")
