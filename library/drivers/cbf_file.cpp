#include "library/drivers/cbf_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "library/core/qm_ascii_case.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_memory.h"
#include "library/drivers/cbf_rec.h"
#include "library/files/qm_field_type.h"
#include "library/files/qm_file_record.h"
#include "library/files/qm_record_reader.h"
#include "library/io/qm_file_error.h"
#include "library/io/qm_file_name.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"

namespace {

constexpr const char* kClassName = "CBFFile";
constexpr const char* kFileInfo = "FileInfo";

std::string Numbered(const char* prefix, size_t number) {
  return prefix + std::to_string(number);
}

// A [FileInfo] integer held in 16 bits: a value outside them is refused rather than cut.
int16_t ReadShortKey(QmIniSection& fileInfo, const char* key, const char* fileName) {
  const int32_t value = fileInfo.GetInt(key, 0);
  if (value < 0 || value > std::numeric_limits<int16_t>::max()) {
    QmThrowFileError(kClassName, fileName, "%s %d is not valid; it must lie in [0, %d]", key, value,
                     std::numeric_limits<int16_t>::max());
  }
  return static_cast<int16_t>(value);
}

// A worker's reader: windows of whole records read with positioned reads into a window of its own, each record
// copied into a record of its own. The reader, which notes each window, lies on cache lines of its own, as the
// record's bytes do.
class alignas(kQmCacheLine) CBFRecordReader final : public QmRecordReader {
 public:
  explicit CBFRecordReader(CBFFile& file)
      : file_(file),
        record_(file.GetNewRecord()),
        recordLength_(static_cast<size_t>(file.GetRecordLength())),
        capacity_(std::max<int32_t>(1, CBFFile::kStreamBufferSize / file.GetRecordLength())),
        window_(static_cast<size_t>(capacity_) * recordLength_) {}

  const QmFileRecord& Read(int32_t recordNumber) override {
    if (static_cast<uint32_t>(recordNumber - first_) >= static_cast<uint32_t>(count_)) {
      count_ = 0;
      const int32_t count = std::max(1, std::min(capacity_, file_.GetNumRecords() - recordNumber + 1));
      file_.ReadRecords(recordNumber, count, window_.data());
      first_ = recordNumber;
      count_ = count;
    }
    record_->SetRecordBuffer(window_.data() + static_cast<size_t>(recordNumber - first_) * recordLength_);
    return *record_;
  }

 private:
  CBFFile& file_;
  std::unique_ptr<QmFileRecord> record_;
  size_t recordLength_;
  int32_t capacity_;
  std::vector<uint8_t> window_;
  int32_t first_ = 0;
  int32_t count_ = 0;
};

}  // namespace

std::unique_ptr<QmFileType> CBFFileType::Clone() const {
  return std::make_unique<CBFFileType>();
}

void CBFFileType::GetSupportedFieldTypes(QmVector<const QmFieldType*>& list) const try {
  for (const QmFieldType* type :
       {&QmFieldType::kAlpha, &QmFieldType::kBinary, &QmFieldType::kLong, &QmFieldType::kNumber, &QmFieldType::kShort,
        &QmFieldType::kUnsignedShort, &QmFieldType::kUnsignedLong}) {
    list.push_back(type);
  }
}
QM_TRAIL_STD("GetSupportedFieldTypes()", "CBFFileType")

std::unique_ptr<QmFile> CBFFileType::NewFile() const try { return std::make_unique<CBFFile>(); }
QM_TRAIL_STD("NewFile()", "CBFFileType")

const CBFFileType& CBFFileType::Instance() {
  static const CBFFileType instance;
  return instance;
}

CBFFile::CBFFile() = default;

CBFFile::CBFFile(const char* name, int32_t flags, const char* password, const char* alternateDescriptor,
                 int32_t dataOffset) try {
  SetOffset(dataOffset);
  if (name != nullptr) {
    Open(name, flags, password, alternateDescriptor, nullptr);
  }
}
QM_TRAIL("Constructor", kClassName)

