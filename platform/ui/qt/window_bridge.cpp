/*
 * Stands as an event filter between a window object and its Qt widget, translating Qt events into
 * calls of the window's Ev handlers. eventFilter sorts the events: mouse and wheel go to Mouse,
 * painting and sizing of the client area to ClientEvent, and the rest is handled in place or by
 * KeyPress. Handlers run inside WantsDefault, whose answer decides whether the widget's own
 * handling follows. The bridge also tracks what is still to be painted and erased and, for windows
 * that retain their image, keeps that picture.
 */
#include "platform/ui/qt/window_bridge.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDropEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QUrl>
#include <QVariant>
#include <QWheelEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <memory>

#include "platform/ui/drop_info.h"
#include "platform/ui/mouse.h"
#include "platform/ui/qt/key_codes.h"
#include "platform/ui/qt/menu_qt.h"
#include "platform/ui/qt/mouse_state.h"
#include "platform/ui/qt/paint_context.h"
#include "platform/ui/qt/scrolling_widget.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/qt/widget_properties.h"
#include "platform/ui/window.h"

namespace {

TPoint ToPoint(const QPoint& p) {
  return {p.x(), p.y()};
}

uint32_t ModKeysOf(const QMouseEvent* event) {
  return ModKeysFromQt(event->modifiers(), event->buttons());
}

std::vector<std::string> DroppedFiles(const QMimeData* data) {
  std::vector<std::string> files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) {
      files.push_back(ui_runtime::FromQt(url.toLocalFile()));
    }
  }
  return files;
}

// The id of the control that has the focus (the receiver of the key or one of its children), 0 when none.
int FocusedControlId(const QWidget* receiver) {
  // Focus outside the receiver does not count; the search then starts at the receiver itself.
  const QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || !(focus == receiver || receiver->isAncestorOf(focus))) {
    focus = receiver;
  }
  // The focus may lie on an inner part of a control that has no id, so the search climbs to the
  // nearest widget with one. The top-level widget's own id is still looked at, but nothing beyond
  // it.
  for (const QWidget* w = focus; w != nullptr; w = w->parentWidget()) {
    const QVariant id = w->property(kControlIdProperty);
    if (id.isValid()) {
      return id.toInt();
    }
    if (w->isWindow()) {
      break;
    }
  }
  return 0;
}

}  // namespace

// The window's widget must exist by now, since its viewport is looked up only here. Every scroll
// area has its viewport watched for the mouse, but only a TScrollingWidget makes the viewport the
// client area; the viewport painting of other scroll areas is left to them.
TWindowBridge::TWindowBridge(TWindow& window) : window_(window) {
  if (auto* area = qobject_cast<QAbstractScrollArea*>(window_.GetWidget())) {
    viewport_ = area->viewport();
    viewport_->installEventFilter(this);
    scrolling_ = dynamic_cast<TScrollingWidget*>(area) != nullptr;
  }
}

QWidget* TWindowBridge::Client() const {
  return scrolling_ && viewport_ != nullptr ? viewport_.data() : window_.GetWidget();
}

void TWindowBridge::Validate(const QRegion& region) {
  pendingUpdate_ -= region;
  pendingErase_ -= region;
}

// Moves the contents of area by dx, dy. With an area 50 high and dy -10, rows 10 to 49 land on 0
// to 39, and rows 40 to 49 are uncovered and noted for painting and erasing. The window's widget
// must exist. Child widgets move only on request, and those that are windows of their own stay
// put.
void TWindowBridge::ScrollClient(int dx, int dy, const QRect& area, bool moveChildren) {
  QWidget* client = Client();
  if (moveChildren) {
    for (QWidget* child : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!child->isWindow()) {
        child->move(child->pos() + QPoint(dx, dy));
      }
    }
  }
  const QRect moved = area.translated(dx, dy);
  const QRegion uncovered = QRegion(area) - QRegion(moved);
  // This comes before the pending regions are worked out, because RetainedImage may build a new
  // picture and mark the whole client as pending.
  if (QImage* image = RetainedImage()) {
    // Source and target overlap in the same image, so the pixels are copied out before they are
    // drawn back.
    const QImage part = image->copy(area);
    QPainter painter(image);
    painter.setClipRect(area);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(moved.topLeft(), part);
  }
  // What was still to be painted in the area moves with its pixels.
  const QRegion pendingInside = (pendingUpdate_ & area).translated(dx, dy) & area;
  const QRegion eraseInside = (pendingErase_ & area).translated(dx, dy) & area;
  pendingUpdate_ = (pendingUpdate_ - QRegion(area)) | pendingInside | uncovered;
  pendingErase_ = (pendingErase_ - QRegion(area)) | eraseInside | uncovered;
  // The whole area is shown anew, not just the uncovered strip. A window without a retained image
  // has no pixels to move and repaints all of it.
  client->update(area);
}

