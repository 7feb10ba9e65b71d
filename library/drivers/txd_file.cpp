/*
 * Keeps records as text lines of one fixed length, so that a record number turns into a file
 * position by multiplication alone. Open takes fields and header keys from the descriptor, settles
 * the line end and line length, and counts the lines; the other record methods rest on the
 * lineLength_, keys_ and recordCount_ it leaves behind. Insertion and deletion shift the lines
 * that follow, and currentRecord_ is adjusted to match. With blob fields, each change of a record
 * also changes the blob file's reference counts. Changing the password rewrites data and
 * descriptor and opens the file again.
 */
#include "library/drivers/txd_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/drivers/txd_rec.h"
#include "library/files/qm_blob_file.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file_record.h"
#include "library/files/qm_index.h"
#include "library/io/qm_file_name.h"
#include "library/io/qm_file_replacement.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "library/io/qm_io.h"

namespace {

constexpr const char* kClassName = "TXDFile";
constexpr const char* kFileInfo = "FileInfo";
// The first lines Open reads to check them.
constexpr int32_t kCheckedLines = 3;

bool HasBlobField(const QmFieldList& fields) {
  return std::any_of(fields.begin(), fields.end(), [](const QmField* field) { return field->GetType() == 'B'; });
}

// The position of the first byte in [bytes, bytes + count) that is ch, or -1.
int64_t FirstOf(const char* bytes, size_t count, char ch) {
  const void* found = std::memchr(bytes, ch, count);
  return found == nullptr ? -1 : static_cast<const char*>(found) - bytes;
}

}  // namespace

std::unique_ptr<QmFileType> TXDFileType::Clone() const {
  return std::make_unique<TXDFileType>();
}

void TXDFileType::GetSupportedFieldTypes(QmVector<const QmFieldType*>& list) const try {
  TXDSupportedFieldTypes(list, true);
}
QM_TRAIL_STD("GetSupportedFieldTypes()", "TXDFileType")

std::unique_ptr<QmFile> TXDFileType::NewFile() const try { return std::make_unique<TXDFile>(); }
QM_TRAIL_STD("NewFile()", "TXDFileType")

const TXDFileType& TXDFileType::Instance() {
  // A function-local static is built on the first call, once even when several threads arrive
  // together.
  static const TXDFileType instance;
  return instance;
}

TXDFile::TXDFile() = default;

// A null name gives a closed object that can be opened later. If Open throws, the destructor does
// not run for the unfinished object, so Open itself must undo what it began.
TXDFile::TXDFile(const char* name, int32_t flags, const char* password, const char* alternateDescriptor) try {
  if (name != nullptr) {
    Open(name, flags, password, alternateDescriptor, nullptr);
  }
}
QM_TRAIL("Constructor", kClassName)

TXDFile::~TXDFile() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot pass the failure on.
  }
}

// Record methods fetch the stream through here before they touch anything else, so a call on a
// closed file ends in an exception and not in a null dereference.
QmIO& TXDFile::Stream() const {
  if (stream_ == nullptr) {
    QmException::Throw("TXDFile is not open", kClassName);
  }
  return *stream_;
}

// Record numbers start at 1 and positions at 0: with 82-byte lines, record 3 begins at (3 - 1) *
// 82 = 164. The number is widened before the multiplication, so large files do not overflow 32
// bits.
int64_t TXDFile::LinePosition(int32_t recordNumber) const noexcept {
  return (int64_t{recordNumber} - 1) * lineLength_;
}

// The caller chooses the upper bound: recordCount_ for a record that must exist, one more for an
// insertion, which may also go behind the last line.
void TXDFile::CheckRecordNumber(int32_t recordNumber, int32_t last) const {
  if (recordNumber < 1 || recordNumber > last) [[unlikely]] {
    QmFileException::ThrowFormatted("Record %d is not in the file; its records are 1 to %d", kClassName, GetFullPath(),
                                    recordNumber, recordCount_);
  }
}

// Must run before any recordCount_ + 1 is formed, because at the largest int32_t that sum would
// overflow.
void TXDFile::CheckRoomForOneMore() const {
  if (recordCount_ == std::numeric_limits<int32_t>::max()) {
    QmFileException::ThrowFormatted("The file holds %d records, the most a file can hold", kClassName, GetFullPath(),
                                    recordCount_);
  }
}

