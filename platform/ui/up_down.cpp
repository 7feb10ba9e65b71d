#include "platform/ui/up_down.h"

#include <QWidget>

#include <algorithm>
#include <vector>

#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/qt/up_down_widget.h"
#include "platform/ui/qt/z_order.h"

namespace {

TUpDownWidget* Widget(const TWindow& window) {
  return dynamic_cast<TUpDownWidget*>(window.GetWidget());
}

}  // namespace

TUpDown::TUpDown(TWindow* parent, int resourceId, TWindow* buddy) : TControl(parent, resourceId), buddy_(buddy) {}

void TUpDown::SetupWindow() {
  TControl::SetupWindow();
  TUpDownWidget* widget = Widget(*this);
  if (widget == nullptr) {
    return;
  }
  widget->SetStyle(Attr.Style);
  widget->SetRange(lower_, upper_);
  QWidget* buddy = buddy_ != nullptr ? buddy_->GetWidget() : nullptr;
  if (buddy == nullptr && (Attr.Style & UDS_AUTOBUDDY) != 0 && widget->parentWidget() != nullptr) {
    const std::vector<QWidget*> siblings = ChildrenInZOrder(widget->parentWidget());
    const auto at = std::find(siblings.begin(), siblings.end(), widget);
    buddy = at != siblings.begin() && at != siblings.end() ? *(at - 1) : nullptr;
  }
  widget->SetBuddy(buddy);
  widget->AlignToBuddy();
}

void TUpDown::SetRange(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
  if (TUpDownWidget* widget = Widget(*this)) {
    widget->SetRange(lower, upper);
  }
}

void TUpDown::GetRange(int& lower, int& upper) const {
  lower = lower_;
  upper = upper_;
}

int TUpDown::SetPos(int position) {
  const int previous = GetPos();
  position_ = position;
  if (TUpDownWidget* widget = Widget(*this)) {
    widget->SetPosition(position);
  }
  return previous;
}

int TUpDown::GetPos() const {
  const TUpDownWidget* widget = Widget(*this);
  return widget != nullptr ? widget->Position() : position_;
}

void TUpDown::SetBuddy(TWindow* buddy) {
  buddy_ = buddy;
  if (TUpDownWidget* widget = Widget(*this)) {
    widget->SetBuddy(buddy != nullptr ? buddy->GetWidget() : nullptr);
  }
}

HWND TUpDown::GetBuddy() const {
  const TUpDownWidget* widget = Widget(*this);
  return widget != nullptr && widget->Buddy() != nullptr ? ui_runtime::HandleOfWidget(widget->Buddy()) : nullptr;
}
