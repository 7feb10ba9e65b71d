// The second start's side of the conversation with the running instance (instance_records.h): it hands its files
// over and ends, or, when the running instance is closing and no longer listens, waits for it to end and starts in
// its place.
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

// Connects to the instance's socket, waits for its greeting, then sends BEGIN, the files (made absolute against
// the current folder) and END, each awaiting its acknowledgement for at most replyTimeout. No files: the greeting
// alone (the running instance raises its frame).
TForwardResult ForwardFiles(const std::string& socketPath, const std::vector<std::string>& files,
                            std::chrono::milliseconds replyTimeout);

enum class TSecondStart { kForwarded, kTookOver, kNotForwarded };

// For a start that found the lock held: forwards the files; when nobody listens, tries again and tries to take the
// lock every 100 ms for up to wait. kTookOver: the lock is now held by this process, which runs with its files.
TSecondStart ForwardOrTakeOver(TInstanceLock& lock, const std::vector<std::string>& files,
                               std::chrono::milliseconds wait, std::chrono::milliseconds replyTimeout);
