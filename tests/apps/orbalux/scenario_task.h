// TScenarioTask: a scenario's body, or a part of it, as a coroutine that the program's own message loop resumes.
// Each co_await of a TUntil hands the loop back until what the body waits for has happened, so every step of the
// user runs as an event of its own, with the program idling and deleting what it closed in between, as between a
// user's clicks. A task may co_await another task (a part of the scenario); its failure passes on to the awaiting
// one. A step that cannot go on throws TScenarioStop, which ends the body.
#pragma once

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace scenario {

// Ends a scenario's body: says what could not be done.
class TScenarioStop : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the suspended body waits for: the runner resumes handle once ready answers true or the deadline passed.
// There is one body at a time.
struct TWaiting {
  std::coroutine_handle<> handle;
  std::string what;
  std::function<bool()> ready;
  std::chrono::steady_clock::time_point deadline;
};
TWaiting& Waiting();

class TScenarioTask {
 public:
  struct promise_type {
    TScenarioTask get_return_object() {
      return TScenarioTask(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    // The awaiting task goes on; a body that nobody awaits hands control back to its runner.
    struct TFinal {
      bool await_ready() const noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> handle) noexcept {
        const std::coroutine_handle<> next = handle.promise().continuation;
        return next ? next : std::noop_coroutine();
      }
      void await_resume() const noexcept {}
    };
    TFinal final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { failure = std::current_exception(); }

    std::exception_ptr failure;
    std::coroutine_handle<> continuation;
  };
  using Handle = std::coroutine_handle<promise_type>;

  explicit TScenarioTask(Handle handle) : handle_(handle) {}
  TScenarioTask(TScenarioTask&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  TScenarioTask& operator=(TScenarioTask&&) = delete;
  TScenarioTask(const TScenarioTask&) = delete;
  TScenarioTask& operator=(const TScenarioTask&) = delete;
  ~TScenarioTask() {
    if (handle_) {
      handle_.destroy();
    }
  }

  Handle GetHandle() const { return handle_; }

  // co_await task: runs the part to its end; its failure is raised in the awaiting task.
  struct TAwaiter {
    Handle part;
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
      part.promise().continuation = awaiting;
      return part;
    }
    void await_resume() const {
      if (part.promise().failure) {
        std::rethrow_exception(part.promise().failure);
      }
    }
  };
  TAwaiter operator co_await() const& noexcept { return {handle_}; }

 private:
  Handle handle_;
};

// co_await TUntil{...}: the loop runs until ready answers true, at least one turn; a time-out stops the body.
struct TUntil {
  std::string what;
  std::function<bool()> ready;
  std::chrono::milliseconds timeout{60000};

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const {
    Waiting() = {handle, what, ready, std::chrono::steady_clock::now() + timeout};
  }
  void await_resume() const {
    if (!ready()) {
      throw TScenarioStop("waited in vain for " + what);
    }
  }
};

}  // namespace scenario
