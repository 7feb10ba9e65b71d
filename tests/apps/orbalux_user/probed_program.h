// TProbedProgram: the program with its window probe (window_probe.cpp) started as a process of its own, as a user
// starts it, with the environment of this process and the settings given in place of its own. What the probe says
// is read as it comes: the activation it saw last, and the answers to "where" questions. The process is ended with
// the object if it still runs.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class TProbedProgram {
 public:
  // The program's activation: the active top-level window's title and the frame's active MDI child's caption.
  struct TActivation {
    std::string window;
    std::string child;
  };

  TProbedProgram(const std::string& program, const std::vector<std::string>& settings, const std::string& folder);
  ~TProbedProgram();
  TProbedProgram(const TProbedProgram&) = delete;
  TProbedProgram& operator=(const TProbedProgram&) = delete;

  bool Runs();
  TActivation Activation() const;
  // Where on the screen a user clicks the shown tab, enabled button (a check box on its box) or tree item of that text
  // in the active MDI child; none when the probe finds none or does not answer within a few seconds.
  std::optional<std::pair<int, int>> Where(const std::string& text);
  // A shown button of the active MDI child: whether it is enabled and whether it is checked (a check box).
  struct TButton {
    bool enabled;
    bool checked;
  };
  // The shown button of that text in the active MDI child (an enabled one where several show); none when the probe
  // finds none or does not answer.
  std::optional<TButton> Button(const std::string& text);
  // The middle on the screen of the frame's tool-bar button of the command, shown and enabled; none when the probe
  // finds none or does not answer.
  std::optional<std::pair<int, int>> Tool(int command);
  // The middle on the screen of the active MDI child's title bar; none while it is maximised.
  std::optional<std::pair<int, int>> TitleBar();
  // The active MDI child's place: "place M F T", whether it is maximised, fills the client's area and is in front of
  // the other children; empty when the probe does not answer.
  std::string Place();
  // The title of the open popup menu that has the keys (empty when none is open); none when the probe does not
  // answer.
  std::optional<std::string> Menu();
  // Whether the start-up picture shows; none when the probe does not answer.
  std::optional<bool> Splash();
  // The characters of the text on the clipboard; none when the probe does not answer.
  std::optional<int> ClipboardText();

 private:
  // The probe's answer to the question; none when it does not answer within a few seconds.
  std::optional<std::string> Ask(const std::string& question);
  std::optional<std::pair<int, int>> Point(const std::string& question);
  void Read(int from);

  pid_t process_ = -1;
  int ask_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable answered_;
  TActivation activation_;
  std::deque<std::string> answers_;
  // The number of the last question asked.
  int asked_ = 0;
};