CBFFile::~CBFFile() = default;

void CBFFile::SetOffset(int32_t dataOffset) try {
  if (stream_ != nullptr) {
    QmException::Throw("Cannot change the offset on an open file", kClassName);
  }
  if (dataOffset < 0) {
    QmException::ThrowFormatted("Data offset %d is not valid; it must be 0 or more", kClassName, dataOffset);
  }
  dataOffset_ = dataOffset;
}
QM_TRAIL("SetOffset()", kClassName)

QmIO& CBFFile::Stream() const {
  if (stream_ == nullptr) {
    QmException::Throw("CBFFile is not open", kClassName);
  }
  return *stream_;
}

int64_t CBFFile::RecordPosition(int32_t recordNumber) const noexcept {
  return int64_t{dataOffset_} + (int64_t{recordNumber} - 1) * recordLength_;
}

void CBFFile::CheckRecordNumber(int32_t recordNumber, int32_t last) const {
  if (recordNumber < 1 || recordNumber > last) [[unlikely]] {
    QmThrowFileError(kClassName, GetFullPath(), "Record %d is not in the file; its records are 1 to %d", recordNumber,
                     recordCount_);
  }
}

void CBFFile::CheckRecord(const QmFileRecord& record) const {
  if (record.GetRecordBufferLength() != recordLength_) {
    QmException::ThrowFormatted("A record of %u bytes cannot be stored in a file of %d-byte records", kClassName,
                                record.GetRecordBufferLength(), recordLength_);
  }
}

void CBFFile::CheckRoomForOneMore() const {
  if (recordCount_ == std::numeric_limits<int32_t>::max()) {
    QmThrowFileError(kClassName, GetFullPath(), "The file holds %d records, the most a file can hold", recordCount_);
  }
}

void CBFFile::Open(const char* name, int32_t flags, const char*, const char* alternateDescriptor,
                   QmIniFile* descriptor) try {
  try {
    OpenSetup(name, flags, alternateDescriptor, descriptor);
    auto stream = std::make_unique<QmIO>();
    stream->SetBufferSize(kStreamBufferSize);
    stream->Open(GetFullPath(), flags);
    const int64_t size = stream->Seek64FromEnd(0);
    // A last record cut short would otherwise be dropped without a word, and every count with it. A descriptor
    // opened as its own data file (as the catalogue reads a database's layout from its header) holds no records.
    const bool ownDescriptor = EqualsNoCase(QmFileName(GetFullPath()).GetExtension().GetCString(), ".qds");
    if (!ownDescriptor && size > dataOffset_ && (size - dataOffset_) % recordLength_ != 0) {
      if (dataOffset_ == 0) {
        QmThrowFileError(kClassName, GetFullPath(),
                         "The data file \"%s\" is damaged: its size, %lld bytes, is not a whole number of %d-byte "
                         "records",
                         GetFullPath().GetCString(), static_cast<long long>(size), recordLength_);
      }
      QmThrowFileError(kClassName, GetFullPath(),
                       "The data file \"%s\" is damaged: its size, %lld bytes, less the %d bytes before its records "
                       "is not a whole number of %d-byte records",
                       GetFullPath().GetCString(), static_cast<long long>(size), dataOffset_, recordLength_);
    }
    const int64_t records = size > dataOffset_ ? (size - dataOffset_) / recordLength_ : 0;
    recordCount_ = QmIOInterface::GetLongRepresentationOfNativeint(records);
    currentRecord_ = 0;
    window_.assign(static_cast<size_t>(std::max(1, kStreamBufferSize / recordLength_)) * recordLength_, 0);
    DropWindow();
    stream_ = std::move(stream);
    OpenFinish();
  } catch (const QmException&) {
    // A file that failed to open is left closed, never half open.
    try {
      Close();
    } catch (const QmException&) {
      // The caller needs the reason the open failed.
    }
    throw;
  }
}
QM_TRAIL("Open()", kClassName)

