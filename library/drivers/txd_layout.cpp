#include "library/drivers/txd_layout.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/files/qm_field_type.h"
#include "library/io/qm_file_name.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "library/io/qm_io_interface.h"

namespace {

constexpr const char* kFileInfo = "FileInfo";
constexpr int32_t kMaxColumn = 65535;
// The columns a time (HHNNSSmmm) and a timestamp (YYYYMMDDHHNNSSmmm) are written into, and the widths a blob field
// may have (an 8-column blob ID, then at least one column of inline text, within the 255-byte text it is built in).
constexpr int32_t kTimeColumns = 9;
constexpr int32_t kTimestampColumns = 17;
constexpr int32_t kBlobMinColumns = 9;
constexpr int32_t kBlobMaxColumns = 253;

bool SaysYes(QmIniSection& fileInfo, const char* key) {
  return fileInfo.GetString(key, "")[0] == 'Y';
}

}  // namespace

int32_t TXDLineEndSize(int16_t eolFlag) noexcept {
  switch (eolFlag) {
    case kTXDLineEndCR:
    case kTXDLineEndLF:
      return 1;
    case kTXDLineEndCRLF:
      return 2;
    default:
      return 0;
  }
}

bool TXDEndsWithLineEnd(const char* line, int32_t lineLength, int16_t eolFlag) noexcept {
  switch (eolFlag) {
    case kTXDLineEndCR:
      return lineLength >= 1 && line[lineLength - 1] == '\r';
    case kTXDLineEndLF:
      return lineLength >= 1 && line[lineLength - 1] == '\n';
    case kTXDLineEndCRLF:
      return lineLength >= 2 && line[lineLength - 2] == '\r' && line[lineLength - 1] == '\n';
    default:
      return false;
  }
}

void TXDReadHeaderKeys(QmIniSection& fileInfo, QmFieldList& fields, TXDHeaderKeys& keys, const char* className,
                       const char* fileName) {
  const int32_t numberOfFields = fileInfo.GetInt("NumberOfFields", 0);
  if (numberOfFields < 0 || numberOfFields > kTXDMaxRecordLength) {
    QmFileException::ThrowFormatted("NumberOfFields %d is not valid; it must lie in [0, %d]", className, fileName,
                                    numberOfFields, kTXDMaxRecordLength);
  }
  const int32_t recordLength = fileInfo.GetInt("RecordLength", 0);
  if (recordLength < 1 || recordLength > kTXDMaxRecordLength) {
    QmException::ThrowFormatted("Record length (value=%d) is out of range [1..%d]", className, recordLength,
                                kTXDMaxRecordLength);
  }
  keys.numberOfFields = static_cast<int16_t>(numberOfFields);
  keys.recordLength = static_cast<int16_t>(recordLength);
  keys.eolFlag = static_cast<int16_t>((SaysYes(fileInfo, "Use CR") ? kTXDLineEndCR : 0) |
                                      (SaysYes(fileInfo, "Use LF") ? kTXDLineEndLF : 0));
  const int32_t startingCol = fileInfo.GetInt("StartingCol", 0);
  if (startingCol == 0) {
    return;
  }
  // Every field is checked before any moves, so that a refusal leaves the fields as they were read.
  for (size_t i = 0; i < fields.size(); ++i) {
    const int32_t column = static_cast<uint16_t>(fields.at(i)->GetByteOffset()) - startingCol;
    if (column < 0 || column > kMaxColumn) {
      QmFileException::ThrowFormatted("StartingCol %d moves field %d (ByteOffset %d) outside columns 0 to %d",
                                      className, fileName, startingCol, static_cast<int32_t>(i) + 1,
                                      static_cast<uint16_t>(fields.at(i)->GetByteOffset()), kMaxColumn);
    }
  }
  for (QmField* field : fields) {
    field->SetByteOffset(static_cast<int16_t>(static_cast<uint16_t>(field->GetByteOffset()) - startingCol));
  }
}