// Falls back to the current record when given null, and insists that the buffer is exactly one
// line long. A longer record would write into the next line and a shorter one would leave old
// bytes behind, so writers call this even when they ignore the result.
QmFileRecord& TXDFile::RecordOrCurrent(QmFileRecord* record) const {
  QmFileRecord* chosen = record != nullptr ? record : GetCurrentRecord();
  if (chosen == nullptr) {
    QmException::Throw("TXDFile is not open", kClassName);
  }
  if (chosen->GetRecordBufferLength() != lineLength_) {
    QmException::ThrowFormatted("A record of %u bytes cannot be stored in a file of %u-byte lines", kClassName,
                                chosen->GetRecordBufferLength(), lineLength_);
  }
  return *chosen;
}

void TXDFile::CloseAfterFailure() noexcept {
  try {
    Close();
  } catch (const QmException&) {
    // The caller needs the reason the open failed.
  }
}

void TXDFile::Open(const char* name, int32_t flags, const char* password, const char* alternateDescriptor,
                   QmIniFile* descriptor) try {
  try {
    // Positions are plain byte offsets, which any translation of line ends by a text mode would
    // upset.
    flags &= ~QM_IO_TEXT;
    // Stored before the descriptor is read, because ReadStructure may drop it again. The choice
    // between the two layout branches below therefore looks at GetPassword() and not at the
    // argument.
    StorePassword(password);
    OpenSetup(name, flags, alternateDescriptor, descriptor);
    OpenBlobFileIfNeeded(flags);
    const int32_t lastFieldEnd = TXDLastFieldEnd(GetFields());
    // A descriptor whose fields reach past the record length is refused before the data file is
    // opened.
    if (lastFieldEnd > keys_.recordLength) {
      QmFileException::ThrowFormatted("TXD record length is %d, but last field ends on %d", kClassName, GetFullPath(),
                                      keys_.recordLength, lastFieldEnd);
    }
    OpenDataStream(flags);
    if (GetPassword().IsEmpty()) {
      CalculateEOLAndLineLengthFromData();
    } else {
      // Scrambled lines hide their line ends: the descriptor gives them.
      if (TXDLineEndSize(keys_.eolFlag) == 0) {
        QmFileException::Throw("Unknown EOL type", kClassName, name);
      }
      SetLineLayout(keys_.eolFlag, keys_.recordLength + TXDLineEndSize(keys_.eolFlag));
    }
    CountAndCheckRecords(name);
    FinishOpen();
  } catch (const QmException&) {
    // Any step above can leave the file half open; closing resets the stream, counters and line
    // length before the first failure goes on to the caller.
    CloseAfterFailure();
    throw;
  }
}
QM_TRAIL("Open()", kClassName)

void TXDFile::OpenBlobFileIfNeeded(int32_t flags) {
  if (HasBlobField(GetFields())) {
    OpenBlobFile(GetFullPath(), flags);
  }
}

// The stream reaches stream_ only after its Open has succeeded, so a non-null stream_ means an
// open data file to the methods that test it.
void TXDFile::OpenDataStream(int32_t flags) {
  auto stream = std::make_unique<QmIO>();
  stream->SetBufferSize(kStreamBufferSize);
  stream->Open(GetFullPath(), flags);
  stream_ = std::move(stream);
}

void TXDFile::FinishOpen() {
  OpenFinish();
  if (GetBlobFile() != nullptr) {
    blobFieldMap_.RebindMap(GetFields());
  }
}

// The one place that sets line length and line-end kind, so both change together. The check runs
// before either is assigned, and a refused layout leaves the old values in place.
void TXDFile::SetLineLayout(int16_t eolFlag, int32_t lineLength) {
  // Every field lies inside the columns before the line end, so no field access leaves the record.
  TXDCheckLayout(GetFields(), lineLength - TXDLineEndSize(eolFlag), kClassName, GetFullPath());
  keys_.eolFlag = eolFlag;
  lineLength_ = static_cast<uint16_t>(lineLength);
}

