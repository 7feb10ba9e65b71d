// QmFileType: each driver has one static file type that names its data-file extension, describes the driver,
// lists the field types it supports and makes new, unopened file objects of the driver. The file-type registry
// lists the registered types in the order QmOpenFile searches them; QmOpenFile opens a table of any registered type
// from the path of its .qds descriptor or of its data file.
#pragma once

#include <cstdint>
#include <memory>

#include "library/core/qm_vector.h"

class QmFieldType;
class QmFile;
class QmInputStreamInterface;

class QmFileType {
 public:
  QmFileType() = default;
  QmFileType(const QmFileType&) = delete;
  QmFileType& operator=(const QmFileType&) = delete;
  virtual ~QmFileType() = default;

  virtual std::unique_ptr<QmFileType> Clone() const = 0;
  // Appends the field types the driver supports.
  virtual void GetSupportedFieldTypes(QmVector<const QmFieldType*>& list) const = 0;
  virtual const char* GetTypeDescription() const = 0;
  // The data-file extension with its dot; also the type code matched against a descriptor's FileType.
  virtual const char* GetTypeExtension() const = 0;
  // A new file object of the driver, not open, owned by the caller.
  virtual std::unique_ptr<QmFile> NewFile() const = 0;
  // A new file object that reads itself from the stream.
  virtual std::unique_ptr<QmFile> NewFile(QmInputStreamInterface& stream) const;
};

// The registry: file-type pointers (not owned; the types are static singletons) in search order.
using QmFileTypeRegistry = QmVector<const QmFileType*>;

// The process-wide registry; null before library start-up and after shut-down.
QmFileTypeRegistry* QmGetFileTypeRegistry() noexcept;
// Start-up (re)creates the registry empty and then appends the drivers' types; shut-down deletes it.
QmFileTypeRegistry& QmInitializeFileTypeRegistry();
void QmShutdownFileTypeRegistry() noexcept;

// Opens the table at path (a .qds descriptor or a data file; descriptorName, when given, names a separate
// descriptor whose FileType gives the type) with the driver of its type. The read bit is always added to flags.
// The caller owns the open file. A type that no registered driver has raises
// "Unable to open file %s: unknown file type %s.".
std::unique_ptr<QmFile> QmOpenFile(const char* path, int32_t flags, const char* password, const char* descriptorName);
