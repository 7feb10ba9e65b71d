// A file listener for the tests that writes every event it receives into a shared log, as "<name> <event>" with
// the event's numbers, so that tests can check which listener heard what, and in which order.
#pragma once

#include <string>
#include <vector>

#include "library/core/qm_exception.h"
#include "library/files/qm_file_listener.h"

class RecordingListener : public QmFileListener {
 public:
  RecordingListener(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(&log) {}

  // The listener raises a QmException from every event it receives while failing.
  void SetFailing(bool failing) { failing_ = failing; }

  void FLActivate(QmFile&) override { Note("Activate"); }
  void FLCheckSystemSet(QmFile&) override { Note("CheckSystemSet"); }
  void FLClose(QmFile&) override { Note("Close"); }
  void FLDeactivate(QmFile&) override { Note("Deactivate"); }
  void FLDestroy(QmFile&) override { Note("Destroy"); }
  void FLLock(QmFile&, int32_t kind) override { Note("Lock " + std::to_string(kind)); }
  void FLOpen(QmFile&) override { Note("Open"); }
  void FLRefresh(QmFile&) override { Note("Refresh"); }
  void FLUnlock(QmFile&, int32_t kind) override { Note("Unlock " + std::to_string(kind)); }
  void FLTransactionBegun(QmFile&) override { Note("TransactionBegun"); }
  void FLTransactionEnded(QmFile&) override { Note("TransactionEnded"); }
  void FLRecordRemoved(QmFile&, int32_t n, const QmFileRecord*) override { Note("Removed " + std::to_string(n)); }
  void FLRecordAdded(QmFile&, int32_t n, const QmFileRecord*) override { Note("Added " + std::to_string(n)); }
  void FLRecordChanged(QmFile&, int32_t n, const QmFileRecord*, int32_t, const QmFileRecord*) override {
    Note("Changed " + std::to_string(n));
  }
  void FLRecordReplaced(QmFile&, int32_t oldNumber, const QmFileRecord*, int32_t newNumber, const QmFileRecord*,
                        bool wasSelected, bool wasLive) override {
    Note("Replaced " + std::to_string(oldNumber) + " " + std::to_string(newNumber) + (wasSelected ? " selected" : "") +
         (wasLive ? " live" : ""));
  }

 private:
  void Note(const std::string& event) {
    log_->push_back(name_ + " " + event);
    if (failing_) {
      QmException::Throw("listener failed", "RecordingListener");
    }
  }

  std::string name_;
  std::vector<std::string>* log_;
  bool failing_ = false;
};
