/*
 * Reads and writes a text data file of equal-length lines through zlib, in one direction per open
 * and strictly in sequence. Open for writing starts an empty stream to which DataAppend adds
 * lines; Open for reading first runs ScanData over the whole data to find the line length and
 * record count, then rewinds. GotoRecord afterwards accepts only record 1 or the one after the
 * last read. SetLineLayout fixes the length that GetNewRecord gives its records and that both
 * transfer methods demand. Descriptor work is left to the TXD functions, and Close finishes the
 * compressed data.
 */
#include "library/drivers/gzip_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/io/qm_ini_section.h"
#include "library/io/qm_io.h"

namespace {

constexpr const char* kClassName = "GZipFile";
// The uncompressed bytes the scan at open takes at a time.
constexpr uint32_t kScanChunk = 65536;

// Adapts TXDIsFiller, which takes a text and its length, to the one-character test that the search
// in ScanData needs.
bool IsFillerByte(char ch) noexcept {
  return TXDIsFiller(&ch, 1);
}

// zlib's stream on the file, read ("rb") or written anew ("wb"); null when it cannot be opened. A name that is not a
// regular file raises (a FIFO would make the open wait for its other end).
gzFile OpenCompressed(const char* path, const char* mode) {
  // Writing creates a missing file and empties an existing one, so opening for output discards the
  // former data.
  const int systemFlags = std::strcmp(mode, "wb") == 0 ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY;
  const char* notRegular = nullptr;
  const int fd = QmOpenRegularFile(path, systemFlags, notRegular);
  // Tested before the descriptor, so that a name refused for its kind raises with the reason
  // instead of passing for an ordinary failure to open.
  if (notRegular != nullptr) {
    throw QmFileOpenFailedException("opening", path, notRegular);
  }
  if (fd == -1) {
    return nullptr;
  }
  gzFile stream = gzdopen(fd, mode);
  // After a successful gzdopen the stream owns the descriptor and gzclose closes it; after a
  // failed one it still belongs to this function.
  if (stream == nullptr) {
    ::close(fd);
  }
  return stream;
}

}  // namespace

std::unique_ptr<QmFileType> GZipFileType::Clone() const {
  return std::make_unique<GZipFileType>();
}

void GZipFileType::GetSupportedFieldTypes(QmVector<const QmFieldType*>& list) const try {
  TXDSupportedFieldTypes(list, true);
}
QM_TRAIL_STD("GetSupportedFieldTypes()", "GZipFileType")

std::unique_ptr<QmFile> GZipFileType::NewFile() const try { return std::make_unique<GZipFile>(); }
QM_TRAIL_STD("NewFile()", "GZipFileType")

const GZipFileType& GZipFileType::Instance() {
  // Made at the first call; the language guarantees a single construction even if several threads
  // arrive together.
  static const GZipFileType instance;
  return instance;
}

GZipFile::GZipFile() = default;

GZipFile::GZipFile(const char* name, int32_t flags, const char* password, const char* alternateDescriptor) try {
  // Without a name the object stays closed and can be opened later through Open.
  if (name != nullptr) {
    Open(name, flags, password, alternateDescriptor, nullptr);
  }
}
QM_TRAIL("Constructor", kClassName)

GZipFile::~GZipFile() {
  // An exception that leaves a destructor ends the program. A caller who must know whether the
  // compressed data was completed has to call Close first.
  try {
    Close();
  } catch (...) {
    // A destructor cannot pass the failure on.
  }
}

uint32_t GZipFile::GetUncompressedSize(const char* fileName) try {
  QmIO file(fileName, QM_IO_READ);
  unsigned char id[2] = {0, 0};
  file.ReadFrom(0, id, sizeof id, false);
  // The array starts as zeros, so a file too short to fill it is refused here as well, with 0x00
  // in the message.
  if (id[0] != 0x1F || id[1] != 0x8B) {
    QmException::ThrowFormatted("Expected ID characters 0x1F and 0x8B at start of file, but found 0x%02X and 0x%02X",
                                kClassName, id[0], id[1]);
  }
  // The size takes up the last four bytes, so a file of four bytes or fewer gives a position below
  // 1 and is refused.
  const int64_t trailer = file.GetFileSize64() - 4;
  if (trailer < 1) {
    QmException::Throw("Error finding end of gzip file", kClassName);
  }
  unsigned char size[4];
  if (file.ReadFrom(trailer, size, sizeof size, false) != sizeof size) {
    QmException::Throw("Error reading size of gzip file", kClassName);
  }
  // The bytes are stored lowest first: 00 00 01 00 gives 1 << 16 = 65536. The last byte is widened
  // to unsigned before the shift, because shifted by 24 as an int it could reach the sign bit.
  return size[0] | size[1] << 8 | size[2] << 16 | static_cast<uint32_t>(size[3]) << 24;
}
QM_TRAIL("GetUncompressedSize()", kClassName)

