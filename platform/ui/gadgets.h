// Gadgets and the bars that hold them: tool-bar buttons (a bitmap and a command id), separators and controls in
// a tool bar, and the status bar. A gadget is owned by its bar while inserted and by whoever removed it after.
// While the program idles, each button asks the command enablers of the frame's command route whether it is
// enabled.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ui_types.h"
#include "platform/ui/window.h"

class QAction;
class QToolBar;
class TDecoratedFrame;
class TGadgetWindow;

class TGadget {
 public:
  explicit TGadget(int id = 0) : id_(id) {}
  virtual ~TGadget();
  TGadget(const TGadget&) = delete;
  TGadget& operator=(const TGadget&) = delete;

  int GetId() const { return id_; }
  void SetEnabled(bool enabled);
  bool GetEnabled() const { return enabled_; }
  TGadgetWindow* GetGadgetWindow() const { return window_; }

 protected:
  friend class TGadgetWindow;
  // The gadget's action in the bar, made when the bar's window exists.
  virtual QAction* MakeAction(QToolBar& bar) = 0;
  virtual void ActionRemoved() {}
  QAction* GetAction() const { return action_; }

 private:
  int id_;
  bool enabled_ = true;
  TGadgetWindow* window_ = nullptr;
  QAction* action_ = nullptr;
};

class TButtonGadget : public TGadget {
 public:
  enum TType { Command, Exclusive, NonExclusive };
  enum TState { Up, Down };

  // The bitmap is the program's image of that resource id; commandId is sent to the frame when it is pressed.
  TButtonGadget(const TResId& bitmap, int commandId, TType type = Command, bool enabled = false, TState state = Up);

  TState GetButtonState() const { return state_; }
  void SetButtonState(TState state);
  // Asks the command enablers of the bar's frame.
  void CommandEnable();

 protected:
  QAction* MakeAction(QToolBar& bar) override;

 private:
  TResId bitmap_;
  TType type_;
  TState state_;
};

class TSeparatorGadget : public TGadget {
 public:
  explicit TSeparatorGadget(int size = 6, int id = 0, bool showSeparator = true)
      : TGadget(id), size_(size), showSeparator_(showSeparator) {}

  int GetSize() const { return size_; }

 protected:
  QAction* MakeAction(QToolBar& bar) override;

 private:
  int size_;
  bool showSeparator_;
};

// A control in a tool bar, as wide as it was made; the gadget owns the control and makes it a child of the bar.
class TControlGadget : public TGadget {
 public:
  explicit TControlGadget(std::unique_ptr<TWindow> control);
  ~TControlGadget() override;

  TWindow& GetControl() const { return *control_; }

 protected:
  QAction* MakeAction(QToolBar& bar) override;
  void ActionRemoved() override;

 private:
  struct Impl;

  std::unique_ptr<TWindow> control_;
  std::unique_ptr<Impl> impl_;
};

class TGadgetWindow : public TWindow {
 public:
  enum TPlacement { Before, After };

  explicit TGadgetWindow(TWindow* parent);
  ~TGadgetWindow() override;

  // Before or after sibling; without a sibling at the start (Before) or the end (After).
  TGadget& Insert(std::unique_ptr<TGadget> gadget, TPlacement placement = After, TGadget* sibling = nullptr);
  // Hands the gadget back; null when it is not in this bar.
  std::unique_ptr<TGadget> Remove(TGadget& gadget);
  TGadget* GadgetWithId(int id) const;
  // The gadgets in their order in the bar.
  std::vector<TGadget*> GetGadgets() const;
  // Lays the bar out again after inserts and removals.
  void LayoutSession();
  // The frame whose command route the buttons use.
  TDecoratedFrame* GetFrame() const;

  bool IdleAction(long idleCount) override;

 protected:
  std::unique_ptr<QWidget> MakeWidget(QWidget* parentWidget) override;
  void SetupWindow() override;

 private:
  void AddAction(TGadget& gadget);
  QToolBar* Bar() const;

  std::vector<std::unique_ptr<TGadget>> gadgets_;
};

class TControlBar : public TGadgetWindow {
 public:
  using TGadgetWindow::TGadgetWindow;
};

// A tool bar the user may move to another edge of the frame.
class TDockableControlBar : public TControlBar {
 public:
  using TControlBar::TControlBar;
};

// Holds the frame's dockable bars; a bar inserted at the top lies above the client window.
class THarbor {
 public:
  enum TAbsLocation { alTop, alBottom };

  explicit THarbor(TDecoratedFrame& frame) : frame_(frame) {}

  void Insert(TDockableControlBar& bar, TAbsLocation location);

 private:
  TDecoratedFrame& frame_;
};

// The status bar below the client window: one text and a size grip.
class TStatusBar : public TWindow {
 public:
  explicit TStatusBar(TWindow* parent);

  void SetText(const std::string& text);
  std::string GetText() const;

 protected:
  std::unique_ptr<QWidget> MakeWidget(QWidget* parentWidget) override;
  void SetupWindow() override;

 private:
  std::string text_;
};
