// The second start's side of the conversation with the running instance (instance_records.h): it hands its files
// over and ends, or, when the running instance is closing and no longer listens, waits for it to end and starts in
// its place with the files it did not take.
#pragma once

#include <chrono>
#include <string>
#include <vector>

class TInstanceLock;

enum class TForwardResult {
  // The running instance raised its frame and took every file.
  kDelivered,
  // No one listens on the socket.
  kNobodyListening,
  // A listener answered but the conversation broke off (or the peer is not this user's).
  kFailed,
};

// What became of a hand-over: how it ended and how many of the files, from the first, the running instance
// acknowledged (it acknowledges a file once it has handled it).
struct TForwardOutcome {
  TForwardResult result = TForwardResult::kNobodyListening;
  size_t handed = 0;
};

// Connects to the instance's socket, waits for its greeting, then sends BEGIN, the files (made absolute against the
// current folder) and END, each awaiting its acknowledgement. The running instance answers once it has handled a
// record, which takes as long as a box it shows meanwhile waits for the user; a second start waits for that as a
// message sent to a window waits, for as long as the instance keeps the conversation open, so that it never reports
// files that the instance opens afterwards. No files: the greeting alone (the running instance raises its frame).
TForwardOutcome ForwardFiles(const std::string& socketPath, const std::vector<std::string>& files);

enum class TSecondStart { kForwarded, kTookOver, kNotForwarded };

// For a start that found the lock held: hands the files over. When nobody listens, or the running instance ended the
// conversation before it took every file (it is closing), tries again with the files not taken and tries to take
// the lock, every 100 ms for up to wait. files keeps the files not handed over: kTookOver (the lock is now held by
// this process) runs with them, kNotForwarded names them.
TSecondStart ForwardOrTakeOver(TInstanceLock& lock, std::vector<std::string>& files, std::chrono::milliseconds wait);