void GZipFile::OpenStream(const char* failure) {
  const QmString& path = GetFullPath();
  // mode_ must be set before this call. The failure text is a format that receives the path.
  stream_.reset(OpenCompressed(path, mode_));
  if (stream_ == nullptr) {
    QmFileException::ThrowFormatted(failure, kClassName, path, path.GetCString());
  }
}

void GZipFile::CloseStream() {
  // Ownership is given up before gzclose, which frees the stream even when it reports an error; a
  // second Close then finds nothing to close.
  gzFile stream = stream_.release();
  // gzclose has to stay ahead of the mode test, or a stream opened for reading would not be
  // closed. Its result counts only for writing, where it flushes the last compressed data and a
  // failure means an incomplete file.
  if (stream != nullptr && gzclose(stream) != Z_OK && std::strcmp(mode_, "wb") == 0) {
    QmFileException::ThrowFormatted("Unable to complete the gzip file \"%s\"", kClassName, GetFullPath(),
                                    GetFullPath().GetCString());
  }
}

uint32_t GZipFile::ReadBytes(void* buffer, uint32_t count) {
  const int read = gzread(stream_.get(), buffer, count);
  int error = Z_OK;
  // The byte count alone is not enough: for a file cut off inside its compressed data gzread can
  // return the bytes it got and leave the error to gzerror. A count below the request with no
  // error means the end of the data.
  const char* message = gzerror(stream_.get(), &error);
  if (read < 0 || (error != Z_OK && error != Z_STREAM_END)) {
    QmFileException::ThrowFormatted("Compressed data error in \"%s\": %s", kClassName, GetFullPath(),
                                    GetFullPath().GetCString(), message);
  }
  return static_cast<uint32_t>(read);
}

void GZipFile::SetLineLayout(int16_t eolFlag, int32_t lineLength) {
  // The fields are checked against the line without its line end: 82 bytes with CR and LF leave 80
  // for them. The check comes before the assignments, so a refused layout changes nothing.
  TXDCheckLayout(GetFields(), lineLength - TXDLineEndSize(eolFlag), kClassName, GetFullPath());
  keys_.eolFlag = eolFlag;
  lineLength_ = static_cast<uint16_t>(lineLength);
}

void GZipFile::Open(const char* name, int32_t flags, const char* password, const char* alternateDescriptor,
                    QmIniFile* descriptor) try {
  static_cast<void>(password);
  try {
    OpenSetup(name, flags, alternateDescriptor, descriptor);
    if (std::any_of(GetFields().begin(), GetFields().end(),
                    [](const QmField* field) { return field->GetType() == 'B'; })) {
      OpenBlobFile(GetFullPath(), flags);
    }
    if ((flags & QM_IO_WRITE) != 0) {
      mode_ = "wb";
      OpenStream("Unable to open \"%s\" for writing");
      recordCount_ = 0;
      // A flag of 0 means that no line end was chosen, and new lines then end in CR and LF. The
      // record length excludes the line end, so its size is added for the line.
      const int16_t eolFlag = keys_.eolFlag != 0 ? keys_.eolFlag : kTXDLineEndCRLF;
      SetLineLayout(eolFlag, keys_.recordLength + TXDLineEndSize(eolFlag));
    } else {
      // zlib reads a file that is not gzip-compressed as it is: the ID bytes are checked first.
      GetUncompressedSize(GetFullPath());
      mode_ = "rb";
      OpenStream("Unable to open \"%s\" for reading");
      // Sets the line layout and the record count from the data, and raises if the data does not
      // match the descriptor's record length.
      ScanData(name);
    }
    // With 0 as the last record read, record 1 is the next in sequence.
    lastRecordRead_ = 0;
    currentRecord_ = 0;
    OpenFinish();
  } catch (const QmException&) {
    // Whatever was opened before the failure is closed again. This handler has its own try, so a
    // second failure cannot replace the first.
    try {
      Close();
    } catch (const QmException&) {
      // The caller needs the reason the open failed.
    }
    // Rethrows the exception of the open itself; the one caught inside is already finished with.
    throw;
  }
}
QM_TRAIL("Open()", kClassName)

