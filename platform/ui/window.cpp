/*
 * Joins window objects that keep an integer id, a parent and children to Qt widgets, behind
 * message and handle calls in the style of Win32. Create makes a widget, and InstallWidget ties it
 * to the object through an event filter, a property and a registered handle; DestroyWidget undoes
 * those ties. Messages arrive through the free SendMessage and PostMessage, pass Dispatch on the
 * GUI thread and reach HandleMessage, which picks an Ev... virtual, a response table or the
 * default handling. The virtuals ask for the toolkit's own handling through DefaultProcessing, and
 * WantsDefault reports that request to its caller.
 */
#include "platform/ui/window.h"

#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "library/core/qm_ascii_case.h"
#include "library/core/qm_exception.h"
#include "platform/ui/application.h"
#include "platform/ui/dc.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/modal_host.h"
#include "platform/ui/qt/control_messages.h"
#include "platform/ui/qt/control_widgets.h"
#include "platform/ui/qt/gdi_qt.h"
#include "platform/ui/qt/mouse_state.h"
#include "platform/ui/qt/resources_qt.h"
#include "platform/ui/qt/scrolling_widget.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/qt/widget_properties.h"
#include "platform/ui/qt/window_bridge.h"
#include "platform/ui/qt/z_order.h"
#include "platform/ui/scroller.h"
#include "platform/ui/window_handles.h"

namespace {

// A window made at a fixed size (a dialog from its template) takes the size it is given as its new fixed size.
void KeepFixedSize(QWidget* widget, const QSize& size) {
  // Qt stores a fixed size as equal minimum and maximum sizes, and a later resize is held to them.
  // They have to move to the new size first, or the resize would have no effect.
  if (widget->minimumSize() == widget->maximumSize()) {
    widget->setFixedSize(size);
  }
}

// What the window manager's frame adds to a top-level window's size; for a window not shown yet, which has no
// frame so far, what it adds to the main window's.
QSize FrameExtra(const QWidget& widget) {
  const QSize extra = widget.frameGeometry().size() - widget.size();
  const TApplication* application = TApplication::Current();
  const TFrameWindow* main = application != nullptr ? application->GetMainWindow() : nullptr;
  const QWidget* shown = main != nullptr ? main->GetWidget() : nullptr;
  // A visible widget is measured by its own frame. The same goes when there is no visible main
  // window to borrow from, or when the widget is the main window itself.
  if (widget.isVisible() || shown == nullptr || shown == &widget || !shown->isVisible()) {
    return extra;
  }
  return shown->frameGeometry().size() - shown->size();
}

}  // namespace

// The part of a window's state that depends on Qt or on the course of its set-up and painting. It
// lives as long as the TWindow, while the widget and the bridge in it come and go with each Create
// and Destroy.
struct TWindow::Impl {
  // Turns null by itself when Qt deletes the widget first, for example along with its parent
  // widget, which is why methods test GetWidget before using it.
  QPointer<QWidget> widget;
  // True for a widget handed over by Create, false for one bound with AttachWidget. DestroyWidget
  // deletes only the first kind.
  bool ownsWidget = false;
  // The event filter on the widget, and the context object of the window's signal connections:
  // resetting it ends both. It exists from InstallWidget to DestroyWidget.
  std::unique_ptr<TWindowBridge> bridge;
  // Set while an Ev... virtual reports a state change that the window's frame has already made.
  bool stateFromFrame = false;
  // Set once Paint was left to the window's own drawing: later paints go there directly.
  bool paintsByDefault = false;
  // Set while Create sets the window up; a Destroy asked for meanwhile waits for the set-up to end.
  bool creating = false;
  // Holds the return value given to Destroy. Having a value at all is the request, so a Destroy(0)
  // counts too.
  std::optional<int> destroyAsked;

  // The window or a parent was asked to end while being set up.
  static bool Closing(const TWindow& window) {
    // The climb starts at the window itself and goes up to the root, so a grandchild is not
    // created either while its grandparent waits to end.
    for (const TWindow* w = &window; w != nullptr; w = w->parent_) {
      if (w->impl_->destroyAsked.has_value()) {
        return true;
      }
    }
    return false;
  }
  static bool HasChild(const TWindow& window, const TWindow* child) {
    // Only pointers are compared and child is never dereferenced, so the question may be put about
    // an object that has already been deleted.
    return std::find(window.children_.begin(), window.children_.end(), child) != window.children_.end();
  }
};

// The parent lists the new window by plain pointer and does not own it; only Adopt transfers
// ownership. No widget exists yet, so the title waits in title_ until InstallWidget applies it.
TWindow::TWindow(TWindow* parent, const std::string& title)
    : parent_(parent), title_(title), impl_(std::make_unique<Impl>()) {
  if (parent_ != nullptr) {
    parent_->children_.push_back(this);
  }
}