void CBFFile::Open(int32_t dataOffset, const char* name, int32_t flags, QmIniFile* descriptor) try {
  SetOffset(dataOffset);
  Open(name, flags, nullptr, nullptr, descriptor);
}
QM_TRAIL("Open()", kClassName)

void CBFFile::Close() try {
  QmFile::Close();
  const std::unique_ptr<QmIO> stream = std::move(stream_);
  recordCount_ = 0;
  currentRecord_ = 0;
  numberOfFields_ = 0;
  recordLength_ = 0;
  userBitFields_.clear();
  DropWindow();
  if (stream != nullptr) {
    stream->Close();
  }
}
QM_TRAIL("Close()", kClassName)

void CBFFile::ReadStructure(QmIniFile* descriptor) try {
  std::unique_ptr<QmIniFile> own;
  if (descriptor == nullptr) {
    own = GetIniFile(QmString(GetFullPath()));
    descriptor = own.get();
  }
  QmFile::ReadStructure(descriptor);
  ReadUserBitFields(*descriptor);
  const QmString fileName = GetFullPath();
  QmIniSection& fileInfo = *descriptor->GetSection(kFileInfo);
  numberOfFields_ = ReadShortKey(fileInfo, "NumberOfFields", fileName);
  const int32_t recordLength = fileInfo.GetInt("RecordLength", 0);
  CBFCheckLayout(GetFields(), recordLength, userBitFields_, fileName);
  recordLength_ = static_cast<int16_t>(recordLength);
  const QmString title = fileInfo.GetString("FileTitle", "");
  if (!title.IsEmpty()) {
    SetTitle(title);
  }
}
QM_TRAIL("ReadStructure", kClassName)

void CBFFile::ReadUserBitFields(QmIniFile& descriptor) try {
  userBitFields_.clear();
  const int32_t count = descriptor.GetSection(kFileInfo)->GetInt("NumberOfUserBitFields", 0);
  if (count < 0) {
    QmThrowFileError(kClassName, GetFullPath(), "NumberOfUserBitFields %d is not valid", count);
  }
  for (int32_t i = 0; i < count; ++i) {
    const std::string name = Numbered("UserBitField", static_cast<size_t>(i));
    // A section that is not there would read as bit 0 of no length: the descriptor is wrong.
    if (descriptor.GetSectionIndex(name.c_str(), 0, false) < 0) {
      QmThrowFileError(kClassName, GetFullPath(), "The descriptor names %d user bit fields, but has no section %s",
                       count, name.c_str());
    }
    QmIniSection& section = *descriptor.GetSection(name.c_str());
    const int32_t startingBit = section.GetInt("StartingBit", 0);
    const int32_t numberOfBits = section.GetInt("NumberOfBits", 0);
    if (startingBit < 1) {
      QmThrowFileError(kClassName, GetFullPath(), "%s has StartingBit %d; bits count from 1", name.c_str(),
                       startingBit);
    }
    CBFBits bits;
    bits.SetPosition(static_cast<uint32_t>(numberOfBits), static_cast<uint32_t>(startingBit - 1));
    userBitFields_.push_back(bits);
  }
}
QM_TRAIL("ReadUserBitFields()", kClassName)

void CBFFile::WriteUserBitFields(QmIniFile& descriptor, const CBFBitsList& list) const try {
  if (list.empty()) {
    return;
  }
  descriptor.GetSection(kFileInfo)->SetInt("NumberOfUserBitFields", static_cast<int32_t>(list.size()));
  for (size_t i = 0; i < list.size(); ++i) {
    QmIniSection& section = *descriptor.GetSection(Numbered("UserBitField", i).c_str());
    section.SetInt("NumberOfBits", static_cast<int32_t>(list.at(i).GetLength()));
    section.SetInt("StartingBit", static_cast<int32_t>(list.at(i).GetOffset() + 1));
  }
}
QM_TRAIL("WriteUserBitFields()", kClassName)