// The data's size comes from the data itself (the trailer holds it only modulo 2^32, and only for the last
// member). The scan keeps the first two lines' worth of bytes and where the last byte that is not a blank or a line
// end lies.
void GZipFile::ScanData(const char* name) {
  const int32_t recordLength = keys_.recordLength;
  // Room for two lines with the longest line end: a record length of 80 gives 2 * 82 = 164 bytes.
  std::vector<char> first(2 * static_cast<size_t>(recordLength + 2));
  std::vector<char> chunk(kScanChunk);
  int64_t size = 0;
  int64_t significantEnd = 0;
  // Reading to the end also makes damaged data fail here, at open, because ReadBytes raises on it.
  // A read of 0 bytes ends the loop.
  while (const uint32_t read = ReadBytes(chunk.data(), kScanChunk)) {
    if (size < static_cast<int64_t>(first.size())) {
      const auto kept = std::min<size_t>(read, first.size() - static_cast<size_t>(size));
      std::memcpy(first.data() + size, chunk.data(), kept);
    }
    // The backward search skips the part of the chunk that this read did not fill. If 10 bytes
    // were read and the last significant one has index 7, rend - last is 8, so significantEnd lies
    // just past that byte. A chunk of filler alone leaves the earlier value.
    const auto last = std::find_if_not(chunk.rbegin() + (kScanChunk - read), chunk.rend(), IsFillerByte);
    if (last != chunk.rend()) {
      significantEnd = size + (chunk.rend() - last);
    }
    size += read;
  }
  const size_t available = static_cast<size_t>(std::min<int64_t>(size, static_cast<int64_t>(first.size())));
  int16_t eolFlag = kTXDLineEndCRLF;
  int32_t lineLength = recordLength + 2;
  // Data no longer than one record holds no line end to look for, so the CR and LF assumed above
  // stand. An empty file passes this way and ends with a count of 0.
  if (recordLength < size) {
    const size_t count = std::min<size_t>(available, static_cast<size_t>(recordLength) + 2);
    if (!TXDFindLineEnd(first.data(), count, available, eolFlag, lineLength)) {
      QmLRECLException::Throw("EOL indicator (CR or LF) not found at end of first record.", "TXDFile", name,
                              recordLength);
    }
  }
  SetLineLayout(eolFlag, lineLength);
  // Adding 2 makes a last line without its line end count as a line, so that the test further down
  // can refuse it. With lines of 82 bytes, 162 bytes give 164 / 82 = 2 lines, which would need 164
  // bytes.
  const int32_t count = QmIOInterface::GetLongRepresentationOfNativeint((size + 2) / lineLength);
  if (count >= 2) {
    // The second line holds no line end before its own, and ends where the first did.
    const char* second = first.data() + lineLength;
    // The inner min keeps the unsigned subtraction from wrapping when less than one line is
    // available.
    const size_t secondBytes = available - std::min(available, static_cast<size_t>(lineLength));
    const auto text = static_cast<size_t>(lineLength - 2);
    // The last two bytes of the line are left out of the search, since CR and LF may stand there.
    const size_t searched = std::min(secondBytes, text);
    if (std::find_if(second, second + searched, [](char ch) { return ch == '\r' || ch == '\n'; }) !=
        second + searched) {
      QmString message("CR or LF found in first ");
      message << static_cast<int32_t>(text) << " characters of second record.";
      QmLRECLException::Throw(message, kClassName, name, lineLength);
    }
    // A second line that is not complete is not judged here; the comparison with linesEnd below
    // refuses it.
    if (secondBytes >= static_cast<size_t>(lineLength) && !TXDEndsWithLineEnd(second, lineLength, eolFlag)) {
      QmLRECLException::Throw("Invalid line length in second record.", kClassName, name, lineLength);
    }
  }
  // Multiplied in 64 bits, because the uncompressed data can exceed what an int32_t holds.
  // Trailing blanks and line ends after the last line are tolerated and add no record.
  const int64_t linesEnd = int64_t{count} * lineLength;
  // A last line short of its line end, or a trailing piece that holds more than blanks and line ends.
  if (size < linesEnd || significantEnd > linesEnd) {
    QmException::Throw("The end-of-line indicator is missing from the last record.", kClassName);
  }
  recordCount_ = count;
  // The scan has consumed the stream, so it goes back to the start for the first GotoRecord.
  if (gzrewind(stream_.get()) != 0) {
    QmFileException::ThrowFormatted("Unable to open \"%s\" for reading", kClassName, GetFullPath(),
                                    GetFullPath().GetCString());
  }
}

