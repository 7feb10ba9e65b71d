// QmRecordReader: reads the records of a file for one worker thread of a record pass, apart from the file's current
// record and from every other reader of the file, so that several threads read one file at once while it does not
// change. A driver that can read so makes its readers through QmFile::NewRecordReader. What a reader writes at each
// record it reads (the record's bytes) lies on cache lines of its own, so that the threads' readers never slow one
// another down, wherever their allocations happen to lie.
#pragma once

#include <cstdint>

class QmFileRecord;

class QmRecordReader {
 public:
  QmRecordReader() = default;
  QmRecordReader(const QmRecordReader&) = delete;
  QmRecordReader& operator=(const QmRecordReader&) = delete;
  virtual ~QmRecordReader() = default;

  // Record n (1 to the file's record count), valid until the next Read; reading in record order costs least. A
  // number outside the file raises the driver's error.
  virtual const QmFileRecord& Read(int32_t recordNumber) = 0;
};
