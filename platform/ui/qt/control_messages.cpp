/*
 * Answers window messages for a Qt widget by turning them into calls on the widget itself.
 * DefControlProc chooses the step by message: SelectText and SendClick act on the widget, while
 * ControlDlgCode only reads it. SetControlFont leaves the logical font's bytes in a dynamic
 * property of the widget and ControlFont rebuilds the font from them, so the record lives and dies
 * with the widget. WidgetClassName and WidgetStyle derive their answers from the template style
 * kept on the widget and from its present state.
 */
#include "platform/ui/qt/control_messages.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QVariant>

#include "platform/ui/dialog_template.h"
#include "platform/ui/qt/control_widgets.h"
#include "platform/ui/qt/gdi_qt.h"
#include "platform/ui/win_values.h"
#include "platform/ui/window.h"

namespace {

constexpr const char* kFontProperty = "orbalux.font";

// A negative start removes the selection, and a negative end means the end of the text, so 0 and
// -1 select everything. Widgets other than the two edit kinds are left alone.
void SelectText(QWidget* widget, int start, int end) {
  if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    if (start < 0) {
      line->deselect();
      return;
    }
    const int last = end < 0 ? static_cast<int>(line->text().size()) : end;
    // Qt takes a start and a length, not an end: in "hello", start 1 and end -1 give last 5 and a
    // length of 4.
    line->setSelection(start, last - start);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
    QTextCursor cursor = plain->textCursor();
    if (start < 0) {
      cursor.clearSelection();
    } else {
      const int length = static_cast<int>(plain->toPlainText().size());
      // Positions are cut to the text's length because QTextCursor refuses one beyond the end. The
      // first call drops the anchor at the start, and the second moves only the cursor, which
      // selects what lies between.
      cursor.setPosition(std::min(start, length));
      cursor.setPosition(end < 0 ? length : std::min(end, length), QTextCursor::KeepAnchor);
    }
    // textCursor() returned a copy, so the edit changes only when the cursor is handed back.
    plain->setTextCursor(cursor);
  }
}

// A press or release of the left button at a client point, delivered as the mouse would deliver it: a press gives
// the focus to a control that takes it by clicks, and a button takes a click anywhere in its rectangle, as the
// system's buttons do.
void SendClick(QWidget* widget, bool press, WPARAM keys, LPARAM point) {
  const QPointF local(GET_X_LPARAM(point), GET_Y_LPARAM(point));
  if (press && widget->isEnabled() && (widget->focusPolicy() & Qt::ClickFocus) != 0) {
    widget->setFocus(Qt::MouseFocusReason);
  }
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    if (press) {
      button->setDown(true);
    } else if (button->isDown()) {
      button->setDown(false);
      if (button->rect().contains(local.toPoint())) {
        button->click();
      }
    }
    return;
  }
  const Qt::KeyboardModifiers modifiers = ((keys & MK_SHIFT) != 0 ? Qt::ShiftModifier : Qt::NoModifier) |
                                          ((keys & MK_CONTROL) != 0 ? Qt::ControlModifier : Qt::NoModifier);
  // Qt's buttons argument is the state after the event, hence no button on a release, while the
  // button that caused the event is the left one both times.
  QMouseEvent event(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, local, widget->mapToGlobal(local),
                    Qt::LeftButton, press ? Qt::LeftButton : Qt::NoButton, modifiers);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