void CBFFile::WriteStructure(QmIniFile* descriptor, QmFieldList* fields) try {
  std::unique_ptr<QmIniFile> own;
  if (descriptor == nullptr) {
    // Filled unbound, then written whole over the file's descriptor.
    own = std::make_unique<QmIniFile>();
    descriptor = own.get();
  }
  QmFile::WriteStructure(descriptor, fields);
  QmIniSection& fileInfo = *descriptor->GetSection(kFileInfo);
  fileInfo.SetInt("NumberOfFields", numberOfFields_);
  fileInfo.SetInt("RecordLength", recordLength_);
  WriteUserBitFields(*descriptor, userBitFields_);
  if (own != nullptr) {
    QmFileName path(GetName());
    path.SetExtension(".qds");
    own->SetName(QmString(path.GetFullPath()), true, QmIniFile::kOpenMode);
    own->Write(true, QmIniFile::kOpenMode);
  } else if (descriptor->GetFileName() != nullptr) {
    descriptor->Write(true, QmIniFile::kOpenMode);
  }
}
QM_TRAIL("WriteStructure", kClassName)

std::unique_ptr<QmField> CBFFile::CreateField() try { return std::make_unique<CBFField>(); }
QM_TRAIL_STD("CreateField()", kClassName)

std::unique_ptr<QmField> CBFFile::NewFieldFrom(const QmField& source, uint16_t fieldNumber) try {
  std::unique_ptr<QmField> field = QmFile::NewFieldFrom(source, fieldNumber);
  const auto* cbfSource = dynamic_cast<const CBFField*>(&source);
  auto* cbfField = dynamic_cast<CBFField*>(field.get());
  if (cbfSource != nullptr && cbfField != nullptr) {
    cbfField->SetNumberOfBits(cbfSource->GetNumberOfBits());
    cbfField->SetDivisor(cbfSource->GetDivisor());
  }
  return field;
}
QM_TRAIL_STD("NewFieldFrom()", kClassName)

std::unique_ptr<CBFField> CBFFile::GetNewField(const QmField& field) const try {
  if (const auto* cbfField = dynamic_cast<const CBFField*>(&field)) {
    return std::make_unique<CBFField>(*cbfField);
  }
  return std::make_unique<CBFField>(field);
}
QM_TRAIL_STD("GetNewField()", kClassName)

std::unique_ptr<QmFileRecord> CBFFile::GetNewRecord() try {
  return std::make_unique<CBFRec>(&GetFields(), recordLength_, &userBitFields_);
}
QM_TRAIL_STD("GetNewRecord()", kClassName)

void CBFFile::PackFields(QmFieldList& fields) try { CBFPackFields(fields, nullptr); }
QM_TRAIL("PackFields()", kClassName)

void CBFFile::PackFields(CBFBitsList* userBitFields, QmFieldList& fields) try { CBFPackFields(fields, userBitFields); }
QM_TRAIL("PackFields()", kClassName)

void CBFFile::Create(const char* name, QmFieldList& fields, int16_t primaryKeyFieldCount, bool buildIndexes) try {
  CreateFiles(name, nullptr, fields, buildIndexes, &primaryKeyFieldCount);
}
QM_TRAIL("Create()", kClassName)

void CBFFile::Create(const char* name, const CBFBitsList* userBitFields, QmFieldList& fields, bool buildIndexes) try {
  CreateFiles(name, userBitFields, fields, buildIndexes, nullptr);
}
QM_TRAIL("Create()", kClassName)

