// THelpWindow: the program's help viewer, a top-level window of its own that shows one HTML page of the help folder
// at a time. It stays above the window that asked for the page (a modal box that is open then, else the asking
// window's top-level window), so that help asked for from a modal box opens over it and can be used while the box
// waits. A link to another page of the folder opens it in the same window; a web or mail link
// goes to the desktop's handler (ShellOpen); nothing else is followed.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/window.h"

class THelpWindow : public TWindow {
 public:
  THelpWindow();

  // Shows the page at path, creating the window when needed, over owner (see above) and brings it to the front;
  // false (nothing shown) when no such file exists.
  bool ShowPage(const std::string& path, const TWindow* owner = nullptr);
  // The page shown last; empty before the first.
  const std::string& GetPage() const noexcept { return page_; }

 protected:
  std::unique_ptr<QWidget> MakeWidget(QWidget* parentWidget) override;
  void SetupWindow() override;
  bool IsPopup() const override { return true; }

 private:
  void Load();

  std::string page_;
};