void TXDWriteHeaderKeys(QmIniSection& fileInfo, const TXDHeaderKeys& keys) {
  fileInfo.SetInt("NumberOfFields", keys.numberOfFields);
  fileInfo.SetInt("StartingCol", 0);
  fileInfo.SetInt("RecordLength", keys.recordLength);
  if (keys.eolFlag != 0) {
    fileInfo.SetString("Use CR", keys.eolFlag == kTXDLineEndLF ? "N" : "Y");
    fileInfo.SetString("Use LF", keys.eolFlag == kTXDLineEndCR ? "N" : "Y");
  }
}

void TXDSupportedFieldTypes(QmVector<const QmFieldType*>& list, bool withBlobs) {
  for (const QmFieldType* type :
       {&QmFieldType::kAlpha, &QmFieldType::kBinary, &QmFieldType::kBlob, &QmFieldType::kBoolean, &QmFieldType::kDate,
        &QmFieldType::kLong, &QmFieldType::kNumber, &QmFieldType::kShort, &QmFieldType::kTimestamp, &QmFieldType::kTime,
        &QmFieldType::kUnsignedShort, &QmFieldType::kUnsignedLong}) {
    if (withBlobs || type != &QmFieldType::kBlob) {
      list.push_back(type);
    }
  }
}

QmString TXDCompanionPath(const char* name, const char* extension) {
  QmFileName path(name);
  path.SetExtension(extension);
  path.MatchExistingCase();
  return path.GetFullPath();
}

void TXDReadDescriptor(QmFile& file, QmIniFile* descriptor, const std::function<void(QmIniSection&)>& readKeys) {
  std::unique_ptr<QmIniFile> own;
  if (descriptor == nullptr) {
    own = QmFile::GetIniFile(QmString(file.GetFullPath()));
    descriptor = own.get();
  }
  file.QmFile::ReadStructure(descriptor);
  readKeys(*descriptor->GetSection(kFileInfo));
}

void TXDWriteDescriptor(QmFile& file, QmIniFile* descriptor, QmFieldList* fields,
                        const std::function<void(QmIniSection&)>& writeKeys) {
  std::unique_ptr<QmIniFile> own;
  if (descriptor == nullptr) {
    // Filled unbound, then written whole over the file's descriptor.
    own = std::make_unique<QmIniFile>();
    descriptor = own.get();
  }
  file.QmFile::WriteStructure(descriptor, fields);
  writeKeys(*descriptor->GetSection(kFileInfo));
  if (own != nullptr) {
    own->SetName(TXDCompanionPath(file.GetFullPath(), ".qds"), true, QmIniFile::kOpenMode);
    own->Write(true, QmIniFile::kOpenMode);
  } else if (descriptor->GetFileName() != nullptr) {
    descriptor->Write(true, QmIniFile::kOpenMode);
  }
}

QmString TXDWriteNewDescriptor(QmFile& file, const char* name, QmFieldList& fields, int16_t primaryKeyFieldCount,
                               TXDHeaderKeys keys, const char* className,
                               const std::function<void(QmIniSection&)>& writeKeys) {
  if (name == nullptr) {
    QmException::Throw("Invalid (null) parameter", className);
  }
  const QmString descriptorPath = TXDCompanionPath(name, ".qds");
  if (QmIOInterface::Exists(descriptorPath)) {
    QmFileException::ThrowFormatted("Header file \"%s\" already exists", className, descriptorPath,
                                    descriptorPath.GetCString());
  }
  QmFileName dataName(name);
  dataName.SetExtension(file.GetFileExtension());
  dataName.MatchExistingCase();
  const QmString dataPath = dataName.GetFullPath();
  // Nothing is written, and no index file of a table that owns the data file is touched, when the data file exists.
  if (QmIOInterface::Exists(dataPath)) {
    QmFileException::ThrowFormatted("Data file \"%s\" already exists", className, dataPath, dataPath.GetCString());
  }
  const int32_t recordLength = TXDLastFieldEnd(fields);
  if (recordLength < 1 || recordLength > kTXDMaxRecordLength) {
    QmException::ThrowFormatted("Record length (value=%d) is out of range [1..%d]", className, recordLength,
                                kTXDMaxRecordLength);
  }
  TXDCheckLayout(fields, recordLength, className, dataPath);
  QmIniFile descriptor;
  file.QmFile::WriteStructure(&descriptor, &fields);
  QmIniSection& fileInfo = *descriptor.GetSection(kFileInfo);
  // The file object need not be open: the descriptor names the new data file itself.
  fileInfo.SetString("FileName", QmString(dataName.GetCompleteFileName()));
  fileInfo.SetInt("PrimaryKeyFields", primaryKeyFieldCount);
  keys.numberOfFields = static_cast<int16_t>(std::min<size_t>(fields.size(), kTXDMaxRecordLength));
  keys.recordLength = static_cast<int16_t>(recordLength);
  TXDWriteHeaderKeys(fileInfo, keys);
  writeKeys(fileInfo);
  descriptor.SetName(descriptorPath, true, QmIniFile::kOpenMode);
  descriptor.Write(true, QmIniFile::kOpenMode);
  return dataPath;
}

