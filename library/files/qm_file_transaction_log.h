// QmFileTransactionLog: the transaction log of a file opened for writing (its ".qlg" companion file). This form
// only stands for the log's place in the file's life: the file makes one when it opens for writing and deletes it
// when it closes. It keeps no lists and touches no file yet.
#pragma once

class QmFile;

class QmFileTransactionLog {
 public:
  explicit QmFileTransactionLog(QmFile& file) : file_(&file) {}
  QmFileTransactionLog(const QmFileTransactionLog&) = delete;
  QmFileTransactionLog& operator=(const QmFileTransactionLog&) = delete;
  virtual ~QmFileTransactionLog() = default;

  QmFile& GetFile() const noexcept { return *file_; }

 private:
  QmFile* file_;
};
