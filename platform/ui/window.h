// TWindow: a window object with an integer id, a parent and children, a response table and the Ev... virtuals
// that system events arrive at. The object exists before its window: Create makes the window (and the windows of
// its children), Destroy ends it, and the object may outlive it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/response_table.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/win_values.h"

class QObject;
class QWidget;
class TApplication;
class TCursor;
class TDC;
class TDropInfo;
class TFont;
class TRegion;
class TScroller;
class TWindowBridge;

// Creation attributes. Style and ExStyle take the WS_ bits the layer honours; a width or height of 0 lets the
// window take its natural size. A child is placed in its parent's client coordinates, a pop-up on the screen.
struct TWindowAttr {
  uint32_t Style = 0;
  uint32_t ExStyle = 0;
  int X = 0;
  int Y = 0;
  int W = 0;
  int H = 0;
  int Id = 0;
};

// Asked when a window is created: the smallest and largest size the user may give it.
struct TMinMaxInfo {
  TPoint ptMinTrackSize;
  TPoint ptMaxTrackSize;
};

// F1 pressed in a window or a control of it.
struct THelpInfo {
  int iCtrlId = 0;
  HWND hItemHandle = nullptr;
  TPoint MousePos;
};

// The colours a parent chooses for one of its controls in EvCtlColor; unset fields keep the defaults.
constexpr uint32_t CTLCOLOR_EDIT = 1;
constexpr uint32_t CTLCOLOR_LISTBOX = 2;
constexpr uint32_t CTLCOLOR_BTN = 3;
constexpr uint32_t CTLCOLOR_STATIC = 6;
struct TCtlColor {
  std::optional<TColor> TextColor;
  std::optional<TColor> BkColor;
  bool Transparent = false;
};

// Where a window went: its new place (top-level windows: the frame's screen position; child windows: in the
// parent's client coordinates) and size; flags has SWP_NOMOVE when only the size changed, SWP_NOSIZE when only the
// place did.
struct WINDOWPOS {
  HWND hwnd = nullptr;
  HWND hwndInsertAfter = nullptr;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  uint32_t flags = 0;
};

class TWindow : public TEventHandler {
 public:
  explicit TWindow(TWindow* parent, const std::string& title = {});
  ~TWindow() override;
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  // Makes the window and then the windows of the children not yet created; SetupWindow runs once they exist.
  // Raises QmException when the parent has no window yet. Nothing happens while the window or a parent waits to
  // end (Destroy during set-up).
  virtual void Create();
  // Ends the window and its children's windows (CleanupWindow first); the object stays. An object adopted by its
  // parent is deleted once the event being handled is over. Nothing happens when there is no window. Asked for
  // while Create sets the window up, it ends the window when the set-up is over: Create then returns without one.
  virtual void Destroy(int returnValue = 0);
  // Destroy when CanClose agrees.
  virtual void CloseWindow(int returnValue = 0);
  // Every child agrees by default.
  virtual bool CanClose();

  HWND GetHandle() const { return handle_.load(); }
  bool IsWindow() const { return GetHandle() != nullptr; }
  // The widget standing for the window, for the platform layer; null without a window.
  QWidget* GetWidget() const;

  TWindow* GetParent() const { return parent_; }
  // Moves a window that was made without a parent (or whose window does not exist yet) under newParent.
  void SetParent(TWindow* newParent);
  int GetId() const { return Attr.Id; }
  TWindow* ChildWithId(int id) const;
  // Children in the order they were constructed; a child that leaves meanwhile (its window ended) is skipped.
  void ForEach(const std::function<void(TWindow&)>& action);
  TWindow* FirstThat(const std::function<bool(TWindow&)>& test);
  size_t NumChildren() const { return children_.size(); }
  // Hands a heap child to this window, which then deletes it after its window has gone (or with itself).
  template <class T>
  T& Adopt(std::unique_ptr<T> child) {
    T& adopted = *child;
    AdoptWindow(std::unique_ptr<TWindow>(child.release()));
    return adopted;
  }
  // The window class name by which other code recognises this kind of window.
  virtual const char* GetClassName() const { return "TWindow"; }
  static TApplication* GetApplication();