// The adopted children go first, while children_ is still intact, because each of their
// destructors takes itself out of that list. What remains belongs to someone else: those objects
// lose their widgets and their parent pointer but live on. CleanupWindow is not run from here;
// Destroy does that.
TWindow::~TWindow() {
  adopted_.clear();
  for (TWindow* child : children_) {
    child->DestroyWidget();
    child->parent_ = nullptr;
  }
  children_.clear();
  DestroyWidget();
  if (parent_ != nullptr) {
    parent_->RemoveChild(this);
  }
}

QWidget* TWindow::GetWidget() const {
  return impl_->widget.data();
}

void TWindow::AdoptWindow(std::unique_ptr<TWindow> child) {
  // The child must already have been constructed with this window as its parent. A refused child
  // is deleted as the exception leaves, since its ownership was passed in with the argument.
  if (child == nullptr || child->parent_ != this) {
    QmException::Throw("A window can only be adopted by its parent.", "TWindow");
  }
  adopted_.push_back(std::move(child));
}

void TWindow::RemoveChild(TWindow* child) {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

// Builds the window in a fixed order: widget, binding, placing, size limits, set-up. A pop-up gets
// no parent widget and is not shown here, nor is a window without a parent; a child is shown
// unless its widget was explicitly shown or hidden before.
void TWindow::Create() {
  if (IsWindow() || Impl::Closing(*this)) {
    return;
  }
  QWidget* parentWidget = nullptr;
  if (parent_ != nullptr && !IsPopup()) {
    if (!parent_->IsWindow()) {
      QmException::Throw("A window's parent must be created before the window.", "TWindow");
    }
    parentWidget = parent_->ChildContainer();
  }
  std::unique_ptr<QWidget> widget = MakeWidget(parentWidget);
  // Kept because the unique_ptr is given away on the next line, while the widget is still needed
  // for placing.
  QWidget* raw = widget.get();
  InstallWidget(std::move(widget), raw);
  if (IsPopup()) {
    // The pop-up's widget has no Qt parent, so its tie to the owner has to be made separately.
    ui_runtime::SetTransientOwner(raw, parent_);
    if (Attr.W > 0 && Attr.H > 0) {
      MoveWindow(Attr.X, Attr.Y, Attr.W, Attr.H);
    }
  } else if (parentWidget != nullptr) {
    if (Attr.W > 0 && Attr.H > 0) {
      // Attr.X and Attr.Y count from the parent's client area, whose origin need not be the corner
      // of the container widget, so the origin is added. Placing happens only when both W and H
      // are positive.
      raw->setGeometry(QRect(ClientOrigin(parentWidget) + QPoint(Attr.X, Attr.Y), QSize(Attr.W, Attr.H)));
    }
    // Qt does not show a child added to a parent that is already visible, so it is shown here. The
    // attribute is set once show or hide has been called on the widget, and such a choice is left
    // as it stands.
    if (!raw->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
      raw->show();
    }
  }
  ApplyMinMaxInfo();
  impl_->creating = true;
  try {
    PerformSetup();
  } catch (...) {
    // Without this reset the window would look as if it were still being set up, and every later
    // Destroy would only be noted and not carried out.
    impl_->creating = false;
    impl_->destroyAsked.reset();
    throw;
  }
  impl_->creating = false;
  // The order matters: creating must be false by now, or Destroy would merely record the request
  // again. The exchange empties destroyAsked first, so that Closing no longer reports this window
  // and a later Create can succeed.
  if (const std::optional<int> asked = std::exchange(impl_->destroyAsked, std::nullopt)) {
    Destroy(*asked);
  }
}

void TWindow::PerformSetup() {
  SetupWindow();
}

QObject* TWindow::ConnectionContext() const {
  return impl_->bridge.get();
}

// The lists of children are always relinked, but the widget moves only when both it and the new
// parent's window exist; pop-ups keep their top-level widget.
void TWindow::SetParent(TWindow* newParent) {
  if (newParent == parent_) {
    return;
  }
  if (parent_ != nullptr) {
    parent_->RemoveChild(this);
  }
  parent_ = newParent;
  if (parent_ != nullptr) {
    parent_->children_.push_back(this);
  }
  QWidget* widget = GetWidget();
  if (widget != nullptr && !IsPopup() && parent_ != nullptr && parent_->IsWindow()) {
    // Qt hides a widget whose parent changes, so a window that was visible has to be shown again
    // by the caller.
    widget->setParent(parent_->ChildContainer());
  }
}

std::unique_ptr<QWidget> TWindow::MakeWidget(QWidget* parentWidget) {
  std::unique_ptr<QWidget> widget;
  if ((Attr.Style & (WS_HSCROLL | WS_VSCROLL)) != 0) {
    widget = std::make_unique<TScrollingWidget>(*this, parentWidget);
  } else {
    widget = std::make_unique<QWidget>(parentWidget);
  }
  // The window hears of every move over it, a button held or not.
  ClientArea(widget.get())->setMouseTracking(true);
  return widget;
}

TWindowBridge* TWindowBridge::Of(const TWindow& window) {
  return window.impl_->bridge.get();
}

QWidget* TWindow::ChildContainer() const {
  return GetWidget() != nullptr ? ClientArea(GetWidget()) : nullptr;
}

void TWindow::AttachWidget(QWidget* widget) {
  InstallWidget(nullptr, widget);
}

// Binds the object to its widget, whether owned (Create) or borrowed (AttachWidget passes a null
// owner). In both cases widget must point to the widget itself, because owned is emptied along the
// way.
void TWindow::InstallWidget(std::unique_ptr<QWidget> owned, QWidget* widget) {
  // Read before release empties the pointer on the next line.
  impl_->ownsWidget = owned != nullptr;
  impl_->widget = owned != nullptr ? owned.release() : widget;
  impl_->bridge = std::make_unique<TWindowBridge>(*this);
  widget->installEventFilter(impl_->bridge.get());
  // The way back from a widget to its object: OwnWindowOf reads this property.
  widget->setProperty(kWindowProperty, QVariant::fromValue(static_cast<void*>(this)));
  // An empty title leaves the widget's text alone, so an attached control keeps the text it came
  // with.
  if (!title_.empty()) {
    SetCaption(title_);
  }
  // Comes last because IsWindow turns true with it: whoever sees a handle finds the widget, the
  // bridge and the property already in place.
  handle_.store(ui_runtime::RegisterWindow(this));
}

void TWindow::DestroyWidget() {
  // The handle is taken away in one atomic step before anything is torn down, so messages stop
  // finding the window and a second call has nothing left to unregister.
  const HWND handle = handle_.exchange(nullptr);
  if (handle != nullptr) {
    ui_runtime::UnregisterWindow(handle);
  }
  impl_->bridge.reset();
  QWidget* widget = impl_->widget.data();
  impl_->widget = nullptr;
  if (widget == nullptr) {
    return;
  }
  // The widget can outlive the object, either until its deferred deletion or for good when it is
  // not owned. With the property cleared, OwnWindowOf cannot answer with a stale pointer.
  widget->setProperty(kWindowProperty, QVariant());
  if (impl_->ownsWidget) {
    // The widget may be in the middle of delivering the event that ended it, so it goes once that is over.
    widget->hide();
    // Without a parent the widget cannot be deleted early together with its parent widget, before
    // the current event is over.
    widget->setParent(nullptr);
    widget->deleteLater();
  }
}

// Ends the children's windows, then this one, then tells the application or the owner. The base
// uses returnValue only to carry it across a set-up; Create passes it back into this virtual call,
// where overrides can see it.
void TWindow::Destroy(int returnValue) {
  if (!IsWindow()) {
    return;
  }
  if (impl_->creating) {
    // The code setting the window up goes on with it; the window ends once that is over, and makes no more
    // windows under it meanwhile.
    impl_->destroyAsked = returnValue;
    return;
  }
  // An adopted child removes itself from children_ as it ends, so the loop runs over a copy.
  std::vector<TWindow*> children = children_;
  for (TWindow* child : children) {
    child->Destroy();
  }
  // The window's own widget still exists at this point, but the children's windows have already
  // ended.
  CleanupWindow();
  DestroyWidget();
  if (TApplication* application = GetApplication(); application != nullptr && application->IsMainWindow(this)) {
    application->MainWindowDestroyed();
  }
  if (parent_ != nullptr) {
    // An adopted window leaves its parent now and is deleted once the current event is over.
    auto& siblings = parent_->adopted_;
    auto mine = std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
    if (mine != siblings.end()) {
      // Ownership moves to a local first: erasing the entry while it still owned this window would
      // delete the object in the middle of its own method.
      std::unique_ptr<TWindow> condemned = std::move(*mine);
      siblings.erase(mine);
      parent_->RemoveChild(this);
      // The object is deleted later, perhaps after its parent. With no parent set, its destructor
      // does not reach for one.
      parent_ = nullptr;
      ui_runtime::Condemn(std::move(condemned));
    }
  }
}

void TWindow::CloseWindow(int returnValue) {
  if (CanClose()) {
    Destroy(returnValue);
  }
}

bool TWindow::CanClose() {
  // Searches for the first child that refuses, so null means that all agreed. Children without a
  // window are not asked, nor are those after the first refusal.
  return FirstThat([](TWindow& child) { return child.IsWindow() && !child.CanClose(); }) == nullptr;
}

TWindow* TWindow::ChildWithId(int id) const {
  for (TWindow* child : children_) {
    if (child->GetId() == id) {
      return child;
    }
  }
  return nullptr;
}

// Runs over a copy, so action may add or remove children. Each one is checked against the live
// list just before its turn, which skips a child that has left; a child added meanwhile is not
// visited.
void TWindow::ForEach(const std::function<void(TWindow&)>& action) {
  std::vector<TWindow*> children = children_;
  for (TWindow* child : children) {
    if (Impl::HasChild(*this, child)) {
      action(*child);
    }
  }
}

TWindow* TWindow::FirstThat(const std::function<bool(TWindow&)>& test) {
  std::vector<TWindow*> children = children_;
  for (TWindow* child : children) {
    if (Impl::HasChild(*this, child) && test(*child)) {
      return child;
    }
  }
  return nullptr;
}

TApplication* TWindow::GetApplication() {
  return TApplication::Current();
}

void TWindow::SetCaption(const std::string& caption) {
  // Stored even without a window, so that InstallWidget can apply it when one is made.
  title_ = caption;
  QWidget* widget = GetWidget();
  if (widget == nullptr) {
    return;
  }
  if (widget->isWindow()) {
    widget->setWindowTitle(ui_runtime::ToQt(caption));
  } else {
    SetWidgetText(widget, caption);
  }
}

TRect TWindow::GetWindowRect() const {
  return ::GetWindowRect(GetHandle());
}

TRect TWindow::GetClientRect() const {
  return ::GetClientRect(GetHandle());
}

void TWindow::MoveWindow(int x, int y, int width, int height) {
  QWidget* widget = GetWidget();
  if (widget == nullptr) {
    return;
  }
  if (!widget->isWindow()) {
    // As the system's combo box does, the box keeps its own height; the height given is its list's when dropped.
    if (qobject_cast<QComboBox*>(widget) != nullptr) {
      height = widget->sizeHint().height();
    }
    KeepFixedSize(widget, QSize(width, height));
    widget->setGeometry(QRect(ClientOrigin(widget->parentWidget()) + QPoint(x, y), QSize(width, height)));
    return;
  }
  // Width and height include the frame, while Qt's resize takes the size without it. If the frame
  // adds 16 by 39, a request for 416 by 339 becomes a client size of 400 by 300. Qt's move already
  // places the frame's corner, so x and y need no correction.
  const QSize frameExtra = FrameExtra(*widget);
  const QSize client(width - frameExtra.width(), height - frameExtra.height());
  KeepFixedSize(widget, client);
  widget->resize(client);
  widget->move(x, y);
}

void TWindow::ShowWindow(int showCommand) {
  QWidget* widget = GetWidget();
  if (widget == nullptr) {
    return;
  }
  switch (showCommand) {
    case SW_HIDE:
      widget->hide();
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
      widget->showMinimized();
      break;
    case SW_SHOWMAXIMIZED:
      widget->showMaximized();
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      widget->showNormal();
      break;
    default:
      widget->show();
      break;
  }
}

bool TWindow::IsWindowVisible() const {
  return GetWidget() != nullptr && GetWidget()->isVisible();
}
bool TWindow::IsIconic() const {
  return GetWidget() != nullptr && GetWidget()->isMinimized();
}
bool TWindow::IsZoomed() const {
  return GetWidget() != nullptr && GetWidget()->isMaximized();
}

void TWindow::EnableWindow(bool enable) {
  QWidget* widget = GetWidget();
  if (widget == nullptr) {
    return;
  }
  // Qt hands the focus of a widget it disables to the next enabled widget of its tab chain (in a frame, some MDI
  // child other than the active one, which then takes the activation), or else, when the window is next activated,
  // to the first. As the system does, disabling a window leaves the focus nowhere instead: the focus widget inside
  // it (or the control that disables itself) is kept for its top-level window from the first disabling that took it
  // until it can have the focus again, whatever the order in which nested windows are enabled again. A kept place
  // is forgotten once its window has a focus widget again (the user moved on from a control that disabled itself and
  // stays so), and when the widget whose disabling kept it is enabled again without giving it back, or at the next
  // disabling: kept longer, it would take the focus later from wherever the user has moved it since, and it would
  // keep the next disabling of that window from keeping a focus of its own, so that the window, enabled again, would
  // have no focus widget and its activation would give the focus (and, in a frame, the activation) to the first
  // widget of its tab chain, in the first MDI child made.
  struct TKept {
    QPointer<QWidget> window;
    QPointer<QWidget> focus;
    QPointer<QWidget> disabled;
  };
  // One list for the whole program, with at most one entry for each top-level window, since a new
  // one is added only when none is found for that window.
  static std::vector<TKept> kept;
  QWidget* window = widget->window();
  std::erase_if(kept, [enable, window](const TKept& entry) {
    return entry.window == nullptr || entry.focus == nullptr || entry.window->focusWidget() != nullptr ||
           (!enable && entry.window == window && (entry.disabled == nullptr || entry.disabled->isEnabled()));
  });
  // Looked up after the clean-up above, which would have invalidated an iterator taken earlier.
  const auto entry = std::find_if(kept.begin(), kept.end(), [window](const TKept& e) { return e.window == window; });
  if (!enable && widget->isEnabled() && entry == kept.end()) {
    QWidget* focus = window->focusWidget();
    // Qt counts a widget as its own ancestor here, which covers a control that disables itself
    // while it has the focus.
    if (focus != nullptr && widget->isAncestorOf(focus)) {
      kept.push_back({window, focus, widget});
      // Must come before setEnabled: with the focus already gone, Qt has none to hand to the next
      // widget.
      focus->clearFocus();
    }
  }
  widget->setEnabled(enable);
  // Disabling always ends here. The push_back above may have invalidated entry, and on that path
  // it is not read again.
  if (!enable || entry == kept.end()) {
    return;
  }
  // Suppose a panel holding the focus is disabled, then its frame. Enabling the frame first leaves
  // the focus widget disabled through the panel, and since the panel is what kept the entry and is
  // still disabled, the entry stays. Enabling the panel then gives the focus back and drops the
  // entry.
  if (entry->focus->isEnabled() && entry->focus->isVisible()) {
    entry->focus->setFocus(Qt::OtherFocusReason);
    kept.erase(entry);
  } else if (window->isEnabled() && (entry->disabled == nullptr || entry->disabled->isEnabled())) {
    kept.erase(entry);
  }
}

bool TWindow::IsWindowEnabled() const {
  return GetWidget() != nullptr && GetWidget()->isEnabled();
}

void TWindow::SetFocus() {
  if (QWidget* widget = GetWidget()) {
    widget->setFocus(Qt::OtherFocusReason);
  }
}

void TWindow::BringWindowToTop() {
  QWidget* widget = GetWidget();
  // An MDI child is activated through its area, which keeps track of the active child; raising the
  // widget alone would not change that.
  if (auto* child = qobject_cast<QMdiSubWindow*>(widget); child != nullptr && child->mdiArea() != nullptr) {
    child->mdiArea()->setActiveSubWindow(child);
  } else if (widget != nullptr) {
    widget->raise();
    widget->activateWindow();
  }
}

bool TWindow::SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, uint32_t flags) {
  QWidget* widget = GetWidget();
  if (widget == nullptr) {
    return false;
  }
  if ((flags & SWP_NOMOVE) == 0 && (flags & SWP_NOSIZE) == 0) {
    MoveWindow(x, y, cx, cy);
  } else if ((flags & SWP_NOMOVE) == 0) {
    widget->move(widget->isWindow() ? QPoint(x, y) : ClientOrigin(widget->parentWidget()) + QPoint(x, y));
  } else if ((flags & SWP_NOSIZE) == 0) {
    KeepFixedSize(widget, QSize(cx, cy));
    widget->resize(cx, cy);
  }
  if ((flags & SWP_NOZORDER) == 0) {
    const auto where = reinterpret_cast<uintptr_t>(insertAfter);
    if (widget->isWindow()) {
      if (where == HWND_BOTTOM) {
        widget->lower();
      } else {
        widget->raise();
      }
    } else {
      // HWND_TOP and HWND_BOTTOM name no neighbour, so the widget passed is null and the last
      // argument tells the two apart.
      MoveInZOrder(widget,
                   where == HWND_TOP || where == HWND_BOTTOM ? nullptr : ui_runtime::WidgetFromHandle(insertAfter),
                   where == HWND_BOTTOM);
    }
  }
  if (widget->isWindow() && (flags & SWP_NOACTIVATE) == 0) {
    widget->activateWindow();
  }
  return true;
}

