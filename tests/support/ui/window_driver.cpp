/*
 * Plays a user's mouse and scroll bar actions on one window and reads back its cursor, pictures
 * and bar state. Mouse calls take client coordinates, which are mapped to the screen to find the
 * receiving widget and then into that widget. Press, Release and MoveUp keep buttons_ up to date,
 * and later events report it as the buttons held, so a drag is Press, Move, Release on the same
 * driver. Input is delivered directly, then waiting messages are pumped, so its effects can be
 * checked on return.
 */
#include "tests/support/ui/window_driver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include "platform/ui/qt/gdi_qt.h"
#include "platform/ui/qt/mouse_state.h"
#include "platform/ui/qt/scrolling_widget.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/qt/widget_properties.h"
#include "platform/ui/qt/window_bridge.h"
#include "platform/ui/scroller.h"
#include "platform/ui/window.h"

namespace {

Qt::KeyboardModifiers ModifiersOf(uint32_t modifiers) {
  Qt::KeyboardModifiers qt;
  qt.setFlag(Qt::ShiftModifier, (modifiers & MK_SHIFT) != 0);
  qt.setFlag(Qt::ControlModifier, (modifiers & MK_CONTROL) != 0);
  return qt;
}

QWidget* ClientOf(const TWindow& window) {
  return ClientArea(window.GetWidget());
}

// The widget the system gives a mouse message at a screen point: the one that has the mouse captured, else the
// one under the point.
QWidget* Receiver(const QPoint& global) {
  // The grabber comes first so that a drag leaving the window still reaches the widget that
  // captured the mouse.
  if (QWidget* grabber = QWidget::mouseGrabber()) {
    return grabber;
  }
  return QApplication::widgetAt(global);
}

}  // namespace

// The auto-scroll timer is off while the driver lives, so scrolling advances when AutoScrollPass
// is called and not with the clock. The window must outlive the driver, which keeps a reference to
// it.
TWindowDriver::TWindowDriver(TWindow& window) : window_(window) {
  mouse_state::SetAutoScrollTimer(false);
  if (QWidget* widget = window.GetWidget()) {
    // Without a mouse grab, Receiver finds widgets by screen position, which needs the window
    // shown. Pumping lets the events of showing it be handled first.
    widget->window()->show();
    ui_runtime::PumpWaitingMessages();
  }
}

TWindowDriver::~TWindowDriver() {
  // The timer is switched on whatever its state was before, so drivers should not overlap in time.
  mouse_state::SetAutoScrollTimer(true);
}

// With the client at screen (100, 50), point (10, 20) becomes (110, 70), and a receiver whose
// corner is at (105, 60) gets (5, 10). When no widget is there, nothing is sent and no failure is
// reported.
void TWindowDriver::Send(int type, TPoint point, int button, uint32_t modifiers) {
  QWidget* client = ClientOf(window_);
  const QPoint global = client->mapToGlobal(QPoint(point.x, point.y));
  QWidget* receiver = Receiver(global);
  if (receiver == nullptr) {
    return;
  }
  QMouseEvent event(static_cast<QEvent::Type>(type), QPointF(receiver->mapFromGlobal(global)), QPointF(global),
                    static_cast<Qt::MouseButton>(button), Qt::MouseButtons(buttons_), ModifiersOf(modifiers));
  QApplication::sendEvent(receiver, &event);
  ui_runtime::PumpWaitingMessages();
}

void TWindowDriver::Press(TPoint point, uint32_t modifiers, bool right) {
  const Qt::MouseButton button = right ? Qt::RightButton : Qt::LeftButton;
  // The button is added before sending because Qt's press event lists the pressed button among
  // those held. Release removes it first for the same reason.
  buttons_ |= button;
  Send(QEvent::MouseButtonPress, point, button, modifiers);
}

void TWindowDriver::Move(TPoint point, uint32_t modifiers) {
  Send(QEvent::MouseMove, point, Qt::NoButton, modifiers);
}

void TWindowDriver::MoveUp(TPoint point) {
  // Forgets the held buttons without sending a release, so the window sees a move with no button
  // down although it may still be dragging.
  buttons_ = 0;
  Send(QEvent::MouseMove, point, Qt::NoButton, 0);
}

void TWindowDriver::Release(TPoint point, uint32_t modifiers, bool right) {
  const Qt::MouseButton button = right ? Qt::RightButton : Qt::LeftButton;
  buttons_ &= ~button;
  Send(QEvent::MouseButtonRelease, point, button, modifiers);
}

