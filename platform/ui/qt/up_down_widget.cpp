/*
 * Builds the two arrow buttons and does the arithmetic behind them. A click, or its auto-repeat
 * while held, goes to Step, which reads Position, offers the step to the hook, fits the result
 * into the range and stores it through SetPosition. With UDS_SETBUDDYINT the buddy's text takes
 * precedence over position_, so a number typed there is where the next step starts.
 */
#include "platform/ui/qt/up_down_widget.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/ui/qt/control_widgets.h"
#include "platform/ui/up_down.h"

TUpDownWidget::TUpDownWidget(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);  // owned by the widget
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (const auto& [arrow, delta] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
    auto* button = new QToolButton(this);  // owned by the widget
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(button);
    const int step = delta;
    connect(button, &QToolButton::clicked, this, [this, step] { Step(step); });
  }
}

void TUpDownWidget::SetRange(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
}

int TUpDownWidget::Position() const {
  if ((style_ & UDS_SETBUDDYINT) != 0 && buddy_ != nullptr) {
    const std::string text = GetWidgetText(buddy_);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number that fits an int: "12" is taken, while "12a", " 12", an
    // empty text or an overflowing number falls back to position_.
    if (error == std::errc() && end == text.data() + text.size() && !text.empty()) {
      return value;
    }
  }
  return position_;
}

void TUpDownWidget::SetPosition(int position) {
  position_ = position;
  if ((style_ & UDS_SETBUDDYINT) != 0 && buddy_ != nullptr) {
    SetWidgetText(buddy_, std::to_string(position));
  }
}

void TUpDownWidget::AlignToBuddy() {
  if (buddy_ == nullptr || (style_ & UDS_ALIGNRIGHT) == 0) {
    return;
  }
  // A buddy at x 10 and 100 wide with a control 16 wide ends up 84 wide, and the control starts at
  // 109 + 1 - 16 = 94. Each call narrows the buddy again.
  const QRect buddy = buddy_->geometry();
  const int own = std::min(width(), std::max(buddy.width() - 1, 1));
  buddy_->resize(buddy.width() - own, buddy.height());
  setGeometry(buddy.right() + 1 - own, buddy.top(), own, buddy.height());
}

void TUpDownWidget::Step(int delta) {
  const int current = Position();
  int step = delta;
  if (hook_ && hook_(current, step) != 0) {
    return;
  }
  const int low = std::min(lower_, upper_);
  const int high = std::max(lower_, upper_);
  int next = current + step;
  // In a range of 0 to 100, a step from 100 to 101 gives 0 with UDS_WRAP and 100 without; the
  // excess is not carried over.
  if (next > high) {
    next = (style_ & UDS_WRAP) != 0 ? low : high;
  } else if (next < low) {
    next = (style_ & UDS_WRAP) != 0 ? high : low;
  }
  // If "100" was typed while position_ was still 5, a step up stays at 100, yet position_ has to
  // catch up.
  if (next != current || next != position_) {
    SetPosition(next);
  }
}