TResult DefControlProc(QWidget* widget, uint32_t message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETREDRAW:
      widget->setUpdatesEnabled(wParam != 0);
      return 0;
    case WM_SETFONT:
      // wParam carries a pointer to a TFont, not a handle; with 0 the widget keeps the font it
      // has.
      if (wParam != 0) {
        SetControlFont(widget, *reinterpret_cast<const TFont*>(wParam), lParam != 0);
      }
      return 0;
    case WM_GETDLGCODE:
      return ControlDlgCode(widget);
    case EM_SETSEL:
      // The step through intptr_t makes wParam signed, so that a start of -1 reaches SelectText as
      // a negative number.
      SelectText(widget, static_cast<int>(static_cast<intptr_t>(wParam)), static_cast<int>(lParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      SendClick(widget, message == WM_LBUTTONDOWN, wParam, lParam);
      return 0;
    default:
      return 0;
  }
}

uint32_t ControlDlgCode(const QWidget* widget) {
  if (qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QPlainTextEdit*>(widget) != nullptr) {
    return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  }
  // Push and radio buttons are asked for before QAbstractButton, their base class, which would
  // otherwise catch them and lose their extra flags. Check boxes do end up there.
  if (const auto* push = qobject_cast<const QPushButton*>(widget)) {
    return DLGC_BUTTON | (push->isDefault() ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
  }
  if (qobject_cast<const QRadioButton*>(widget) != nullptr) {
    return DLGC_BUTTON | DLGC_RADIOBUTTON;
  }
  if (qobject_cast<const QAbstractButton*>(widget) != nullptr) {
    return DLGC_BUTTON;
  }
  if (qobject_cast<const QLabel*>(widget) != nullptr) {
    return DLGC_STATIC;
  }
  if (qobject_cast<const QComboBox*>(widget) != nullptr || qobject_cast<const QAbstractItemView*>(widget) != nullptr) {
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
  }
  return 0;
}

void SetControlFont(QWidget* widget, const TFont& font, bool redraw) {
  // Qt hands a widget's font on to its children; the system's does not.
  for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    QFont own = child->font();
    // Marking every attribute as set by the child itself stops Qt from merging the parent's font
    // into it. This has to happen before the widget's own setFont below.
    own.setResolveMask(QFont::AllPropertiesResolved);
    child->setFont(own);
  }
  widget->setFont(TGdiQt::Font(font));
  const std::array<uint8_t, kLogFontSize> bytes = LogFontToBytes(font.GetObject());
  widget->setProperty(kFontProperty, QByteArray(reinterpret_cast<const char*>(bytes.data()), kLogFontSize));
  if (redraw) {
    widget->update();
  }
}

TFont ControlFont(const QWidget* widget) {
  const QByteArray bytes = widget->property(kFontProperty).toByteArray();
  // A widget that was never given a font has no such property, which reads as an empty array and
  // fails the size test.
  if (bytes.size() != static_cast<qsizetype>(kLogFontSize)) {
    return TFont::Stock(ANSI_VAR_FONT);
  }
  return TFont(LogFontFromBytes(reinterpret_cast<const uint8_t*>(bytes.constData())));
}

std::string WidgetClassName(const QWidget* widget) {
  switch (StyleOf(widget) & kKindMask) {
    case kStatic:
    case kIcon:
      return "Static";
    case kEdit:
      return "Edit";
    case kPushButton:
    case kDefPushButton:
    case kCheckBox:
    case kRadioButton:
    case kGroupBox:
      return "Button";
    case kComboBox:
      return "ComboBox";
    case kListBox:
    case kCheckList:
      return "ListBox";
    case kListView:
      return "SysListView32";
    case kTreeView:
      return "SysTreeView32";
    case kUpDown:
      return "msctls_updown32";
    case kGauge:
      return "msctls_progress32";
    default:
      break;
  }
  if (const TWindow* window = TWindow::OwnWindowOf(widget)) {
    return window->GetClassName();
  }
  return qobject_cast<const QLineEdit*>(widget) != nullptr ? "Edit" : "";
}

uint32_t WidgetStyle(const QWidget* widget) {
  uint32_t style = widget->isWindow() ? WS_POPUP | WS_CAPTION : WS_CHILD;
  // A control in a dialog not yet shown is not visible to Qt, but not hidden either; it counts as
  // WS_VISIBLE. A top-level window has to be really on screen.
  style |= widget->isVisible() || (!widget->isHidden() && !widget->isWindow()) ? WS_VISIBLE : 0;
  style |= widget->isEnabled() ? 0 : WS_DISABLED;
  style |= (widget->focusPolicy() & Qt::TabFocus) != 0 && !widget->isWindow() ? WS_TABSTOP : 0;
  const uint32_t templateStyle = StyleOf(widget);
  if ((templateStyle & kKindMask) == kStatic && (templateStyle & kNoPrefix) != 0) {
    style |= SS_NOPREFIX;
  }
  return style;
}
