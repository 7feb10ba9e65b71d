// The running instance's GUI thread, played by a thread of the test: woken by the instance listener, it takes the
// events and records each as a line ("raise", "begin", "file <path>", "end"). What the test sets as during runs on
// that thread with each line before it is recorded (a box the opening of a file shows, the program closing).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/instance_listener.h"

namespace instance_test {

inline std::string Describe(const TInstanceListener::TEvent& event) {
  switch (event.kind) {
    case TInstanceListener::TEventKind::kRaise:
      return "raise";
    case TInstanceListener::TEventKind::kBegin:
      return "begin";
    case TInstanceListener::TEventKind::kFile:
      return "file " + event.file;
    case TInstanceListener::TEventKind::kEnd:
      return "end";
  }
  return "?";
}

class FakeGuiThread {
 public:
  explicit FakeGuiThread(TInstanceListener& listener) : listener_(listener) {
    thread_ = std::thread([this] { Run(); });
    listener_.Attach([this] {
      std::lock_guard<std::mutex> lock(mutex_);
      ++wakes_;
      woken_.notify_all();
    });
  }
  ~FakeGuiThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    woken_.notify_all();
    thread_.join();
  }

  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  // Whether the forwarder had returned when each event was handled.
  std::atomic<bool> forwarderDone{false};
  std::vector<bool> handledBeforeDone;
  // Set before the first event arrives.
  std::function<void(const std::string&)> during;

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      woken_.wait(lock, [this] { return stopping_ || wakes_ > 0; });
      if (stopping_) {
        return;
      }
      wakes_ = 0;
      lock.unlock();
      listener_.Deliver([this](const TInstanceListener::TEvent& event) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (during) {
          during(Describe(event));
        }
        handledBeforeDone.push_back(!forwarderDone);
        std::lock_guard<std::mutex> guard(mutex_);
        events_.push_back(Describe(event));
      });
      lock.lock();
    }
  }

  TInstanceListener& listener_;
  std::mutex mutex_;
  std::condition_variable woken_;
  int wakes_ = 0;
  bool stopping_ = false;
  std::vector<std::string> events_;
  std::thread thread_;
};

}  // namespace instance_test
