// ProgramScenario: what the scenario tests share. Each test starts the real program through its own entry (OwlMain,
// after the parts main() installs) on a fresh profile whose data location is the sample database, and drives it
// with a body that acts as a user would: commands chosen from the frame's menus, clicks on tabs and controls, boxes
// and dialogs answered through the scenario host. After every command that showed a box, a dialog or a progress
// window, the window that ran it must be the active window again; the arrangement checks say what is wrong with the
// windows the user sees. Printing goes to PDF files. Offscreen, where no window manager gives the activation back
// when a window goes, TFocusFallback does.
//
// With ORBALUX_SCENARIO_PICTURES naming a folder (and the tests run on a display, ORBALUX_UI_TEST_PLATFORM=xcb),
// every Shot and every box or dialog is drawn into that folder as a picture of the whole screen.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ui_types.h"
#include "tests/apps/orbalux/scenario_task.h"
#include "tests/support/io_test_support.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/ui/focus_fallback.h"
#include "tests/support/ui/scenario_host.h"

class QAction;
class QMenu;
class TMDIChild;
class TMDISession;
class TMDIThread;
class TOrbaluxMDIFrame;
class TPrintDevice;
class TZibbMDIClient;

namespace scenario {

class ProgramScenario : public ::testing::Test {
 protected:
  // Session > Execute, the session windows' command.
  static constexpr uint32_t kExecute = 5000;

  ProgramScenario();
  ~ProgramScenario() override;
  // A test program that asked for a display of its own and got none skips, saying why.
  void SetUp() override;

  // Runs the program with files on its command line while body drives it from the program's message loop, then
  // lets run what the program left queued, as the end of the process does. Answers the entry's result. A body that
  // stops, or leaves the program running, fails the test and the program is ended; so does every warning the
  // toolkit gives meanwhile (a painter on a busy device, a widget used wrongly ...).
  int RunProgram(const std::vector<std::string>& files, const std::function<TScenarioTask()>& body);

  // The sample session (build/.../samples) copied into the test's folder, where saving it changes no sample.
  std::string Sample(const std::string& name) const;
  std::string Path(const std::string& name) const { return dir_.Path(name); }

  // What the user sees. The program runs while its frame is open and it was not asked to end.
  static bool ProgramRuns();
  TOrbaluxMDIFrame& Frame() const;
  TZibbMDIClient& Client() const;
  // The active MDI child; null when none.
  TMDIChild* Active() const;
  // The open MDI children, in the order they were made.
  std::vector<TMDIChild*> Children() const;
  // The open child of that window class (GetClassName, "TMDISession" for any session window); null when none.
  TMDIChild* Find(const std::string& className) const;
  static std::string Describe(const TMDIChild* window);
  // The job window's current operation, its last message once the job ended.
  static std::string JobText(const TMDIThread& window);
  static bool JobEnded(const TMDIThread& window);

  // What the user does. A command is chosen from the frame's menus with the keyboard (a disabled or missing item
  // stops the body); the menus that delivered it must outlive it, since the toolkit goes on using them.
  void Command(uint32_t id);
  bool Enabled(uint32_t id) const;
  // A click on the window, which makes it the active child.
  void Activate(TMDIChild& window);
  // A click on the session window's tab, after scrolling the tab strip to it as its scroll buttons do.
  void ClickTab(TMDISession& window, int index);

  // Waiting: one turn of the loop; until ready (a time-out stops the body); a pause of that many milliseconds.
  static TUntil Settled();
  static TUntil Until(const std::string& what, std::function<bool()> ready, int timeoutMs = 30000);
  static TUntil Pause(int milliseconds);
  // The loop settles (on a display, long enough for the window manager) and the screen is drawn as a picture.
  TScenarioTask Shot(std::string what);

  // Fails the test with each fault of the MDI children's arrangement (window_arrangement.h), saying when.
  void ExpectArrangement(const std::string& when) const;
  // The screen shows the window's contents as they paint now, not pixels left from before (a few may differ: a
  // blinking caret).
  void ExpectShownAsPainted(const TMDIChild& window, const std::string& when) const;
  // Fails the test with each text of the window that does not fit its control (ui_test::CutTexts), saying when.
  void ExpectNoCutTexts(const TWindow& window, const std::string& when) const;
  // The PDF file has pages, and every word on them lies inside the margins of the program's page set-up.
  void ExpectPrintedWithinMargins(const std::string& file, const std::string& what) const;

  // Parts of scenarios.
  // Each enabled tab of the session window clicked in turn, then the window maximised and restored; the
  // arrangement is checked and drawn at each step.
  TScenarioTask WalkPages(TMDISession& window);
  // Execute, then the result window of that class; a job that ends without one stops the body with its message.
  TScenarioTask Execute(TMDISession& window, std::string resultClass);
  // Types text into the title of the session's Output page, a change the window must ask about before it closes.
  void ChangeTitle(TMDISession& window, const std::string& text);

  TScenarioHost ui;

 private:
  // The check after a command that asked something modal: the window that ran it is active again.
  struct TActivationCheck {
    std::string command;
    std::string asked;
    HWND window;
    std::string windowName;
    // On a display the window manager gives the activation back a little after the box went: till then the check
    // waits.
    std::chrono::steady_clock::time_point settled;
  };
  // False while a check waits for the window manager; the body then waits too.
  bool CheckActivation();
  // Answers the item's menus and text ("Window > Close All") and the window it was chosen in.
  std::string ChooseMenuItem(uint32_t id);
  static std::string MenuText(const QAction& item);
  // The item of the command in menu or its sub-menus; path: the menus down to the one that holds it.
  static QAction* FindMenuItem(QMenu& menu, uint32_t id, std::vector<QMenu*>& path);
  void Picture(const std::string& what);
  static std::string PictureName();
  static void DismissSplash();
  // Ends a program still running after its body: every box is declined and the loop ends.
  void EndProgram(const std::string& why);

  io_test::TempDir dir_;
  test_support::ScopedEnvironment home_;
  test_support::ScopedEnvironment config_;
  test_support::ScopedEnvironment data_;
  test_support::ScopedEnvironment temp_;
  std::unique_ptr<TPrintDevice> pdf_;
  // Without a window manager (offscreen), its focus fallback.
  std::unique_ptr<TFocusFallback> focusFallback_;
  std::optional<TActivationCheck> activation_;
  std::string pictures_;
  int pictureCount_ = 0;
};

}  // namespace scenario
