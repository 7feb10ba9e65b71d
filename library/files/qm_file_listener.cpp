#include "library/files/qm_file_listener.h"

#include <algorithm>

#include "library/core/qm_exception.h"

namespace {

constexpr const char* kListener = "QmFileListener";
constexpr const char* kMulti = "QmMultiFileListener";

}  // namespace

void QmFileListener::ActionHandler(QmFile&, uint8_t, int32_t) {}

void QmFileListener::FLActivate(QmFile&) {}

void QmFileListener::FLCheckSystemSet(QmFile&) {}

void QmFileListener::FLClose(QmFile&) {}

void QmFileListener::FLDeactivate(QmFile&) {}

void QmFileListener::FLDestroy(QmFile& file) try { ActionHandler(file, kFileDestroyed, -1); }
QM_TRAIL("FLDestroy()", kListener)

void QmFileListener::FLLock(QmFile&, int32_t) {}

void QmFileListener::FLOpen(QmFile& file) try { ActionHandler(file, kOpen, -1); }
QM_TRAIL("FLOpen()", kListener)

void QmFileListener::FLRecordDeleted(QmFile& file, int32_t recordNumber) try {
  ActionHandler(file, kRecordDeleted, recordNumber);
}
QM_TRAIL("FLRecordDeleted()", kListener)

void QmFileListener::FLRecordInserted(QmFile& file, int32_t recordNumber) try {
  ActionHandler(file, kRecordInserted, recordNumber);
}
QM_TRAIL("FLRecordInserted()", kListener)

void QmFileListener::FLRecordModified(QmFile& file, int32_t recordNumber) try {
  ActionHandler(file, kRecordModified, recordNumber);
}
QM_TRAIL("FLRecordModified()", kListener)

void QmFileListener::FLRefresh(QmFile& file) try { ActionHandler(file, kRefresh, -1); }
QM_TRAIL("FLRefresh()", kListener)

void QmFileListener::FLUnlock(QmFile&, int32_t) {}

void QmFileListener::FLTransactionBegun(QmFile& file) try { ActionHandler(file, kTransactionBegun, -1); }
QM_TRAIL("FLTransactionBegun()", kListener)

void QmFileListener::FLTransactionEnded(QmFile& file) try { ActionHandler(file, kTransactionEnded, -1); }
QM_TRAIL("FLTransactionEnded()", kListener)

void QmFileListener::FLRecordRemoved(QmFile& file, int32_t recordNumber, const QmFileRecord*) {
  FLRecordDeleted(file, recordNumber);
}

void QmFileListener::FLRecordAdded(QmFile& file, int32_t recordNumber, const QmFileRecord*) {
  FLRecordInserted(file, recordNumber);
}

void QmFileListener::FLRecordChanged(QmFile& file, int32_t, const QmFileRecord*, int32_t newRecordNumber,
                                     const QmFileRecord*) {
  FLRecordModified(file, newRecordNumber);
}

void QmFileListener::FLRecordReplaced(QmFile& file, int32_t, const QmFileRecord*, int32_t newRecordNumber,
                                      const QmFileRecord*, bool, bool) try {
  ActionHandler(file, kRecordReplaced, newRecordNumber);
}
QM_TRAIL("FLRecordReplaced()", kListener)

void QmMultiFileListener::Add(QmFileListener& listener) try {
  if (&listener == this) {
    QmException::Throw("Cannot add QmMultiFileListener to itself", kMulti);
  }
  if (!IsRegistered(listener)) {
    listeners_.push_back(&listener);
  }
  ++listener.referenceCount_;
}
QM_TRAIL_STD("Add()", kMulti)

void QmMultiFileListener::Remove(QmFileListener& listener) try {
  const auto found = std::find(listeners_.begin(), listeners_.end(), &listener);
  if (found != listeners_.end()) {
    listeners_.erase(found);
    --listener.referenceCount_;
  }
}
QM_TRAIL("Remove()", kMulti)

bool QmMultiFileListener::IsRegistered(const QmFileListener& listener) const {
  return std::find(listeners_.begin(), listeners_.end(), &listener) != listeners_.end();
}

template <class Event>
void QmMultiFileListener::Forward(Event&& event) {
  if (IsInactive() || listeners_.empty()) {
    return;
  }
  if (listeners_.size() == 1) {
    event(*listeners_.front());
    return;
  }
  const std::vector<QmFileListener*> order(listeners_.rbegin(), listeners_.rend());
  for (QmFileListener* listener : order) {
    if (IsRegistered(*listener)) {
      event(*listener);
    }
  }
}

void QmMultiFileListener::ActionHandler(QmFile& file, uint8_t event, int32_t recordNumber) try {
  Forward([&](QmFileListener& listener) { listener.ActionHandler(file, event, recordNumber); });
}
QM_TRAIL_STD("ActionHandler()", kMulti)

