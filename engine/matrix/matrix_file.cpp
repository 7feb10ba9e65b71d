#include "engine/matrix/matrix_file.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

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

// Runs a read of the file's contents; what it finds damaged is told after the file's name.
template <class Read>
void ReadNamingFile(const char* fileName, Read&& read) {
  try {
    read();
  } catch (QmException& damaged) {
    damaged.AddErrorMessage((std::string(fileName) + ": ").c_str(), true);
    throw;
  }
}

// Whether two names lead to one file (the same device and inode).
bool IsSameFile(const char* first, const char* second) {
  struct stat a {};
  struct stat b {};
  return ::stat(first, &a) == 0 && ::stat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The bytes of a matrix file's header: the signature, the version and the session record, found by reading the
// record. Empty for a file without the signature of a matrix file.
std::string ReadHeaderBytes(const char* fileName) {
  QmIO file(fileName, QM_IO_READ);
  char signature[sizeof TMatrixFile::kSignature] = {};
  if (file.Read(signature, sizeof signature, false) != sizeof signature ||
      std::memcmp(signature, TMatrixFile::kSignature, sizeof signature) != 0) {
    return {};
  }
  file.ReadShort();
  TSession scratch;
  ReadNamingFile(fileName, [&] { scratch.ReadEmbedded(file); });
  const auto length = static_cast<uint32_t>(file.Tell());
  std::string bytes(length, '\0');
  file.Seek(0, 0);
  file.Read(bytes.data(), length, true);
  file.Close();
  return bytes;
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
    ReadNamingFile(fileName, [&] {
      read.ReadEmbedded(file);
      matrix.Read(file);
    });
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

void WriteMatrixFile(const char* target, VellMatrix3& matrix, const TSession& session, const char* source,
                     QmProgressInterface* progress, int32_t step, bool targetHeader) try {
  std::string header;
  if (source != nullptr && *source != '\0' && QmIOInterface::Exists(source)) {
    header = ReadHeaderBytes(IsSameFile(source, target) ? target : source);
  } else if (targetHeader && QmIOInterface::Exists(target)) {
    header = ReadHeaderBytes(target);
  }
  if (header.empty()) {
    WriteNewMatrixFile(target, matrix, session, progress, step);
    return;
  }
  matrix.WriteFile(
      target, [&header](QmIOInterface& stream) { stream.Write(header.data(), static_cast<uint32_t>(header.size())); },
      progress, step);
}
QM_TRAIL("WriteMatrixFile()", "WriteMatrixFile")