// Answers null for a window that keeps no image. When the client's size has changed, the old
// picture is dropped rather than copied: the new one starts in the background colour and
// everything is pending, so the next Paint fills it. Every user of the picture comes through here
// and so gets one that matches the client.
QImage* TWindowBridge::RetainedImage() {
  if (!window_.RetainsImage() || window_.GetWidget() == nullptr) {
    return nullptr;
  }
  QWidget* client = Client();
  if (retained_.size() != client->size()) {
    // A QImage with an empty side cannot be painted on, hence at least 1 by 1.
    retained_ = QImage(client->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    retained_.fill(client->palette().color(client->backgroundRole()));
    pendingUpdate_ |= QRegion(client->rect());
    pendingErase_ |= QRegion(client->rect());
    client->update();
  }
  return &retained_;
}

void TWindowBridge::ShowRetained() {
  if (window_.GetWidget() != nullptr) {
    Client()->update();
  }
}

void TWindowBridge::ScrollBarAction(bool vertical, uint32_t code, int position) {
  const auto thumb = static_cast<uint32_t>(position);
  // No toolkit event is waiting for a decision here, so the answer of WantsDefault is not used.
  window_.WantsDefault([&] {
    if (vertical) {
      window_.EvVScroll(code, thumb, nullptr);
    } else {
      window_.EvHScroll(code, thumb, nullptr);
    }
  });
}

// Only takes notes; asking the widget for the repaint is up to the caller. With erase false, an
// erase noted earlier for the same region stays in force.
void TWindowBridge::NoteInvalid(const QRegion& region, bool erase) {
  pendingUpdate_ |= region;
  if (erase) {
    pendingErase_ |= region;
  }
}

bool TWindowBridge::eventFilter(QObject* watched, QEvent* event) {
  QWidget* widget = window_.GetWidget();
  // What the widget's own handling of a re-sent event does passes too, but for a close (an MDI child's title-bar
  // button): the frame would pass it on to its client window and close that alone.
  if ((passThrough_ && event->type() != QEvent::Close) || widget == nullptr ||
      (watched != widget && watched != viewport_.data())) {
    return false;
  }
  bool consumed = false;
  ui_runtime::Guarded([&] {
    // The mouse is taken from the widget and its viewport alike. After this switch the viewport
    // matters only where it is the client area.
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
        consumed = Mouse(watched, event);
        return;
      default:
        break;
    }
    if (watched != widget) {
      if (scrolling_ && watched == viewport_.data()) {
        ClientEvent(event, consumed);
      }
      return;
    }
    switch (event->type()) {
      case QEvent::Close:
        // The user asked to close the window through its frame: the window decides, once this event is over.
        event->ignore();
        // The bridge is the context of the queued call, so the call is dropped if the bridge has
        // gone by then. It runs outside the Guarded around this switch and needs its own.
        QMetaObject::invokeMethod(
            this, [this] { ui_runtime::Guarded([this] { window_.EvSysCommand(SC_CLOSE, {}); }); },
            Qt::QueuedConnection);
        consumed = true;
        break;
      case QEvent::Resize:
        // For a scrolling window the viewport's own Resize event reports the client size; the
        // outer widget then reports only its position record.
        if (!scrolling_) {
          ClientEvent(event, consumed);
        }
        [[fallthrough]];
      case QEvent::Move: {
        // A move and a resize both fill in place and size, and the flag tells which half to
        // ignore: SWP_NOSIZE after a move, SWP_NOMOVE after a resize.
        const QPoint place = widget->isWindow() ? widget->frameGeometry().topLeft() : widget->pos();
        const WINDOWPOS position{window_.GetHandle(),
                                 nullptr,
                                 place.x(),
                                 place.y(),
                                 widget->width(),
                                 widget->height(),
                                 event->type() == QEvent::Move ? SWP_NOSIZE : SWP_NOMOVE};
        window_.WantsDefault([&] { window_.EvWindowPosChanged(position); });
        break;
      }
      case QEvent::WindowStateChange: {
        const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        // The order matters: a window minimized while maximized can carry both states and has to
        // count as minimized. SC_RESTORE needs an earlier minimized or maximized state, so going
        // from normal to full screen reports nothing.
        const uint32_t command = widget->isMinimized()                                    ? SC_MINIMIZE
                                 : widget->isMaximized()                                  ? SC_MAXIMIZE
                                 : (before & (Qt::WindowMinimized | Qt::WindowMaximized)) ? SC_RESTORE
                                                                                          : 0;
        if (command != 0) {
          window_.FrameChangedState(command);
        }
        break;
      }
      case QEvent::KeyPress:
        consumed = KeyPress(event);
        break;
      case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        consumed = !window_.WantsDefault([&] { window_.EvKeyUp(VirtualKeyFromQt(key->key()), 1, 0); });
        break;
      }
      case QEvent::FocusIn:
        window_.WantsDefault([&] { window_.EvSetFocus(nullptr); });
        break;
      case QEvent::FocusOut:
        window_.WantsDefault([&] { window_.EvKillFocus(nullptr); });
        break;
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate:
        // The toolkit passes a window's activation on to each of its widgets; it is the top-level window's alone.
        if (widget->isWindow()) {
          const uint32_t active = event->type() == QEvent::WindowActivate ? WA_ACTIVE : WA_INACTIVE;
          window_.WantsDefault([&] { window_.EvActivate(active, widget->isMinimized(), nullptr); });
        }
        break;
      case QEvent::Paint:
        if (!scrolling_) {
          ClientEvent(event, consumed);
        }
        break;
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        // Qt delivers a drop only where the drag was accepted, so both the enter and the move are
        // accepted as soon as there is at least one local file.
        if (acceptsFiles_ && !DroppedFiles(drag->mimeData()).empty()) {
          drag->acceptProposedAction();
          consumed = true;
        }
        break;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        std::vector<std::string> files = DroppedFiles(drop->mimeData());
        if (acceptsFiles_ && !files.empty()) {
          drop->acceptProposedAction();
          const QPoint p = drop->position().toPoint();
          // The point is relative to the widget, and the last argument tells whether it lies
          // inside it. The files are moved into info, so the list must not be read afterwards.
          TDropInfo info(std::move(files), ToPoint(p), widget->rect().contains(p));
          window_.WantsDefault([&] { window_.EvDropFiles(info); });
          consumed = true;
        }
        break;
      }
      default:
        break;
    }
  });
  return consumed;
}

