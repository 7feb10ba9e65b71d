#include "platform/ui/control.h"

#include <QVariant>
#include <QWidget>

#include "library/core/qm_exception.h"
#include "platform/ui/qt/control_widgets.h"
#include "platform/ui/qt/widget_properties.h"

namespace {

QWidget* FindTemplateControl(const QWidget* parent, int id) {
  for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QVariant property = child->property(kControlIdProperty);
    if (property.isValid() && property.toInt() == id) {
      return child;
    }
  }
  return nullptr;
}

}  // namespace

TControl::TControl(TWindow* parent, int resourceId) : TWindow(parent), fromTemplate_(true) {
  Attr.Id = resourceId;
}

TControl::TControl(TWindow* parent, int id, uint32_t style, const std::string& text, const TRect& rect)
    : TWindow(parent, text), fromTemplate_(false), style_(style), text_(text), rect_(rect) {
  Attr.Id = id;
}

TControl::TControl(TWindow* parent, int id, const std::string& title, int x, int y, int width, int height)
    : TWindow(parent, title), fromTemplate_(false), ownerDrawn_(true) {
  Attr.Id = id;
  Attr.Style = WS_CHILD | WS_VISIBLE;
  Attr.X = x;
  Attr.Y = y;
  Attr.W = width;
  Attr.H = height;
}

void TControl::Create() {
  if (!fromTemplate_) {
    TWindow::Create();
    return;
  }
  if (IsWindow()) {
    return;
  }
  TWindow* parent = GetParent();
  QWidget* widget =
      parent != nullptr && parent->IsWindow() ? FindTemplateControl(parent->GetWidget(), GetId()) : nullptr;
  if (widget == nullptr) {
    QmException::ThrowFormatted("The dialog has no control with id %d.", "TControl", GetId());
  }
  AttachWidget(widget);
  PerformSetup();
}

std::unique_ptr<QWidget> TControl::MakeWidget(QWidget* parentWidget) {
  if (ownerDrawn_) {
    auto widget = std::make_unique<QWidget>(parentWidget);
    widget->setProperty(kControlIdProperty, GetId());
    widget->setFocusPolicy((Attr.Style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::NoFocus);
    widget->setGeometry(Attr.X, Attr.Y, std::max(Attr.W, 1), std::max(Attr.H, 1));
    widget->setVisible((Attr.Style & WS_VISIBLE) != 0);
    return widget;
  }
  QWidget* widget = MakeControlWidget(style_, text_, parentWidget);
  widget->setProperty(kControlIdProperty, GetId());
  PlaceControlWidget(widget, style_, rect_);
  return std::unique_ptr<QWidget>(widget);
}

void TControl::PerformSetup() {
  if (!fromTemplate_ && !ownerDrawn_) {
    if (GetParent() != nullptr) {
      WireControl(GetWidget(), GetId(), *GetParent(), ConnectionContext());
    }
    ApplyParentColor();
  }
  SetupWindow();
}

void TControl::Invalidate(bool erase) {
  ApplyParentColor();
  TWindow::Invalidate(erase);
}

void TControl::ApplyParentColor() {
  if (GetWidget() != nullptr && GetParent() != nullptr) {
    ApplyControlColor(GetWidget(), GetParent()->AskControlColor(GetId(), ControlColorType(GetWidget())));
  }
}

TSize TControl::GetIdealSize() const {
  // A template control measures its dialog's widget also before it is bound to it: a dialog may lay itself out
  // while its controls are being created.
  const QWidget* widget = GetWidget();
  const TWindow* parent = GetParent();
  if (widget == nullptr && fromTemplate_ && parent != nullptr && parent->IsWindow()) {
    widget = FindTemplateControl(parent->GetWidget(), GetId());
  }
  const QSize size = widget != nullptr ? IdealTextSize(widget) : QSize();
  return {size.width(), size.height()};
}
