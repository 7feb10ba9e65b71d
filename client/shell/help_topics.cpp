/*
 * Keeps one help window for the whole process and loads topic pages into it. ShowHelpTopic makes
 * the window itself when LoadHelpLibrary has not run or has already unloaded it.
 */
#include "client/shell/help_topics.h"

#include <memory>

#include "client/shell/file_utilities.h"
#include "platform/ui/help_window.h"
#include "platform/ui/modal_host.h"

namespace {

constexpr const char* kHelpFolder = "help";

std::unique_ptr<THelpWindow>& HelpWindow() {
  static std::unique_ptr<THelpWindow> window;
  return window;
}

}  // namespace

void LoadHelpLibrary(bool unload) {
  std::unique_ptr<THelpWindow>& window = HelpWindow();
  if (window != nullptr) {
    // The old window is destroyed first in both cases, so a second load replaces it with a fresh
    // one.
    window->Destroy();
  }
  window = unload ? nullptr : std::make_unique<THelpWindow>();
}

void ShowHelpTopic(TWindow* owner, const std::string& topic) {
  std::unique_ptr<THelpWindow>& window = HelpWindow();
  if (window == nullptr) {
    window = std::make_unique<THelpWindow>();
  }
  QmString folder(kHelpFolder);
  // Turns "help" into the full folder path, to which "/", the topic and ".htm" are added.
  GetHelpFilePath(folder);
  if (window->ShowPage(std::string(folder.GetCString()) + "/" + topic + ".htm", owner)) {
    window->SetCaption("Orbalux Help");
  } else {
    MessageBox(owner, "The Orbalux Help file was not found.", "Orbalux Help Error", MB_ICONEXCLAMATION | MB_OK);
  }
}

void GetHelpFilePath(QmString& name) {
  name = (ProgramFolder() + "/" + name.GetCString()).c_str();
}

THelpWindow* GetHelpWindow() {
  return HelpWindow().get();
}
