// TInstanceListener: the running instance's side of the conversation with a second start (instance_records.h). A
// thread of its own accepts the connections, one at a time, and turns each into events: RAISE when a peer of the
// same user connects, then BEGIN, FILE and END as the records arrive. An END is added when a peer that began a
// batch goes before ending it, so that a batch always closes.
//
// The listener listens from the moment it is made. Until a receiver is attached (the program's frame exists) it
// holds the events and acknowledges each at once; once attached, each event waits until the receiver's thread has
// handled it (Deliver), and only then is it acknowledged to the peer. The listener's thread never calls the
// receiver itself: it only calls the wake function, which must not wait for anything (it posts a message).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sys/instance_records.h"

class TInstanceListener {
 public:
  enum class TEventKind { kRaise, kBegin, kFile, kEnd };
  struct TEvent {
    TEventKind kind;
    std::string file;
  };

  // Milliseconds a peer may take to send the next part of a record before it is dropped.
  static constexpr int kRecordTimeoutMs = 10000;

  // Binds socketPath, removing a socket left there (the caller holds the instance lock, so the name is its own), and
  // starts listening. Raises QmException when the socket cannot be made.
  explicit TInstanceListener(const std::string& socketPath);
  ~TInstanceListener();
  TInstanceListener(const TInstanceListener&) = delete;
  TInstanceListener& operator=(const TInstanceListener&) = delete;

  // From now on wake is called (on the listener's thread) whenever events wait; called once at once when held
  // events wait already.
  void Attach(std::function<void()> wake);
  // Hands every waiting event, in order, to handle on the calling thread, acknowledging each after it returned. A
  // call made while handle runs (from a nested message loop) returns at once; the outer call takes the events.
  void Deliver(const std::function<void(const TEvent&)>& handle);
  // Stops listening: the socket goes, the thread ends, waiting events are dropped. A second start then finds
  // nobody listening. Also done by the destructor.
  void Stop();

 private:
  void Run();
  void Converse(instance_records::TSocket connection);
  // Queues the event; attached, waits until it was handled. False when the listener stops meanwhile.
  bool Post(TEvent event);

  std::string socketPath_;
  instance_records::TSocket listening_;
  instance_records::TSocket wakeRead_;
  instance_records::TSocket wakeWrite_;
  std::mutex mutex_;
  std::condition_variable handled_;
  std::deque<TEvent> events_;
  std::function<void()> wake_;
  uint64_t posted_ = 0;
  uint64_t done_ = 0;
  bool stopping_ = false;
  bool delivering_ = false;
  std::thread thread_;
};