void QmMultiFileListener::FLActivate(QmFile& file) try {
  Forward([&](QmFileListener& listener) { listener.FLActivate(file); });
}
QM_TRAIL_STD("FLActivate()", kMulti)

void QmMultiFileListener::FLCheckSystemSet(QmFile& file) try {
  Forward([&](QmFileListener& listener) { listener.FLCheckSystemSet(file); });
}
QM_TRAIL_STD("FLCheckSystemSet()", kMulti)

void QmMultiFileListener::FLClose(QmFile& file) try {
  Forward([&](QmFileListener& listener) { listener.FLClose(file); });
}
QM_TRAIL_STD("FLClose()", kMulti)

void QmMultiFileListener::FLDeactivate(QmFile& file) try {
  Forward([&](QmFileListener& listener) { listener.FLDeactivate(file); });
}
QM_TRAIL_STD("FLDeactivate()", kMulti)

void QmMultiFileListener::FLDestroy(QmFile& file) try {
  Forward([&](QmFileListener& listener) { listener.FLDestroy(file); });
}
QM_TRAIL_STD("FLDestroy()", kMulti)

void QmMultiFileListener::FLLock(QmFile& file, int32_t kind) try {
  Forward([&](QmFileListener& listener) { listener.FLLock(file, kind); });
}
QM_TRAIL_STD("FLLock()", kMulti)

void QmMultiFileListener::FLOpen(QmFile& file) try {
  Forward([&](QmFileListener& listener) { listener.FLOpen(file); });
}
QM_TRAIL_STD("FLOpen()", kMulti)

void QmMultiFileListener::FLRecordDeleted(QmFile& file, int32_t recordNumber) try {
  Forward([&](QmFileListener& listener) { listener.FLRecordDeleted(file, recordNumber); });
}
QM_TRAIL_STD("FLRecordDeleted()", kMulti)

void QmMultiFileListener::FLRecordInserted(QmFile& file, int32_t recordNumber) try {
  Forward([&](QmFileListener& listener) { listener.FLRecordInserted(file, recordNumber); });
}
QM_TRAIL_STD("FLRecordInserted()", kMulti)

void QmMultiFileListener::FLRecordModified(QmFile& file, int32_t recordNumber) try {
  Forward([&](QmFileListener& listener) { listener.FLRecordModified(file, recordNumber); });
}
QM_TRAIL_STD("FLRecordModified()", kMulti)

void QmMultiFileListener::FLRefresh(QmFile& file) try {
  Forward([&](QmFileListener& listener) { listener.FLRefresh(file); });
}
QM_TRAIL_STD("FLRefresh()", kMulti)

void QmMultiFileListener::FLUnlock(QmFile& file, int32_t kind) try {
  Forward([&](QmFileListener& listener) { listener.FLUnlock(file, kind); });
}
QM_TRAIL_STD("FLUnlock()", kMulti)

void QmMultiFileListener::FLTransactionBegun(QmFile& file) try {
  Forward([&](QmFileListener& listener) { listener.FLTransactionBegun(file); });
}
QM_TRAIL_STD("FLTransactionBegun()", kMulti)

void QmMultiFileListener::FLTransactionEnded(QmFile& file) try {
  Forward([&](QmFileListener& listener) { listener.FLTransactionEnded(file); });
}
QM_TRAIL_STD("FLTransactionEnded()", kMulti)

void QmMultiFileListener::FLRecordRemoved(QmFile& file, int32_t recordNumber, const QmFileRecord* record) try {
  Forward([&](QmFileListener& listener) { listener.FLRecordRemoved(file, recordNumber, record); });
}
QM_TRAIL_STD("FLRecordRemoved()", kMulti)

void QmMultiFileListener::FLRecordAdded(QmFile& file, int32_t recordNumber, const QmFileRecord* record) try {
  Forward([&](QmFileListener& listener) { listener.FLRecordAdded(file, recordNumber, record); });
}
QM_TRAIL_STD("FLRecordAdded()", kMulti)

void QmMultiFileListener::FLRecordChanged(QmFile& file, int32_t recordNumber, const QmFileRecord* previous,
                                          int32_t newRecordNumber, const QmFileRecord* record) try {
  Forward([&](QmFileListener& listener) {
    listener.FLRecordChanged(file, recordNumber, previous, newRecordNumber, record);
  });
}
QM_TRAIL_STD("FLRecordChanged()", kMulti)

void QmMultiFileListener::FLRecordReplaced(QmFile& file, int32_t oldRecordNumber, const QmFileRecord* previous,
                                           int32_t newRecordNumber, const QmFileRecord* record, bool wasSelected,
                                           bool wasLive) try {
  Forward([&](QmFileListener& listener) {
    listener.FLRecordReplaced(file, oldRecordNumber, previous, newRecordNumber, record, wasSelected, wasLive);
  });
}
QM_TRAIL_STD("FLRecordReplaced()", kMulti)
