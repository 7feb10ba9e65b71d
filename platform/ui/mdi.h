// The multiple-document interface: TMDIClient, the client window of TDecoratedMDIFrame that holds the MDI
// children, and TMDIChild, a frame window inside it. Activating a child tells the child that lost and the child
// that gained the activation (EvMDIActivate); by default the active child's menu descriptor merges into the
// frame's bar, and the frame shows its own menus again while a child without one, or no child, is active. Each of
// the two first hears of its frame's change (EvNCActivate). When the active child goes (closed or destroyed), the
// child that was active before it is activated again: a job window that closes gives the activation back to the
// session window that ran it.
//
// Placement: Cascade steps the children down and right by a title bar each, the top one last, each keeping its
// size as far as the client area allows from its place; Tile shares the client area out in a grid without
// changing the frame's size and places every child inside it (no more columns than fit at the children's smallest
// width; rows that cannot all be that low overlap, the lower in front, each caption showing). A child made without
// a size (Attr.W and Attr.H 0)
// opens where Cascade would put one more child, at the size it has after its set-up, kept inside the client area.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/frame_window.h"

class TMDIClient : public TWindow {
 public:
  // The Window menu lists the open children as the commands kFirstChildCommand, kFirstChildCommand + 1, ...
  static constexpr uint32_t kFirstChildCommand = 0xFF00;
  static constexpr uint32_t kMostListedChildren = 0xFF;

  // Style: WS_HSCROLL and WS_VSCROLL, the scroll bars the client shows when its children reach past its edges.
  TMDIClient();
  ~TMDIClient() override;

  TMDIChild* GetActiveMDIChild() const;
  const char* GetClassName() const override { return "MDIClient"; }
  // A Window menu (a pop-up holding Cascade) that is about to open gets, after a separator, the open children in
  // the order they were made, numbered "&1 ", "&2 ", ... before their captions, the active one checked; choosing
  // one activates it (a minimised one is restored). Other pop-ups stay as they are.
  void ListChildren(TMenu& popup) const;
  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  // The Window menu's Cascade, Tile and Arrange Icons, enabled while there are children.
  void CmCascadeChildren();
  void CmTileChildren();
  void CmArrangeIcons();
  void CeChildren(TCommandEnabler& enabler);
  void CmActivateChild(uint32_t id);
  void CeActivateChild(TCommandEnabler& enabler);
  // WM_MDIRESTORE (wParam: the child's handle) restores that child.
  TResult DefWindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;
  std::unique_ptr<QWidget> MakeWidget(QWidget* parentWidget) override;
  void SetupWindow() override;

 private:
  friend class TMDIChild;
  void Activated(HWND activated);

  HWND active_ = nullptr;
};

class TMDIChild : public TFrameWindow {
 public:
  // Style: WS_MINIMIZEBOX, WS_MAXIMIZEBOX and WS_THICKFRAME (resizable) unless cleared before Create.
  TMDIChild(TMDIClient& parent, const std::string& title = {}, std::unique_ptr<TWindow> clientWnd = nullptr,
            bool shrinkToClient = false);

  // Before Create: the child opens maximised, as one made while the active child is maximised does (a result that a
  // window made from a maximised one, which could not be maximised itself, opens for it).
  void OpenMaximized() { madeMaximized_ = true; }

 protected:
  friend class TMDIClient;
  // activated: the child now active (null when none); deactivated: the child that was.
  virtual void EvMDIActivate(HWND activated, HWND deactivated);
  // The child's frame becomes active or inactive, before EvMDIActivate; true by default.
  virtual bool EvNCActivate(bool active);
  std::unique_ptr<QWidget> MakeWidget(QWidget* parentWidget) override;
  bool IsPopup() const override { return false; }
  void SetupWindow() override;
  // After the set-up, a child made without a size takes its place in the cascade, and a child made while the active
  // one was maximised is maximised in its turn.
  void PerformSetup() override;
  // The active child that ends hears first, while it is still a window, that it lost the activation.
  void CleanupWindow() override;
  void PlaceClient(QWidget* clientWidget) override;

 private:
  // The area passed the active child's maximised state on to this one before its client gave it its size, or the
  // child was told to open maximised.
  bool madeMaximized_ = false;
};
