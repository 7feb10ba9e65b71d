// QmFileListener: an observer of one or more open files. The file tells its listeners when it opens, closes,
// refreshes, locks and unlocks, begins and ends a transaction, and when records are added, removed, changed or
// replaced. The base forms of most events do nothing; the record and life-cycle events fall back on ActionHandler
// with an event code, so a listener that only wants to know that something happened overrides ActionHandler alone.
//
// QmMultiFileListener: the listener every file embeds; it passes each event on to the listeners registered with
// the file, from the last registered to the first. While its inactive flag is set it passes nothing on.
#pragma once

#include <cstdint>
#include <vector>

class QmFile;
class QmFileRecord;

class QmFileListener {
 public:
  // The event codes passed to ActionHandler; events without a record pass the record number -1.
  static constexpr uint8_t kRecordInserted = 0;
  static constexpr uint8_t kRecordDeleted = 1;
  static constexpr uint8_t kFileDestroyed = 2;
  static constexpr uint8_t kRecordModified = 3;
  static constexpr uint8_t kRefresh = 4;
  static constexpr uint8_t kOpen = 5;
  static constexpr uint8_t kTransactionBegun = 6;
  static constexpr uint8_t kTransactionEnded = 7;
  static constexpr uint8_t kRecordReplaced = 8;

  QmFileListener() = default;
  QmFileListener(const QmFileListener&) = delete;
  QmFileListener& operator=(const QmFileListener&) = delete;
  virtual ~QmFileListener() = default;

  virtual void ActionHandler(QmFile& file, uint8_t event, int32_t recordNumber);
  virtual void FLActivate(QmFile& file);
  virtual void FLCheckSystemSet(QmFile& file);
  virtual void FLClose(QmFile& file);
  virtual void FLDeactivate(QmFile& file);
  virtual void FLDestroy(QmFile& file);
  virtual void FLLock(QmFile& file, int32_t kind);
  virtual void FLOpen(QmFile& file);
  virtual void FLRecordDeleted(QmFile& file, int32_t recordNumber);
  virtual void FLRecordInserted(QmFile& file, int32_t recordNumber);
  virtual void FLRecordModified(QmFile& file, int32_t recordNumber);
  virtual void FLRefresh(QmFile& file);
  virtual void FLUnlock(QmFile& file, int32_t kind);
  virtual void FLTransactionBegun(QmFile& file);
  virtual void FLTransactionEnded(QmFile& file);
  // The record removed (the file's scratch record holding its image; may be null).
  virtual void FLRecordRemoved(QmFile& file, int32_t recordNumber, const QmFileRecord* record);
  virtual void FLRecordAdded(QmFile& file, int32_t recordNumber, const QmFileRecord* record);
  // The record's image before the change (may be null) and the record as it is now.
  virtual void FLRecordChanged(QmFile& file, int32_t recordNumber, const QmFileRecord* previous,
                               int32_t newRecordNumber, const QmFileRecord* record);
  virtual void FLRecordReplaced(QmFile& file, int32_t oldRecordNumber, const QmFileRecord* previous,
                                int32_t newRecordNumber, const QmFileRecord* record, bool wasSelected, bool wasLive);

  bool IsInactive() const noexcept { return inactive_; }
  void SetInactive(bool inactive) noexcept { inactive_ = inactive; }
  // The number of multi-listeners (files) this listener is registered with.
  int32_t GetReferenceCount() const noexcept { return referenceCount_; }

 private:
  friend class QmMultiFileListener;

  bool inactive_ = false;
  int32_t referenceCount_ = 0;
};

class QmMultiFileListener : public QmFileListener {
 public:
  // Registers a listener (once) and counts one more reference to it; the multi-listener itself is refused.
  void Add(QmFileListener& listener);
  // Unregisters a registered listener and counts one reference less; does nothing for any other.
  void Remove(QmFileListener& listener);
  bool IsRegistered(const QmFileListener& listener) const;

  void ActionHandler(QmFile& file, uint8_t event, int32_t recordNumber) override;
  void FLActivate(QmFile& file) override;
  void FLCheckSystemSet(QmFile& file) override;
  void FLClose(QmFile& file) override;
  void FLDeactivate(QmFile& file) override;
  void FLDestroy(QmFile& file) override;
  void FLLock(QmFile& file, int32_t kind) override;
  void FLOpen(QmFile& file) override;
  void FLRecordDeleted(QmFile& file, int32_t recordNumber) override;
  void FLRecordInserted(QmFile& file, int32_t recordNumber) override;
  void FLRecordModified(QmFile& file, int32_t recordNumber) override;
  void FLRefresh(QmFile& file) override;
  void FLUnlock(QmFile& file, int32_t kind) override;
  void FLTransactionBegun(QmFile& file) override;
  void FLTransactionEnded(QmFile& file) override;
  void FLRecordRemoved(QmFile& file, int32_t recordNumber, const QmFileRecord* record) override;
  void FLRecordAdded(QmFile& file, int32_t recordNumber, const QmFileRecord* record) override;
  void FLRecordChanged(QmFile& file, int32_t recordNumber, const QmFileRecord* previous, int32_t newRecordNumber,
                       const QmFileRecord* record) override;
  void FLRecordReplaced(QmFile& file, int32_t oldRecordNumber, const QmFileRecord* previous, int32_t newRecordNumber,
                        const QmFileRecord* record, bool wasSelected, bool wasLive) override;

 private:
  // Calls event on every registered listener, the last registered first. A listener that leaves the list during
  // the fan-out (a checkpoint expiring) is not called any more, and one that joins is called from the next event
  // on; the others are called exactly once. A failure stops the fan-out and passes on.
  template <class Event>
  void Forward(Event&& event);

  std::vector<QmFileListener*> listeners_;
};