// The delta is Qt's vertical angle delta, where 120 is one notch of a common wheel and positive
// values turn away from the user.
void TWindowDriver::Wheel(TPoint point, int delta) {
  QWidget* client = ClientOf(window_);
  const QPoint global = client->mapToGlobal(QPoint(point.x, point.y));
  QWidget* receiver = Receiver(global);
  if (receiver == nullptr) {
    return;
  }
  QWheelEvent event(QPointF(receiver->mapFromGlobal(global)), QPointF(global), QPoint(), QPoint(0, delta),
                    Qt::MouseButtons(buttons_), Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(receiver, &event);
  ui_runtime::PumpWaitingMessages();
}

bool TWindowDriver::AutoScrollPass() {
  const bool ran = mouse_state::RunAutoScrollPass();
  ui_runtime::PumpWaitingMessages();
  return ran;
}

std::string TWindowDriver::Cursor() const {
  const QVariant name = ClientOf(window_)->property(kCursorProperty);
  return name.isValid() ? ui_runtime::FromQt(name.toString()) : std::string("arrow");
}

TBitmap TWindowDriver::RetainedImage() const {
  TWindowBridge* bridge = TWindowBridge::Of(window_);
  const QImage* image = bridge != nullptr ? bridge->RetainedImage() : nullptr;
  if (image == nullptr) {
    // ADD_FAILURE does not end the test, so a 1 x 1 bitmap is returned to let the caller go on.
    ADD_FAILURE() << "the window keeps no picture of its client area";
    return TBitmap(1, 1);
  }
  return TGdiQt::MakeBitmap(*image);
}

// Paints the client area afresh, whereas RetainedImage reads the picture the window already keeps.
TBitmap TWindowDriver::Grab() const {
  return TGdiQt::MakeBitmap(ClientOf(window_)->grab().toImage());
}

// A window without scroll bars fails the test and gives null. The callers check for it, and the
// readers among them then answer 0 or false.
QScrollBar* TWindowDriver::Bar(int bar) const {
  auto* scrolling = dynamic_cast<TScrollingWidget*>(window_.GetWidget());
  if (scrolling == nullptr) {
    ADD_FAILURE() << "the window has no scroll bars";
    return nullptr;
  }
  return scrolling->Bar(bar);
}

void TWindowDriver::ScrollBar(int bar, uint32_t code) {
  // The index is the Windows scroll code: 2 pages back and 7 goes to the end. The thumb codes 4
  // and 5 do nothing here, since DragThumb and ReleaseThumb play them. Codes from 8 up are
  // ignored.
  static const QAbstractSlider::SliderAction kActions[] = {
      QAbstractSlider::SliderSingleStepSub, QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderPageStepSub,
      QAbstractSlider::SliderPageStepAdd,   QAbstractSlider::SliderNoAction,      QAbstractSlider::SliderNoAction,
      QAbstractSlider::SliderToMinimum,     QAbstractSlider::SliderToMaximum};
  if (QScrollBar* scrollBar = Bar(bar); scrollBar != nullptr && code < std::size(kActions)) {
    scrollBar->triggerAction(kActions[code]);
    ui_runtime::PumpWaitingMessages();
  }
}

void TWindowDriver::DragThumb(int bar, int position) {
  if (QScrollBar* scrollBar = Bar(bar)) {
    // The slider must be down before it moves, or Qt does not report the move as a drag. It stays
    // down until ReleaseThumb.
    scrollBar->setSliderDown(true);
    scrollBar->setSliderPosition(position);
    ui_runtime::PumpWaitingMessages();
  }
}

void TWindowDriver::ReleaseThumb(int bar) {
  if (QScrollBar* scrollBar = Bar(bar)) {
    scrollBar->setSliderDown(false);
    ui_runtime::PumpWaitingMessages();
  }
}

int TWindowDriver::Thumb(int bar) const {
  const QScrollBar* scrollBar = Bar(bar);
  // The slider position is where the thumb stands. It can differ from the value BarPosition reads
  // during a drag when the bar has tracking off.
  return scrollBar != nullptr ? scrollBar->sliderPosition() : 0;
}

int TWindowDriver::BarPosition(int bar) const {
  const QScrollBar* scrollBar = Bar(bar);
  return scrollBar != nullptr ? scrollBar->value() : 0;
}

int TWindowDriver::BarMaximum(int bar) const {
  const QScrollBar* scrollBar = Bar(bar);
  return scrollBar != nullptr ? scrollBar->maximum() : 0;
}

bool TWindowDriver::BarShown(int bar) const {
  const QScrollBar* scrollBar = Bar(bar);
  return scrollBar != nullptr && scrollBar->isVisible();
}