void TWindow::ScreenToClient(TPoint& point) const {
  if (QWidget* widget = GetWidget()) {
    // The client rectangle may start inside the area widget, so its corner is taken off. With a
    // corner at (2, 24), the area's point (12, 64) is client point (10, 40). ClientToScreen adds
    // the same corner before mapping; without a window both leave the point as it was.
    const QPoint p = ClientArea(widget)->mapFromGlobal(QPoint(point.x, point.y)) - ClientRect(widget).topLeft();
    point = {p.x(), p.y()};
  }
}

void TWindow::ClientToScreen(TPoint& point) const {
  if (QWidget* widget = GetWidget()) {
    const QPoint p = ClientArea(widget)->mapToGlobal(QPoint(point.x, point.y) + ClientRect(widget).topLeft());
    point = {p.x(), p.y()};
  }
}

void TWindow::Invalidate(bool erase) {
  InvalidateRect(GetClientRect(), erase);
}

void TWindow::InvalidateRect(const TRect& rect, bool erase) {
  InvalidateRgn(TRegion(rect), erase);
}

void TWindow::InvalidateRgn(const TRegion& region, bool erase) {
  if (GetWidget() != nullptr) {
    // Qt's update only schedules a paint and knows nothing of erase, so the bridge records the
    // region and the flag for the paint that follows and for GetUpdateRgn.
    impl_->bridge->NoteInvalid(TGdiQt::Region(region), erase);
    impl_->bridge->Client()->update(TGdiQt::Region(region));
  }
}

