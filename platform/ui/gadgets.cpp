#include "platform/ui/gadgets.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QWidgetAction>

#include <algorithm>

#include "platform/ui/frame_window.h"
#include "platform/ui/qt/resources_qt.h"
#include "platform/ui/qt/ui_runtime.h"

TGadget::~TGadget() = default;

void TGadget::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (action_ != nullptr) {
    action_->setEnabled(enabled);
  }
}

TButtonGadget::TButtonGadget(const TResId& bitmap, int commandId, TType type, bool enabled, TState state)
    : TGadget(commandId), bitmap_(bitmap), type_(type), state_(state) {
  SetEnabled(enabled);
}

void TButtonGadget::SetButtonState(TState state) {
  state_ = state;
  if (GetAction() != nullptr) {
    GetAction()->setChecked(state == Down);
  }
}

void TButtonGadget::CommandEnable() {
  TDecoratedFrame* frame = GetGadgetWindow() != nullptr ? GetGadgetWindow()->GetFrame() : nullptr;
  if (frame == nullptr) {
    return;
  }
  TCommandEnabler enabler(static_cast<uint32_t>(GetId()));
  frame->RouteCommandEnable(enabler);
  SetEnabled(enabler.IsEnabled());
  if (enabler.GetCheck().has_value()) {
    SetButtonState(*enabler.GetCheck() == BF_CHECKED ? Down : Up);
  }
}

QAction* TButtonGadget::MakeAction(QToolBar& bar) {
  auto* action = new QAction(QIcon(LoadImageResource(bitmap_)), QString(), &bar);  // owned by the bar
  action->setCheckable(type_ != Command);
  action->setChecked(state_ == Down);
  const uint32_t id = static_cast<uint32_t>(GetId());
  TGadgetWindow* window = GetGadgetWindow();
  QObject::connect(action, &QAction::triggered, action, [window, id] {
    ui_runtime::Guarded([window, id] {
      if (TDecoratedFrame* frame = window->GetFrame()) {
        frame->HandleMessage(WM_COMMAND, MAKEWPARAM(static_cast<uint16_t>(id), 0), 0);
      }
    });
  });
  return action;
}

QAction* TSeparatorGadget::MakeAction(QToolBar& bar) {
  auto* space = new QWidget(&bar);  // owned by the bar's action
  space->setFixedWidth(size_);
  if (showSeparator_) {
    auto* layout = new QHBoxLayout(space);  // owned by the widget
    layout->setContentsMargins(0, 2, 0, 2);
    auto* line = new QFrame(space);  // owned by the widget
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line, 0, Qt::AlignHCenter);
  }
  auto* action = new QWidgetAction(&bar);  // owned by the bar
  action->setDefaultWidget(space);
  return action;
}

// Lends the control's widget to the bar without letting the bar delete it.
class TControlAction : public QWidgetAction {
 public:
  TControlAction(QObject* parent, TWindow& control) : QWidgetAction(parent), control_(control) {}

 protected:
  QWidget* createWidget(QWidget* parent) override {
    QWidget* widget = control_.GetWidget();
    if (widget != nullptr) {
      widget->setParent(parent);
      widget->show();
    }
    return widget;
  }
  void deleteWidget(QWidget* widget) override { widget->hide(); }

 private:
  TWindow& control_;
};

struct TControlGadget::Impl {
  std::unique_ptr<TControlAction> action;
};

TControlGadget::TControlGadget(std::unique_ptr<TWindow> control)
    : TGadget(control->GetId()), control_(std::move(control)), impl_(std::make_unique<Impl>()) {}

TControlGadget::~TControlGadget() {
  // The action goes first: a bar that still shows it lets go of the control's widget.
  impl_->action.reset();
  control_->Destroy();
}

QAction* TControlGadget::MakeAction(QToolBar&) {
  control_->SetParent(GetGadgetWindow());
  control_->Create();
  // The bar shows the control as wide as it was made, whatever its items would ask for.
  if (QWidget* widget = control_->GetWidget()) {
    widget->setFixedWidth(widget->width());
  }
  impl_->action = std::make_unique<TControlAction>(nullptr, *control_);
  return impl_->action.get();
}

void TControlGadget::ActionRemoved() {
  impl_->action.reset();
}

TGadgetWindow::TGadgetWindow(TWindow* parent) : TWindow(parent) {}

TGadgetWindow::~TGadgetWindow() {
  for (auto& gadget : gadgets_) {
    gadget->window_ = nullptr;
  }
}