void GZipFile::Close() try {
  // The failure is held back so that the base is closed and the state reset even when the
  // compressed data could not be completed; it is thrown at the very end.
  std::unique_ptr<QmException> failure;
  try {
    CloseStream();
  } catch (const QmException& closing) {
    failure = std::make_unique<QmException>(closing);
  }
  // The base's part too: a file opened again must not keep the fields it read before.
  QmFile::Close();
  recordCount_ = 0;
  currentRecord_ = 0;
  lastRecordRead_ = 0;
  lineLength_ = 0;
  if (failure != nullptr) {
    throw *failure;
  }
}
QM_TRAIL("Close()", kClassName)

void GZipFile::ReadStructure(QmIniFile* descriptor) try {
  // The lambda takes the format's own keys from the section into keys_, whose record length and
  // line-end flag Open and ScanData work from.
  TXDReadDescriptor(*this, descriptor, [this](QmIniSection& fileInfo) {
    TXDReadHeaderKeys(fileInfo, GetFields(), keys_, kClassName, GetFullPath());
  });
}
QM_TRAIL("ReadStructure()", kClassName)

void GZipFile::WriteStructure(QmIniFile* descriptor, QmFieldList* fields) try {
  TXDWriteDescriptor(*this, descriptor, fields, [this](QmIniSection& fileInfo) {
    // Uses the running count, so the number written is that of the records appended or scanned so
    // far.
    fileInfo.SetInt("NumberOfRecords", recordCount_);
    TXDWriteHeaderKeys(fileInfo, keys_);
  });
}
QM_TRAIL("WriteStructure()", kClassName)

void GZipFile::Create(const char* name, QmFieldList& fields, int16_t primaryKeyFieldCount, bool buildIndexes) try {
  // The descriptor is written first and supplies the data path that the indexes and the data file
  // need.
  const QmString dataPath =
      TXDWriteNewDescriptor(*this, name, fields, primaryKeyFieldCount, keys_, kClassName,
                            [](QmIniSection& fileInfo) { fileInfo.SetInt("NumberOfRecords", 0); });
  if (buildIndexes) {
    BuildEmptyIndexes(dataPath, fields);
  }
  gzFile data = OpenCompressed(dataPath, "wb");
  // Closing without a write still produces an empty gzip stream, so the new file has the ID bytes
  // that a later open for reading checks. A null stream is not passed to gzclose.
  if (data == nullptr || gzclose(data) != Z_OK) {
    QmFileException::ThrowFormatted("Unable to create \"%s\"", kClassName, dataPath, dataPath.GetCString());
  }
}
QM_TRAIL("Create()", kClassName)

void GZipFile::PackFields(QmFieldList& fields) try { TXDPackFields(fields, kClassName); }
QM_TRAIL("PackFields()", kClassName)

