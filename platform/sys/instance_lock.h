// TInstanceLock: the mark of the program's running instance, in place of a named mutex. It is an exclusive lock on
// the file "<name>.lock" in the user's instance folder, held for as long as the object lives (the system lets go
// of it when the process ends, however it ends). The instance that holds it listens on the socket "<name>.socket"
// beside it. Two objects of one process exclude each other as two processes do.
#pragma once

#include <string>

class TInstanceLock {
 public:
  // Opens (creating) the lock file of the named instance without taking the lock. Raises QmException when the
  // instance folder cannot be had or the lock file does not open.
  explicit TInstanceLock(const std::string& name);
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

  // Takes the lock when no one holds it; true while this object holds it.
  bool TryAcquire();
  bool IsHeld() const noexcept { return held_; }
  const std::string& GetSocketPath() const noexcept { return socketPath_; }

 private:
  int fd_ = -1;
  bool held_ = false;
  std::string socketPath_;
};
