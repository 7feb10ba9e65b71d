/*
 * Copies a file into a stream through one 64 KiB buffer; CopyFile opens the file and leaves the
 * loop to CopyRest.
 */
#include "apps/run_session/file_copy.h"

#include <vector>

#include "apps/run_session/stop_signals.h"
#include "library/io/qm_io.h"

namespace run_session {

namespace {

constexpr uint32_t kCopyBlock = 1 << 16;

}  // namespace

void CopyRest(QmIO& source, QmOutputStreamInterface& target) {
  std::vector<char> block(kCopyBlock);
  // A block may come back short, so only the bytes read are written; an empty source writes
  // nothing.
  for (uint32_t got; (got = source.Read(block.data(), kCopyBlock, false)) > 0;) {
    StopIfRequested();
    target.Write(block.data(), got);
  }
}

void CopyFile(const char* fileName, QmOutputStreamInterface& target) {
  QmIO source(fileName, QM_IO_READ);
  CopyRest(source, target);
}

}  // namespace run_session