void TXDFile::CalculateEOLAndLineLengthFromData() try {
  QmIO& stream = Stream();
  const int64_t size = stream.GetFileSize64();
  // An empty file has no line to measure, so it gets CR LF and the descriptor's length: a
  // RecordLength of 80 makes lines of 82 bytes.
  if (size == 0) {
    SetLineLayout(kTXDLineEndCRLF, keys_.recordLength + 2);
    return;
  }
  // The first line ends within RecordLength + 2 bytes; one byte more tells a CR there from a CR LF.
  const auto count = static_cast<size_t>(std::min<int64_t>(size, keys_.recordLength + 2));
  std::vector<char> bytes(count + 1);
  const uint32_t read = stream.ReadFrom(0, bytes.data(), static_cast<uint32_t>(bytes.size()), false);
  int16_t eolFlag = 0;
  int32_t lineLength = 0;
  if (!TXDFindLineEnd(bytes.data(), count, read, eolFlag, lineLength)) {
    QmLRECLException::Throw("EOL indicator (CR or LF) not found at end of first record.", kClassName, GetFullPath(),
                            keys_.recordLength);
  }
  SetLineLayout(eolFlag, lineLength);
}
QM_TRAIL("CalculateEOLAndLineLengthFromData()", kClassName)

void TXDFile::CountAndCheckRecords(const char* name) {
  QmIO& stream = Stream();
  const int64_t size = stream.GetFileSize64();
  const int32_t lineLength = lineLength_;
  recordCount_ = 0;
  if (size == 0) {
    return;
  }
  // The first lines as the records hold them: unscrambled when the file has a password.
  std::vector<char> first(static_cast<size_t>(std::min<int64_t>(size, int64_t{kCheckedLines} * lineLength)));
  stream.ReadFrom(0, first.data(), static_cast<uint32_t>(first.size()), true);
  // The division drops a partial line. A file shorter than one line gives 0 here, which skips the
  // unscrambling and both line-end tests and leaves the verdict to the checks further down.
  const size_t wholeLines = first.size() / static_cast<size_t>(lineLength);
  if (!GetPassword().IsEmpty()) {
    for (size_t line = 0; line < wholeLines; ++line) {
      QmFileRecord::Decrypt(first.data() + line * lineLength, lineLength_, KeyText());
    }
  }
  if (wholeLines >= 1 && !TXDEndsWithLineEnd(first.data(), lineLength, keys_.eolFlag)) {
    QmLRECLException::Throw("EOL indicator (CR or LF) not found at end of first record.", kClassName, GetFullPath(),
                            keys_.recordLength);
  }
  if (wholeLines >= 2 && !TXDEndsWithLineEnd(first.data() + lineLength, lineLength, keys_.eolFlag)) {
    QmFileException::ThrowFormatted("Line termination character not found in second record of %s with line length %d.",
                                    kClassName, name, name, lineLength);
  }
  const int64_t cr = FirstOf(first.data(), first.size(), '\r');
  const int64_t lf = FirstOf(first.data(), first.size(), '\n');
  // The first CR and the first LF must belong to the first line's end. With 82-byte lines a CR at
  // 80 gives 82 - 80 = 2 and passes, while one at 40 gives 42 and is refused. A kind of line end
  // that is absent yields -1 and is skipped.
  if ((cr > 0 && lineLength - cr > 2) || (lf > 0 && lineLength - lf > 2)) {
    QmLRECLException::Throw("CR or LF found embedded in record.", kClassName, name, lineLength);
  }
  const int32_t count = QmIOInterface::GetLongRepresentationOfNativeint(TXDCountLines(size, lineLength));
  // With 82-byte lines and 250 bytes, a count of 3 ends at 246 and leaves 4 bytes to examine as
  // filler. A count of 4 would end at 328, past the file, which means the last line is cut short.
  const int64_t linesEnd = int64_t{count} * lineLength;
  bool complete = linesEnd <= size;
  if (complete && linesEnd < size) {
    // A piece too short to be counted may stay only when it is no more than blanks and line ends.
    std::vector<char> rest(static_cast<size_t>(size - linesEnd));
    stream.ReadFrom(linesEnd, rest.data(), static_cast<uint32_t>(rest.size()), true);
    complete = TXDIsFiller(rest.data(), rest.size());
  }
  if (!complete) {
    QmException::Throw("The end-of-line indicator is missing from the last record.", kClassName);
  }
  recordCount_ = count;
}

// Moving the stream into a local empties stream_ and lets the counters be reset before the stream
// is closed. If that close throws, the object already counts as closed and a second Close does not
// try the same stream again.
void TXDFile::Close() try {
  QmFile::Close();
  const std::unique_ptr<QmIO> stream = std::move(stream_);
  recordCount_ = 0;
  currentRecord_ = 0;
  lineLength_ = 0;
  if (stream != nullptr) {
    stream->Close();
  }
}
QM_TRAIL("Close()", kClassName)

