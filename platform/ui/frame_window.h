// Frame windows. TFrameWindow owns a client window and routes menu, accelerator and tool-bar commands: to the
// window with the focus and its parents, then to the frame (and, for the main window, to the application).
// TDecoratedFrame adds the menu bar, tool bars above and a status bar below; TDecoratedMDIFrame has an MDI client
// as its client window, puts the active MDI child and the client in the command route, and merges the active
// child's menu into its bar.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/window.h"

class TMDIClient;
class TMDIChild;

class TFrameWindow : public TWindow {
 public:
  // The frame takes the client window over; it becomes a child of the frame.
  TFrameWindow(TWindow* parent, const std::string& title, std::unique_ptr<TWindow> clientWnd = nullptr,
               bool shrinkToClient = false);
  ~TFrameWindow() override;

  TWindow* GetClientWindow() const { return client_; }
  void SetMenuDescr(const TMenuDescr& descr);
  const TMenuDescr* GetMenuDescr() const { return descr_ ? &*descr_ : nullptr; }
  // Large and small icon alike; raises QmException when the program has no such image. The main window's icon is
  // also that of every window without one of its own.
  void SetIcon(const TResId& icon);

  // The handlers a command of this frame travels through, first to last.
  virtual std::vector<TEventHandler*> CommandChain();
  bool RouteCommand(uint32_t id);
  void RouteCommandEnable(TCommandEnabler& enabler);

 protected:
  // A command from a menu, an accelerator or a tool bar (no control window) travels the command chain.
  TResult EvCommand(uint32_t id, HWND hWndCtl, uint32_t notifyCode) override;
  std::unique_ptr<QWidget> MakeWidget(QWidget* parentWidget) override;
  bool IsPopup() const override { return true; }
  // Places the client window in the frame.
  void SetupWindow() override;
  // The window with the focus and its parents up to this frame; empty when the focus is elsewhere.
  std::vector<TEventHandler*> FocusPath() const;
  // Places the created client window's widget in the frame's widget.
  virtual void PlaceClient(QWidget* clientWidget);
  bool ShrinksToClient() const { return shrinkToClient_; }
  // Gives widget the icon set with SetIcon, if any.
  void ApplyIcon(QWidget& widget) const;

 private:
  TWindow* client_ = nullptr;
  bool shrinkToClient_;
  std::optional<TMenuDescr> descr_;
  std::optional<TResId> icon_;
};

class TDecoratedFrame : public TFrameWindow {
 public:
  enum TLocation { Top, Bottom };

  // menu: the frame's own menu template; its pop-ups count as the File group until SetMenuDescr says otherwise.
  TDecoratedFrame(TWindow* parent, const std::string& title, std::unique_ptr<TWindow> clientWnd, const TResId& menu);
  ~TDecoratedFrame() override;

  // A tool bar goes above the client, a status bar below; the decoration must be a child of this frame.
  void Insert(TWindow& decoration, TLocation location);
  // The bar shows the child's pop-ups for each group in which it has some, and the frame's own for the others.
  void MergeMenu(const TMenuDescr& childMenu);
  void RestoreMenu();
  TMenu GetMenuBar() const;

 protected:
  void SetupWindow() override;
  // A pop-up of the bar is about to open: by default its items ask their enablers along the command chain.
  virtual void EvInitMenuPopup(TMenu& popup);

 private:
  struct Impl;

  void ShowMenus(const TMenuDescr* childDescr);

  TResId menu_;
  std::unique_ptr<Impl> impl_;
};

class TDecoratedMDIFrame : public TDecoratedFrame {
 public:
  TDecoratedMDIFrame(const std::string& title, const TResId& menu, std::unique_ptr<TMDIClient> client);

  TMDIClient* GetMDIClient() const { return mdiClient_; }
  // The focus window and its parents, the active MDI child, the client, the frame, the application.
  std::vector<TEventHandler*> CommandChain() override;

 protected:
  // The Window menu lists the client's children (TMDIClient::ListChildren) before its items are enabled.
  void EvInitMenuPopup(TMenu& popup) override;
  // Activated with no control of its own to give the focus back to, the frame gives it to the active MDI child.
  void EvActivate(uint32_t active, bool minimized, HWND other) override;

 private:
  TMDIClient* mdiClient_ = nullptr;
};
