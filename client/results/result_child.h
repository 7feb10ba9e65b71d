// What the result windows' MDI children share: their caption's file name, the file-changed alert, their tool-bar
// gadgets, kept by the window while it is inactive and put into the application's tool bar before its context-help
// button while it is active, and their system Close, which goes through the MDI client's Close command so that closing
// always asks CanClose.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDockableControlBar;
class TGadget;
class TWindow;

// What a result window says when its file was changed by someone else since it was opened.
inline constexpr const char* kMatrixFileChangedText =
    "ALERT:\n\nMatrix file has been modified by another person or process.\n\nPlease close this matrix now.";

// The file name and extension of a path, as a window over the file is captioned.
inline std::string NameAndExtension(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

class TChildGadgets {
 public:
  TChildGadgets() = default;
  // Gadgets still out of the bar go with their window; those in the bar must be hidden first.
  ~TChildGadgets();
  TChildGadgets(const TChildGadgets&) = delete;
  TChildGadgets& operator=(const TChildGadgets&) = delete;

  // In the order they are added.
  void AddButton(int bitmap, uint32_t command);
  void AddSeparator();
  void Add(std::unique_ptr<TGadget> gadget);

  bool IsShown() const { return shown_; }
  // Into the application's tool bar before the gadget with the id; inserted runs with the bar before it is laid out
  // again. Nothing happens without a tool bar or when they are shown already.
  void Show(int beforeId, const std::function<void(TDockableControlBar&)>& inserted = {});
  // Out of the bar again, in their order.
  void Hide();

 private:
  std::vector<std::unique_ptr<TGadget>> kept_;
  std::vector<TGadget*> order_;
  bool shown_ = false;
};

// For the system Close command (SC_CLOSE): posts closeCommand to the window's parent, the MDI client, so that the
// window closes once its own handler has returned, and answers true; false for any other system command.
bool ForwardSystemClose(TWindow& window, uint32_t cmdType, uint32_t closeCommand);
