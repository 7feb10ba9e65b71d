// A transaction made outside the file, which records nothing; old-style or not.
#pragma once

#include "library/files/qm_transaction.h"

class OutsideTransaction : public QmTransaction {
 public:
  explicit OutsideTransaction(bool oldStyle = false) : oldStyle_(oldStyle) {}
  void AddAction(QmFile&, QmRecordAction&) override {}
  void Commit() override {}
  void Rollback() override {}
  bool IsOldStyle() const noexcept override { return oldStyle_; }

 private:
  bool oldStyle_;
};
