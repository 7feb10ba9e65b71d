/*
 * Builds a window of Qt widgets from a dialog template and runs it as a modal box, a modeless box
 * or a child page. Creation goes through MakeWidget, which turns the template's controls into
 * widgets and records them in Impl, and then PerformSetup, which wires them, runs EvInitDialog and
 * notes the anchored places. Later work relies on those records: lookups by id read byId, and
 * EvSize measures from the recorded places. Escape and the frame's close become IDCANCEL commands,
 * and Destroy drops the records and ends a modal dialog's loop.
 */
#include "platform/ui/dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialog>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QVariant>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/ui/modal_host.h"
#include "platform/ui/qt/control_messages.h"
#include "platform/ui/qt/control_widgets.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/qt/widget_properties.h"
#include "platform/ui/window_handles.h"

namespace {

// Decides which control a label's mnemonic may lead to: labels, group boxes, gauges and icons are
// passed over.
bool TakesFocus(uint32_t style) {
  const uint32_t kind = style & kKindMask;
  return kind != kStatic && kind != kGroupBox && kind != kGauge && kind != kIcon;
}

// Whether the widget lies in an MDI child other than the client's current one.
bool InInactiveChild(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (const auto* child = qobject_cast<const QMdiSubWindow*>(w)) {
      const QMdiArea* area = child->mdiArea();
      // The nearest enclosing MDI child decides. Without an area or a current child the answer is
      // false, so the focus may still move.
      return area != nullptr && area->currentSubWindow() != nullptr && area->currentSubWindow() != child;
    }
  }
  return false;
}

// A box opens centred over its owner's window (over the screen without one), kept inside the screen's work area.
void CentreOverOwner(QWidget& box, const TWindow* owner) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    return;
  }
  const QRect work = screen->availableGeometry();
  const TRect owned = owner != nullptr && owner->IsWindow() ? owner->GetWindowRect() : TRect{};
  // QRect's right and bottom are the last pixels inside, while TRect's lie one past them, hence
  // the + 1. An owner without a window, or with an empty rectangle, gives way to the work area.
  const TRect rect = owned.IsEmpty() ? TRect{work.left(), work.top(), work.right() + 1, work.bottom() + 1} : owned;
  const QPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  const QSize size = box.size();
  // With a work area 1920 wide from 0, a box 400 wide and an owner centred at x = 100, 100 - 200 =
  // -100 is raised to 0; the upper limit is 1520. The inner max keeps the upper limit from falling
  // below the lower one, which std::clamp requires, so a box wider than the area starts at its
  // left edge.
  const int x =
      std::clamp(centre.x() - size.width() / 2, work.left(), std::max(work.right() + 1 - size.width(), work.left()));
  const int y =
      std::clamp(centre.y() - size.height() / 2, work.top(), std::max(work.bottom() + 1 - size.height(), work.top()));
  // Placed by its client area: the frame the window manager adds goes round it.
  box.setGeometry(x, y, size.width(), size.height());
}

}  // namespace

// The control pointers lead into template_.controls, so that vector must not change while a window
// exists. The widgets are owned by the dialog's widget, not by these lists.
struct TDialog::Impl {
  // A control its template anchors to the right or bottom edge, with its place when the set-up ended.
  struct TAnchored {
    HWND control;
    uint32_t anchor;
    // In the dialog's client coordinates, as MoveWindow takes them.
    TRect start;
  };

  // Template controls in template order.
  std::vector<std::pair<const TControlTemplate*, QWidget*>> controls;
  std::map<int, QWidget*> byId;
  std::vector<TAnchored> anchored;
  TSize start;  // the client area's size when the set-up ended
};

TDialog::TDialog(TWindow* parent, const std::string& templateName)
    : TWindow(parent), template_(FindDialogTemplate(templateName)), impl_(std::make_unique<Impl>()) {
  SetCaption(template_.caption);
}

TDialog::~TDialog() = default;

int TDialog::Execute() {
  return GetModalHost().ExecuteDialog(*this);
}

void TDialog::Create() {
  TWindow::Create();
  // A modal dialog is not shown here, which is why CreateModal sets modal_ before calling Create.
  // The window may already be gone, if the set-up asked for Destroy.
  if (IsPopup() && !modal_ && IsWindow()) {
    ShowWindow(SW_SHOW);
  }
}

void TDialog::CreateModal() {
  modal_ = true;
  modalResult_ = 0;
  Create();
}

void TDialog::Destroy(int returnValue) {
  if (!IsWindow()) {
    return;
  }
  if (modal_) {
    // Stored before the base class acts, so the result is kept even when the destruction has to
    // wait for the set-up to end.
    modalResult_ = returnValue;
  }
  TWindow::Destroy(returnValue);
  if (IsWindow()) {
    return;  // asked for while the dialog is set up: it ends, and comes here again, once the set-up is over
  }
  // Cleared once the window is gone; from then on GetControlWidget answers null and GetDlgItemText
  // an empty string.
  impl_->controls.clear();
  impl_->byId.clear();
  impl_->anchored.clear();
  if (modal_) {
    ui_runtime::ExitLoop(static_cast<TWindow*>(this), returnValue);
  }
}