void TXDFile::ReadStructure(QmIniFile* descriptor) try {
  TXDReadDescriptor(*this, descriptor, [this](QmIniSection& fileInfo) {
    TXDReadHeaderKeys(fileInfo, GetFields(), keys_, kClassName, GetFullPath());
    // Records are scrambled only under a password the descriptor holds (and the base has checked); a password
    // given for a file without one would only garble what is read.
    if (fileInfo.GetString("Password", "")[0] == '\0') {
      StorePassword("");
    }
  });
}
QM_TRAIL("ReadStructure", kClassName)

void TXDFile::WriteStructure(QmIniFile* descriptor, QmFieldList* fields) try {
  TXDWriteDescriptor(*this, descriptor, fields,
                     [this](QmIniSection& fileInfo) { TXDWriteHeaderKeys(fileInfo, keys_); });
}
QM_TRAIL("WriteStructure", kClassName)

void TXDFile::PackFields(QmFieldList& fields) try { TXDPackFields(fields, kClassName); }
QM_TRAIL("PackFields()", kClassName)

void TXDFile::Create(const char* name, QmFieldList& fields, int16_t primaryKeyFieldCount, bool buildIndexes) try {
  // The descriptor is written first and yields the path of the data file. Opening that path with
  // the create flag and closing it again writes no lines, so a new file starts with no records.
  const QmString dataPath =
      TXDWriteNewDescriptor(*this, name, fields, primaryKeyFieldCount, keys_, kClassName, [](QmIniSection&) {});
  QmIO data;
  data.Open(dataPath, QM_IO_WRITE | QM_IO_CREATE);
  data.Close();
  if (buildIndexes) {
    BuildEmptyIndexes(dataPath, fields);
  }
}
QM_TRAIL("Create()", kClassName)

void TXDFile::GotoRecord(int32_t recordNumber, QmFileRecord* record) try {
  QmIO& stream = Stream();
  CheckRecordNumber(recordNumber, recordCount_);
  QmFileRecord& target = RecordOrCurrent(record);
  stream.Seek64Absolute(LinePosition(recordNumber));
  target.ReadRecord(stream, KeyText());
  if (GetBlobFile() != nullptr) {
    blobFieldMap_.SetBlobIDs(target);
  }
  currentRecord_ = recordNumber;
}
QM_TRAIL("GotoRecord()", kClassName)

void TXDFile::CountBlobReferences(const QmFileRecord& record, bool add) {
  QmBlobFile* blobFile = GetBlobFile();
  if (blobFile == nullptr) {
    return;
  }
  blobFieldMap_.SetBlobIDs(record);
  if (add) {
    blobFile->IncrementReferenceCounts(blobFieldMap_);
  } else {
    blobFile->DecrementReferenceCounts(blobFieldMap_);
  }
}

int32_t TXDFile::DataAppend(QmFileRecord& record) try {
  QmIO& stream = Stream();
  CheckRoomForOneMore();
  RecordOrCurrent(&record);
  // The new line starts where the last counted one ends: after 3 lines of 82 bytes that is 246.
  // Filler that Open tolerated behind the last line is overwritten from there.
  stream.Seek64Absolute(LinePosition(recordCount_ + 1));
  record.WriteRecord(stream, KeyText());
  ++recordCount_;
  currentRecord_ = recordCount_;
  CountBlobReferences(record, true);
  return recordCount_;
}
QM_TRAIL("DataAppend()", kClassName)

int32_t TXDFile::DataInsert(int32_t recordNumber, QmFileRecord& record) try {
  QmIO& stream = Stream();
  CheckRoomForOneMore();
  // One past the end is allowed, which makes the insertion an append with nothing to move.
  CheckRecordNumber(recordNumber, recordCount_ + 1);
  RecordOrCurrent(&record);
  if (recordNumber <= recordCount_) {
    // Opens a gap by moving the tail down one line before the new record is written. Inserting at
    // 3 among 5 records moves 5 - 3 + 1 = 3 lines; writing first would destroy the old record 3.
    QmIOInterface::CopyBlock(stream, LinePosition(recordNumber + 1), LinePosition(recordNumber),
                             int64_t{recordCount_ - recordNumber + 1} * lineLength_);
  }
  stream.Seek64Absolute(LinePosition(recordNumber));
  record.WriteRecord(stream, KeyText());
  ++recordCount_;
  // The current record moved down a line with the others: its number follows it.
  if (currentRecord_ >= recordNumber) {
    ++currentRecord_;
  }
  CountBlobReferences(record, true);
  return recordNumber;
}
QM_TRAIL("DataInsert()", kClassName)