int32_t TXDLastFieldEnd(const QmFieldList& fields) noexcept {
  int32_t end = 0;
  for (const QmField* field : fields) {
    end = std::max(end, static_cast<uint16_t>(field->GetByteOffset()) + int32_t{field->GetLength()});
  }
  return end;
}

void TXDPackFields(QmFieldList& fields, const char* className) {
  int32_t column = 0;
  for (const QmField* field : fields) {
    column += field->GetLength();
  }
  if (column > kTXDMaxRecordLength) {
    QmException::ThrowFormatted("The fields need %d columns; a record holds at most %d", className, column,
                                kTXDMaxRecordLength);
  }
  column = 0;
  for (QmField* field : fields) {
    field->SetByteOffset(static_cast<int16_t>(column));
    column += field->GetLength();
  }
}

void TXDCheckLayout(const QmFieldList& fields, int32_t dataLength, const char* className, const char* fileName) {
  const int32_t lastEnd = TXDLastFieldEnd(fields);
  if (lastEnd > dataLength) {
    QmFileException::ThrowFormatted("TXD record length is %d, but last field ends on %d", className, fileName,
                                    dataLength, lastEnd);
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    const QmField& field = *fields.at(i);
    const int32_t width = field.GetLength();
    const auto refuse = [&](const char* kind, const char* rule) {
      QmFileException::ThrowFormatted("Field %d (%s) is a %s field of %d columns; %s", className, fileName,
                                      static_cast<int32_t>(i) + 1, field.GetName().GetCString(), kind, width, rule);
    };
    switch (field.GetType()) {
      case 'T':
        if (width < kTimeColumns) {
          refuse("time", "a time takes 9 columns");
        }
        break;
      case '@':
        if (width < kTimestampColumns) {
          refuse("timestamp", "a timestamp takes 17 columns");
        }
        break;
      case 'B':
        if (width < kBlobMinColumns || width > kBlobMaxColumns) {
          refuse("blob", "blob fields are 9 to 253 columns wide");
        }
        break;
      default:
        break;
    }
  }
}

bool TXDFindLineEnd(const char* bytes, size_t count, size_t available, int16_t& eolFlag, int32_t& lineLength) noexcept {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] == '\r') {
      const bool withLF = i + 1 < available && bytes[i + 1] == '\n';
      eolFlag = withLF ? kTXDLineEndCRLF : kTXDLineEndCR;
      lineLength = static_cast<int32_t>(i) + (withLF ? 2 : 1);
      return true;
    }
    if (bytes[i] == '\n') {
      eolFlag = kTXDLineEndLF;
      lineLength = static_cast<int32_t>(i) + 1;
      return true;
    }
  }
  return false;
}

int64_t TXDCountLines(int64_t size, int32_t lineLength) noexcept {
  return lineLength >= 5 ? (size + 2) / lineLength : size / lineLength;
}

bool TXDIsFiller(const char* bytes, size_t count) noexcept {
  return std::all_of(bytes, bytes + count, [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; });
}
