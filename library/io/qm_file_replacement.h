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
// Opening a FIFO and writing to a full one are waits that a stop of the process ends (qm_stop_wait.h), with
// QmOperationCanceled. A target that is a folder is refused.
#pragma once

#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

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
  // Puts the new files of several replacements in their targets' places together: when it raises, every target is
  // as it was. The targets written in place are opened before any other is touched and written after the others
  // are renamed over, each old file kept aside until all are in place; a failure puts the old files back (what a
  // FIFO or a device took cannot be taken back: a failure there leaves the others as they were).
  static void CommitTogether(std::initializer_list<QmFileReplacement*> replacements);
  static void CommitTogether(std::span<QmFileReplacement* const> replacements);

 private:
  // Renames the new file over the target; returns the name under which the old file waits (empty: there was none).
  QmString RenameKeepingOld();
  // Puts the old file back (or, when there was none, removes the new one).
  void RestoreOld(const QmString& old) noexcept;
  void OpenInPlace();
  void WriteInPlace();

  QmString target_;
  QmString temporary_;
  QmIO stream_;
  int inPlaceDescriptor_ = -1;
  bool namesDescriptor_ = false;
  bool inPlace_ = false;
  bool prepared_ = false;
  bool committed_ = false;
};

// The replacements of files that are to change together, each made by Add and kept until CommitTogether puts all
// of them in place (when it raises, every target is as it was). Replacements never committed leave their targets
// as they were when the set goes.
class QmFileReplacements {
 public:
  QmFileReplacements() = default;
  QmFileReplacements(const QmFileReplacements&) = delete;
  QmFileReplacements& operator=(const QmFileReplacements&) = delete;

  // A new replacement of the target, kept in the set.
  QmFileReplacement& Add(const char* target);
  void CommitTogether();

 private:
  std::vector<std::unique_ptr<QmFileReplacement>> replacements_;
};
