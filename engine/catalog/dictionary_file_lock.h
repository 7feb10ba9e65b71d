// The lock that a read-change-write of a user's variable dictionary holds from the read to the write, so that two
// session dialogs, or two programs, that change the same dictionary do not lose each other's definitions. The
// dictionary itself is replaced whole at each write (a new file renamed over the old one), so a lock on it would not
// outlive the write: the lock lies on a companion file, the dictionary's name followed by ".lock", which is made
// when missing and never removed. Readers need no lock, since every write replaces the file atomically.
#pragma once

#include "library/io/qm_io.h"

class TDictionaryFileLock {
 public:
  // Waits for the exclusive lock of the dictionary file; a companion that cannot be made raises the file error.
  explicit TDictionaryFileLock(const char* dictionaryFile);
  TDictionaryFileLock(const TDictionaryFileLock&) = delete;
  TDictionaryFileLock& operator=(const TDictionaryFileLock&) = delete;
  // Releases the lock.
  ~TDictionaryFileLock() = default;

 private:
  QmIO lockFile_;
};
