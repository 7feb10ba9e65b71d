/*
 * Opens a table with whichever registered driver fits it. QmOpenFile settles on a type code, from
 * a descriptor's FileType or else from the data file's extension, then walks a process-wide
 * registry and lets the matching type make and open the file. The registry must be created and
 * filled before the first open; without it QmOpenFile throws.
 */
#include "library/files/qm_file_type.h"

#include <string>

#include "library/core/qm_ascii_case.h"
#include "library/files/qm_file.h"
#include "library/io/qm_file_error.h"
#include "library/io/qm_file_name.h"
#include "library/io/qm_ini_file.h"

namespace {

constexpr const char* kOpenFile = "QmOpenFile";
// A longer FileType is cut before matching, so ".abcd" is looked up as ".abc"; an extension taken
// from the data file's name is not cut.
constexpr size_t kMaxTypeCode = 4;

std::unique_ptr<QmFileTypeRegistry> theFileTypeRegistry;

// The [FileInfo] value of key in the descriptor at path (which must exist).
std::string ReadFileInfo(QmIniFile& descriptor, const char* key) {
  return descriptor.GetSection("FileInfo")->GetString(key, "");
}

// The type code: at most its first four characters count.
std::string ReadTypeCode(QmIniFile& descriptor) {
  return ReadFileInfo(descriptor, "FileType").substr(0, kMaxTypeCode);
}

// Takes the file name and extension of a descriptor's FileName value, whatever folder it names.
void TakeDataFileName(QmFileName& name, const std::string& value) {
  // The folder already in name stays, so the data file is sought beside the descriptor:
  // "C:\old\sales.dat" gives only "sales" and ".dat". Without a dot the whole text becomes the
  // name and the extension is cleared.
  const size_t folderEnd = value.find_last_of("\\/:");
  const std::string complete = folderEnd == std::string::npos ? value : value.substr(folderEnd + 1);
  const size_t dot = complete.rfind('.');
  name.SetFileName(complete.substr(0, dot).c_str());
  name.SetExtension(dot == std::string::npos ? "" : complete.substr(dot).c_str());
}

}  // namespace

std::unique_ptr<QmFile> QmFileType::NewFile(QmInputStreamInterface& stream) const try {
  std::unique_ptr<QmFile> file = NewFile();
  file->Read(stream);
  return file;
}
QM_TRAIL("NewFile()", "QmFileType")

QmFileTypeRegistry* QmGetFileTypeRegistry() noexcept {
  return theFileTypeRegistry.get();
}

QmFileTypeRegistry& QmInitializeFileTypeRegistry() try {
  theFileTypeRegistry = std::make_unique<QmFileTypeRegistry>();
  return *theFileTypeRegistry;
}
QM_TRAIL_STD("QmInitializeFileTypeRegistry()", "QmFileType")

void QmShutdownFileTypeRegistry() noexcept {
  theFileTypeRegistry.reset();
}

std::unique_ptr<QmFile> QmOpenFile(const char* path, int32_t flags, const char* password,
                                   const char* descriptorName) try {
  if (path == nullptr) {
    QmFileException::Throw("Null filename parameter.", kOpenFile, "");
  }
  flags |= QM_IO_READ;
  QmFileName name(path);
  std::string typeCode;
  std::unique_ptr<QmIniFile> descriptor;
  // A .qds path takes precedence over descriptorName; a separate descriptor supplies only the
  // type, not the file name.
  if (EqualsNoCase(name.GetExtension().GetCString(), ".qds")) {
    descriptor = std::make_unique<QmIniFile>(path, true, false, QmIniFile::kOpenMode);
    TakeDataFileName(name, ReadFileInfo(*descriptor, "FileName"));
    typeCode = ReadTypeCode(*descriptor);
  } else if (descriptorName != nullptr && descriptorName[0] != '\0') {
    descriptor = std::make_unique<QmIniFile>(descriptorName, true, false, QmIniFile::kOpenMode);
    typeCode = ReadTypeCode(*descriptor);
  }
  // For a .qds path the name was replaced above, so this is the data file's extension and not
  // ".qds".
  if (typeCode.empty()) {
    typeCode = name.GetExtension().GetCString();
  }
  const QmFileTypeRegistry* registry = QmGetFileTypeRegistry();
  if (registry == nullptr) {
    QmFileException::Throw("The file-type registry does not exist; the library is not initialized", kOpenFile, path);
  }
  // The first match wins, so of two types with the same extension the earlier registered one is
  // used.
  for (const QmFileType* type : *registry) {
    if (EqualsNoCase(type->GetTypeExtension(), typeCode)) {
      std::unique_ptr<QmFile> file = type->NewFile();
      file->Open(QmString(name.GetFullPath()), flags, password, nullptr, descriptor.get());
      return file;
    }
  }
  QmThrowFileError(kOpenFile, path, "Unable to open file %s: unknown file type %s.", path, typeCode.c_str());
}
QM_TRAIL_STD("QmOpenFile()", nullptr)