QWidget* TDialog::GetControlWidget(int id) const {
  auto found = impl_->byId.find(id);
  return found != impl_->byId.end() ? found->second : nullptr;
}

void TDialog::SetDlgItemText(int id, const std::string& text) {
  if (QWidget* widget = GetControlWidget(id)) {
    SetWidgetText(widget, text);
  }
}

std::string TDialog::GetDlgItemText(int id) const {
  const QWidget* widget = GetControlWidget(id);
  return widget != nullptr ? GetWidgetText(widget) : std::string();
}

const TResponseTable& TDialog::Table() {
  // Both handlers are virtual, so the member pointers reach a derived class's override without a
  // new table entry.
  static const TResponseTableFor<TDialog> table(TWindow::Table(),
                                                {Command(IDOK, &TDialog::CmOk), Command(IDCANCEL, &TDialog::CmCancel)});
  return table;
}

bool TDialog::EvInitDialog(HWND) {
  SetupWindow();
  return true;
}

void TDialog::CmOk() {
  CloseWindow(IDOK);
}

void TDialog::CmCancel() {
  // Ends the dialog directly, whereas CmOk goes through CloseWindow, where CanClose can refuse.
  Destroy(IDCANCEL);
}

void TDialog::EvClose() {
  // Sent as a command rather than calling CmCancel, so a derived class's own response to IDCANCEL
  // runs here as it does for the button.
  HandleMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
}

TResult TDialog::DefWindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_NEXTDLGCTL) {
    return TWindow::DefWindowProc(message, wParam, lParam);
  }
  const HWND focus = GetFocus();
  // A nonzero lParam makes wParam a handle; otherwise wParam tells the direction from the control
  // that has the focus now.
  const HWND target = lParam != 0 ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(GetHandle(), focus, wParam != 0);
  QWidget* control = target != nullptr ? ui_runtime::WidgetFromHandle(target) : nullptr;
  // The focus moves within the active window only: a dialog of another MDI child (one that is being placed, by
  // Tile or Cascade) would make its child active.
  if (control != nullptr && !InInactiveChild(control)) {
    control->setFocus(Qt::TabFocusReason);
    if ((ControlDlgCode(control) & DLGC_HASSETSEL) != 0) {
      // The range 0 to -1 stands for the whole text.
      DefControlProc(control, EM_SETSEL, 0, -1);
    }
  }
  return 0;
}

void TDialog::EvKeyDown(uint32_t key, uint32_t, uint32_t) {
  // A child page leaves Escape to the default processing, so the key does not close the page
  // itself.
  if (key == VK_ESCAPE && IsPopup()) {
    HandleMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
  } else {
    DefaultProcessing();
  }
}

bool TDialog::IsPopup() const {
  // Read afresh at each call, and creation, set-up and key handling all depend on it, so WS_CHILD
  // must be settled before Create and left alone afterwards.
  return (Attr.Style & WS_CHILD) == 0;
}

