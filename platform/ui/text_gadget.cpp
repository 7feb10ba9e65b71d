#include "platform/ui/text_gadget.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QToolBar>
#include <QWidgetAction>

#include <algorithm>

#include "platform/ui/qt/ui_runtime.h"

struct TTextGadget::Impl {
  QPointer<QLabel> label;
};

TTextGadget::TTextGadget(int id, TBorderStyle border, TAlign align, int numChars, const std::string& text)
    : TGadget(id), border_(border), align_(align), numChars_(numChars), text_(text), impl_(std::make_unique<Impl>()) {}

TTextGadget::~TTextGadget() = default;

namespace {

// numChars average characters wide, or as wide as the text where that is wider, with the frame's margins.
void FitWidth(QLabel& label, int numChars) {
  const QFontMetrics metrics(label.font());
  const int margins = 2 * label.frameWidth() + 4;
  label.setFixedWidth(std::max(metrics.averageCharWidth() * numChars, metrics.horizontalAdvance(label.text())) +
                      margins);
}

}  // namespace

void TTextGadget::SetText(const std::string& text) {
  text_ = text;
  if (impl_->label != nullptr) {
    impl_->label->setText(ui_runtime::ToQt(text_));
    FitWidth(*impl_->label, numChars_);
  }
}

QAction* TTextGadget::MakeAction(QToolBar& bar) {
  auto* label = new QLabel(ui_runtime::ToQt(text_), &bar);  // owned by the bar's action
  label->setTextFormat(Qt::PlainText);
  if (border_ == Recessed) {
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  }
  label->setAlignment((align_ == Center  ? Qt::AlignHCenter
                       : align_ == Right ? Qt::AlignRight
                                         : Qt::AlignLeft) |
                      Qt::AlignVCenter);
  FitWidth(*label, numChars_);
  impl_->label = label;
  auto* action = new QWidgetAction(&bar);  // owned by the bar
  action->setDefaultWidget(label);
  return action;
}

void TTextGadget::ActionRemoved() {
  impl_->label = nullptr;
}