void CBFFile::CreateFiles(const char* name, const CBFBitsList* userBitFields, QmFieldList& fields, bool buildIndexes,
                          const int16_t* primaryKeyFieldCount) {
  if (name == nullptr) {
    QmException::Throw("Invalid (null) parameter", kClassName);
  }
  QmFileName descriptorName(name);
  descriptorName.SetExtension(".qds");
  const QmString descriptorPath = descriptorName.GetFullPath();
  if (descriptorName.MatchExistingCase()) {
    QmFileException::ThrowFormatted("Header file \"%s\" already exists", kClassName, descriptorPath,
                                    descriptorPath.GetCString());
  }
  QmFileName dataName(name);
  dataName.SetExtension(".cbf");
  const QmString dataPath = dataName.GetFullPath();

  // Nothing is written for a layout that no record can hold.
  const CBFBitsList noUserBits;
  const CBFBitsList& userBits = userBitFields != nullptr ? *userBitFields : noUserBits;
  const int32_t recordLength = CBFCalculateRecordLength(fields, &userBits);
  CBFCheckLayout(fields, recordLength, userBits, nullptr);
  if (fields.size() > static_cast<size_t>(std::numeric_limits<int16_t>::max())) {
    QmException::ThrowFormatted("A CBF file holds at most %d fields", kClassName, std::numeric_limits<int16_t>::max());
  }
  QmIniFile descriptor;
  QmFile::WriteStructure(&descriptor, &fields);
  QmIniSection& fileInfo = *descriptor.GetSection(kFileInfo);
  // The file object need not be open: the descriptor names the new data file itself.
  fileInfo.SetString("FileName", QmString(dataName.GetCompleteFileName()));
  if (primaryKeyFieldCount != nullptr) {
    fileInfo.SetInt("PrimaryKeyFields", *primaryKeyFieldCount);
  }
  fileInfo.SetInt("NumberOfFields", static_cast<int32_t>(fields.size()));
  WriteUserBitFields(descriptor, userBits);
  fileInfo.SetInt("RecordLength", recordLength);
  descriptor.SetName(descriptorPath, true, QmIniFile::kOpenMode);
  descriptor.Write(true, QmIniFile::kOpenMode);

  if (QmIOInterface::Exists(dataPath)) {
    QmFileException::ThrowFormatted("Data file \"%s\" already exists", kClassName, dataPath, dataPath.GetCString());
  }
  QmIO data;
  data.Open(dataPath, QM_IO_WRITE | QM_IO_CREATE);
  data.Close();
  if (buildIndexes) {
    BuildEmptyIndexes(dataPath, fields);
  }
}

void CBFFile::FillWindow(int32_t recordNumber) {
  const auto capacity = static_cast<int32_t>(window_.size() / static_cast<size_t>(recordLength_));
  int32_t first = recordNumber;
  if (windowRecords_ > 0 && recordNumber == windowFirst_ - 1) {
    first = std::max(1, recordNumber - capacity + 1);
  }
  const int32_t records = std::min(capacity, recordCount_ - first + 1);
  DropWindow();
  Stream().ReadFrom(RecordPosition(first), window_.data(), static_cast<uint32_t>(records * recordLength_), true);
  windowFirst_ = first;
  windowRecords_ = records;
}

void CBFFile::GotoRecord(int32_t recordNumber, QmFileRecord* record) try {
  Stream();
  CheckRecordNumber(recordNumber, recordCount_);
  if (record != nullptr) {
    CheckRecord(*record);
  }
  if (static_cast<uint32_t>(recordNumber - windowFirst_) >= static_cast<uint32_t>(windowRecords_)) {
    FillWindow(recordNumber);
  }
  const uint8_t* bytes = window_.data() + static_cast<size_t>(recordNumber - windowFirst_) * recordLength_;
  if (record != nullptr) {
    record->SetRecordBuffer(bytes);
  } else {
    // The file's own current record, made by GetNewRecord: its bytes are filled in place.
    std::memcpy(static_cast<CBFRec*>(GetCurrentRecord())->GetBytes().data(), bytes, recordLength_);
  }
  currentRecord_ = recordNumber;
}
QM_TRAIL("GotoRecord()", kClassName)