void TWindow::UpdateWindow() {
  QWidget* widget = GetWidget();
  // Nothing is painted when nothing is pending, or while updates are switched off. Otherwise
  // repaint works at once, where update would wait for the event loop.
  if (widget != nullptr && widget->updatesEnabled() && !impl_->bridge->PendingUpdate().isEmpty()) {
    impl_->bridge->Client()->repaint(impl_->bridge->PendingUpdate());
  }
}

bool TWindow::GetUpdateRgn(TRegion& region) const {
  region = impl_->bridge != nullptr ? TGdiQt::MakeRegion(impl_->bridge->PendingUpdate()) : TRegion();
  return !region.IsEmpty();
}

void TWindow::Paint(TDC&, bool, TRect&) {
  // From the first call on, EvPaint asks for the default straight away and neither makes a
  // TPaintDC nor calls Paint.
  impl_->paintsByDefault = true;
  DefaultProcessing();
}

void TWindow::SetWindowFont(const TFont& font, bool redraw) {
  if (QWidget* widget = GetWidget()) {
    SetControlFont(widget, font, redraw);
  }
}

TFont TWindow::GetWindowFont() const {
  return GetWidget() != nullptr ? ControlFont(GetWidget()) : TFont::Stock(ANSI_VAR_FONT);
}