void TWindowBridge::ClientEvent(QEvent* event, bool& consumed) {
  QWidget* widget = window_.GetWidget();
  if (event->type() == QEvent::Paint) {
    consumed = Paint(event);
  } else if (event->type() == QEvent::Resize) {
    // Called for its effect: the picture has the new size, with all of it pending, before EvSize
    // runs.
    RetainedImage();
    const QSize size = static_cast<QResizeEvent*>(event)->size();
    const uint32_t kind =
        widget->isMinimized() ? SIZE_MINIMIZED : (widget->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED);
    window_.WantsDefault([&] { window_.EvSize(kind, {size.width(), size.height()}); });
  }
}

// Hands a copy of the event to the widget for its own handling. sendEvent passes through this same
// filter again, and without passThrough_ the event would come back to Mouse without end. The reset
// sits in a destructor so that an exception also clears the flag.
void TWindowBridge::Resend(QObject* watched, QEvent* event) {
  const std::unique_ptr<QEvent> copy(event->clone());
  passThrough_ = true;
  // The widget's own handling may end the window, and this bridge with it (a double click that closes a dialog).
  struct TReset {
    QPointer<TWindowBridge> bridge;
    ~TReset() {
      if (bridge != nullptr) {
        bridge->passThrough_ = false;
      }
    }
  } reset{this};
  QCoreApplication::sendEvent(watched, copy.get());
}

