#include "library/search/qm_file_transaction_log.h"

#include "library/core/qm_exception.h"
#include "library/files/qm_file.h"
#include "library/io/qm_file_name.h"
#include "library/search/qm_file_transaction_committer.h"
#include "library/search/qm_file_transaction_inserter.h"

namespace {

constexpr const char* kClass = "QmFileTransactionLog";
// Read, write, create when missing, and both sharing bits.
constexpr int32_t kLogFileFlags = QM_IO_READ | QM_IO_WRITE | QM_IO_CREATE | QM_IO_SHARE_READ | QM_IO_SHARE_WRITE;

QmTimestamp SystemClock() {
  QmTime now;
  now.Now(false);
  return now.GetTimestamp();
}

QmTransactionLogClock theClock = &SystemClock;

// The log's signature bytes, held while a process opens the log: two processes opening a new log at once would
// otherwise both prepare it, or one would read the header the other is still writing.
constexpr nativeint kSignatureLength = 8;

class TSignatureLock {
 public:
  explicit TSignatureLock(QmIOInterface& file) : file_(file) { file_.Lock(QM_WRITE_LOCK, 0, kSignatureLength); }
  TSignatureLock(const TSignatureLock&) = delete;
  TSignatureLock& operator=(const TSignatureLock&) = delete;
  ~TSignatureLock() {
    try {
      file_.UnLock(QM_WRITE_LOCK, 0, kSignatureLength);
    } catch (...) {
      // Closing the file releases the range in any case.
    }
  }

 private:
  QmIOInterface& file_;
};

}  // namespace

void QmSetTransactionLogClock(QmTransactionLogClock clock) noexcept {
  theClock = clock != nullptr ? clock : &SystemClock;
}

QmTimestamp QmFileTransactionLog::Now() {
  return theClock();
}

QmFileTransactionLog::QmFileTransactionLog(QmFile& table) try
    : QmFileTransactionLogBase(table),
      transactions_(file_, kTransactionListHead, QmFileTransactionStatus(0, "", Now())) {
  QmFileName name(table.GetFullPath());
  name.SetExtension(".qlg");
  if (!name.MatchExistingCase()) {
    name.SetExtension(".qlg");
  }
  file_.Open(name.GetFullPath(), kLogFileFlags);
  const TSignatureLock opening(file_);
  if (file_.GetFileSize64() == 0) {
    QmIOListBase::PrepareFile(file_, 1);
    blocksChecked_ = true;
  } else {
    try {
      transactions_.CheckHeader();
    } catch (const QmException& error) {
      transactions_.ThrowDamaged("%s", error.GetErrorMessage());
    }
  }
  transactions_.CheckLayout();
}
QM_TRAIL("QmFileTransactionLog()", kClass)

QmFileTransactionLog& QmFileTransactionLog::Of(QmFile& table) try {
  auto* log = dynamic_cast<QmFileTransactionLog*>(&table.GetTransactionLog());
  if (log == nullptr) {
    QmException::Throw("The table's transaction log is not a log of logged transactions", kClass);
  }
  return *log;
}
QM_TRAIL("Of()", kClass)

void QmFileTransactionLog::FindTransaction(const QmTimestamp& startTime, iterator& it) try {
  while (!it.AtEnd() && !(it.Get().StartTime == startTime)) {
    ++it;
  }
}
QM_TRAIL("FindTransaction()", kClass)

void QmFileTransactionLog::FindOrRefuse(const QmTimestamp& startTime, iterator& it) {
  FindTransaction(startTime, it);
  if (it.AtEnd()) {
    QmException::Throw("Transaction not found", kClass);
  }
}

void QmFileTransactionLog::CheckBlocksOnce() {
  if (!blocksChecked_) {
    transactions_.CheckBlockOwners(true);
    blocksChecked_ = true;
  }
}

QmTimestamp QmFileTransactionLog::CreateTransaction(uint32_t userValue, const char* userText) try {
  CheckBlocksOnce();
  QmTimestamp startTime = Now();
  // Holding the head of the list, this creator is the only one until its transaction is linked in: two creators
  // in two processes cannot take one start time.
  iterator head(transactions_);
  for (bool taken = true; taken;) {
    taken = false;
    for (iterator it(transactions_); !it.AtEnd(); ++it) {
      if (it.Get().StartTime == startTime) {
        taken = true;
        startTime.AddMilliseconds(1);
        break;
      }
    }
  }
  iterator position(transactions_);
  while (!position.AtEnd() && position.Get().StartTime > startTime) {
    ++position;
  }
  transactions_.insert(position, QmFileTransactionStatus(userValue, userText, startTime));
  return startTime;
}
QM_TRAIL("CreateTransaction()", kClass)

std::unique_ptr<QmFileTransactionInserter> QmFileTransactionLog::BeginInsertion(const QmTimestamp& startTime,
                                                                                nativeint lastAction) try {
  CheckBlocksOnce();
  iterator it(transactions_);
  FindOrRefuse(startTime, it);
  it.Get().Building();
  it.MarkChanged();
  auto inserter = std::make_unique<QmFileTransactionInserter>(GetFile(), it, lastAction);
  it.WriteBack();
  return inserter;
}
QM_TRAIL("BeginInsertion()", kClass)

std::unique_ptr<QmFileTransactionCommitter> QmFileTransactionLog::BeginCommission(const QmTimestamp& startTime) try {
  iterator it(transactions_);
  FindOrRefuse(startTime, it);
  try {
    it.Get().Committing();
    it.MarkChanged();
    auto committer = std::make_unique<QmFileTransactionCommitter>(GetFile(), it);
    it.WriteBack();
    return committer;
  } catch (const QmException&) {
    try {
      it.WriteBack();
      iterator again(transactions_);
      FindTransaction(startTime, again);
      if (!again.AtEnd() && again.Get().Status == '?') {
        again.Get().Failing(Now());
        again.MarkChanged();
        again.WriteBack();
      }
    } catch (...) {
      // The failure that stopped the commission is the one to report.
    }
    throw;
  }
}
QM_TRAIL("BeginCommission()", kClass)

void QmFileTransactionLog::Rollback(const QmTimestamp& startTime) try {
  iterator it(transactions_);
  FindOrRefuse(startTime, it);
  it.Get().Rolledback(Now(), false);
  it.MarkChanged();
  it.WriteBack();
}
QM_TRAIL("Rollback()", kClass)

void QmFileTransactionLog::Stabilize(const QmTimestamp& startTime) try {
  iterator it(transactions_);
  FindOrRefuse(startTime, it);
  it.Get().Stabilize(Now());
  it.MarkChanged();
  it.WriteBack();
}
QM_TRAIL("Stabilize()", kClass)

void QmFileTransactionLog::UncommittedRollback(const QmTimestamp& startTime) try {
  iterator it(transactions_);
  FindOrRefuse(startTime, it);
  QmFileTransactionStatus& status = it.Get();
  const char before = status.Status;
  status.Rolledback(Now(), true);
  if (status.Status != before) {
    it.MarkChanged();
    it.WriteBack();
  }
}
QM_TRAIL("UncommittedRollback()", kClass)
