/*
 * Moves a window's gadgets between its own store and the application's tool bar, and turns a
 * system Close into a posted command. While the gadgets are out of the bar kept_ owns them; order_
 * holds plain pointers throughout, so Hide can ask the bar for the same objects back in the order
 * they were added.
 */
#include "client/results/result_child.h"

#include <utility>

#include "client/shell/qel_app.h"
#include "platform/ui/gadgets.h"
#include "platform/ui/win_values.h"
#include "platform/ui/window.h"

namespace {

constexpr int kSeparatorWidth = 8;

// The bar shown and drawn again after its gadgets changed.
void Relayout(TDockableControlBar& bar) {
  bar.LayoutSession();
  bar.Invalidate();
}

}  // namespace

TChildGadgets::~TChildGadgets() = default;

void TChildGadgets::AddButton(int bitmap, uint32_t command) {
  Add(std::make_unique<TButtonGadget>(bitmap, static_cast<int>(command)));
}

void TChildGadgets::AddSeparator() {
  Add(std::make_unique<TSeparatorGadget>(kSeparatorWidth));
}

void TChildGadgets::Add(std::unique_ptr<TGadget> gadget) {
  order_.push_back(gadget.get());
  kept_.push_back(std::move(gadget));
}

void TChildGadgets::Show(int beforeId, const std::function<void(TDockableControlBar&)>& inserted) {
  TQelApp* app = GetQelApp();
  if (app == nullptr || app->ToolBar == nullptr || shown_) {
    return;
  }
  TDockableControlBar& bar = *app->ToolBar;
  for (auto& gadget : kept_) {
    // Each gadget goes directly before the same neighbour, so A then B ends up as A, B, neighbour.
    bar.Insert(std::move(gadget), TGadgetWindow::Before, bar.GadgetWithId(beforeId));
  }
  kept_.clear();
  if (inserted) {
    inserted(bar);
  }
  Relayout(bar);
  shown_ = true;
}

void TChildGadgets::Hide() {
  shown_ = false;
  TQelApp* app = GetQelApp();
  if (app == nullptr || app->ToolBar == nullptr) {
    return;
  }
  TDockableControlBar& bar = *app->ToolBar;
  for (TGadget* gadget : order_) {
    // Only a gadget the bar really gives back returns to kept_, which therefore holds no null
    // entries.
    if (std::unique_ptr<TGadget> removed = bar.Remove(*gadget)) {
      kept_.push_back(std::move(removed));
    }
  }
  Relayout(bar);
}

bool ForwardSystemClose(TWindow& window, uint32_t cmdType, uint32_t closeCommand) {
  // Windows uses the low four bits of a system command itself, so 0xF063 must still count as
  // SC_CLOSE, 0xF060.
  if ((cmdType & 0xFFF0) != SC_CLOSE) {
    return false;
  }
  if (TWindow* client = window.GetParent()) {
    client->PostMessage(WM_COMMAND, closeCommand, 0);
  }
  return true;
}
