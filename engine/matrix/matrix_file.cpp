#include "engine/matrix/matrix_file.h"

#include <cstring>

#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_io.h"

namespace {

constexpr const char* kRead = "ReadMatrixFile";
// The signature's three letters and two more bytes: anything shorter cannot be a matrix file.
constexpr int32_t kShortestFile = 5;

// Reads the signature and the version; true for a file of the old version 105.
bool ReadHeader(const char* fileName) {
  QmIO file(fileName, QM_IO_READ);
  char signature[10] = {};
  file.Read(signature, 4, false);
  if (std::strcmp(signature, TMatrixFile::kSignature) != 0) {
    throw TMatrixFile::xInvalidFile();
  }
  uint8_t version[2] = {};
  if (file.Read(version, sizeof version, false) != sizeof version) {
    throw TMatrixFile::xInvalidFile();
  }
  const auto number = static_cast<int16_t>(version[0] | (version[1] << 8));
  if (number != TMatrixFile::kVersion && number != TMatrixFile::kOldVersion) {
    throw TMatrixFile::xWrongVersion();
  }
  return number == TMatrixFile::kOldVersion;
}

}  // namespace

bool ReadMatrixFile(const char* fileName, TSession& session, VellMatrix3& matrix) try {
  try {
    if (!QmIOInterface::Exists(fileName)) {
      throw TMatrixFile::xFileNotFound();
    }
    if (QmIOInterface::GetFileSizeByName(fileName) < kShortestFile) {
      throw TMatrixFile::xInvalidFile();
    }
    const bool old = ReadHeader(fileName);
    QmIO file;
    try {
      file.Open(fileName, QM_IO_READ | QM_IO_WRITE);
      matrix.SetReadOnly(false);
    } catch (const QmFileOpenFailedException&) {
      file.Open(fileName, QM_IO_READ);
      matrix.SetReadOnly(true);
    }
    file.Seek(6, 0);
    TSession read;
    read.Read(file);
    matrix.Read(file);
    file.Close();
    if (old && *read.GetMatrixInterval() != '\0') {
      throw TMatrixFile::xWrongVersion();
    }
    session = read;
    return true;
  } catch (const QmFileOpenFailedException&) {
    throw TMatrixFile::xUnableToOpen();
  } catch (const TSession::xWrongVersion&) {
    throw TMatrixFile::xWrongVersion();
  }
}
QM_TRAIL("ReadMatrixFile()", kRead)

void WriteNewMatrixFile(const char* fileName, VellMatrix3& matrix, const TSession& session,
                        QmProgressInterface* progress, int32_t step) try {
  matrix.WriteFile(
      fileName,
      [&session](QmIOInterface& stream) {
        stream.Write(TMatrixFile::kSignature, sizeof TMatrixFile::kSignature);
        stream.WriteShort(TMatrixFile::kVersion);
        session.Write(stream);
      },
      progress, step);
}
QM_TRAIL("WriteNewMatrixFile()", "WriteNewMatrixFile")