void TWindow::SetCursor(const TCursor& cursor) {
  if (QWidget* widget = GetWidget()) {
    QWidget* client = ClientArea(widget);
    client->setCursor(ToQCursor(cursor));
    client->setProperty(kCursorProperty, ui_runtime::ToQt(cursor.GetName()));
  }
}

void TWindow::DragAcceptFiles(bool accept) {
  if (QWidget* widget = GetWidget()) {
    // Qt sends drag and drop events only to widgets that accept drops, so both the widget and the
    // bridge have to be told.
    widget->setAcceptDrops(accept);
    impl_->bridge->SetAcceptsFiles(accept);
  }
}

TResult TWindow::HandleMessage(uint32_t message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // The low word of wParam is the id, the high word the notification code: 0x00010064 is code
      // 1 from id 100. lParam carries the control's handle, or null when no control sent the
      // command.
      return EvCommand(LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
    case WM_SYSCOMMAND:
      EvSysCommand(static_cast<uint32_t>(wParam), {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_CLOSE:
      EvClose();
      return 0;
    case WM_NCHITTEST:
      // The point is unpacked as two signed halves, so positions left of or above the main screen
      // stay negative.
      return EvNCHitTest({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_GETDLGCODE:
      return EvGetDlgCode(reinterpret_cast<const MSG*>(lParam));
    default:
      break;
  }
  TResult result = 0;
  if (DoMessage(message, wParam, lParam, result)) {
    return result;
  }
  TApplication* application = GetApplication();
  if (application != nullptr && application->IsMainWindow(this) &&
      application->DoMessage(message, wParam, lParam, result)) {
    return result;
  }
  return DefWindowProc(message, wParam, lParam);
}

TResult TWindow::SendMessage(uint32_t message, WPARAM wParam, LPARAM lParam) {
  // Goes through the free function, so it may be called from any thread; HandleMessage runs
  // directly on the caller's.
  return ::SendMessage(GetHandle(), message, wParam, lParam);
}

bool TWindow::PostMessage(uint32_t message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessage(GetHandle(), message, wParam, lParam);
}

int TWindow::MessageBox(const std::string& text, const std::string& caption, uint32_t type) {
  return ::MessageBox(this, text, caption, type);
}

bool TWindow::PreProcessMsg(MSG&) {
  return false;
}

TResult TWindow::NotifyFromControl(int controlId, uint32_t code, TWindow* control, TNotify* data) {
  const auto id = static_cast<uint32_t>(controlId);
  TResult result = 0;
  // A control with an object of its own answers first, and an answer there keeps the notification
  // from this window. control is null for a control that has no object.
  if (control != nullptr && control->DoNotify(id, code, data, result)) {
    return result;
  }
  if (!DoNotify(id, code, data, result) && code == BN_CLICKED) {
    DoCommand(id);
  }
  return result;
}

TCtlColor TWindow::AskControlColor(int controlId, uint32_t controlType) {
  TCtlColor color;
  EvCtlColor(controlId, controlType, color);
  return color;
}

int TWindow::AskVKeyToItem(uint32_t key, int listBoxId, int caretIndex) {
  return EvVKeyToItem(key, listBoxId, caretIndex);
}

bool TWindow::IdleAction(long idleCount) {
  ForEach([idleCount](TWindow& child) { child.IdleAction(idleCount); });
  return false;
}

void TWindow::SetupWindow() {
  CreateChildren();
}

void TWindow::CleanupWindow() {}

void TWindow::CreateChildren() {
  ForEach([](TWindow& child) {
    // Children that already have a window are skipped. This window's handle is registered before
    // set-up begins, so Create finds the parent it demands.
    if (!child.IsWindow()) {
      child.Create();
    }
  });
}

void TWindow::DefaultProcessing() {
  defaultRequested_ = true;
  if (defaultNow_) {
    // Moved out and cleared before it runs, so that a second request in the same event cannot run
    // the processing twice and an event nested inside it does not find it.
    std::function<void()> now = std::move(defaultNow_);
    defaultNow_ = nullptr;
    now();
  }
}

// Events can nest on one window, as when a handler sends a message that raises another event. The
// outer event's request and pending processing are therefore put aside and brought back
// afterwards: an inner event that asks for nothing answers false, while an outer request already
// made is true again.
bool TWindow::WantsDefault(const std::function<void()>& event, std::function<void()> defaultNow) {
  const bool outer = defaultRequested_;
  std::function<void()> outerNow = std::move(defaultNow_);
  defaultRequested_ = false;
  defaultNow_ = std::move(defaultNow);
  // Restoring in a destructor makes it happen even when the event throws. outerNow is held by
  // reference and is declared earlier, so it outlives this object.
  struct TRestore {
    TWindow& window;
    bool outer;
    std::function<void()>& outerNow;
    ~TRestore() {
      window.defaultNow_ = std::move(outerNow);
      window.defaultRequested_ = outer;
    }
  } restore{*this, outer, outerNow};
  event();
  // The value is read before restore's destructor runs, so it is the answer of this event and not
  // of the outer one.
  return defaultRequested_;
}

void TWindow::FrameChangedState(uint32_t command) {
  impl_->stateFromFrame = true;
  // The answer is dropped because the state has already changed. The call is still wrapped so that
  // a request made inside does not leak into an event in progress.
  WantsDefault([&] { EvSysCommand(command, {}); });
  impl_->stateFromFrame = false;
}

TResult TWindow::EvCommand(uint32_t id, HWND hWndCtl, uint32_t notifyCode) {
  if (hWndCtl != nullptr) {
    NotifyFromControl(static_cast<int>(id), notifyCode, ui_runtime::WindowFromHandle(hWndCtl));
  } else {
    DoCommand(id);
  }
  return 0;
}

TResult TWindow::DefWindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  return GetWidget() != nullptr ? DefControlProc(GetWidget(), message, wParam, lParam) : 0;
}

void TWindow::EvClose() {
  CloseWindow();
}

void TWindow::EvSize(uint32_t sizeType, const TSize&) {
  DefaultProcessing();
  // A minimized window leaves the scroller's page size and ranges as they were.
  if (scroller_ != nullptr && sizeType != SIZE_MINIMIZED) {
    scroller_->SetPageSize();
    scroller_->SetSBarRange();
  }
}

void TWindow::EvSysCommand(uint32_t cmdType, const TPoint&) {
  DefaultProcessing();
  if (impl_->stateFromFrame) {
    return;
  }
  // The low four bits are masked off because the system uses them for itself: 0xF032 is treated as
  // 0xF030.
  switch (cmdType & 0xFFF0) {
    case SC_CLOSE:
      HandleMessage(WM_CLOSE);
      break;
    case SC_MINIMIZE:
      ShowWindow(SW_MINIMIZE);
      break;
    case SC_MAXIMIZE:
      ShowWindow(SW_SHOWMAXIMIZED);
      break;
    case SC_RESTORE:
      ShowWindow(SW_RESTORE);
      break;
    default:
      break;
  }
}

void TWindow::EvGetMinMaxInfo(TMinMaxInfo&) {
  DefaultProcessing();
}

void TWindow::EvHelp(const THelpInfo& info) {
  DefaultProcessing();
  // Each base implementation passes the request one level up, so it climbs to the root unless an
  // override on the way does not call its base.
  if (parent_ != nullptr) {
    parent_->EvHelp(info);
  }
}

void TWindow::EvDropFiles(TDropInfo& dropInfo) {
  DefaultProcessing();
  if (parent_ != nullptr) {
    parent_->EvDropFiles(dropInfo);
  } else if (TApplication* application = GetApplication(); application != nullptr && application->IsMainWindow(this)) {
    application->EvDropFiles(dropInfo);
  }
}

void TWindow::EvCtlColor(int, uint32_t, TCtlColor&) {
  DefaultProcessing();
}
void TWindow::EvSetFocus(HWND) {
  DefaultProcessing();
}
void TWindow::EvKillFocus(HWND) {
  DefaultProcessing();
}
void TWindow::EvActivate(uint32_t, bool, HWND) {
  DefaultProcessing();
}
void TWindow::EvLButtonDown(uint32_t, const TPoint&) {
  DefaultProcessing();
  if (scroller_ != nullptr && scroller_->IsAutoMode()) {
    mouse_state::StartAutoScroll(*this);
  }
}
void TWindow::EvLButtonUp(uint32_t, const TPoint&) {
  DefaultProcessing();
}
void TWindow::EvLButtonDblClk(uint32_t, const TPoint&) {
  DefaultProcessing();
}
void TWindow::EvRButtonDown(uint32_t, const TPoint&) {
  DefaultProcessing();
}
void TWindow::EvRButtonUp(uint32_t, const TPoint&) {
  DefaultProcessing();
}
void TWindow::EvMouseMove(uint32_t, const TPoint&) {
  DefaultProcessing();
}
void TWindow::EvMouseWheel(uint32_t, int, const TPoint&) {
  DefaultProcessing();
}
bool TWindow::EvSetCursor(HWND, uint32_t, uint32_t) {
  DefaultProcessing();
  return false;
}
void TWindow::EvHScroll(uint32_t scrollCode, uint32_t thumbPos, HWND) {
  if (scroller_ != nullptr) {
    scroller_->HScroll(scrollCode, static_cast<int>(thumbPos));
  } else {
    DefaultProcessing();
  }
}
void TWindow::EvVScroll(uint32_t scrollCode, uint32_t thumbPos, HWND) {
  if (scroller_ != nullptr) {
    scroller_->VScroll(scrollCode, static_cast<int>(thumbPos));
  } else {
    DefaultProcessing();
  }
}
uint32_t TWindow::EvNCHitTest(const TPoint&) {
  return HTCLIENT;
}
uint32_t TWindow::EvGetDlgCode(const MSG*) {
  return GetWidget() != nullptr ? ControlDlgCode(GetWidget()) : 0;
}
void TWindow::EvWindowPosChanged(const WINDOWPOS&) {
  DefaultProcessing();
}
void TWindow::EvKeyDown(uint32_t, uint32_t, uint32_t) {
  DefaultProcessing();
}
void TWindow::EvKeyUp(uint32_t, uint32_t, uint32_t) {
  DefaultProcessing();
}
void TWindow::EvChar(uint32_t, uint32_t, uint32_t) {
  DefaultProcessing();
}
void TWindow::EvPaint() {
  if (impl_->paintsByDefault) {
    DefaultProcessing();
    return;
  }
  // The device context lives until the method returns, so EndView still runs with it in place.
  TPaintDC dc(*this);
  TRect rect = dc.PaintRect();
  if (scroller_ != nullptr) {
    scroller_->BeginView(dc, rect);
  }
  Paint(dc, dc.EraseFlag(), rect);
  if (scroller_ != nullptr) {
    scroller_->EndView();
  }
}

int TWindow::EvVKeyToItem(uint32_t, int, int) {
  DefaultProcessing();
  return -1;
}

// Runs once in each Create, after the window has been placed. Zero fields mean no limit, so a
// window that does not override EvGetMinMaxInfo keeps its widget's own limits.
void TWindow::ApplyMinMaxInfo() {
  QWidget* widget = GetWidget();
  TMinMaxInfo info;
  EvGetMinMaxInfo(info);
  if (info.ptMinTrackSize.x > 0 || info.ptMinTrackSize.y > 0) {
    widget->setMinimumSize(info.ptMinTrackSize.x, info.ptMinTrackSize.y);
  }
  // A maximum counts only when both sides are given, since a zero on one side would squeeze the
  // window to nothing there. A minimum may have a zero side: 200 by 0 limits only the width.
  if (info.ptMaxTrackSize.x > 0 && info.ptMaxTrackSize.y > 0) {
    widget->setMaximumSize(info.ptMaxTrackSize.x, info.ptMaxTrackSize.y);
  }
}

TWindow* TWindow::OwnWindowOf(const QWidget* widget) {
  const QVariant property = widget->property(kWindowProperty);
  return property.isValid() ? static_cast<TWindow*>(property.value<void*>()) : nullptr;
}

TWindow* TWindow::WindowOfWidget(const QWidget* widget) {
  // Climbs from the widget through its parents, so an inner widget without an object, such as a
  // scroll area's viewport, leads to the window around it.
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (TWindow* window = OwnWindowOf(w)) {
      return window;
    }
  }
  return nullptr;
}

namespace {

// A window object's procedure, or, for a control without one, the system's handling of the message.
TResult Dispatch(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  // The handle is looked up when the message is handled, not when it was sent, so a window that
  // ended in between yields neither object nor widget, and the answer is 0.
  if (TWindow* target = ui_runtime::WindowFromHandle(window)) {
    return target->HandleMessage(message, wParam, lParam);
  }
  QWidget* widget = ui_runtime::WidgetFromHandle(window);
  return widget != nullptr ? DefControlProc(widget, message, wParam, lParam) : 0;
}

}  // namespace

TResult SendMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (!ui_runtime::IsLive(window)) {
    return 0;
  }
  TResult result = 0;
  // Capturing by reference relies on the call returning only when the message is done with. If the
  // window has ended by then, result keeps its 0.
  ui_runtime::RunOnGuiThread([&] { result = Dispatch(window, message, wParam, lParam); });
  return result;
}

bool PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (!ui_runtime::IsLive(window)) {
    return false;
  }
  // The values are copied because the queued function runs after this call has returned.
  return ui_runtime::PostToGuiThread([window, message, wParam, lParam] { Dispatch(window, message, wParam, lParam); });
}

uint32_t RegisterWindowMessage(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, uint32_t> registered;
  // The lower-case copy makes "Refresh" and "REFRESH" one key. It touches nothing shared, so it is
  // built before the lock is taken.
  std::string key(name.size(), '\0');
  std::transform(name.begin(), name.end(), key.begin(), AsciiLower);
  std::lock_guard<std::mutex> lock(mutex);
  auto found = registered.find(key);
  if (found != registered.end()) {
    return found->second;
  }
  // Names are never removed, so the count of entries gives the next unused number: the third
  // distinct name gets the first number plus 2. The limit keeps numbers within 16 bits, and the
  // check comes before the name is stored, so a refused name leaves no entry.
  const uint32_t number = kFirstRegisteredMessage + static_cast<uint32_t>(registered.size());
  if (number > 0xFFFF) {
    QmException::Throw("No more window messages can be registered.", "RegisterWindowMessage");
  }
  registered.emplace(key, number);
  return number;
}

TWindow* GetWindowPtr(HWND window) {
  return ui_runtime::WindowFromHandle(window);
}