int32_t TXDFile::DataModify(int32_t recordNumber, QmFileRecord& newRecord, QmFileRecord* oldRecord) try {
  QmIO& stream = Stream();
  CheckRecordNumber(recordNumber, recordCount_);
  RecordOrCurrent(&newRecord);
  const bool blobs = GetBlobFile() != nullptr;
  // With blobs, only the record the file currently stands on may be modified.
  if (blobs && recordNumber != currentRecord_) {
    QmException::Throw("TXD file can not handle out-of-place modifies when BLOBs are used", kClassName);
  }
  // The stored record is needed for the caller's image and for the blob references it gives back.
  QmFileRecord* stored = oldRecord != nullptr ? &RecordOrCurrent(oldRecord) : blobs ? GetScratchRecord() : nullptr;
  const int64_t position = LinePosition(recordNumber);
  // The old line has to be read before the write below replaces it. Without blobs and without a
  // caller's record nobody needs it, and the read is saved.
  if (stored != nullptr) {
    stream.Seek64Absolute(position);
    stored->ReadRecord(stream, KeyText());
  }
  stream.Seek64Absolute(position);
  newRecord.WriteRecord(stream, KeyText());
  if (blobs) {
    CountBlobReferences(*stored, false);
    CountBlobReferences(newRecord, true);
  }
  return recordNumber;
}
QM_TRAIL("DataModify()", kClassName)

void TXDFile::DataDelete(int32_t recordNumber, QmFileRecord* oldRecord) try {
  QmIO& stream = Stream();
  CheckRecordNumber(recordNumber, recordCount_);
  // The deleted record goes to the caller's record, else to the scratch record that the file's upkeep hands to its
  // listeners; the current record keeps what it holds.
  QmFileRecord& deleted = RecordOrCurrent(oldRecord != nullptr ? oldRecord : GetScratchRecord());
  // The line is read before the move below overwrites it; its contents are needed at the end to
  // give back its blob references.
  stream.Seek64Absolute(LinePosition(recordNumber));
  deleted.ReadRecord(stream, KeyText());
  if (recordCount_ > recordNumber) {
    QmIOInterface::CopyBlock(stream, LinePosition(recordNumber), LinePosition(recordNumber + 1),
                             int64_t{recordCount_ - recordNumber} * lineLength_);
  }
  // The file ends after its last line: an uncounted piece after it goes too.
  stream.Flush();
  // recordCount_ still holds the old count here. Deleting record 2 of 5 with 82-byte lines moves
  // three lines up, and LinePosition(5) = 328 is where the remaining four end; a 410-byte file
  // thus has 82 bytes too many. The count must not be lowered before this.
  const int64_t cut = stream.GetFileSize64() - LinePosition(recordCount_);
  if (cut > 0) {
    stream.Truncate64(cut);
  }
  --recordCount_;
  // The current record keeps its place: one after the deleted record moves up with its number, and an emptied file
  // has none. When the current record itself was deleted its number stays, so that the file's upkeep reads another.
  if (currentRecord_ > recordNumber || recordCount_ == 0) {
    currentRecord_ = recordCount_ == 0 ? 0 : currentRecord_ - 1;
  }
  CountBlobReferences(deleted, false);
}
QM_TRAIL("DataDelete()", kClassName)

void TXDFile::Empty() try {
  QmIO& stream = Stream();
  if (GetBlobFile() != nullptr) {
    GetBlobFile()->Empty();
  }
  stream.Flush();
  stream.Truncate64(0);
  ClearIndexes(true);
  currentRecord_ = 0;
  recordCount_ = 0;
  VerifyIndexExists(true, QmDefaultProgress, QmIndex::kVersion);
  // The base's sets follow the record count.
  QmFile::Refresh();
}
QM_TRAIL("Empty()", kClassName)

void TXDFile::Refresh() try {
  QmIO& stream = Stream();
  stream.Flush();
  recordCount_ = QmIOInterface::GetLongRepresentationOfNativeint(TXDCountLines(stream.GetFileSize64(), lineLength_));
  QmFile::Refresh();
}
QM_TRAIL("Refresh()", kClassName)

void TXDFile::Flush() try {
  if (stream_ != nullptr) {
    stream_->Flush();
  }
}
QM_TRAIL("Flush()", kClassName)