  void SetCaption(const std::string& caption);
  const std::string& GetCaption() const { return title_; }
  // Top-level windows: screen coordinates including the frame; child windows: screen coordinates of the widget.
  TRect GetWindowRect() const;
  TRect GetClientRect() const;
  // Top-level windows are placed by their frame, child windows in their parent's client coordinates; a combo box
  // keeps its own height (the height given is that of its dropped list).
  void MoveWindow(int x, int y, int width, int height);
  void ShowWindow(int showCommand);
  bool IsWindowVisible() const;
  bool IsIconic() const;
  bool IsZoomed() const;
  // Disabling keeps the place of the focus inside the window, as the system does: enabling it again gives the focus
  // back there (at once in the active window, else when the window is next activated), so that a frame disabled
  // under a progress box comes back with the same MDI child active.
  void EnableWindow(bool enable);
  bool IsWindowEnabled() const;
  void SetFocus();
  void BringWindowToTop();
  // Moves and sizes the window and places it in its parent's Z order, which for the controls of a dialog is their
  // tab order: after insertAfter (a sibling's handle), or first (HWND_TOP) or last (HWND_BOTTOM). SWP_NOMOVE,
  // SWP_NOSIZE and SWP_NOZORDER keep what they name; SWP_NOACTIVATE leaves a top-level window inactive.
  bool SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, uint32_t flags);
  bool SetWindowPos(HWND insertAfter, const TRect& rect, uint32_t flags) {
    return SetWindowPos(insertAfter, rect.left, rect.top, rect.Width(), rect.Height(), flags);
  }
  void ScreenToClient(TPoint& point) const;
  void ClientToScreen(TPoint& point) const;

  // The window is to be painted again: all of it, a rectangle or a region of its client area. erase tells the next
  // Paint (TPaintDC::EraseFlag) that the background was asked for; the background is repainted either way.
  virtual void Invalidate(bool erase = true);
  void InvalidateRect(const TRect& rect, bool erase = true);
  void InvalidateRgn(const TRegion& region, bool erase = true);
  // Paints what is invalid now, before returning.
  void UpdateWindow();
  // What this layer has invalidated and the window has not painted yet; false when that is nothing.
  bool GetUpdateRgn(TRegion& region) const;
  // Paints the window (an EvPaint without an override calls it with a TPaintDC). The default lets the window's own
  // drawing (a control's, a dialog's background) do it.
  virtual void Paint(TDC& dc, bool erase, TRect& rect);

  // WM_SETFONT: the window (not its children) shows text in font; GetWindowFont answers the font set so, or the
  // stock ANSI_VAR_FONT.
  void SetWindowFont(const TFont& font, bool redraw = true);
  TFont GetWindowFont() const;

  // The cursor shown while the mouse is over the client area.
  void SetCursor(const TCursor& cursor);
  void DragAcceptFiles(bool accept);

  // From now on the window keeps a picture of its client area: Paint draws into it for the update region, a
  // TClientDC draws into it at any other time and shows at once, and a size change invalidates it whole.
  void RetainImage();
  bool RetainsImage() const { return retainsImage_; }
  // Moves the pixels of the scroll rectangle (the client area when null), cut to the clip rectangle, by dx and dy,
  // and invalidates what they leave uncovered; the painting pending there moves with them. Without a scroll
  // rectangle the child windows move too.
  void ScrollWindow(int dx, int dy, const TRect* scroll = nullptr, const TRect* clip = nullptr);
  // Drops the painting pending in the client area or in rect.
  void Validate();

  // The scroll bars of a window made with WS_HSCROLL or WS_VSCROLL (bar SB_HORZ or SB_VERT, scroller.h). A bar
  // whose range is empty is hidden, and the client area grows by it. The user's actions on a bar arrive at
  // EvHScroll and EvVScroll; the bar's thumb does not move by itself.
  void SetScrollRange(int bar, int minPos, int maxPos, bool redraw = true);
  void GetScrollRange(int bar, int& minPos, int& maxPos) const;
  int SetScrollPos(int bar, int pos, bool redraw = true);
  int GetScrollPos(int bar) const;
  // The size of the bar's thumb, in positions.
  void SetScrollPage(int bar, int page);
  // The scroller the window's bars and its automatic scrolling use; the window owns it.
  void SetScroller(std::unique_ptr<TScroller> scroller);
  TScroller* GetScroller() const { return scroller_.get(); }

  // Every mouse message goes to this window, wherever the mouse is, until ReleaseCapture (mouse.h); answers the
  // window that had the capture (null when none).
  HWND SetCapture();

  // The window whose widget is widget or holds it, innermost first; null if none.
  static TWindow* WindowOfWidget(const QWidget* widget);
  // The window whose widget is exactly widget; null if none.
  static TWindow* OwnWindowOf(const QWidget* widget);

  // The window procedure: WM_COMMAND, WM_SYSCOMMAND, WM_CLOSE, WM_NCHITTEST and WM_GETDLGCODE go to their
  // virtuals, other messages to the response table; the main window passes messages it has no entry for to the
  // application's table; what no table takes goes to DefWindowProc.
  TResult HandleMessage(uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);
  // Offered the keyboard messages the layer translates before they are handled (WM_SYSCHAR, for Alt and a
  // character), by the window holding the focus first and then by its parents; true keeps the message from going
  // on. False by default.
  virtual bool PreProcessMsg(MSG& msg);
  // From any thread: see SendMessage(HWND, ...) and PostMessage(HWND, ...).
  TResult SendMessage(uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);
  bool PostMessage(uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);
  int MessageBox(const std::string& text, const std::string& caption, uint32_t type = MB_OK);

  // A control's notification: the control's own table (when it has an object), then this window's notification
  // entries; an unanswered click (BN_CLICKED) is the command of the control's id in this window's table. data is
  // the notification's record for the entries that take one (list, tree and up-down notifications); the answer is
  // the entry's (0 when none answered).
  TResult NotifyFromControl(int controlId, uint32_t code, TWindow* control, TNotify* data = nullptr);
  // This window's EvCtlColor for its control controlId (CTLCOLOR_...).
  TCtlColor AskControlColor(int controlId, uint32_t controlType);
  // This window's EvVKeyToItem for its list box listBoxId.
  int AskVKeyToItem(uint32_t key, int listBoxId, int caretIndex);

  // The program idles: by default every child is asked; true asks for more idle time.
  virtual bool IdleAction(long idleCount);

  TWindowAttr Attr;

 protected:
  // After the window and its children's windows exist. Derived classes call the base first.
  virtual void SetupWindow();
  // Before the window ends.
  virtual void CleanupWindow();
  // Creates the windows of the children constructed before this window was created.
  void CreateChildren();
  // What Create runs once the widget exists: SetupWindow by default.
  virtual void PerformSetup();
  // A pop-up (a dialog, the splash) is a top-level window owned by its parent, which stays usable while the
  // parent is disabled; other windows are children inside their parent.
  virtual bool IsPopup() const { return false; }
  // The object that signal connections made for this window use as their context; null without a window.
  QObject* ConnectionContext() const;
  // An Ev... override that calls this lets the system's own handling run as well: for mouse and wheel events at
  // once (so that the override sees its effect when the call returns), for other events after the override.
  void DefaultProcessing();

  virtual TResult EvCommand(uint32_t id, HWND hWndCtl, uint32_t notifyCode);
  // What a message no table took does: the system's handling of WM_SETREDRAW, WM_SETFONT, EM_SETSEL,
  // WM_LBUTTONDOWN and WM_LBUTTONUP (a click as the mouse would make it) for the window's widget; 0 otherwise.
  virtual TResult DefWindowProc(uint32_t message, WPARAM wParam, LPARAM lParam);
  virtual void EvClose();
  // By default a scroller takes its page size and bar ranges again.
  virtual void EvSize(uint32_t sizeType, const TSize& size);
  // By default SC_CLOSE closes (WM_CLOSE), SC_MINIMIZE, SC_MAXIMIZE and SC_RESTORE change the window's state.
  // When the user has already changed the state through the window's frame, the default does nothing more.
  // SC_KEYMENU (Alt and a character, in point.x) comes after WM_SYSCHAR went unanswered: first to the window with
  // the focus, then, while each asks for the default, to its parents up to the top-level window, whose default is
  // the system's mnemonic and menu handling.
  virtual void EvSysCommand(uint32_t cmdType, const TPoint& point);
  virtual void EvGetMinMaxInfo(TMinMaxInfo& info);
  // By default F1 goes on to the parent.
  virtual void EvHelp(const THelpInfo& info);
  // By default dropped files go on to the parent; the main window hands them to the application.
  virtual void EvDropFiles(TDropInfo& dropInfo);
  // Called for each control of this window when it is created and when it is invalidated.
  virtual void EvCtlColor(int controlId, uint32_t controlType, TCtlColor& color);
  virtual void EvSetFocus(HWND lostFocus);
  virtual void EvKillFocus(HWND getFocus);
  // A top-level window was activated (WA_ACTIVE) or deactivated (WA_INACTIVE), before the focus moves into it or out;
  // other is null (the toolkit does not say which window the activation came from or goes to).
  virtual void EvActivate(uint32_t active, bool minimized, HWND other);
  // By default, under a scroller in automatic mode, the automatic scrolling (mouse.h) begins.
  virtual void EvLButtonDown(uint32_t modKeys, const TPoint& point);
  virtual void EvLButtonUp(uint32_t modKeys, const TPoint& point);
  virtual void EvLButtonDblClk(uint32_t modKeys, const TPoint& point);
  virtual void EvRButtonDown(uint32_t modKeys, const TPoint& point);
  virtual void EvRButtonUp(uint32_t modKeys, const TPoint& point);
  virtual void EvMouseMove(uint32_t modKeys, const TPoint& point);
  // zDelta: 120 for each notch away from the user, negative towards; point in screen coordinates.
  virtual void EvMouseWheel(uint32_t modKeys, int zDelta, const TPoint& point);
  // The mouse moves over the window (not captured): hitTest HTCLIENT, mouseMsg WM_MOUSEMOVE; true when the
  // window set the cursor. Nothing by default.
  virtual bool EvSetCursor(HWND hWndCursor, uint32_t hitTest, uint32_t mouseMsg);
  // The user's action on a scroll bar (SB_ codes, scroller.h; thumbPos for SB_THUMBTRACK and SB_THUMBPOSITION):
  // the scroller's HScroll or VScroll by default.
  virtual void EvHScroll(uint32_t scrollCode, uint32_t thumbPos, HWND hWndCtl);
  virtual void EvVScroll(uint32_t scrollCode, uint32_t thumbPos, HWND hWndCtl);
  // Asked where a left button press at a screen point falls: HTBOTTOMRIGHT starts a drag that resizes the
  // top-level window from its lower right corner; HTCLIENT (the default) is an ordinary press.
  virtual uint32_t EvNCHitTest(const TPoint& point);
  // WM_GETDLGCODE: DLGC_ flags by the kind of control (an edit has DLGC_HASSETSEL); 0 for other windows.
  virtual uint32_t EvGetDlgCode(const MSG* msg);
  // After the window moved or changed size.
  virtual void EvWindowPosChanged(const WINDOWPOS& windowPos);
  virtual void EvKeyDown(uint32_t key, uint32_t repeatCount, uint32_t flags);
  virtual void EvKeyUp(uint32_t key, uint32_t repeatCount, uint32_t flags);
  virtual void EvChar(uint32_t key, uint32_t repeatCount, uint32_t flags);
  // By default Paint with a TPaintDC, between the scroller's BeginView and EndView.
  virtual void EvPaint();
  // A list box with kWantKeyboardInput asks its parent about each key: -2 handled, -1 the list's own handling,
  // an index the item to select.
  virtual int EvVKeyToItem(uint32_t key, int listBoxId, int caretIndex);

  // The widget for this window, made as a child of parentWidget (null for a top-level window); by default a
  // plain one, or a scroll area whose viewport is the client area for WS_HSCROLL or WS_VSCROLL.
  virtual std::unique_ptr<QWidget> MakeWidget(QWidget* parentWidget);
  // Where the widgets of this window's children go: the client area.
  virtual QWidget* ChildContainer() const;
  // Binds the object to a widget made elsewhere (a dialog template's control); it is not deleted with the object.
  void AttachWidget(QWidget* widget);

 private:
  friend class TWindowBridge;
  struct Impl;

  void AdoptWindow(std::unique_ptr<TWindow> child);
  void InstallWidget(std::unique_ptr<QWidget> owned, QWidget* widget);
  void RemoveChild(TWindow* child);
  void DestroyWidget();
  // Runs an Ev... virtual and tells whether it asked for the default processing; defaultNow, when given, is that
  // processing, run at once when asked for.
  bool WantsDefault(const std::function<void()>& event, std::function<void()> defaultNow = nullptr);
  // The user changed the window's state through its frame: EvSysCommand hears of it, its default does nothing.
  void FrameChangedState(uint32_t command);
  void ApplyMinMaxInfo();

  TWindow* parent_;
  std::string title_;
  std::vector<TWindow*> children_;
  std::vector<std::unique_ptr<TWindow>> adopted_;
  std::unique_ptr<Impl> impl_;
  std::atomic<HWND> handle_{nullptr};
  bool defaultRequested_ = false;
  std::function<void()> defaultNow_;
  bool retainsImage_ = false;
  std::unique_ptr<TScroller> scroller_;
};

// From any thread. On the window's own thread the message is handled at once; from another thread it waits in
// the GUI thread's queue and the sender blocks until it has been handled. A handle that names no window, or a
// window that ends before the message is handled, answers 0 without blocking for good.
TResult SendMessage(HWND window, uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);
// Queues the message for the GUI thread; messages from one thread arrive in the order they were posted, and what
// the poster wrote before posting is visible to the handler. False when the handle names no window.
bool PostMessage(HWND window, uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);
// The same number for the same name (ASCII case ignored) for the life of the process, from 0xC000 up.
uint32_t RegisterWindowMessage(const std::string& name);
// The window a handle names, on the GUI thread; null when it has gone.
TWindow* GetWindowPtr(HWND window);