TGadget& TGadgetWindow::Insert(std::unique_ptr<TGadget> gadget, TPlacement placement, TGadget* sibling) {
  auto at = gadgets_.end();
  if (sibling != nullptr) {
    at = std::find_if(gadgets_.begin(), gadgets_.end(), [sibling](const auto& g) { return g.get() == sibling; });
    if (at != gadgets_.end() && placement == After) {
      ++at;
    }
  } else if (placement == Before) {
    at = gadgets_.begin();
  }
  TGadget& inserted = **gadgets_.insert(at, std::move(gadget));
  inserted.window_ = this;
  if (Bar() != nullptr) {
    AddAction(inserted);
  }
  return inserted;
}

std::unique_ptr<TGadget> TGadgetWindow::Remove(TGadget& gadget) {
  auto found = std::find_if(gadgets_.begin(), gadgets_.end(), [&gadget](const auto& g) { return g.get() == &gadget; });
  if (found == gadgets_.end()) {
    return nullptr;
  }
  std::unique_ptr<TGadget> removed = std::move(*found);
  gadgets_.erase(found);
  if (QAction* action = removed->action_) {
    if (QToolBar* bar = Bar()) {
      bar->removeAction(action);
    }
    removed->action_ = nullptr;
    if (action->parent() == Bar()) {
      action->deleteLater();
    }
    removed->ActionRemoved();
  }
  removed->window_ = nullptr;
  return removed;
}

TGadget* TGadgetWindow::GadgetWithId(int id) const {
  for (const auto& gadget : gadgets_) {
    if (gadget->GetId() == id) {
      return gadget.get();
    }
  }
  return nullptr;
}

std::vector<TGadget*> TGadgetWindow::GetGadgets() const {
  std::vector<TGadget*> gadgets;
  for (const auto& gadget : gadgets_) {
    gadgets.push_back(gadget.get());
  }
  return gadgets;
}

void TGadgetWindow::LayoutSession() {
  if (QToolBar* bar = Bar()) {
    bar->updateGeometry();
    bar->update();
  }
}

TDecoratedFrame* TGadgetWindow::GetFrame() const {
  return dynamic_cast<TDecoratedFrame*>(GetParent());
}

bool TGadgetWindow::IdleAction(long) {
  for (const auto& gadget : gadgets_) {
    if (auto* button = dynamic_cast<TButtonGadget*>(gadget.get())) {
      button->CommandEnable();
    }
  }
  return false;
}

std::unique_ptr<QWidget> TGadgetWindow::MakeWidget(QWidget* parentWidget) {
  auto bar = std::make_unique<QToolBar>(parentWidget);
  bar->setWindowTitle(ui_runtime::ToQt(GetCaption()));
  return bar;
}

void TGadgetWindow::SetupWindow() {
  TWindow::SetupWindow();
  for (const auto& gadget : gadgets_) {
    AddAction(*gadget);
  }
}

void TGadgetWindow::AddAction(TGadget& gadget) {
  QToolBar* bar = Bar();
  QAction* action = gadget.MakeAction(*bar);
  action->setEnabled(gadget.GetEnabled());
  gadget.action_ = action;
  QAction* before = nullptr;
  auto at = std::find_if(gadgets_.begin(), gadgets_.end(), [&gadget](const auto& g) { return g.get() == &gadget; });
  for (++at; at != gadgets_.end() && before == nullptr; ++at) {
    before = (*at)->action_;
  }
  bar->insertAction(before, action);
}

QToolBar* TGadgetWindow::Bar() const {
  return qobject_cast<QToolBar*>(GetWidget());
}

void THarbor::Insert(TDockableControlBar& bar, TAbsLocation location) {
  frame_.Insert(bar, location == alTop ? TDecoratedFrame::Top : TDecoratedFrame::Bottom);
}

TStatusBar::TStatusBar(TWindow* parent) : TWindow(parent) {}

void TStatusBar::SetText(const std::string& text) {
  text_ = text;
  if (auto* bar = qobject_cast<QStatusBar*>(GetWidget())) {
    bar->findChild<QLabel*>()->setText(ui_runtime::ToQt(text));
  }
}

std::string TStatusBar::GetText() const {
  return text_;
}

std::unique_ptr<QWidget> TStatusBar::MakeWidget(QWidget* parentWidget) {
  auto bar = std::make_unique<QStatusBar>(parentWidget);
  bar->setSizeGripEnabled(true);
  bar->addWidget(new QLabel(bar.get()), 1);  // owned by the bar
  return bar;
}

void TStatusBar::SetupWindow() {
  TWindow::SetupWindow();
  SetText(text_);
}