std::unique_ptr<QmRecordReader> CBFFile::NewRecordReader() try {
  Stream();
  return std::make_unique<CBFRecordReader>(*this);
}
QM_TRAIL_STD("NewRecordReader()", kClassName)

void CBFFile::ReadRecords(int32_t first, int32_t count, uint8_t* buffer) try {
  QmIO& stream = Stream();
  const int64_t last = int64_t{first} + count - 1;
  if (count < 1 || first < 1 || last > recordCount_) {
    QmThrowFileError(kClassName, GetFullPath(), "Records %d to %lld are not in the file; its records are 1 to %d",
                     first, static_cast<long long>(last), recordCount_);
  }
  const int64_t bytes = int64_t{count} * recordLength_;
  if (bytes > std::numeric_limits<uint32_t>::max()) {
    QmException::ThrowFormatted("Cannot read %d records of %d bytes in one read", kClassName, count, recordLength_);
  }
  stream.ReadFrom(RecordPosition(first), buffer, static_cast<uint32_t>(bytes), true);
}
QM_TRAIL("ReadRecords()", kClassName)

void CBFFile::WriteRecordAt(int32_t recordNumber, QmFileRecord& record, QmFileRecord* oldRecord) {
  QmIO& stream = Stream();
  CheckRecord(record);
  if (oldRecord != nullptr) {
    CheckRecord(*oldRecord);
  }
  DropWindow();
  const int64_t position = RecordPosition(recordNumber);
  stream.Seek64Absolute(position);
  if (oldRecord != nullptr) {
    oldRecord->ReadRecord(stream, nullptr);
    stream.Seek64Absolute(position);
  }
  record.WriteRecord(stream, nullptr);
}

int32_t CBFFile::DataAppend(QmFileRecord& record) try {
  Stream();
  CheckRoomForOneMore();
  WriteRecordAt(recordCount_ + 1, record, nullptr);
  ++recordCount_;
  currentRecord_ = recordCount_;
  return recordCount_;
}
QM_TRAIL("DataAppend()", kClassName)

void CBFFile::AppendRecords(const uint8_t* buffer, int32_t count) try {
  QmIO& stream = Stream();
  if (count < 0 || int64_t{recordCount_} + count > std::numeric_limits<int32_t>::max()) {
    QmThrowFileError(kClassName, GetFullPath(), "The file holds %d records; %d more would be more than it can hold",
                     recordCount_, count);
  }
  DropWindow();
  // Whole records of at most 1 GiB per write.
  const int32_t perWrite = std::max(1, (1 << 30) / recordLength_);
  for (int32_t done = 0; done < count;) {
    const int32_t records = std::min(perWrite, count - done);
    stream.WriteTo(RecordPosition(recordCount_ + 1), buffer + static_cast<size_t>(done) * recordLength_,
                   static_cast<uint32_t>(records * recordLength_));
    recordCount_ += records;
    done += records;
  }
  currentRecord_ = recordCount_;
}
QM_TRAIL("AppendRecords()", kClassName)

int32_t CBFFile::DataModify(int32_t recordNumber, QmFileRecord& newRecord, QmFileRecord* oldRecord) try {
  Stream();
  CheckRecordNumber(recordNumber, recordCount_);
  WriteRecordAt(recordNumber, newRecord, oldRecord);
  return recordNumber;
}
QM_TRAIL("DataModify()", kClassName)

void CBFFile::CutTo(int64_t size) {
  QmIO& stream = Stream();
  stream.Flush();
  const int64_t cut = stream.GetFileSize64() - size;
  // Truncate64 of 0 bytes would empty the file.
  if (cut > 0) {
    stream.Truncate64(cut);
  }
}