void GZipFile::GotoRecord(int32_t recordNumber, QmFileRecord* record) try {
  // A null record means the file's current record. The cast gives null for a missing record as
  // well as for one of another class, so one test covers both.
  auto* target = dynamic_cast<GZipRec*>(record != nullptr ? record : GetCurrentRecord());
  if (target == nullptr || target->GetRecordBufferLength() != lineLength_) {
    QmException::Throw("'pRecordBuffer' doesn't point to a record of type GZipRec.", kClassName);
  }
  if (stream_ == nullptr || std::strcmp(mode_, "rb") != 0) {
    QmException::Throw("GZipFile is not open for reading", kClassName);
  }
  // After record 5 only 6 or 1 is accepted; even 5 again is refused, because the stream stands
  // behind it.
  if (recordNumber != 1 && recordNumber != lastRecordRead_ + 1) {
    QmException::Throw("Non-sequential access attempted in gZip file", kClassName);
  }
  // Going back to record 1 restarts the decompression from the beginning of the file.
  if (recordNumber == 1 && gzrewind(stream_.get()) != 0) {
    QmFileException::ThrowFormatted("Unable to open \"%s\" for reading", kClassName, GetFullPath(),
                                    GetFullPath().GetCString());
  }
  // Until the line is read whole, only record 1 may follow.
  lastRecordRead_ = -1;
  if (ReadBytes(target->GetLine(), lineLength_) != lineLength_) {
    QmException::Throw("GZIPEOF: End of file encountered", "GZipRec");
  }
  // Set only after a complete line, so currentRecord_ still names the previous record when the
  // read fails.
  lastRecordRead_ = recordNumber;
  currentRecord_ = recordNumber;
}
QM_TRAIL("GotoRecord()", kClassName)

int32_t GZipFile::DataAppend(QmFileRecord& record) try {
  // Any TXDRec will do here, while GotoRecord insists on a GZipRec. The length must match because
  // lineLength_ bytes are written from its line.
  const auto* line = dynamic_cast<const TXDRec*>(&record);
  if (line == nullptr || line->GetRecordBufferLength() != lineLength_) {
    QmException::Throw("'pRecordBuffer' doesn't point to a record of type GZipRec.", kClassName);
  }
  if (stream_ == nullptr || std::strcmp(mode_, "wb") != 0) {
    QmException::Throw("GZipFile is not open for writing", kClassName);
  }
  // Stops before the increment below would overflow the 32-bit count.
  if (recordCount_ == std::numeric_limits<int32_t>::max()) {
    QmException::ThrowFormatted("The file holds %d records, the most a file can hold", kClassName, recordCount_);
  }
  if (gzwrite(stream_.get(), line->GetLine(), lineLength_) != lineLength_) {
    int error = Z_OK;
    QmFileException::ThrowFormatted("Unable to write to \"%s\": %s", kClassName, GetFullPath(),
                                    GetFullPath().GetCString(), gzerror(stream_.get(), &error));
  }
  // Counted only after the whole line was accepted. The new count is also the number of the
  // appended record, so the first one returns 1.
  currentRecord_ = ++recordCount_;
  return recordCount_;
}
QM_TRAIL("DataAppend()", kClassName)

void GZipFile::DataDelete(int32_t, QmFileRecord*) try {
  QmException::Throw("GZipFiles do not support record deletion", kClassName);
}
QM_TRAIL("DataDelete()", kClassName)

int32_t GZipFile::DataModify(int32_t, QmFileRecord&, QmFileRecord*) try {
  QmException::Throw("GZipFiles do not support record modification", kClassName);
}
QM_TRAIL("DataModify()", kClassName)

bool GZipFile::TryLock(int32_t kind) try {
  // Hands over to the ordinary lock and never answers false; a failure can show only as an
  // exception.
  QmFile::Lock(kind);
  return true;
}
QM_TRAIL("TryLock()", kClassName)

void GZipFile::Read(QmInputStreamInterface&) try {
  QmNotImplementedError::ThrowFormatted("GZipFile is not streamable", "Read()");
}
QM_TRAIL("Read()", kClassName)

void GZipFile::Write(QmOutputStreamInterface&) try {
  QmNotImplementedError::ThrowFormatted("GZipFile is not streamable", "Write()");
}
QM_TRAIL("Write()", kClassName)

std::unique_ptr<QmFileRecord> GZipFile::GetNewRecord() try {
  // The line length and line-end flag come from the open file, so a record made before Open does
  // not have the length that GotoRecord and DataAppend compare with.
  return std::make_unique<GZipRec>(&GetFields(), nullptr, lineLength_, keys_.eolFlag);
}
QM_TRAIL_STD("GetNewRecord()", kClassName)