void TXDFile::QmEncrypt(const char* password) try { Rewrite(GetPassword(), password); }
QM_TRAIL_STD("QmEncrypt()", kClassName)

void TXDFile::QmDecrypt(const char* password) try { Rewrite(password, ""); }
QM_TRAIL_STD("QmDecrypt()", kClassName)

void TXDFile::Rewrite(const char* oldPassword, const char* newKey) {
  QmIO& stream = Stream();
  const QmString key = GetPassword();
  const QmString newPassword(newKey);
  const QmString path = GetFullPath();
  // The password changes first: a wrong old password refuses the rewrite before anything is done.
  SetPassword(oldPassword, newPassword);
  const int16_t recordLength = keys_.recordLength;
  try {
    QmFileReplacement data(path);
    const std::unique_ptr<QmFileRecord> record = GetNewRecord();
    for (int32_t n = 1; n <= recordCount_; ++n) {
      stream.Seek64Absolute(LinePosition(n));
      record->ReadRecord(stream, key);
      record->WriteRecord(data.GetStream(), newPassword);
    }
    // A scrambled file takes its line length from RecordLength, so RecordLength must give this one.
    keys_.recordLength = static_cast<int16_t>(lineLength_ - TXDLineEndSize(keys_.eolFlag));
    QmIniFile document;
    WriteStructure(&document, nullptr);
    QmFileReplacement header(TXDCompanionPath(path, ".qds"));
    for (int32_t i = 0; i < document.GetNumSections(); ++i) {
      document.GetSection(i)->Write(header.GetStream());
    }
    // Both replacements are completely written by now. The file lets go of its own stream before
    // they take the place of the originals.
    Close();
    QmFileReplacement::CommitTogether({&data, &header});
  } catch (const QmException&) {
    // An open stream means the failure came before the file was closed, so the object goes on with
    // the old data and needs its old record length and password back.
    if (stream_ != nullptr) {
      keys_.recordLength = recordLength;
      SetPassword(newPassword, key);
    }
    throw;
  }
  Open(path, QM_IO_READ | QM_IO_WRITE, newPassword, nullptr, nullptr);
}

void TXDFile::Rename(const char* newName, const char* oldName, const char* password) try {
  static_cast<void>(password);
  // The lines are moved as they are, scrambled or not.
  QmFile::Rename(newName, oldName, nullptr);
  // The descriptor is opened under its new name, so the base must have renamed the files first.
  // Its FileName entry still holds the old data file name and is replaced here.
  QmIniFile descriptor(TXDCompanionPath(newName, ".qds"), true, true, QmIniFile::kOpenMode);
  QmFileName dataName(newName);
  dataName.SetExtension(GetFileExtension());
  descriptor.GetSection(kFileInfo)->SetString("FileName", QmString(dataName.GetCompleteFileName()));
  descriptor.Write(true, QmIniFile::kOpenMode);
}
QM_TRAIL("RenameFile()", kClassName)

std::unique_ptr<QmFileRecord> TXDFile::GetNewRecord() try {
  return std::make_unique<TXDRec>(&GetFields(), GetBlobFile(), lineLength_, keys_.eolFlag);
}
QM_TRAIL_STD("GetNewRecord", kClassName)

void TXDFile::Lock(int32_t kind) try {
  Stream().Lock(kind, 0, 0);
  QmFile::Lock(kind);
}
QM_TRAIL("Lock()", kClassName)

bool TXDFile::TryLock(int32_t kind) try {
  if (!Stream().TryLock(kind, 0, 0)) {
    return false;
  }
  QmFile::Lock(kind);
  return true;
}
QM_TRAIL("TryLock()", kClassName)

bool TXDFile::Unlock(int32_t kind) try {
  const bool streamReleased = Stream().UnLock(kind, 0, 0);
  const bool fileReleased = QmFile::Unlock(kind);
  if (streamReleased != fileReleased) {
    QmException::Throw("QmIO and QmFile lock counts do not match", kClassName);
  }
  return streamReleased;
}
QM_TRAIL("Unlock()", kClassName)

void TXDFile::Read(QmInputStreamInterface&) try {
  QmNotImplementedError::ThrowFormatted("TXDFile is not streamable", "Read()");
}
QM_TRAIL("Read()", kClassName)

void TXDFile::Write(QmOutputStreamInterface&) try {
  QmNotImplementedError::ThrowFormatted("TXDFile is not streamable", "Write()");
}
QM_TRAIL("Write()", kClassName)
