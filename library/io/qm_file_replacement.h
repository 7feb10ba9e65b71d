// QmFileReplacement: rewrites a whole file so that a failure or a crash leaves either the old or the new file,
// never a truncated one. The new bytes go to a temporary file beside the target; Commit writes it to disk and
// renames it over the target while holding a whole-file WRITE lock on the target (so readers that hold READ locks
// finish first), re-checking after locking that the path still names the file it locked. An uncommitted
// replacement removes its temporary file and leaves the target untouched. A target that is a symbolic link is
// replaced where the link points.
//
// A target that is no regular file (a character device such as /dev/null, a FIFO) or that names an open descriptor
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is never renamed over: the bytes go to a temporary file in the system's
// temporary folder, and Commit appends them to the target in place, as a program's output to its standard output.
// A target that is a folder is refused.
#pragma once

#include "library/core/qm_string.h"
#include "library/io/qm_io.h"

class QmFileReplacement {
 public:
  explicit QmFileReplacement(const char* target);
  QmFileReplacement(const QmFileReplacement&) = delete;
  QmFileReplacement& operator=(const QmFileReplacement&) = delete;
  ~QmFileReplacement();

  // The temporary file, open for reading and writing.
  QmIO& GetStream() noexcept { return stream_; }
  const char* GetTemporaryName() const noexcept { return temporary_.GetCString(); }
  // Closes the new file, writes it to disk and gives it the target's permissions, so that only the rename is left
  // for Commit. Several replacements that are to succeed or fail together are all prepared before any commits.
  void Prepare();
  // Puts the new file in the target's place (preparing it first when that has not been done); the replacement is
  // then done.
  void Commit();

 private:
  void ReplaceByRename();
  void WriteInPlace();

  QmString target_;
  QmString temporary_;
  QmIO stream_;
  bool inPlace_ = false;
  bool prepared_ = false;
  bool committed_ = false;
};