std::unique_ptr<QWidget> TDialog::MakeWidget(QWidget* parentWidget) {
  // A pop-up gets no Qt parent, so parentWidget matters to child pages alone; PerformSetup places
  // the pop-up over its owner instead.
  std::unique_ptr<QWidget> dialog = IsPopup() ? std::make_unique<QDialog>() : std::make_unique<QWidget>(parentWidget);
  if (!(template_.font == kDialogFont)) {
    dialog->setFont(QFont(ui_runtime::ToQt(MapFontFace(template_.font.face)), template_.font.points));
  }
  // Template rectangles are in dialog units, which depend on the font; the client area and the
  // controls must use the same units to fit together.
  const TSize units = GetFontBaseUnits(template_.font);
  const TRect client = MapDialogRect({0, 0, template_.size.cx, template_.size.cy}, units);
  if (IsPopup() && (Attr.Style & WS_THICKFRAME) != 0) {
    dialog->resize(client.Width(), client.Height());
    dialog->setMouseTracking(true);  // the size grip's cursor
  } else {
    dialog->setFixedSize(client.Width(), client.Height());
  }

  impl_->controls.clear();
  impl_->byId.clear();
  QButtonGroup* radios = nullptr;
  for (const TControlTemplate& control : template_.controls) {
    QWidget* widget = MakeControlWidget(control.style, control.text, dialog.get());
    widget->setProperty(kControlIdProperty, control.id);
    PlaceControlWidget(widget, control.style, MapDialogRect(control.rect, units));
    // A control with kGroup ends the running radio group, whatever its kind. For radio buttons A
    // (kGroup), B, C (kGroup), D, the groups are A with B and C with D; Qt would otherwise treat
    // all four, as siblings, as one exclusive set.
    if ((control.style & kGroup) != 0) {
      radios = nullptr;
    }
    if ((control.style & kKindMask) == kRadioButton) {
      if (radios == nullptr) {
        radios = new QButtonGroup(dialog.get());  // owned by the dialog
      }
      radios->addButton(static_cast<QAbstractButton*>(widget));
    }
    impl_->controls.emplace_back(&control, widget);
    // Controls with a negative id stay out of the lookup but are still wired, coloured and
    // anchored through the list. When an id occurs twice, the later control is the one found.
    if (control.id >= 0) {
      impl_->byId[control.id] = widget;
    }
  }
  // A label's mnemonic moves the focus to the next control of the tab order, as in the system's dialogs.
  for (size_t i = 0; i < impl_->controls.size(); ++i) {
    const TControlTemplate& control = *impl_->controls[i].first;
    if ((control.style & kKindMask) != kStatic || (control.style & kNoPrefix) != 0 ||
        control.text.find('&') == std::string::npos) {
      continue;
    }
    // For a label "&Name" followed by a gauge and an edit, the gauge is skipped and the edit
    // becomes the buddy. With no such control after it, the label gets none.
    for (size_t j = i + 1; j < impl_->controls.size(); ++j) {
      if (TakesFocus(impl_->controls[j].first->style)) {
        static_cast<QLabel*>(impl_->controls[i].second)->setBuddy(impl_->controls[j].second);
        break;
      }
    }
  }
  std::vector<QWidget*> widgets;
  for (const auto& [control, widget] : impl_->controls) {
    widgets.push_back(widget);
  }
  WidenTextControls(widgets, client.Width());
  return dialog;
}

void TDialog::PerformSetup() {
  for (const auto& [control, widget] : impl_->controls) {
    WireControl(widget, control->id, *this, ConnectionContext());
  }
  if (IsPopup()) {
    // Done before EvInitDialog, so a position chosen during the set-up is not overwritten.
    CentreOverOwner(*GetWidget(), GetParent());
  }
  // A Destroy asked for in here returns before clearing the lists while the window still stands,
  // so the loop below can go on using them.
  EvInitDialog(nullptr);
  for (const auto& [control, widget] : impl_->controls) {
    // Asked after EvInitDialog, so the colours can depend on what the set-up prepared.
    ApplyControlColor(widget, AskControlColor(control->id, ControlColorType(widget)));
  }
  // Last, so that controls moved or resized during the set-up keep their new places as the
  // starting ones.
  RecordAnchors();
}

void TDialog::RecordAnchors() {
  impl_->anchored.clear();
  const TRect client = GetClientRect();
  impl_->start = TSize{client.Width(), client.Height()};
  for (const auto& [control, widget] : impl_->controls) {
    if (control->anchor == kAnchorTopLeft) {
      continue;
    }
    const HWND handle = ui_runtime::HandleOfWidget(widget);
    const TRect rect = ::GetWindowRect(handle);
    // GetWindowRect answers screen coordinates; the corner is converted and the size carried over
    // unchanged.
    TPoint corner{rect.left, rect.top};
    ScreenToClient(corner);
    impl_->anchored.push_back(
        {handle, control->anchor, {corner.x, corner.y, corner.x + rect.Width(), corner.y + rect.Height()}});
  }
}

void TDialog::EvSize(uint32_t sizeType, const TSize& size) {
  TWindow::EvSize(sizeType, size);
  // Until RecordAnchors has run the list is empty, so size changes during the set-up move nothing.
  if (sizeType == SIZE_MINIMIZED || impl_->anchored.empty()) {
    return;
  }
  // Measured from the starting size, not the previous one, so repeated resizing adds up no error
  // and returning to that size restores the layout. Growing from 200 x 100 to 260 x 130 gives dx =
  // 60 and dy = 30: a control anchored right and bottom moves by 60 and 30, while one anchored
  // left and right stays at its left and widens by 60.
  const int dx = size.cx - impl_->start.cx;
  const int dy = size.cy - impl_->start.cy;
  for (const Impl::TAnchored& anchored : impl_->anchored) {
    const TRect& start = anchored.start;
    const bool left = (anchored.anchor & kAnchorLeft) != 0;
    const bool top = (anchored.anchor & kAnchorTop) != 0;
    const bool right = (anchored.anchor & kAnchorRight) != 0;
    const bool bottom = (anchored.anchor & kAnchorBottom) != 0;
    ::MoveWindow(anchored.control, start.left + (right && !left ? dx : 0), start.top + (bottom && !top ? dy : 0),
                 start.Width() + (right && left ? dx : 0), start.Height() + (bottom && top ? dy : 0));
  }
  Invalidate();
}
