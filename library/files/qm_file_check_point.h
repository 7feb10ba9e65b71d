// QmFileCheckPoint: a listener that remembers the selection of a file so that it can be brought back later, but
// only while the file's records are as they were: the first event that can change them (open, close, destroy,
// refresh, a record added, removed or changed) expires the checkpoint, which then leaves the file's listeners.
// Replacing a record, changing the selection, locks and transactions leave it valid.
//
// QmPlainFCheckPoint: the checkpoint a file makes itself (QmFile::GetCheckPoint): a copy of the selection set.
//
// A checkpoint must not outlive its file; its destructor removes it from the file's listeners.
#pragma once

#include <memory>

#include "library/core/qm_set.h"
#include "library/files/qm_file_listener.h"

class QmFile;

class QmFileCheckPoint : public QmFileListener {
 public:
  // A checkpoint on file, not expired and not yet registered with it.
  explicit QmFileCheckPoint(QmFile& file) noexcept : file_(&file) {}
  // Removes the checkpoint from its file's listeners when it has not expired.
  ~QmFileCheckPoint() override;

  void FLClose(QmFile& file) override;
  void FLDestroy(QmFile& file) override;
  void FLOpen(QmFile& file) override;
  void FLRefresh(QmFile& file) override;
  void FLRecordRemoved(QmFile& file, int32_t recordNumber, const QmFileRecord* record) override;
  void FLRecordAdded(QmFile& file, int32_t recordNumber, const QmFileRecord* record) override;
  void FLRecordChanged(QmFile& file, int32_t recordNumber, const QmFileRecord* previous, int32_t newRecordNumber,
                       const QmFileRecord* record) override;

  // A new checkpoint on the same file in the same state, registered with the file when not expired.
  virtual std::unique_ptr<QmFileCheckPoint> Clone() const = 0;
  virtual bool IsExpired() const noexcept { return expired_; }
  // Copies the remembered selection into set.
  virtual void CopySetTo(QmSet& set) const = 0;
  // Brings the remembered selection back into the file (QmFile::RestoreCheckPoint).
  virtual void Restore();

  // Expires the checkpoint and removes it from its file's listeners; an expired one stays expired.
  void SetModified(QmFile& file);
  QmFile& GetFile() const noexcept { return *file_; }

 protected:
  // Registers the checkpoint with its file.
  void Register();
  void SetExpired(bool expired) noexcept { expired_ = expired; }

 private:
  QmFile* file_;
  bool expired_ = false;
};

class QmPlainFCheckPoint : public QmFileCheckPoint {
 public:
  // Copies the file's selection set, registers with the file and forgets the file's selection position.
  explicit QmPlainFCheckPoint(QmFile& file);
  // Same file, same expired state, a copy of the set; registered with the file when not expired.
  QmPlainFCheckPoint(const QmPlainFCheckPoint& other);

  std::unique_ptr<QmFileCheckPoint> Clone() const override;
  void CopySetTo(QmSet& set) const override;

 private:
  QmSet set_;
};