void CBFFile::DataDelete(int32_t recordNumber, QmFileRecord* oldRecord) try {
  QmIO& stream = Stream();
  CheckRecordNumber(recordNumber, recordCount_);
  DropWindow();
  if (oldRecord != nullptr) {
    CheckRecord(*oldRecord);
    stream.Seek64Absolute(RecordPosition(recordNumber));
    oldRecord->ReadRecord(stream, nullptr);
  }
  if (recordCount_ > recordNumber) {
    QmIOInterface::CopyBlock(stream, RecordPosition(recordNumber), RecordPosition(recordNumber + 1),
                             int64_t{recordCount_ - recordNumber} * recordLength_);
  }
  // The file ends after its last record: bytes that belonged to no record go too.
  CutTo(RecordPosition(recordCount_));
  --recordCount_;
  // The current record keeps its place: a record after the deleted one moves up with its number, and an emptied file
  // has none. When the current record itself was deleted its number stays, so that the file's upkeep reads another.
  if (currentRecord_ > recordNumber || recordCount_ == 0) {
    currentRecord_ = recordCount_ == 0 ? 0 : currentRecord_ - 1;
  }
}
QM_TRAIL("DataDelete()", kClassName)

int32_t CBFFile::DataInsert(int32_t recordNumber, QmFileRecord& record) try {
  QmIO& stream = Stream();
  CheckRoomForOneMore();
  CheckRecordNumber(recordNumber, recordCount_ + 1);
  CheckRecord(record);
  DropWindow();
  if (recordNumber <= recordCount_) {
    QmIOInterface::CopyBlock(stream, RecordPosition(recordNumber + 1), RecordPosition(recordNumber),
                             int64_t{recordCount_ - recordNumber + 1} * recordLength_);
  }
  WriteRecordAt(recordNumber, record, nullptr);
  ++recordCount_;
  GotoRecord(recordNumber, nullptr);
  return recordNumber;
}
QM_TRAIL("DataInsert()", kClassName)

void CBFFile::Empty() try {
  QmIO& stream = Stream();
  DropWindow();
  if ((stream.GetOpenFlags() & QM_IO_WRITE) == 0) {
    // Opened for reading: opened again for writing, as emptying needs.
    const QmString path = stream.GetFileName();
    stream.Close();
    stream.Open(path, QM_IO_READ | QM_IO_WRITE);
  }
  CutTo(dataOffset_);
  currentRecord_ = 0;
  recordCount_ = 0;
  DeleteIndexes();
}
QM_TRAIL("Empty()", kClassName)

void CBFFile::Flush() try {
  if (stream_ != nullptr) {
    stream_->Flush();
  }
}
QM_TRAIL("Flush()", kClassName)

void CBFFile::Lock(int32_t kind) try {
  Stream().Lock(kind, 0, 0);
  // What others wrote before the lock was granted is read anew.
  DropWindow();
  QmFile::Lock(kind);
}
QM_TRAIL("Lock()", kClassName)

bool CBFFile::TryLock(int32_t kind) try {
  if (!Stream().TryLock(kind, 0, 0)) {
    return false;
  }
  DropWindow();
  QmFile::Lock(kind);
  return true;
}
QM_TRAIL("TryLock()", kClassName)

bool CBFFile::Unlock(int32_t kind) try {
  const bool streamReleased = Stream().UnLock(kind, 0, 0);
  const bool fileReleased = QmFile::Unlock(kind);
  if (streamReleased != fileReleased) {
    QmException::Throw("QmIO and QmFile lock counts do not match", kClassName);
  }
  return fileReleased;
}
QM_TRAIL("Unlock()", kClassName)

void CBFFile::Read(QmInputStreamInterface&) try {
  QmNotImplementedError::ThrowFormatted("CBFFile is not streamable", "Read()");
}
QM_TRAIL("Read()", kClassName)

void CBFFile::Write(QmOutputStreamInterface&) try {
  QmNotImplementedError::ThrowFormatted("CBFFile is not streamable", "Write()");
}
QM_TRAIL("Write()", kClassName)
