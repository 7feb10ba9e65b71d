// QmIOInterface: the abstract file stream of the library (64-bit positions, positioned reads and writes that
// leave the current position alone, byte-range locks), and the static file utilities: existence, size by name,
// create, delete, rename, copy with progress, block copy and unique temporary names. Every open file is also a
// typed stream: the stream's byte transfer is the file's Read and Write.
#pragma once

#include <cstdint>
#include <memory>

#include "library/core/qm_exception.h"
#include "library/core/qm_stream.h"

class QmString;
class QmProgressInterface;

// File positions, sizes, offsets and lengths.
using nativeint = int64_t;

// Open flags. Text mode and the two sharing bits are kept in the flags but change nothing here: files are always
// opened so that others may read and write them (exclusion is by byte-range locks), and bytes are never translated.
constexpr int32_t QM_IO_READ = 1;
constexpr int32_t QM_IO_WRITE = 2;  // the file is then opened for reading and writing
constexpr int32_t QM_IO_TEXT = 4;
constexpr int32_t QM_IO_CREATE = 8;     // only with QM_IO_WRITE
constexpr int32_t QM_IO_TRUNCATE = 16;  // only with QM_IO_WRITE
constexpr int32_t QM_IO_APPEND = 32;    // only with QM_IO_WRITE
constexpr int32_t QM_IO_SHARE_READ = 256;
constexpr int32_t QM_IO_SHARE_WRITE = 512;

// Byte-range lock kinds: READ is shared, WRITE exclusive; any kind other than WRITE is taken as READ.
constexpr int32_t QM_READ_LOCK = 256;
constexpr int32_t QM_WRITE_LOCK = 512;

// A file that could not be opened, or that is still there after a delete: "Error in <operation> file '<name>'.  "
// followed by the reason for the system's error number. Class "QmIO", level 0.
class QmFileOpenFailedException : public QmFileException, public virtual QmException {
 public:
  QmFileOpenFailedException(const char* operation, const char* fileName, int errorNumber);
  // The same with the reason given as a text.
  QmFileOpenFailedException(const char* operation, const char* fileName, const char* reason);
};

class QmIOInterface : public QmStreamInterface {
 public:
  ~QmIOInterface() override = default;

  // The file's name (GetFileName).
  void GetStreamName(QmString& name) override;
  // Reads at the current position and advances it; fewer than count bytes only at the end of the file, and then
  // with mustReadAll a raise instead.
  uint32_t Read(void* buffer, uint32_t count, bool mustReadAll) override = 0;
  // Writes at the current position and advances it.
  void Write(const void* buffer, uint32_t count) override = 0;
  // The bytes between the current position and the end of the file (0 beyond the end).
  int64_t GetRemainingByteCount() override;

  // A new object of the same class, made by the copy constructor.
  virtual std::unique_ptr<QmIOInterface> Clone() const = 0;
  // A new object of the same class opened on name with flags.
  virtual std::unique_ptr<QmIOInterface> OpenNew(const char* name, int32_t flags) const = 0;
  virtual void Close() = 0;
  // Makes everything written so far reach the operating system.
  virtual void Flush() = 0;
  virtual const char* GetFileName() const = 0;
  virtual nativeint GetFileSize64() = 0;
  virtual bool IsEOF() = 0;
  virtual bool IsOpen() const = 0;
  virtual int32_t GetOpenFlags() const = 0;
  // Byte-range locks; a length of 0 reaches from the offset to the end of all offsets.
  virtual void Lock(int32_t kind, nativeint offset, nativeint length) = 0;
  virtual void Open(const char* name, int32_t flags) = 0;
  // Positioned read; the current position does not change. Returns the count read.
  virtual uint32_t ReadFrom(nativeint offset, void* buffer, uint32_t count, bool mustReadAll) = 0;
  virtual void Seek64Absolute(nativeint position) = 0;
  virtual nativeint Seek64FromCurrent(nativeint delta) = 0;
  virtual nativeint Seek64FromEnd(nativeint delta) = 0;
  virtual nativeint Tell64() = 0;
  // Cuts count bytes from the end of the file; a count of 0 empties it.
  virtual void Truncate64(nativeint count) = 0;
  virtual bool TryLock(int32_t kind, nativeint offset, nativeint length) = 0;
  // Returns true when the range is no longer held by this object.
  virtual bool UnLock(int32_t kind, nativeint offset, nativeint length) = 0;
  // Positioned write; the current position does not change.
  virtual void WriteTo(nativeint offset, const void* buffer, uint32_t count) = 0;

  // The 32-bit forms; a value that does not fit raises.
  int32_t GetFileSize();
  // whence 0 from the start, 1 from the current position, 2 from the end. Returns the new position.
  int32_t Seek(int32_t offset, int32_t whence);
  int32_t Tell();
  void Truncate(int32_t count);

  static bool Exists(const char* name);
  // Whether the file opens with flags (it is closed again at once); a name that is not a regular file does not.
  static bool CanOpen(const char* name, int32_t flags);
  // The size from the file's status, 0 when there is none.
  static int32_t GetFileSizeByName(const char* name);
  // The file exists and is empty afterwards.
  static void Create(const char* name);
  // Removes the file; a missing file is no error, a file still there afterwards is.
  static void Delete(const char* name);
  // Renames source to destination; where the system refuses (another file system), copies and deletes.
  static void Rename(const char* destination, const char* source);
  // Copies source over destination under a whole-file READ lock on the source and WRITE lock on the destination.
  static void Copy(const char* destination, const char* source, QmProgressInterface& progress);
  // Copies count bytes between two open streams in pieces of 8192 bytes, reporting progress.
  static void CopyBlockToFile(QmIOInterface& source, QmIOInterface& destination, nativeint destinationOffset,
                              nativeint sourceOffset, nativeint count, QmProgressInterface& progress);
  // Copies count bytes inside one stream; overlapping ranges are handled like a memory move.
  static void CopyBlock(QmIOInterface& stream, nativeint destinationOffset, nativeint sourceOffset, nativeint count);
  // Creates a new, empty file with a unique name in directory (or, when it is null, in $TMPDIR, else /tmp),
  // beginning with prefix, and returns its name (held by result).
  static const char* GetTempFileName(QmString& result, const char* directory, const char* prefix);
  static int32_t GetLongRepresentationOfNativeint(nativeint value);

 protected:
  QmIOInterface() = default;
  QmIOInterface(const QmIOInterface&) = default;
  QmIOInterface& operator=(const QmIOInterface&) = default;
};

// The open(2) flags for the library's open flags; raises "Invalid file flags" (class "QmIO") when neither
// QM_IO_READ nor QM_IO_WRITE is set.
int QmOpenFlagsToSystem(int32_t flags);
// The descriptor of name opened with the open(2) flags systemFlags, close-on-exec (a new file gets mode 0666 less
// the umask); a failure raises QmFileOpenFailedException. Only a regular file opens: a folder, a FIFO, a device or a
// socket is refused ("Not a regular file: a FIFO." and the like) without waiting for a writer or a reader.
int QmOpenDescriptor(const char* name, int systemFlags);
// The same without raising: the descriptor of the regular file, or -1 with errno set when the system refused, or
// with notRegular set to the reason (and errno 0) when name is no regular file.
int QmOpenRegularFile(const char* name, int systemFlags, const char*& notRegular) noexcept;
