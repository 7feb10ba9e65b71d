#include "platform/ui/static_control.h"

#include <QLabel>

#include "platform/ui/qt/control_widgets.h"

void TStatic::SetText(const std::string& text) {
  if (GetWidget() != nullptr) {
    SetWidgetText(GetWidget(), text);
  }
}

std::string TStatic::GetText() const {
  return GetWidget() != nullptr ? GetWidgetText(GetWidget()) : std::string();
}

int TStatic::GetWrappedHeight() const {
  const auto* label = qobject_cast<const QLabel*>(GetWidget());
  if (label == nullptr) {
    return 0;
  }
  return label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
}
