// Whole files copied into a stream a block at a time, a stop signal tested between blocks.
#pragma once

class QmIO;
class QmOutputStreamInterface;

namespace run_session {

// What is left of the source from its position on; a stop signal raises RunStopped before the next block.
void CopyRest(QmIO& source, QmOutputStreamInterface& target);
// The whole file.
void CopyFile(const char* fileName, QmOutputStreamInterface& target);

}  // namespace run_session