bool TWindowBridge::Mouse(QObject* watched, QEvent* event) {
  QWidget* widget = window_.GetWidget();
  // SizeDrag reads its event as a QMouseEvent, so a wheel event must not get there.
  if (watched == widget && event->type() != QEvent::Wheel && SizeDrag(event)) {
    return true;
  }
  // The widget's own handling goes to WantsDefault as a call to make if the window wants it. The
  // results below are therefore always true: letting the event through as well would handle it
  // twice.
  auto runDefault = [this, watched, event] { Resend(watched, event); };
  if (event->type() == QEvent::Wheel) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const uint32_t keys = ModKeysFromQt(wheel->modifiers(), wheel->buttons());
    // Unlike the button and move handlers, this one gets the point in screen coordinates.
    window_.WantsDefault(
        [&] { window_.EvMouseWheel(keys, wheel->angleDelta().y(), ToPoint(wheel->globalPosition().toPoint())); },
        runDefault);
    return true;
  }
  const auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint global = mouse_state::Clamp(mouse->globalPosition().toPoint());
  mouse_state::NoteCursor(global);
  QPoint local = mouse->position().toPoint();
  // While the cursor is confined, the event's own position may lie outside the allowed area, so
  // the local point is derived again from the clamped one.
  if (mouse_state::IsConfined()) {
    local = static_cast<QWidget*>(watched)->mapFromGlobal(global);
  }
  // Handlers expect client coordinates. With a viewport at (2, 2) in its widget, a point (10, 10)
  // on a scrolling window's outer widget becomes (8, 8); on the viewport of any other scroll area
  // it becomes (12, 12).
  if (scrolling_ && watched != viewport_.data()) {
    local = viewport_->mapFrom(widget, local);
  } else if (!scrolling_ && watched != widget) {
    local = static_cast<QWidget*>(watched)->mapTo(widget, local);
  }
  const TPoint point = ToPoint(local);
  const uint32_t keys = ModKeysOf(mouse);
  const bool left = mouse->button() == Qt::LeftButton;
  const bool right = mouse->button() == Qt::RightButton;
  // The window sets its cursor before it sees the move, but not while the mouse is captured.
  if (event->type() == QEvent::MouseMove && GetCapture() == nullptr) {
    window_.WantsDefault([&] { window_.EvSetCursor(window_.GetHandle(), HTCLIENT, WM_MOUSEMOVE); });
  }
  window_.WantsDefault(
      [&] {
        switch (event->type()) {
          case QEvent::MouseButtonPress:
            if (left) {
              window_.EvLButtonDown(keys, point);
            } else if (right) {
              window_.EvRButtonDown(keys, point);
            } else {
              // Buttons without a handler of their own are left to the widget's own handling.
              window_.DefaultProcessing();
            }
            break;
          case QEvent::MouseButtonRelease:
            if (left) {
              window_.EvLButtonUp(keys, point);
            } else if (right) {
              window_.EvRButtonUp(keys, point);
            } else {
              window_.DefaultProcessing();
            }
            break;
          case QEvent::MouseButtonDblClick:
            if (left) {
              window_.EvLButtonDblClk(keys, point);
            } else {
              window_.DefaultProcessing();
            }
            break;
          default:
            window_.EvMouseMove(keys, point);
            break;
        }
      },
      runDefault);
  // The handlers may have ended the window and this bridge with it, so from here on only locals
  // and the event are used, no members.
  mouse_state::MouseHandled(event->type() == QEvent::MouseButtonRelease && left,
                            event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton) == 0);
  return true;
}

