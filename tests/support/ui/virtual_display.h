// TVirtualDisplay: a screen of its own for a GUI test program, so that windows are placed, activated and given the
// focus by a real window manager: an X server in memory (Xvfb) of 1600 x 1000 pixels at 96 dpi on the first free
// display, with openbox managing it. Both end with the object, or with the test program however it ends. Made before
// the toolkit starts; when either cannot start, the object says why and the program has no display.
#pragma once

#include <sys/types.h>

#include <string>

class TVirtualDisplay {
 public:
  // Starts the server and the window manager, which keeps its settings and caches in folder.
  explicit TVirtualDisplay(const std::string& folder);
  ~TVirtualDisplay();
  TVirtualDisplay(const TVirtualDisplay&) = delete;
  TVirtualDisplay& operator=(const TVirtualDisplay&) = delete;

  // ":N"; empty when the display could not start.
  const std::string& Name() const { return name_; }
  // Why the display could not start; empty when it runs.
  const std::string& Failure() const { return failure_; }

 private:
  void StartServer();
  void StartWindowManager(const std::string& folder);

  std::string name_;
  std::string failure_;
  pid_t server_ = -1;
  pid_t windowManager_ = -1;
};