// Lets the user size a top-level window by a bottom-right corner that the window itself reports
// through EvNCHitTest. True means the event belongs to the drag and the window's mouse handlers do
// not see it. A window whose minimum and maximum size are equal is left out.
bool TWindowBridge::SizeDrag(QEvent* event) {
  QWidget* widget = window_.GetWidget();
  const auto* mouse = static_cast<QMouseEvent*>(event);
  if (!widget->isWindow() || widget->minimumSize() == widget->maximumSize()) {
    return false;
  }
  const QPoint global = mouse->globalPosition().toPoint();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (mouse->button() != Qt::LeftButton || window_.EvNCHitTest(ToPoint(global)) != HTBOTTOMRIGHT) {
        return false;
      }
      dragging_ = true;
      dragStart_ = global;
      dragStartSize_ = widget->size();
      return true;
    case QEvent::MouseMove:
      if (dragging_) {
        // The size is worked out from the start of the drag, not from the last move, so limits hit
        // on the way add no drift. Started at 400 by 300, a mouse 20 right and 10 up gives 420 by
        // 290.
        const QPoint moved = global - dragStart_;
        widget->resize(dragStartSize_ + QSize(moved.x(), moved.y()));
        return true;
      }
      if (mouse->buttons() == Qt::NoButton) {
        const bool corner = window_.EvNCHitTest(ToPoint(global)) == HTBOTTOMRIGHT;
        if (corner) {
          widget->setCursor(Qt::SizeFDiagCursor);
        } else if (sizeCursor_) {
          // sizeCursor_ records that the corner cursor was set here, so a cursor set by others is
          // not removed.
          widget->unsetCursor();
        }
        sizeCursor_ = corner;
      }
      return false;
    case QEvent::MouseButtonRelease:
      if (dragging_ && mouse->button() == Qt::LeftButton) {
        dragging_ = false;
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Without a retained image the window paints straight to the client, and the event is consumed
// unless the window wants the default. With one, only the pending part is painted into the
// picture, and the requested region is then copied from it to the screen.
bool TWindowBridge::Paint(QEvent* event) {
  const QRegion region = static_cast<QPaintEvent*>(event)->region();
  QWidget* client = Client();
  QImage* image = RetainedImage();
  if (image == nullptr) {
    // A part of the region that was never noted was requested by the toolkit itself, so its old
    // pixels cannot be relied on and it needs erasing too.
    const bool erase = !(region - pendingUpdate_).isEmpty() || region.intersects(pendingErase_);
    // The region is cleared before EvPaint runs, so anything the handler invalidates stays noted
    // for the next paint.
    pendingUpdate_ -= region;
    pendingErase_ -= region;
    const TPaintScope scope({window_.GetWidget(), region, erase, client});
    return !window_.WantsDefault([&] { window_.EvPaint(); });
  }
  // A retaining window paints into its picture what is to be painted, and shows the picture.
  const QRegion todo = pendingUpdate_ & region;
  if (!todo.isEmpty()) {
    const bool erase = todo.intersects(pendingErase_);
    pendingUpdate_ -= todo;
    pendingErase_ -= todo;
    {
      // The inner block ends this painter before EvPaint, because only one painter at a time can
      // be active on an image.
      QPainter background(image);
      background.setClipRegion(todo);
      background.fillRect(image->rect(), client->palette().color(client->backgroundRole()));
    }
    const TPaintScope scope({window_.GetWidget(), todo, erase, image});
    window_.WantsDefault([&] { window_.EvPaint(); });
  }
  QPainter painter(client);
  painter.setClipRegion(region);
  painter.drawImage(0, 0, *image);
  return true;
}

bool TWindowBridge::KeyPress(QEvent* event) {
  const auto* key = static_cast<QKeyEvent*>(event);
  // F1 becomes a help request and is consumed, without EvKeyDown or EvChar.
  if (key->key() == Qt::Key_F1) {
    THelpInfo info;
    info.iCtrlId = FocusedControlId(window_.GetWidget());
    info.hItemHandle = window_.GetHandle();
    window_.WantsDefault([&] { window_.EvHelp(info); });
    return true;
  }
  const uint32_t virtualKey = VirtualKeyFromQt(key->key());
  // A key the window handles here produces no character. Otherwise a printable key goes on to
  // EvChar: "a" arrives there as 97. Enter, Escape and the like, and texts of more than one QChar,
  // are left to the widget.
  if (!window_.WantsDefault([&] { window_.EvKeyDown(virtualKey, 1, 0); })) {
    return true;
  }
  const QString text = key->text();
  if (text.size() == 1 && text.at(0).isPrint()) {
    return !window_.WantsDefault([&] { window_.EvChar(text.at(0).unicode(), 1, 0); });
  }
  return false;
}

// Offers Alt plus a character first to the menu bar, then as WM_SYSCHAR to PreProcessMsg of each
// window from the focus outwards, and last as SC_KEYMENU. The first taker ends the search with
// true; false means nobody wanted it, or that the focus belongs to no window object.
bool TWindowBridge::DeliverSysChar(QWidget* focus, uint32_t character) {
  TWindow* start = focus != nullptr ? TWindow::WindowOfWidget(focus) : nullptr;
  if (start == nullptr) {
    return false;
  }
  // The frame's menu letters come before the mnemonics of the windows inside it (a session's page): Alt and the
  // letter of a menu title opens that menu, whichever control of an MDI child has the focus. An open pop-up menu
  // takes the keys itself.
  if (QApplication::activePopupWidget() == nullptr && OpenMenuBarTitle(*focus, character)) {
    return true;
  }
  MSG msg{ui_runtime::HandleOfWidget(focus), WM_SYSCHAR, character, MAKELPARAM(1, KF_ALTDOWN)};
  // This round follows the parents to the end of the chain, while the SC_KEYMENU round below stops
  // at the first top-level window.
  for (TWindow* w = start; w != nullptr; w = w->GetParent()) {
    if (w->PreProcessMsg(msg)) {
      return true;
    }
  }
  for (TWindow* w = start; w != nullptr && w->GetWidget() != nullptr; w = w->GetParent()) {
    if (!w->WantsDefault([&] { w->EvSysCommand(SC_KEYMENU, {static_cast<int>(character), 0}); })) {
      return true;
    }
    if (w->GetWidget()->isWindow()) {
      break;
    }
  }
  return false;
}
